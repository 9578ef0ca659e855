// A card's title: its symbol and bold text in the accent colour.
import QtQuick
import VexaKit

Row {
    id: root
    property string symbol
    property string text
    property color accent

    spacing: 7
    Accessible.role: Accessible.Heading
    Accessible.name: text

    VexaSymbol {
        symbol: root.symbol
        size: 17
        color: root.accent
        anchors.verticalCenter: parent.verticalCenter
    }
    Text {
        text: root.text
        color: root.accent
        font.pixelSize: 15  // 14.5 points, bold
        font.weight: Font.Bold
        textFormat: Text.PlainText
        anchors.verticalCenter: parent.verticalCenter
    }
}
