// One tile of the drawer's scoreboard: the count over its label, in the tile's colour.
import QtQuick
import VexaKit
import VexaLumo

Rectangle {
    id: root

    property string label
    property int count: 0
    property color tint: VexaGlassTokens.accentViolet

    implicitHeight: column.implicitHeight + 16
    radius: 9
    color: VexaGlassTokens.surface1
    border.width: 1
    border.color: LumoGlassControls.tinted(tint, 0.32)
    Accessible.role: Accessible.StaticText
    Accessible.name: label + ": " + count

    Column {
        id: column
        anchors.centerIn: parent
        spacing: 2
        Text {
            objectName: "scoreTileCount"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.count
            color: root.tint
            font.pixelSize: 16
            font.bold: true
            font.family: LumoGlassControls.monospacedFamily
            textFormat: Text.PlainText
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, root.width - 8)
            text: root.label
            color: VexaGlassTokens.textSecondary
            font.pixelSize: 10
            font.weight: Font.Medium
            maximumLineCount: 1
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
            textFormat: Text.PlainText
        }
    }
}
