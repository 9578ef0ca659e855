// A card's title: a symbol beside bold headline text, both in one colour. Each tab's cards give
// their own sizes (the kit's cards keep 15 and 13).
import QtQuick
import VexaKit

Row {
    id: root

    property string symbol
    property string text
    property color color: VexaGlassTokens.textPrimary
    property real symbolSize: 15
    property real pixelSize: 13

    spacing: 7
    Accessible.role: Accessible.Heading
    Accessible.name: text

    VexaSymbol {
        symbol: root.symbol
        size: root.symbolSize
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
