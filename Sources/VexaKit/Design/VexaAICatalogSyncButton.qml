// The AI catalog views' sync button: its text after the circling arrows, or after a spinner
// while `isSyncing`, when it cannot be pressed.
import QtQuick
import VexaKit

VexaGlassButton {
    id: root

    property bool isSyncing: false

    enabled: !isSyncing
    contentItem: Row {
        spacing: 5
        VexaMiniSpinner {
            visible: root.isSyncing
            anchors.verticalCenter: parent.verticalCenter
        }
        VexaSymbol {
            visible: !root.isSyncing
            symbol: "arrow.triangle.2.circlepath"
            size: 14
            color: VexaGlassTokens.textPrimary
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: root.text
            font: root.font
            color: VexaGlassTokens.textPrimary
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
