// A symbol by name, drawn from the icon font: VexaSymbol { symbol: "trash"; size: 14 }.
import QtQuick
import VexaKit

Text {
    id: root

    property string symbol
    property real size: 14

    text: VexaSymbols.glyph(symbol)
    font.family: VexaSymbols.fontFamily
    font.pixelSize: size
    color: VexaGlassTokens.textPrimary
    textFormat: Text.PlainText
    // Decoration: the control that holds it carries the accessible name.
    Accessible.ignored: true
}
