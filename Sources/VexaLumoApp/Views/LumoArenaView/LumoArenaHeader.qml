// The Arena's header band: the title and description, the win pills once there is a history,
// and the toggle of the scoreboard and history drawer.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

Rectangle {
    id: root

    required property LumoArenaUIState arenaState
    property color accent: VexaGlassTokens.accentViolet

    implicitHeight: row.implicitHeight + 20
    color: Qt.rgba(0, 0, 0, 0.12)

    function toneColor(tone) {
        return tone === "accent" ? root.accent
             : tone === "success" ? VexaGlassTokens.success : VexaGlassTokens.warning
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        spacing: 12

        Row {
            spacing: 6
            Layout.minimumWidth: implicitWidth
            VexaSymbol {
                symbol: "bolt.horizontal.circle.fill"
                size: 16
                color: root.accent
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                objectName: "arenaTitle"
                text: root.arenaState.title
                color: root.accent
                font.pixelSize: 14
                font.bold: true
                textFormat: Text.PlainText
                maximumLineCount: 1
                Accessible.role: Accessible.Heading
                Accessible.name: text
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        Text {
            objectName: "arenaDescription"
            text: root.arenaState.description
            color: VexaGlassTokens.textSecondary
            font.pixelSize: 12
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideRight
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Item {
            Layout.minimumWidth: 8
            implicitWidth: 8
        }
        Row {
            objectName: "arenaWinPills"
            spacing: 6
            visible: root.arenaState.winPills.length > 0
            Repeater {
                model: root.arenaState.winPills
                delegate: LumoStatusPill {
                    required property var modelData
                    required property int index
                    objectName: "arenaWinPill-" + index
                    text: modelData.text
                    color: root.toneColor(modelData.tone)
                    isMonospaced: true
                }
            }
        }
        VexaGlassButton {
            id: toggle
            objectName: "scoreboardToggle"
            text: root.arenaState.scoreboardTitle
            isActive: root.arenaState.isHistoryDrawerOpen
            Layout.minimumWidth: implicitWidth
            Accessible.role: Accessible.Button
            Accessible.name: text
            Accessible.checkable: true
            Accessible.checked: root.arenaState.isHistoryDrawerOpen
            contentItem: Row {
                spacing: 5
                VexaSymbol {
                    symbol: "trophy.fill"
                    size: 12
                    color: VexaGlassTokens.textPrimary
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: toggle.text
                    color: VexaGlassTokens.textPrimary
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    textFormat: Text.PlainText
                    maximumLineCount: 1
                    anchors.verticalCenter: parent.verticalCenter
                }
                VexaSymbol {
                    symbol: root.arenaState.isHistoryDrawerOpen ? "sidebar.right"
                                                                : "sidebar.trailing"
                    size: 12
                    color: VexaGlassTokens.textPrimary
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            onClicked: root.arenaState.toggleHistoryDrawer()
        }
    }
}
