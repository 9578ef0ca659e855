// A small figure of a collection card: a symbol and a monospaced text in a dark capsule, at its
// natural size.
import QtQuick
import VexaKit
import VexaLumo

Item {
    id: root

    property string symbol
    property string text
    property color accent: VexaGlassTokens.accentViolet

    implicitWidth: row.implicitWidth + 13
    implicitHeight: row.implicitHeight + 6
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Qt.rgba(0, 0, 0, 0.24)
        border.width: 0.75
        border.color: VexaGlassTokens.borderSubtle
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        VexaSymbol {
            symbol: root.symbol
            size: 10
            color: LumoGlassControls.tinted(root.accent, 0.85)
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "statPillText"
            text: root.text
            font.pixelSize: 10
            font.weight: Font.Medium
            font.family: LumoGlassControls.monospacedFamily
            color: VexaGlassTokens.textSecondary
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
