// One release record: version, build and kind, date, the summary and one bullet per detail.
import QtQuick
import QtQuick.Layouts
import VexaKit

Rectangle {
    id: root

    property var release
    property color accent: VexaGlassTokens.accentViolet

    implicitHeight: lines.implicitHeight + 20
    radius: 10
    color: VexaGlassTokens.surface1
    Accessible.role: Accessible.ListItem
    Accessible.name: release.version + " " + release.buildLine + " " + release.date

    ColumnLayout {
        id: lines
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 10
        spacing: 5

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Text {
                objectName: "releaseVersion"
                text: root.release.version
                color: root.accent
                font.pixelSize: 12
                font.bold: true
                font.family: "DejaVu Sans Mono"
                textFormat: Text.PlainText
            }
            Text {
                objectName: "releaseBuild"
                text: root.release.buildLine
                color: VexaGlassTokens.textSecondary
                font.pixelSize: 11
                font.family: "DejaVu Sans Mono"
                textFormat: Text.PlainText
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Text {
                objectName: "releaseDate"
                text: root.release.date
                color: VexaGlassTokens.textMuted
                font.pixelSize: 11
                font.family: "DejaVu Sans Mono"
                textFormat: Text.PlainText
            }
        }
        Text {
            objectName: "releaseSummary"
            visible: root.release.summary !== ""
            text: root.release.summary
            Layout.fillWidth: true
            color: VexaGlassTokens.textPrimary
            font.pixelSize: 12
            font.weight: Font.Medium
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Repeater {
            model: root.release.details
            delegate: Text {
                required property string modelData
                objectName: "releaseDetail"
                text: "• " + modelData
                Layout.fillWidth: true
                color: VexaGlassTokens.textSecondary
                font.pixelSize: 11
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
