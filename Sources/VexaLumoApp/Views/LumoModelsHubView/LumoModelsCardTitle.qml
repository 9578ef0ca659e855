// A hub card's title: a symbol beside bold text, in one colour.
import QtQuick
import VexaKit

Row {
    id: root
    property string symbol
    property string text
    property color color: VexaGlassTokens.textPrimary
    property real pixelSize: 15

    spacing: 7
    Accessible.role: Accessible.Heading
    Accessible.name: text

    VexaSymbol {
        symbol: root.symbol
        size: 16
        color: root.color
        anchors.verticalCenter: parent.verticalCenter
    }
    Text {
        objectName: "cardTitleText"
        text: root.text
        color: root.color
        font.pixelSize: root.pixelSize
        font.bold: true
        textFormat: Text.PlainText
        anchors.verticalCenter: parent.verticalCenter
    }
}
