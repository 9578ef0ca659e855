// The unified AI settings card's provider section: the three provider tiles, then the API key
// field with Save and Clear for the OpenAI-type provider, or the account row for the credits
// provider. The key goes to the host; the field itself only ever holds its mask.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit

ColumnLayout {
    id: root

    required property VexaAIUnifiedSettingsUIState uiState
    property color accent: VexaGlassTokens.accentViolet
    property bool offersConnectVexaLumo: false
    signal connectVexaLumo()
    readonly property var texts: uiState.texts
    readonly property var keyArea: uiState.keyArea

    objectName: "aiProviderSection"
    spacing: 12

    RowLayout {
        Layout.fillWidth: true
        spacing: 6
        VexaSymbol {
            symbol: "cpu"
            size: 14
            color: VexaGlassTokens.textPrimary
        }
        Text {
            Layout.fillWidth: true
            text: root.texts.providerHeader
            color: VexaGlassTokens.textPrimary
            font.pixelSize: 14
            font.bold: true
            elide: Text.ElideRight
            textFormat: Text.PlainText
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        VexaGlassButton {
            objectName: "aiConnectVexaLumo"
            visible: root.offersConnectVexaLumo
            symbol: "bolt.fill"
            text: root.texts.connectVexaLumo
            onClicked: root.connectVexaLumo()
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Repeater {
            model: root.uiState.providerTiles
            AbstractButton {
                id: tile
                required property var item
                objectName: "aiProviderTile-" + item.provider
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                padding: 10
                hoverEnabled: true
                Accessible.role: Accessible.Button
                Accessible.name: item.title
                Accessible.description: item.subtitle
                Accessible.checkable: true
                Accessible.checked: item.isSelected
                onClicked: root.uiState.selectProvider(item.provider)

                contentItem: ColumnLayout {
                    spacing: 4
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 6
                        VexaSymbol {
                            symbol: tile.item.symbol
                            size: 15
                            color: tile.item.isSelected ? root.accent : VexaGlassTokens.textSecondary
                        }
                        Item { Layout.fillWidth: true }
                        VexaSymbol {
                            visible: tile.item.isSelected
                            symbol: "checkmark.circle.fill"
                            size: 14
                            color: root.accent
                        }
                    }
                    Text {
                        Layout.fillWidth: true
                        text: tile.item.title
                        color: VexaGlassTokens.textPrimary
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                    }
                    Text {
                        Layout.fillWidth: true
                        text: tile.item.subtitle
                        color: VexaGlassTokens.textSecondary
                        font.pixelSize: 11
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                    }
                }
                background: Rectangle {
                    radius: 10
                    color: tile.item.isSelected ? VexaGlassTokens.surface3 : VexaGlassTokens.surface1
                    border.width: 1
                    border.color: tile.item.isSelected
                                  ? Qt.rgba(root.accent.r, root.accent.g, root.accent.b, 0.85)
                                  : VexaGlassTokens.borderSubtle
                }
            }
        }
    }

    Rectangle {
        visible: root.uiState.provider === "openAI"
        Layout.fillWidth: true
        implicitHeight: 1
        color: VexaGlassTokens.borderSubtle
    }
    ColumnLayout {
        objectName: "aiKeyArea"
        visible: root.uiState.provider === "openAI"
        Layout.fillWidth: true
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            Text {
                Layout.fillWidth: true
                text: root.keyArea.heading
                color: VexaGlassTokens.textSecondary
                font.pixelSize: 12
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            VexaSymbol {
                visible: root.keyArea.savedLabel !== ""
                symbol: "checkmark.shield.fill"
                size: 12
                color: VexaGlassTokens.success
            }
            Text {
                objectName: "aiKeySavedLabel"
                visible: root.keyArea.savedLabel !== ""
                text: root.keyArea.savedLabel
                color: VexaGlassTokens.success
                font.pixelSize: 11
                textFormat: Text.PlainText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            TextField {
                id: keyField
                objectName: "aiKeyField"
                Layout.fillWidth: true
                echoMode: TextInput.Password
                // Only the mask: each edit goes into the state and the field back to the mask.
                text: root.uiState.apiKeyMask
                placeholderText: root.keyArea.placeholder
                leftPadding: 10
                rightPadding: 10
                topPadding: 7
                bottomPadding: 7
                font.pixelSize: 12
                color: VexaGlassTokens.textPrimary
                placeholderTextColor: VexaGlassTokens.textMuted
                Accessible.name: root.keyArea.heading
                // Qt Quick gives no name to an item flagged passwordEdit, and TextField flags
                // itself from its echo mode; the password role comes from the echo mode alone.
                Accessible.onPasswordEditChanged: {
                    if (Accessible.passwordEdit) Accessible.passwordEdit = false
                }
                onTextEdited: {
                    const cursor = cursorPosition
                    root.uiState.editAPIKey(text, cursor)
                    cursorPosition = cursor
                }
                background: Rectangle {
                    radius: 9
                    color: VexaGlassTokens.surface2
                    border.width: 1
                    border.color: VexaGlassTokens.borderSubtle
                }
            }
            VexaPrimaryButton {
                objectName: "aiSaveKey"
                text: root.texts.saveKey
                enabled: root.keyArea.canSave
                onClicked: root.uiState.saveAPIKey()
            }
            VexaGlassButton {
                objectName: "aiClearKey"
                visible: root.keyArea.showsClear
                text: root.texts.clearKey
                onClicked: root.uiState.clearAPIKey()
            }
        }
        Text {
            objectName: "aiKeyFeedback"
            visible: root.uiState.apiKeyFeedback !== ""
            text: root.uiState.apiKeyFeedback
            color: VexaGlassTokens.success
            font.pixelSize: 11
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    RowLayout {
        objectName: "aiAccountRow"
        visible: root.uiState.provider === "trelvinCredits"
        Layout.fillWidth: true
        spacing: 6
        VexaSymbol {
            symbol: root.uiState.accountRow.symbol
            size: 13
            color: root.uiState.accountRow.tone === "success" ? VexaGlassTokens.success
                                                              : root.accent
        }
        Text {
            Layout.fillWidth: true
            text: root.uiState.accountRow.text
            color: VexaGlassTokens.textSecondary
            font.pixelSize: 11
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
