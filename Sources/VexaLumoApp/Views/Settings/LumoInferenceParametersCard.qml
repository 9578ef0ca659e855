// The sampling values that chat requests carry (temperature, top-p, the output token limit)
// and the default system prompt. Every change is written to the settings and saved at once.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

VexaGlassCard {
    id: root
    objectName: "inferenceParametersCard"
    property LumoSettingsUIState uiState
    property color accent: VexaGlassTokens.accentViolet
    property string language: "en"

    padding: 16
    cornerRadius: 14
    implicitHeight: column.implicitHeight + 32

    ColumnLayout {
        id: column
        width: root.width - 32
        spacing: 14

        VexaSymbolHeadline {
            symbol: "slider.horizontal.3"
            text: LumoGlassControls.text("Inference Parameters & System Prompt",
                                         "Çıkarım Parametreleri & Sistem İstemi", root.language)
            color: root.accent
            symbolSize: 16
            pixelSize: 14
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            LumoSettingsSliderTile {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                name: "temperature"
                uiState: root.uiState
                accent: root.accent
                value: LumoStudio.settings.temperature
                onMoved: value => LumoStudio.settings.temperature = value
            }
            LumoSettingsSliderTile {
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                name: "topP"
                uiState: root.uiState
                accent: root.accent
                value: LumoStudio.settings.topP
                onMoved: value => LumoStudio.settings.topP = value
            }
        }
        LumoSettingsStepper {
            Layout.fillWidth: true
            field: "maxTokens"
            uiState: root.uiState
            accent: root.accent
            language: root.language
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            RowLayout {
                Layout.fillWidth: true
                Text {
                    text: LumoGlassControls.text("Default System Prompt",
                                                 "Varsayılan Sistem İstemi", root.language)
                    color: VexaGlassTokens.textSecondary
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    textFormat: Text.PlainText
                }
                Item { Layout.fillWidth: true }
                VexaGlassButton {
                    objectName: "resetSystemPromptButton"
                    text: LumoGlassControls.text("Reset Default", "Varsayılana Sıfırla",
                                                 root.language)
                    onClicked: root.uiState.resetSystemPrompt()
                }
            }
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: 82 + 18
                radius: 9
                color: Qt.rgba(0, 0, 0, 0.26)
                border.width: 1
                border.color: VexaGlassTokens.borderSubtle
                ScrollView {
                    anchors.fill: parent
                    anchors.margins: 9
                    clip: true
                    TextArea {
                        id: promptEditor
                        objectName: "systemPromptEditor"
                        padding: 0
                        wrapMode: TextEdit.Wrap
                        font.pixelSize: 12
                        color: VexaGlassTokens.textPrimary
                        selectionColor: VexaGlassTokens.accentViolet
                        selectByMouse: true
                        background: null
                        textFormat: TextEdit.PlainText
                        Accessible.name: LumoGlassControls.text("Default System Prompt",
                                                                "Varsayılan Sistem İstemi",
                                                                root.language)
                        onTextChanged: if (text !== LumoStudio.settings.systemPrompt)
                                           LumoStudio.settings.systemPrompt = text
                        Binding on text {
                            value: LumoStudio.settings.systemPrompt
                            restoreMode: Binding.RestoreNone
                        }
                    }
                }
            }
        }
    }
}
