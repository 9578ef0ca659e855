// A chip of the version card: the title and ":" muted, then the value in bold monospace.
import QtQuick
import VexaKit

Rectangle {
    id: root

    property string title
    property string value

    implicitWidth: row.implicitWidth + 14
    implicitHeight: row.implicitHeight + 8
    radius: 6
    color: VexaGlassTokens.surface2
    Accessible.role: Accessible.StaticText
    Accessible.name: title + ": " + value

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        Text {
            text: root.title + ":"
            color: VexaGlassTokens.textMuted
            font.pixelSize: 11
            textFormat: Text.PlainText
            anchors.baseline: valueText.baseline
        }
        Text {
            id: valueText
            objectName: "chipValue"
            text: root.value
            color: VexaGlassTokens.textPrimary
            font.pixelSize: 11
            font.bold: true
            font.family: "DejaVu Sans Mono"
            textFormat: Text.PlainText
        }
    }
}
