// The tray popover's content, 320 wide: the app and its model with the runtime's status, the
// safe AI budget and a memory bar, Quick Ask and the gateway toggle, the four leading chats,
// and Open Studio and Quit. It keeps no state; the shell hosts it and closes it.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

Item {
    id: root
    property color accentColor: VexaProductPalette.accentColor("deepViolet")

    // The shell closes the popover, then shows the studio or toggles the panel.
    signal openStudioRequested()
    signal quickAskRequested()

    width: 320
    implicitWidth: 320
    implicitHeight: 452

    LumoStudioChrome {
        id: chrome
        settings: LumoStudio.settings
        gateway: LumoStudio.gateway
        models: LumoStudio.models
        vault: LumoStudio.vault
        conversations: LumoStudio.conversations
    }

    VexaGroundBackground {
        palette: "deepViolet"
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 14
        spacing: 11

        RowLayout {
            spacing: 8
            Layout.fillWidth: true

            VexaBrandMark {
                size: 22
                style: "currentApp"
                Layout.preferredWidth: 22
                Layout.preferredHeight: 22
            }
            ColumnLayout {
                spacing: 1
                Layout.fillWidth: true
                Text {
                    text: "VexaLumo"
                    font.pixelSize: 15
                    font.bold: true
                    color: "white"
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text {
                    objectName: "providerName"
                    text: chrome.providerShortName
                    font.pixelSize: 11
                    color: VexaGlassTokens.textSecondary
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            VexaVersionBadge {
                showBuild: false
            }
        }

        VexaGlassCard {
            padding: 11
            cornerRadius: 11
            Layout.fillWidth: true

            ColumnLayout {
                width: parent.width
                spacing: 8

                RowLayout {
                    spacing: 6
                    Layout.fillWidth: true
                    Text {
                        objectName: "selectedModel"
                        text: chrome.selectedModel
                        font.family: LumoGlassControls.monospacedFamily
                        font.pixelSize: 12
                        font.bold: true
                        color: root.accentColor
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        Layout.fillWidth: true
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    LumoStatusPill {
                        objectName: "reachabilityPill"
                        text: chrome.reachabilityText
                        color: chrome.reachabilityColor
                        showDot: true
                    }
                }
                RowLayout {
                    spacing: 6
                    Layout.fillWidth: true
                    Text {
                        text: chrome.budgetLabel
                        font.pixelSize: 11
                        color: VexaGlassTokens.textSecondary
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        elide: Text.ElideRight
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Text {
                        objectName: "budgetText"
                        text: chrome.budgetText
                        font.family: LumoGlassControls.monospacedFamily
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        color: VexaGlassTokens.textPrimary
                        textFormat: Text.PlainText
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
                LumoMemoryBar {
                    objectName: "memoryBar"
                    chrome: chrome
                    accent: root.accentColor
                    Layout.fillWidth: true
                    Layout.preferredHeight: 12
                }
            }
        }

        RowLayout {
            spacing: 8
            Layout.fillWidth: true

            VexaPrimaryButton {
                objectName: "popoverQuickAskButton"
                text: chrome.quickAskTitle
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                onClicked: root.quickAskRequested()
                contentItem: Row {
                    spacing: 5
                    VexaSymbol {
                        symbol: "bolt.fill"
                        size: 12
                        color: VexaGlassTokens.primaryLabel
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        text: chrome.quickAskTitle
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: VexaGlassTokens.primaryLabel
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    anchors.centerIn: parent
                }
            }
            VexaGlassButton {
                objectName: "popoverGatewayButton"
                text: chrome.gatewayButtonText
                symbol: "network.badge.shield.half.filled"
                isActive: chrome.isGatewayRunning
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                onClicked: LumoStudio.gateway.toggleGateway()
            }
        }

        ColumnLayout {
            spacing: 6
            Layout.fillWidth: true

            RowLayout {
                Layout.fillWidth: true
                Text {
                    text: chrome.recentChatsTitle
                    font.pixelSize: 11
                    font.bold: true
                    color: VexaGlassTokens.textSecondary
                    textFormat: Text.PlainText
                    Layout.fillWidth: true
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Text {
                    objectName: "knowledgeBaseCounts"
                    text: chrome.knowledgeBaseCountsText
                    font.family: LumoGlassControls.monospacedFamily
                    font.pixelSize: 10
                    color: VexaGlassTokens.textMuted
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            Repeater {
                objectName: "recentChats"
                model: chrome.recentChats
                delegate: AbstractButton {
                    id: chatRow
                    required property string id
                    required property string title
                    required property string modelName
                    objectName: "recentChat-" + index
                    required property int index
                    Layout.fillWidth: true
                    implicitHeight: rowContent.implicitHeight + 13
                    hoverEnabled: true
                    Accessible.role: Accessible.Button
                    Accessible.name: title
                    Accessible.description: modelName
                    onClicked: {
                        chrome.openConversation(id)
                        root.openStudioRequested()
                    }
                    background: Rectangle {
                        radius: 8
                        color: chatRow.hovered ? VexaGlassTokens.surface2 : VexaGlassTokens.surface1
                        border.width: 0.75
                        border.color: VexaGlassTokens.borderSubtle
                    }
                    contentItem: Item {
                        RowLayout {
                            id: rowContent
                            anchors.fill: parent
                            anchors.leftMargin: 9
                            anchors.rightMargin: 9
                            spacing: 8
                            Text {
                                text: chatRow.title
                                font.pixelSize: 12
                                font.weight: Font.Medium
                                color: VexaGlassTokens.textPrimary
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                Layout.fillWidth: true
                                Layout.minimumWidth: 4
                            }
                            Text {
                                text: chatRow.modelName
                                font.family: LumoGlassControls.monospacedFamily
                                font.pixelSize: 10
                                color: VexaGlassTokens.textMuted
                                textFormat: Text.PlainText
                                elide: Text.ElideMiddle
                                maximumLineCount: 1
                                horizontalAlignment: Text.AlignRight
                                Layout.maximumWidth: 96
                            }
                        }
                    }
                }
            }
        }

        Item { Layout.fillHeight: true; Layout.minimumHeight: 4 }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: VexaGlassTokens.borderSubtle
        }

        RowLayout {
            Layout.fillWidth: true
            VexaGlassButton {
                objectName: "openStudioButton"
                text: chrome.openStudioTitle
                symbol: "macwindow"
                onClicked: root.openStudioRequested()
            }
            Item { Layout.fillWidth: true }
            AbstractButton {
                id: quitButton
                objectName: "quitButton"
                text: chrome.quitTitle
                hoverEnabled: true
                Accessible.role: Accessible.Button
                Accessible.name: text
                onClicked: chrome.quitApplication()
                contentItem: Text {
                    text: quitButton.text
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    color: quitButton.hovered ? VexaGlassTokens.textPrimary
                                              : VexaGlassTokens.textSecondary
                    textFormat: Text.PlainText
                }
                background: null
            }
        }
    }
}
