// The chat tab: the conversation sidebar beside a main column of control strip, offline banner,
// message list (or the welcome screen of an empty chat) and composer. It keeps no chat data;
// its adapter (with the scroll throttle) lives as long as the workspace does.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

Item {
    id: root
    objectName: "LumoChatWorkspaceView"

    property color accent: VexaProductPalette.accentColor("deepViolet")
    // The deep-violet accent of the sidebar, whatever the workspace's own accent.
    readonly property color sidebarAccent: VexaProductPalette.accentColor("deepViolet")
    property bool isComposerFocused: composer.isFocused
    // The studio's toast keeps this much of the bottom clear: the composer, where the user types.
    readonly property real inputBandHeight: composer.height

    function focusComposer() {
        composer.focusFieldAtEnd()
    }

    LumoChatWorkspace {
        id: adapter
        chat: LumoStudio.chat
        conversations: LumoStudio.conversations
        streamBuffer: LumoStudio.streamBuffer
        models: LumoStudio.models
        vault: LumoStudio.vault
        settings: LumoStudio.settings
    }

    SplitView {
        id: split
        objectName: "chatSplit"
        anchors.fill: parent
        orientation: Qt.Horizontal

        handle: Rectangle {
            implicitWidth: 1
            color: VexaGlassTokens.borderSubtle
            Accessible.role: Accessible.Separator
            Accessible.name: adapter.sidebarDividerName
            // A wider grip than the hairline it draws.
            containmentMask: Item {
                x: -3
                width: 7
                height: parent ? parent.height : 0
            }
        }

        Item {
            id: sidebarPane
            objectName: "chatSidebarPane"
            SplitView.minimumWidth: 220
            SplitView.preferredWidth: 250
            SplitView.maximumWidth: 310

            LumoChatSidebarView {
                objectName: "chatSidebar"
                anchors.fill: parent
                accent: root.sidebarAccent
            }
        }

        ColumnLayout {
            id: mainColumn
            objectName: "chatMainColumn"
            SplitView.minimumWidth: 640
            SplitView.fillWidth: true
            spacing: 0

            LumoChatControlStrip {
                objectName: "chatControlStrip"
                workspace: adapter
                accent: root.accent
                Layout.fillWidth: true
                onTemplateApplied: root.focusComposer()
            }
            LumoChatDivider { Layout.fillWidth: true }

            Loader {
                id: banner
                objectName: "offlineBannerSlot"
                active: !adapter.endpointReachable
                visible: active
                Layout.fillWidth: true
                sourceComponent: LumoOfflineEndpointBanner {}
            }
            LumoChatDivider {
                objectName: "offlineBannerDivider"
                visible: banner.active
                Layout.fillWidth: true
            }

            Item {
                objectName: "chatMessageArea"
                Layout.fillWidth: true
                Layout.fillHeight: true

                Loader {
                    objectName: "chatWelcomeSlot"
                    anchors.fill: parent
                    active: adapter.hasConversation && adapter.showsWelcome
                    sourceComponent: LumoChatWelcomeView {
                        accent: root.accent
                        onTemplateApplied: root.focusComposer()
                    }
                }
                Loader {
                    objectName: "chatMessagesSlot"
                    anchors.fill: parent
                    active: adapter.hasConversation && !adapter.showsWelcome
                    sourceComponent: LumoChatMessageList {
                        workspace: adapter
                        accent: root.accent
                    }
                }
            }

            LumoChatDivider { Layout.fillWidth: true }

            LumoChatComposer {
                id: composer
                objectName: "chatComposer"
                workspace: adapter
                accent: root.accent
                Layout.fillWidth: true
            }
        }
    }
}
