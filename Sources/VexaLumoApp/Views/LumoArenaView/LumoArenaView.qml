// The Arena workspace: the header band, two model columns that stream side by side, the vote
// bar while there is answer text, the prompt bar, and the scoreboard and history drawer at the
// trailing edge. Its state object is made with it and dropped with it, so the drawer and the
// popovers start closed each time the tab is opened.
import QtQuick
import QtQuick.Layouts
import VexaKit
import VexaLumo

Item {
    id: root

    property color accent: VexaProductPalette.accentColor("deepViolet")
    readonly property alias uiState: screenState
    // The studio's toast keeps this much of the bottom clear: the prompt bar, where the user types.
    readonly property real inputBandHeight: promptBar.height

    objectName: "LumoArenaView"

    LumoArenaUIState {
        id: screenState
        arena: LumoStudio.arena
        streamBuffer: LumoStudio.streamBuffer
        models: LumoStudio.models
        settings: LumoStudio.settings
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        LumoArenaHeader {
            Layout.fillWidth: true
            arenaState: screenState
            accent: root.accent
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: VexaGlassTokens.borderSubtle
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            ColumnLayout {
                objectName: "arenaMainArea"
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 0

                RowLayout {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.margins: 16
                    spacing: 14

                    LumoArenaModelColumn {
                        objectName: "arenaColumnA"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredWidth: 1
                        side: screenState.sideA
                        content: LumoStudio.streamBuffer.arenaContentA
                        reasoning: LumoStudio.streamBuffer.arenaReasoningA
                        accent: root.accent
                    }
                    LumoArenaModelColumn {
                        objectName: "arenaColumnB"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        Layout.preferredWidth: 1
                        side: screenState.sideB
                        content: LumoStudio.streamBuffer.arenaContentB
                        reasoning: LumoStudio.streamBuffer.arenaReasoningB
                        accent: root.accent
                    }
                }
                LumoArenaVoteBar {
                    visible: screenState.showsVoteBar
                    Layout.fillWidth: true
                    arenaState: screenState
                    accent: root.accent
                }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 1
                    color: VexaGlassTokens.borderSubtle
                }
                LumoArenaPromptBar {
                    id: promptBar
                    objectName: "arenaPromptBar"
                    Layout.fillWidth: true
                    arenaState: screenState
                    accent: root.accent
                }
            }

            // The drawer slides in from the trailing edge while fading; the columns share what
            // is left.
            Item {
                id: drawerSlot
                objectName: "arenaDrawerSlot"
                readonly property real openWidth: 281
                Layout.fillHeight: true
                Layout.preferredWidth: screenState.isHistoryDrawerOpen ? openWidth : 0
                visible: Layout.preferredWidth > 0
                clip: true
                Behavior on Layout.preferredWidth {
                    NumberAnimation { duration: 200; easing.type: Easing.InOutQuad }
                }

                Loader {
                    active: screenState.isHistoryDrawerOpen || drawerSlot.visible
                    x: drawerSlot.width - drawerSlot.openWidth
                    width: drawerSlot.openWidth
                    height: parent.height
                    opacity: screenState.isHistoryDrawerOpen ? 1 : 0
                    Behavior on opacity {
                        NumberAnimation { duration: 200; easing.type: Easing.InOutQuad }
                    }
                    sourceComponent: Row {
                        Rectangle {
                            width: 1
                            height: parent.height
                            color: VexaGlassTokens.borderSubtle
                        }
                        LumoArenaDrawer {
                            width: 280
                            height: parent.height
                            arenaState: screenState
                            accent: root.accent
                        }
                    }
                }
            }
        }
    }
}
