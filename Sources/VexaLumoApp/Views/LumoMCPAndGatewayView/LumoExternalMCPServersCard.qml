// The external tool servers card: the quick presets, the add form (name, command, arguments,
// key names) and the configured servers, one row each, or a hint while there is none.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

LumoMCPCard {
    id: root
    property LumoMCPGatewayUIState uiState
    property color accent
    property Item workspace

    spacing: 14

    VexaSymbolHeadline {
        symbol: "terminal.fill"
        text: root.uiState.texts.serversTitle
        color: root.accent
        symbolSize: 17
        pixelSize: 15
    }

    Column {
        width: parent.width
        spacing: 7
        Text {
            text: root.uiState.texts.presetsCaption
            color: VexaGlassTokens.textSecondary
            font.pixelSize: 11
            font.weight: Font.DemiBold
            textFormat: Text.PlainText
        }
        VexaFlowLayout {
            width: parent.width
            spacing: 8
            lineSpacing: 8
            Repeater {
                model: root.uiState.presetChips
                delegate: LumoMCPPresetChip {
                    required property var item
                    chip: item
                    accent: root.accent
                    onClicked: root.uiState.addPreset(item.presetID)
                }
            }
        }
    }

    Rectangle {
        objectName: "addServerForm"
        width: parent.width
        implicitHeight: form.implicitHeight + 24
        radius: 10
        color: VexaGlassTokens.surface1
        border.width: 1
        border.color: VexaGlassTokens.borderSubtle
        Column {
            id: form
            x: 12
            y: 12
            width: parent.width - 24
            spacing: 10
            RowLayout {
                width: parent.width
                spacing: 10
                LumoMCPLabeledInput {
                    objectName: "newServerNameField"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: root.uiState.texts.serverNameLabel
                    placeholder: root.uiState.texts.serverNamePlaceholder
                    text: root.uiState.newServerName
                    onEdited: value => root.uiState.newServerName = value
                }
                LumoMCPLabeledInput {
                    objectName: "newServerCommandField"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    label: root.uiState.texts.commandLabel
                    placeholder: root.uiState.texts.commandPlaceholder
                    isMonospaced: true
                    text: root.uiState.newServerCommand
                    onEdited: value => root.uiState.newServerCommand = value
                }
            }
            RowLayout {
                width: parent.width
                spacing: 10
                LumoMCPLabeledInput {
                    objectName: "newServerArgsField"
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignBottom
                    label: root.uiState.texts.argumentsLabel
                    placeholder: root.uiState.texts.argumentsPlaceholder
                    isMonospaced: true
                    text: root.uiState.newServerArgs
                    onEdited: value => root.uiState.newServerArgs = value
                }
                LumoMCPLabeledInput {
                    objectName: "newServerEnvKeysField"
                    Layout.preferredWidth: 220
                    Layout.fillWidth: false
                    Layout.alignment: Qt.AlignBottom
                    label: root.uiState.texts.envKeysLabel
                    placeholder: root.uiState.texts.envKeysPlaceholder
                    isMonospaced: true
                    text: root.uiState.newServerEnvKeys
                    onEdited: value => root.uiState.newServerEnvKeys = value
                }
                LumoMCPPrimaryButton {
                    objectName: "addServerButton"
                    Layout.alignment: Qt.AlignBottom
                    text: root.uiState.texts.addServer
                    symbol: "plus"
                    onClicked: root.uiState.addServer()
                }
            }
        }
    }

    Text {
        objectName: "noServersHint"
        visible: !root.uiState.hasServers
        width: parent.width
        text: root.uiState.texts.noServers
        color: VexaGlassTokens.textSecondary
        font.pixelSize: 12
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }

    Column {
        objectName: "serverList"
        visible: root.uiState.hasServers
        width: parent.width
        spacing: 8
        Repeater {
            model: root.uiState.serverRows
            delegate: LumoMCPServerRow {
                required property var item
                width: parent.width
                server: item
                uiState: root.uiState
                accent: root.accent
                workspace: root.workspace
            }
        }
    }
}
