// A card of the tools and gateway tab: a glass plate (padding 16, corner radius 14) around a
// leading-aligned column that takes the card's width.
import QtQuick
import VexaKit

Item {
    id: root

    default property alias content: stack.data
    property real spacing: 12

    implicitHeight: stack.implicitHeight + 32

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: VexaGlassTokens.surface1
        border.width: 1
        border.color: VexaGlassTokens.borderSubtle
    }
    Column {
        id: stack
        x: 16
        y: 16
        width: root.width - 32
        spacing: root.spacing
    }
}
