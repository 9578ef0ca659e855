// A settings card's title: an accent symbol beside bold accent text.
import QtQuick
import VexaKit
import VexaLumo

Row {
    id: root
    property string symbol
    property string text
    property color accent: VexaGlassTokens.accentViolet

    spacing: 7
    Accessible.role: Accessible.Heading
    Accessible.name: text

    VexaSymbol {
        symbol: root.symbol
        size: 16
        color: root.accent
        anchors.verticalCenter: parent.verticalCenter
    }
    Text {
        text: root.text
        color: root.accent
        font.pixelSize: 14
        font.bold: true
        textFormat: Text.PlainText
        anchors.verticalCenter: parent.verticalCenter
    }
}
