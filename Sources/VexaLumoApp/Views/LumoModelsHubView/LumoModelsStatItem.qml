// One headline figure of the memory card: a small caption over a bold monospaced value.
import QtQuick
import VexaKit
import VexaLumo

Column {
    id: root
    property string label
    property string value
    property color valueColor: VexaGlassTokens.textPrimary

    spacing: 2
    Accessible.role: Accessible.StaticText
    Accessible.name: label + " " + value

    Text {
        text: root.label
        color: VexaGlassTokens.textMuted
        font.pixelSize: 10
        font.weight: Font.Medium
        textFormat: Text.PlainText
    }
    Text {
        objectName: "statValue"
        text: root.value
        color: root.valueColor
        font.pixelSize: 12
        font.bold: true
        font.family: LumoGlassControls.monospacedFamily
        textFormat: Text.PlainText
    }
}
