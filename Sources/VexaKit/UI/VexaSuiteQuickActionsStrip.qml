// The suite quick-actions strip: one-tap commands to the RAM app, the process manager and the
// hardware monitor, as a labelled studio bar or a compact row. Draws nothing (and takes no
// space) when no sibling is at hand. Each chip's outcome comes as `feedback(message)`.
import QtQuick
import QtQuick.Controls.Basic
import VexaKit

Item {
    id: root

    // The app that shows the strip, by its raw value.
    property string currentApp: "VexaLumo"
    property virtualMemorySummary vmSummary
    property killLiveStatus killStatus
    property string language: "en"
    property bool compact: false
    readonly property alias model: actions

    signal feedback(string message)

    objectName: "suiteQuickActionsStrip"
    visible: actions.chips.length > 0
    implicitWidth: visible ? row.implicitWidth + 2 * row.x : 0
    implicitHeight: visible ? row.implicitHeight + 2 * row.y : 0
    Component.onCompleted: actions.refresh()

    VexaSuiteQuickActionsModel {
        id: actions
        currentApp: root.currentApp
        vmSummary: root.vmSummary
        killStatus: root.killStatus
        language: root.language
        compact: root.compact
        onFeedback: message => root.feedback(message)
    }

    Rectangle {
        anchors.fill: parent
        visible: !root.compact
        color: VexaGlassTokens.surface1
    }

    Flickable {
        anchors.fill: parent
        contentWidth: row.implicitWidth + 2 * row.x
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Row {
            id: row
            x: root.compact ? 2 : 14
            y: root.compact ? 0 : 7
            spacing: root.compact ? 6 : 8

            Row {
                visible: !root.compact
                spacing: 5
                rightPadding: 2
                anchors.verticalCenter: parent.verticalCenter
                VexaSymbol {
                    symbol: "square.grid.2x2.fill"
                    size: 11
                    color: VexaGlassTokens.textMuted
                    anchors.verticalCenter: parent.verticalCenter
                }
                Label {
                    text: actions.label
                    color: VexaGlassTokens.textMuted
                    font.pixelSize: 11
                    font.weight: Font.Bold
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                }
            }

            Repeater {
                model: actions.chips
                delegate: AbstractButton {
                    id: chip
                    required property var modelData
                    objectName: "suiteChip-" + modelData.row
                    text: modelData.title
                    hoverEnabled: true
                    leftPadding: root.compact ? 8 : 10
                    rightPadding: leftPadding
                    topPadding: root.compact ? 4 : 5
                    bottomPadding: topPadding
                    opacity: pressed ? 0.75 : 1
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                    Accessible.description: modelData.helpText
                    ToolTip.visible: hovered
                    ToolTip.text: modelData.helpText
                    ToolTip.delay: 600
                    onClicked: actions.trigger(modelData.row)

                    contentItem: Row {
                        spacing: 5
                        VexaSymbol {
                            symbol: chip.modelData.symbol
                            size: root.compact ? 9.5 : 10.5
                            color: chip.modelData.foreground
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            text: chip.text
                            color: chip.modelData.foreground
                            font.pixelSize: root.compact ? 10 : 11
                            font.weight: Font.DemiBold
                            maximumLineCount: 1
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    background: Rectangle {
                        radius: height / 2
                        color: chip.modelData.fill
                        border.width: 1
                        border.color: chip.modelData.border
                    }
                }
            }
        }
    }
}
