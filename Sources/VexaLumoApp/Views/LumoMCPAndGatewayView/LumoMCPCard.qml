// A card of the tools and gateway tab: the kit's glass card around a leading-aligned column of
// rows that takes the card's width.
import QtQuick
import VexaKit

VexaGlassCard {
    id: root

    default property alias rows: stack.data
    property real spacing: 12

    // Its rows are laid out to the width it is given, so it asks for none of its own.
    implicitWidth: 0
    implicitHeight: stack.implicitHeight + 2 * padding

    Column {
        id: stack
        width: parent.width
        spacing: root.spacing
    }
}
