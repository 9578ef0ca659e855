// The version tab: the app's version and its most recent log lines, newest first. It scrolls
// itself.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

Item {
    id: root
    objectName: "settingsVersionPane"
    property LumoSettingsUIState uiState
    property color accent: VexaGlassTokens.accentViolet
    property string language: "en"

    readonly property var lines: uiState.recentLogLines(200)

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12

        VexaGlassCard {
            Layout.fillWidth: true
            implicitHeight: versionColumn.implicitHeight + 32
            ColumnLayout {
                id: versionColumn
                width: parent.width
                spacing: 4
                LumoSettingsCardTitle {
                    symbol: "doc.text.magnifyingglass"
                    text: LumoGlassControls.text("Version", "Sürüm", root.language)
                    accent: root.accent
                }
                Text {
                    objectName: "versionSummary"
                    text: "VexaLumo " + VexaVersion.detailedDisplay
                    color: VexaGlassTokens.textPrimary
                    font.pixelSize: 13
                    font.family: LumoGlassControls.monospacedFamily
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
        Text {
            text: LumoGlassControls.text("Recent Logs", "Son Loglar", root.language)
            color: VexaGlassTokens.textSecondary
            font.pixelSize: 12
            font.weight: Font.DemiBold
            textFormat: Text.PlainText
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            radius: 9
            color: Qt.rgba(0, 0, 0, 0.26)
            border.width: 1
            border.color: VexaGlassTokens.borderSubtle
            ListView {
                objectName: "recentLogList"
                anchors.fill: parent
                anchors.margins: 9
                clip: true
                model: root.lines
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                Accessible.role: Accessible.List
                Accessible.name: LumoGlassControls.text("Recent Logs", "Son Loglar", root.language)
                delegate: Text {
                    required property string modelData
                    width: ListView.view.width - 12
                    text: modelData
                    color: VexaGlassTokens.textSecondary
                    font.pixelSize: 11
                    font.family: LumoGlassControls.monospacedFamily
                    wrapMode: Text.WrapAnywhere
                    textFormat: Text.PlainText
                }
                Text {
                    anchors.centerIn: parent
                    visible: root.lines.length === 0
                    text: LumoGlassControls.text("No log entries yet", "Henüz log kaydı yok",
                                                 root.language)
                    color: VexaGlassTokens.textMuted
                    font.pixelSize: 12
                    textFormat: Text.PlainText
                }
            }
        }
    }
}
