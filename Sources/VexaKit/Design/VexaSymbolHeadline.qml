// A card's title: a symbol beside headline text, both in one colour.
import QtQuick
import VexaKit

Row {
    id: root

    property string symbol
    property string text
    property color color: VexaGlassTokens.textPrimary

    spacing: 7
    Accessible.role: Accessible.Heading
    Accessible.name: text

    VexaSymbol {
        symbol: root.symbol
        size: 15
        color: root.color
        anchors.verticalCenter: parent.verticalCenter
    }
    Text {
        text: root.text
        color: root.color
        font.pixelSize: 13
        font.bold: true
        textFormat: Text.PlainText
        anchors.verticalCenter: parent.verticalCenter
    }
}
