// One past race in the drawer: its prompt (two lines at most) with a trash button, the two
// models, and the verdict with the race's age. A click anywhere else loads it.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

AbstractButton {
    id: root

    required property var item
    required property LumoArenaUIState arenaState
    property color accent: VexaGlassTokens.accentViolet

    implicitHeight: column.implicitHeight + 18
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: item.prompt
    Accessible.description: item.modelA + " vs " + item.modelB + ", " + item.verdict
    onClicked: arenaState.loadComparison(item.id)

    background: Rectangle {
        radius: 9
        color: root.item.isCurrent ? LumoGlassControls.tinted(root.accent, 0.22)
                                   : VexaGlassTokens.surface1
        border.width: root.visualFocus ? 2 : 1
        border.color: root.item.isCurrent ? LumoGlassControls.tinted(root.accent, 0.6)
                                          : VexaGlassTokens.borderSubtle
    }

    contentItem: Item {}

    ColumnLayout {
        id: column
        x: 9
        y: 9
        width: root.width - 18
        spacing: 5

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            Text {
                objectName: "historyPrompt"
                Layout.fillWidth: true
                text: root.item.prompt
                color: VexaGlassTokens.textPrimary
                font.pixelSize: 12
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            AbstractButton {
                id: trash
                objectName: "historyDeleteButton"
                Layout.alignment: Qt.AlignTop
                implicitWidth: 18
                implicitHeight: 18
                focusPolicy: Qt.StrongFocus
                hoverEnabled: true
                Accessible.role: Accessible.Button
                Accessible.name: root.arenaState.deleteName
                ToolTip.visible: hovered
                ToolTip.text: root.arenaState.deleteName
                ToolTip.delay: 600
                contentItem: VexaSymbol {
                    symbol: "trash"
                    size: 12
                    color: VexaGlassTokens.textMuted
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    color: "transparent"
                    radius: 4
                    border.width: trash.visualFocus ? 1 : 0
                    border.color: VexaGlassTokens.borderStrong
                }
                onClicked: root.arenaState.deleteComparison(root.item.id)
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 4
            Text {
                Layout.maximumWidth: (column.width - 20) / 2
                text: root.item.modelA
                color: VexaGlassTokens.textSecondary
                font.pixelSize: 10
                font.family: LumoGlassControls.monospacedFamily
                elide: Text.ElideMiddle
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
            Text {
                text: "vs"
                color: VexaGlassTokens.textMuted
                font.pixelSize: 10
                font.family: LumoGlassControls.monospacedFamily
                textFormat: Text.PlainText
            }
            Text {
                Layout.maximumWidth: (column.width - 20) / 2
                text: root.item.modelB
                color: VexaGlassTokens.textSecondary
                font.pixelSize: 10
                font.family: LumoGlassControls.monospacedFamily
                elide: Text.ElideMiddle
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
            Item { Layout.fillWidth: true }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            Text {
                objectName: "historyVerdict"
                Layout.fillWidth: true
                text: root.item.verdict
                color: root.item.verdictTone === "success" ? VexaGlassTokens.success
                     : root.item.verdictTone === "warning" ? VexaGlassTokens.warning
                     : VexaGlassTokens.textMuted
                font.pixelSize: 10
                font.bold: root.item.verdictIsStrong
                font.family: root.item.verdictIsStrong ? LumoGlassControls.monospacedFamily
                                                       : Qt.application.font.family
                elide: Text.ElideMiddle
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
            Text {
                objectName: "historyAge"
                text: root.item.age
                color: VexaGlassTokens.textMuted
                font.pixelSize: 10
                font.family: LumoGlassControls.monospacedFamily
                textFormat: Text.PlainText
            }
        }
    }
}
