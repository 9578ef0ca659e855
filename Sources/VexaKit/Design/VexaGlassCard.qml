// A glass container: its content padded on a translucent rounded plate with a hairline border.
import QtQuick
import VexaKit

Item {
    id: root

    default property alias content: holder.data
    property real padding: 16
    property real cornerRadius: 14

    implicitWidth: holder.childrenRect.width + 2 * padding
    implicitHeight: holder.childrenRect.height + 2 * padding

    Rectangle {
        anchors.fill: parent
        radius: root.cornerRadius
        color: VexaGlassTokens.surface1
        border.width: 1
        border.color: VexaGlassTokens.borderSubtle
    }
    Item {
        id: holder
        anchors.fill: parent
        anchors.margins: root.padding
    }
}
