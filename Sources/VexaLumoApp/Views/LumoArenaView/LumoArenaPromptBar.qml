// The prompt field and the one button beside it: "Race Models" while idle (needs a prompt),
// "Stop Race" while either side streams. Return races only while idle.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

Rectangle {
    id: root

    required property LumoArenaUIState arenaState
    property color accent: VexaGlassTokens.accentViolet

    implicitHeight: row.implicitHeight + 24
    color: Qt.rgba(0, 0, 0, 0.14)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 12
        anchors.bottomMargin: 12
        spacing: 10

        TextField {
            id: field
            objectName: "arenaPromptField"
            Layout.fillWidth: true
            text: LumoStudio.arena.arenaPrompt
            onTextEdited: LumoStudio.arena.arenaPrompt = text
            placeholderText: root.arenaState.promptPlaceholder
            placeholderTextColor: VexaGlassTokens.textMuted
            color: VexaGlassTokens.textPrimary
            font.pixelSize: 13
            leftPadding: 12
            rightPadding: 12
            topPadding: 9
            bottomPadding: 9
            Accessible.role: Accessible.EditableText
            Accessible.name: root.arenaState.promptPlaceholder
            background: Rectangle {
                radius: 11
                color: Qt.rgba(0, 0, 0, 0.26)
                border.width: 1
                border.color: field.activeFocus ? LumoGlassControls.tinted(root.accent, 0.75)
                                                : VexaGlassTokens.borderSubtle
            }
            onAccepted: root.arenaState.submitPrompt()
        }

        VexaGlassButton {
            objectName: "arenaStopButton"
            visible: root.arenaState.isRacing
            text: root.arenaState.stopTitle
            symbol: "stop.fill"
            isActive: true
            Layout.minimumWidth: implicitWidth
            Accessible.role: Accessible.Button
            Accessible.name: text
            onClicked: root.arenaState.stop()
        }
        VexaPrimaryButton {
            id: raceButton
            objectName: "arenaRaceButton"
            visible: !root.arenaState.isRacing
            enabled: root.arenaState.canRace
            text: root.arenaState.raceTitle
            Layout.minimumWidth: implicitWidth
            Accessible.role: Accessible.Button
            Accessible.name: text
            contentItem: Row {
                spacing: 6
                VexaSymbol {
                    symbol: "flag.checkered"
                    size: 14
                    color: VexaGlassTokens.primaryLabel
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    text: raceButton.text
                    font: raceButton.font
                    color: VexaGlassTokens.primaryLabel
                    maximumLineCount: 1
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            onClicked: root.arenaState.race()
        }
    }
}
