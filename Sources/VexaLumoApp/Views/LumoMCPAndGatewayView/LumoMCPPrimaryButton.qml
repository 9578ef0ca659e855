// The primary button with a symbol before its label.
import QtQuick
import VexaKit

VexaPrimaryButton {
    id: root
    property string symbol

    contentItem: Row {
        spacing: 6
        VexaSymbol {
            symbol: root.symbol
            size: 14
            color: VexaGlassTokens.primaryLabel
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: root.text
            font: root.font
            color: VexaGlassTokens.primaryLabel
            maximumLineCount: 1
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
