// The scoreboard and history drawer: its title with a close button, three score tiles, the
// top models, and the past races newest first (or a note while there are none).
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

Rectangle {
    id: root

    required property LumoArenaUIState arenaState
    property color accent: VexaGlassTokens.accentViolet

    objectName: "arenaDrawer"
    color: Qt.rgba(0, 0, 0, 0.16)

    ColumnLayout {
        anchors.fill: parent
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 12
            spacing: 6
            VexaSymbol {
                symbol: "trophy.fill"
                size: 13
                color: root.accent
            }
            Text {
                objectName: "drawerTitle"
                Layout.fillWidth: true
                text: root.arenaState.drawerTitle
                color: root.accent
                font.pixelSize: 13
                font.bold: true
                elide: Text.ElideRight
                textFormat: Text.PlainText
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            AbstractButton {
                id: close
                objectName: "drawerCloseButton"
                implicitWidth: 20
                implicitHeight: 20
                hoverEnabled: true
                focusPolicy: Qt.StrongFocus
                Accessible.role: Accessible.Button
                Accessible.name: root.arenaState.closeName
                ToolTip.visible: hovered
                ToolTip.text: root.arenaState.closeName
                ToolTip.delay: 600
                contentItem: VexaSymbol {
                    symbol: "xmark"
                    size: 12
                    font.bold: true
                    color: VexaGlassTokens.textMuted
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    color: "transparent"
                    radius: 4
                    border.width: close.visualFocus ? 1 : 0
                    border.color: VexaGlassTokens.borderStrong
                }
                onClicked: root.arenaState.isHistoryDrawerOpen = false
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            spacing: 6
            LumoArenaScoreTile {
                objectName: "scoreTileA"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: "Model A"
                count: root.arenaState.winsA
                tint: root.accent
            }
            LumoArenaScoreTile {
                objectName: "scoreTileB"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: "Model B"
                count: root.arenaState.winsB
                tint: VexaGlassTokens.success
            }
            LumoArenaScoreTile {
                objectName: "scoreTileTie"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: root.arenaState.tieTitle
                count: root.arenaState.ties
                tint: VexaGlassTokens.warning
            }
        }

        // A positioner, not a layout: Qt 6.4's ColumnLayout left the rows its Repeater made
        // when the drawer opened over stored races at its top, as narrow as their wins.
        Column {
            objectName: "topModels"
            visible: root.arenaState.topModels.length > 0
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            spacing: 5
            Text {
                text: root.arenaState.topModelsTitle
                color: VexaGlassTokens.textMuted
                font.pixelSize: 11
                font.bold: true
                textFormat: Text.PlainText
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Repeater {
                model: root.arenaState.topModels
                delegate: Rectangle {
                    required property var modelData
                    required property int index
                    objectName: "topModelRow-" + index
                    width: parent.width
                    implicitHeight: topRow.implicitHeight + 9
                    radius: 7
                    color: VexaGlassTokens.surface1
                    Accessible.role: Accessible.StaticText
                    Accessible.name: modelData.model + " " + modelData.wins + "W"
                    RowLayout {
                        id: topRow
                        anchors.fill: parent
                        anchors.leftMargin: 8
                        anchors.rightMargin: 8
                        spacing: 6
                        Text {
                            Layout.fillWidth: true
                            text: modelData.model
                            color: VexaGlassTokens.textPrimary
                            font.pixelSize: 11
                            font.weight: Font.Medium
                            font.family: LumoGlassControls.monospacedFamily
                            elide: Text.ElideMiddle
                            maximumLineCount: 1
                            textFormat: Text.PlainText
                        }
                        Text {
                            text: modelData.wins + "W"
                            color: VexaGlassTokens.warning
                            font.pixelSize: 11
                            font.bold: true
                            font.family: LumoGlassControls.monospacedFamily
                            textFormat: Text.PlainText
                        }
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: VexaGlassTokens.borderSubtle
        }
        Text {
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            text: root.arenaState.pastComparisonsTitle
            color: VexaGlassTokens.textMuted
            font.pixelSize: 11
            font.bold: true
            textFormat: Text.PlainText
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        Item {
            visible: !root.arenaState.hasHistory
            Layout.fillWidth: true
            Layout.fillHeight: true
            Text {
                objectName: "emptyHistoryText"
                anchors.centerIn: parent
                width: parent.width - 32
                text: root.arenaState.emptyHistoryText
                color: VexaGlassTokens.textMuted
                font.pixelSize: 12
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        ListView {
            id: historyList
            objectName: "arenaHistoryList"
            visible: root.arenaState.hasHistory
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 7
            boundsBehavior: Flickable.StopAtBounds
            model: root.arenaState.historyRows
            footer: Item { height: 12 }
            ScrollBar.vertical: ScrollBar {
                policy: historyList.contentHeight > historyList.height ? ScrollBar.AlwaysOn
                                                                       : ScrollBar.AsNeeded
                Accessible.name: root.arenaState.pastComparisonsTitle
            }
            delegate: LumoArenaHistoryRow {
                required property int index
                objectName: "historyRow-" + index
                x: 12
                width: historyList.width - 24
                arenaState: root.arenaState
                accent: root.accent
            }
        }
    }
}
