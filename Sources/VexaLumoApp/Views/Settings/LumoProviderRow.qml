// One provider of the keys card: name and state, its endpoint, and (for all but the local
// Ollama runtime) its key. The endpoint field keeps what is being typed while it has focus, so
// a partial address such as "http://" can be typed; each change is saved, and the cleaned
// address shows once the field loses focus.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

Rectangle {
    id: root
    property string provider
    property LumoSettingsUIState uiState
    property color accent: VexaGlassTokens.accentViolet
    property string language: "en"

    readonly property var row: uiState.providerRow(provider, uiState.revision)

    objectName: "providerRow-" + provider
    implicitHeight: column.implicitHeight + 24
    radius: 10.5
    color: VexaGlassTokens.surface1
    border.width: 1
    border.color: row.isActive ? LumoGlassControls.tinted(root.accent, 0.45)
                               : VexaGlassTokens.borderSubtle
    Accessible.role: Accessible.Grouping
    Accessible.name: row.displayName

    ColumnLayout {
        id: column
        x: 12
        y: 12
        width: root.width - 24
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            VexaSymbol {
                symbol: root.row.symbolName
                size: 14
                color: root.accent
                horizontalAlignment: Text.AlignHCenter
                Layout.preferredWidth: 20
            }
            Text {
                text: root.row.displayName
                color: VexaGlassTokens.textPrimary
                font.pixelSize: 13
                font.weight: Font.DemiBold
                textFormat: Text.PlainText
            }
            LumoStatusPill {
                objectName: "providerPill"
                visible: root.row.pill !== ""
                text: root.row.pillText
                color: VexaGlassTokens.success
                showDot: root.row.pill === "connected"
                symbolName: root.row.pill === "keychainSaved" ? "lock.fill" : null
            }
            Item { Layout.fillWidth: true }
            LumoStatusPill {
                objectName: "providerActivePill"
                visible: root.row.isActive
                text: LumoGlassControls.text("Active", "Aktif", root.language)
                color: VexaGlassTokens.success
                showDot: true
            }
            VexaGlassButton {
                objectName: "setActiveButton"
                visible: !root.row.isActive
                text: LumoGlassControls.text("Set Active", "Aktif Yap", root.language)
                Accessible.name: text + " " + root.row.displayName
                onClicked: root.uiState.setActive(root.provider)
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Text {
                text: LumoGlassControls.text("Endpoint:", "Adres:", root.language)
                color: VexaGlassTokens.textMuted
                font.pixelSize: 11
                font.weight: Font.Medium
                textFormat: Text.PlainText
                Layout.preferredWidth: 66
            }
            LumoSettingsField {
                id: endpointField
                objectName: "endpointField"
                Layout.fillWidth: true
                placeholderText: root.row.defaultEndpoint
                Accessible.name: LumoGlassControls.text("Endpoint", "Adres", root.language) + " "
                                 + root.row.displayName
                onTextEdited: LumoStudio.settings.setEndpoint(text, root.provider)
                Binding on text {
                    when: !endpointField.activeFocus
                    value: root.uiState.endpoint(root.provider, root.uiState.revision)
                    restoreMode: Binding.RestoreNone
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            visible: root.row.showsKeyLine
            spacing: 8
            Text {
                text: "API Key:"
                color: VexaGlassTokens.textMuted
                font.pixelSize: 11
                font.weight: Font.Medium
                textFormat: Text.PlainText
                Layout.preferredWidth: 66
            }
            LumoSettingsField {
                id: keyField
                objectName: "apiKeyField"
                Layout.fillWidth: true
                echoMode: TextInput.Password
                placeholderText: root.row.keyPlaceholder
                // Only the mask: accessibility clients read what the field holds, echo mode or
                // not. Each edit goes into the draft and the field back to the mask.
                text: root.uiState.draftMask(root.provider, root.uiState.revision)
                Accessible.name: root.row.keyFieldName
                // Qt Quick gives no name to an item flagged passwordEdit, and TextField flags
                // itself from its echo mode; the password role comes from the echo mode alone.
                Accessible.onPasswordEditChanged: {
                    if (Accessible.passwordEdit) Accessible.passwordEdit = false
                }
                onTextEdited: {
                    const cursor = cursorPosition
                    root.uiState.editDraft(root.provider, text, cursor)
                    cursorPosition = cursor
                }
            }
            VexaGlassButton {
                objectName: "saveKeyButton"
                text: LumoGlassControls.text("Save", "Kaydet", root.language)
                Accessible.name: root.row.saveKeyName
                enabled: root.row.canSaveKey
                onClicked: root.uiState.saveKey(root.provider)
            }
            VexaGlassButton {
                objectName: "clearKeyButton"
                visible: root.row.canClearKey
                text: LumoGlassControls.text("Clear", "Sil", root.language)
                Accessible.name: root.row.clearKeyName
                onClicked: root.uiState.clearKey(root.provider)
            }
        }
    }
}
