// Below the columns while there is answer text: "Pick Winner:" and three vote pills, for side
// A, a tie and side B. The pills name the models of the comparison that the vote goes to.
import QtQuick
import QtQuick.Layouts
import VexaKit
import VexaLumo

Item {
    id: root

    required property LumoArenaUIState arenaState
    property color accent: VexaGlassTokens.accentViolet

    implicitHeight: row.implicitHeight + 12

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 8

        Text {
            text: root.arenaState.pickWinnerTitle
            color: VexaGlassTokens.textSecondary
            font.pixelSize: 12
            font.weight: Font.DemiBold
            textFormat: Text.PlainText
            maximumLineCount: 1
            Layout.minimumWidth: implicitWidth
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        LumoArenaVotePill {
            objectName: "votePillA"
            text: root.arenaState.voteTitleA
            symbol: "trophy.fill"
            tint: root.accent
            isSelected: root.arenaState.currentWinner === "modelA"
            maxTitleWidth: 220
            onClicked: root.arenaState.vote("modelA")
        }
        LumoArenaVotePill {
            objectName: "votePillTie"
            text: root.arenaState.tieTitle
            symbol: "equal.circle.fill"
            tint: VexaGlassTokens.warning
            isSelected: root.arenaState.currentWinner === "tie"
            maxTitleWidth: 110
            onClicked: root.arenaState.vote("tie")
        }
        LumoArenaVotePill {
            objectName: "votePillB"
            text: root.arenaState.voteTitleB
            symbol: "trophy.fill"
            tint: VexaGlassTokens.success
            isSelected: root.arenaState.currentWinner === "modelB"
            maxTitleWidth: 220
            onClicked: root.arenaState.vote("modelB")
        }
        Item {
            Layout.fillWidth: true
            Layout.minimumWidth: 4
        }
    }
}
