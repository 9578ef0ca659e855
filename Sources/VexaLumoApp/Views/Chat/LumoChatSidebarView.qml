// The chat workspace's left column: New Chat, the search field, the conversations (pinned first,
// then the most recently updated, narrowed by the search) and a footer with the provider, its
// status, the model and a refresh button. It fills its parent and keeps no state: it reads
// `LumoStudio` and every action is one view-model call.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

Item {
    id: root

    property color accent: VexaProductPalette.accentColor("deepViolet")
    readonly property string language: LumoStudio.settings.language

    function text(en, tr) { return LumoGlassControls.text(en, tr, root.language) }

    implicitWidth: 250
    implicitHeight: 600

    Rectangle {
        anchors.fill: parent
        color: LumoChatSide.sidebarFill
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 10

        VexaPrimaryButton {
            id: newChatButton
            objectName: "newChatButton"
            text: root.text("New Chat", "Yeni Sohbet")
            Accessible.name: text
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 12
            onClicked: LumoStudio.conversations.createNewConversation()
            contentItem: Item {
                implicitWidth: newChatLabel.implicitWidth
                implicitHeight: newChatLabel.implicitHeight
                Row {
                    id: newChatLabel
                    anchors.centerIn: parent
                    spacing: 6
                    VexaSymbol {
                        symbol: "plus.bubble.fill"
                        size: 13
                        color: VexaGlassTokens.primaryLabel
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        text: newChatButton.text
                        font: newChatButton.font
                        color: VexaGlassTokens.primaryLabel
                        maximumLineCount: 1
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
        }

        LumoGlassSearchField {
            id: search
            objectName: "sidebarSearch"
            placeholder: root.text("Search chats…", "Sohbetlerde ara…")
            compact: true
            accent: root.accent
            language: root.language
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            onTextChanged: LumoStudio.conversations.sidebarSearchQuery = text
            // Two-way: whoever changes the query, the field follows.
            Binding on text {
                value: LumoStudio.conversations.sidebarSearchQuery
            }
        }

        ListView {
            id: list
            objectName: "conversationList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            leftMargin: 10
            rightMargin: 10
            bottomMargin: 12
            spacing: 4
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: LumoStudio.conversations
            ScrollBar.vertical: ScrollBar {
                policy: ScrollBar.AsNeeded
                Accessible.name: list.Accessible.name
            }
            Accessible.role: Accessible.List
            Accessible.name: root.text("Conversations", "Sohbetler")

            delegate: LumoConversationSidebarRow {
                required property var model
                required property int index
                objectName: "conversationRow-" + index
                width: ListView.view.width - ListView.view.leftMargin - ListView.view.rightMargin
                conversationID: model.id
                title: model.title
                modelName: model.modelName
                isPinned: model.isPinned
                updatedAt: model.updatedAt
                messageCount: model.messageCount
                activeCollectionCount: model.activeCollectionCount
                isSelected: model.isSelected
                language: root.language
                accent: root.accent
                onSelectRequested: LumoStudio.conversations.selectConversation(conversationID)
                onRenameRequested: (newTitle) =>
                    LumoStudio.conversations.renameConversation(conversationID, newTitle)
                onTogglePinRequested: LumoStudio.conversations.togglePinConversation(conversationID)
                onExportRequested: {
                    // Export works on the selected conversation.
                    LumoStudio.conversations.selectConversation(conversationID)
                    exportDialog.start()
                }
                onDeleteRequested: LumoStudio.conversations.deleteConversation(conversationID)
            }

            Text {
                objectName: "noMatchingChats"
                visible: list.count === 0
                y: 24
                width: list.width - list.leftMargin - list.rightMargin
                horizontalAlignment: Text.AlignHCenter
                text: root.text("No matching chats", "Eşleşen sohbet yok")
                font.pixelSize: 12
                color: VexaGlassTokens.textMuted
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: VexaGlassTokens.borderSubtle
        }

        // Connection footer.
        Rectangle {
            objectName: "connectionFooter"
            Layout.fillWidth: true
            Layout.topMargin: -10  // flush with the divider
            implicitHeight: footer.implicitHeight + 20
            color: LumoChatSide.footerFill

            ColumnLayout {
                id: footer
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                anchors.topMargin: 10
                anchors.bottomMargin: 10
                spacing: 6

                RowLayout {
                    spacing: 7
                    Layout.fillWidth: true
                    readonly property color statusColor:
                        LumoChatSide.footerStatusColor(LumoStudio.models.endpointReachable)

                    Rectangle {
                        objectName: "footerStatusDot"
                        width: 7
                        height: 7
                        radius: 3.5
                        color: parent.statusColor
                        Rectangle {
                            anchors.centerIn: parent
                            width: 11
                            height: 11
                            radius: 5.5
                            z: -1
                            color: LumoGlassControls.tinted(parent.color, 0.35)
                        }
                    }
                    Text {
                        objectName: "footerProvider"
                        text: LumoChatSide.providerShortName(LumoStudio.settings.selectedProvider)
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                        color: VexaGlassTokens.textPrimary
                        maximumLineCount: 1
                        textFormat: Text.PlainText
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Text {
                        objectName: "footerStatus"
                        text: LumoChatSide.footerStatusText(LumoStudio.models.endpointReachable,
                                                            root.language)
                        font.pixelSize: 10
                        font.weight: Font.Medium
                        color: parent.statusColor
                        maximumLineCount: 1
                        textFormat: Text.PlainText
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Item { Layout.fillWidth: true }
                    AbstractButton {
                        id: refreshButton
                        objectName: "refreshModelsButton"
                        enabled: !LumoStudio.models.isRefreshingModels
                        implicitWidth: 22
                        implicitHeight: 22
                        hoverEnabled: true
                        focusPolicy: Qt.TabFocus
                        readonly property string helpText:
                            LumoGlassControls.platformText("refreshModelsToolTip", root.language)
                        Accessible.role: Accessible.Button
                        Accessible.name: helpText
                        ToolTip.visible: hovered
                        ToolTip.text: helpText
                        ToolTip.delay: 600
                        onClicked: LumoStudio.models.refreshLocalModels(false)
                        background: Rectangle {
                            visible: refreshButton.enabled
                            radius: 6
                            color: VexaGlassTokens.surface2
                        }
                        contentItem: Item {
                            LumoAccentSpinner {
                                objectName: "refreshSpinner"
                                accent: root.accent
                                anchors.centerIn: parent
                                width: 14
                                height: 14
                                visible: !refreshButton.enabled
                                running: visible
                                Accessible.ignored: true
                            }
                            VexaSymbol {
                                anchors.centerIn: parent
                                visible: refreshButton.enabled
                                symbol: "arrow.clockwise"
                                size: 11
                                font.weight: Font.DemiBold
                                color: VexaGlassTokens.textSecondary
                            }
                        }
                    }
                }
                RowLayout {
                    spacing: 5
                    Layout.fillWidth: true
                    VexaSymbol {
                        symbol: "cpu"
                        size: 10
                        color: LumoGlassControls.tinted(root.accent, 0.85)
                    }
                    Text {
                        objectName: "footerModel"
                        text: LumoStudio.settings.selectedModel
                        font.family: LumoGlassControls.monospacedFamily
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        color: root.accent
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }
        }
    }

    LumoMarkdownExportSlot {
        id: exportDialog
        host: root
        title: root.text("Export Conversation as Markdown", "Sohbeti Markdown Olarak Dışa Aktar")
    }
}
