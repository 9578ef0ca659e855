// Stands where a workspace that is not built yet will go, named as that workspace.
import QtQuick
import VexaKit

Item {
    id: root

    required property string name

    objectName: name

    Text {
        anchors.centerIn: parent
        text: root.name
        font.pixelSize: 13
        color: VexaGlassTokens.textMuted
        textFormat: Text.PlainText
    }
}
