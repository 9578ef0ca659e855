// The general tab's card: the interface language and three desktop behaviours. Launching at
// login is the autostart entry, which the switch shows as the system reported it when the sheet
// opened and moves only when a change succeeded; a failure is shown under the switch.
import QtQuick
import QtQuick.Layouts
import VexaKit
import VexaLumo

VexaGlassCard {
    id: root
    objectName: "appBehaviorAndLanguageCard"
    property LumoSettingsUIState uiState
    property color accent: VexaGlassTokens.accentViolet
    property string language: "en"
    // Where the language list opens: the sheet's content.
    property Item listLayer: root

    padding: 16
    cornerRadius: 14
    implicitHeight: column.implicitHeight + 32

    ColumnLayout {
        id: column
        width: root.width - 32
        spacing: 14

        VexaSymbolHeadline {
            symbol: "macwindow"
            text: LumoGlassControls.text("Desktop Integration & Language",
                                         "Masaüstü Entegrasyonu & Dil", root.language)
            color: root.accent
            symbolSize: 16
            pixelSize: 14
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: languageRow.implicitHeight + 24
            radius: 10
            color: VexaGlassTokens.surface1
            border.width: 1
            border.color: VexaGlassTokens.borderSubtle
            RowLayout {
                id: languageRow
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 12
                ColumnLayout {
                    spacing: 2
                    Layout.fillWidth: true
                    Text {
                        Layout.fillWidth: true
                        text: LumoGlassControls.text("Interface Language", "Arayüz Dili",
                                                     root.language)
                        color: VexaGlassTokens.textPrimary
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        textFormat: Text.PlainText
                    }
                    Text {
                        Layout.fillWidth: true
                        text: LumoGlassControls.platformText("languageAppliesAcross", root.language)
                        color: VexaGlassTokens.textSecondary
                        font.pixelSize: 11
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                    }
                }
                VexaLanguagePicker {
                    showTitle: false
                    accent: root.accent
                    language: root.language
                    listLayer: root.listLayer
                    onSelected: language => root.uiState.pickLanguage(language)
                }
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 10
            LumoSettingsToggleRow {
                objectName: "launchAtLoginRow"
                Layout.fillWidth: true
                title: LumoGlassControls.platformText("launchAtLoginTitle", root.language)
                subtitle: LumoGlassControls.platformText("launchAtLoginSubtitle", root.language)
                accent: root.accent
                checked: root.uiState.launchAtLogin
                onToggled: on => root.uiState.changeLaunchAtLogin(on)
            }
            Text {
                objectName: "launchAtLoginError"
                Layout.fillWidth: true
                visible: root.uiState.launchAtLoginError !== ""
                text: root.uiState.launchAtLoginError
                color: VexaGlassTokens.danger
                font.pixelSize: 11
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
            LumoSettingsToggleRow {
                objectName: "menuBarOnlyRow"
                Layout.fillWidth: true
                title: LumoGlassControls.platformText("startInTrayTitle", root.language)
                subtitle: LumoGlassControls.platformText("startInTraySubtitle", root.language)
                accent: root.accent
                checked: LumoStudio.settings.startInMenuBarOnly
                onToggled: on => LumoStudio.settings.startInMenuBarOnly = on
            }
            LumoSettingsToggleRow {
                objectName: "hideDockIconRow"
                Layout.fillWidth: true
                title: LumoGlassControls.platformText("hideFromTaskbarTitle", root.language)
                subtitle: LumoGlassControls.platformText("hideFromTaskbarSubtitle", root.language)
                accent: root.accent
                checked: LumoStudio.settings.hideDockIcon
                onToggled: on => LumoStudio.settings.hideDockIcon = on
            }
        }
    }
}
