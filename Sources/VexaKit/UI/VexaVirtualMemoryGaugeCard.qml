// The virtual-memory gauge card: the machine's physical memory and the RAM app's virtual memory
// as two gauges and four figure tiles, with the RAM app's Smart Offload, Thaw and Disk Lab
// commands when it is at hand. Command outcomes come as `feedback(message)`.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit

VexaGlassCard {
    id: root

    property virtualMemorySummary summary
    property string language: "en"
    property color accentColor: VexaGlassTokens.accentViolet
    // The embedding app by its raw value.
    property string sourceApp: "VexaLumo"
    readonly property alias model: card

    signal feedback(string message)

    objectName: "virtualMemoryGaugeCard"
    padding: 14
    cornerRadius: 13
    implicitWidth: 620
    implicitHeight: column.implicitHeight + 2 * padding
    Component.onCompleted: card.refresh()

    VexaVirtualMemoryGaugeModel {
        id: card
        summary: root.summary
        language: root.language
        accentColor: root.accentColor
        sourceApp: root.sourceApp
        onFeedback: message => root.feedback(message)
    }

    ColumnLayout {
        id: column
        width: root.width - 2 * root.padding
        spacing: 10

        // Wide: the badges and the buttons on one row; narrow: the buttons under the badges.
        GridLayout {
            id: header
            Layout.fillWidth: true
            readonly property bool wide: badges.naturalWidth + 8 + buttons.implicitWidth
                                         <= column.width
            columns: wide ? 3 : 1
            columnSpacing: 8
            rowSpacing: 8

            VexaFlowLayout {
                id: badges
                Layout.fillWidth: !header.wide
                Layout.preferredWidth: header.wide ? naturalWidth : column.width
                spacing: 7
                lineSpacing: 5
                readonly property real naturalWidth: {
                    let sum = 0
                    let shown = 0
                    for (const child of [titleRow, statusBadge, liveBadge, effectiveBadge]) {
                        if (!child.visible) continue
                        sum += child.implicitWidth
                        shown += 1
                    }
                    return sum + Math.max(0, shown - 1) * spacing
                }

                Row {
                    id: titleRow
                    spacing: 6
                    VexaSymbol {
                        symbol: "externaldrive.badge.timemachine"
                        size: 14
                        color: card.statusColor
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Label {
                        objectName: "gaugeTitle"
                        text: card.title
                        color: VexaGlassTokens.textPrimary
                        font.pixelSize: 13
                        font.weight: Font.Bold
                        maximumLineCount: 1
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                Label {
                    id: statusBadge
                    objectName: "gaugeStatusBadge"
                    text: card.statusBadge
                    color: card.statusColor
                    font.family: "monospace"
                    font.pixelSize: 10
                    font.weight: Font.Bold
                    leftPadding: 7
                    rightPadding: 7
                    topPadding: 2
                    bottomPadding: 2
                    textFormat: Text.PlainText
                    background: Rectangle {
                        radius: height / 2
                        color: card.statusFill
                    }
                }
                Label {
                    id: liveBadge
                    visible: card.liveBadge !== ""
                    text: card.liveBadge
                    color: VexaGlassTokens.success
                    font.pixelSize: 10
                    font.weight: Font.DemiBold
                    leftPadding: 6
                    rightPadding: 6
                    topPadding: 2
                    bottomPadding: 2
                    textFormat: Text.PlainText
                    background: Rectangle {
                        radius: height / 2
                        color: card.liveFill
                    }
                }
                Label {
                    id: effectiveBadge
                    objectName: "gaugeEffectiveBadge"
                    visible: card.effectiveBadge !== ""
                    text: card.effectiveBadge
                    color: VexaGlassTokens.textSecondary
                    font.family: "monospace"
                    font.pixelSize: 10
                    font.weight: Font.DemiBold
                    leftPadding: 6
                    rightPadding: 6
                    topPadding: 2
                    bottomPadding: 2
                    textFormat: Text.PlainText
                    background: Rectangle {
                        radius: height / 2
                        color: VexaGlassTokens.surface2
                    }
                }
            }
            Item {
                visible: header.wide
                Layout.fillWidth: true
                Layout.minimumWidth: 8
            }
            Row {
                id: buttons
                visible: card.buttons.length > 0
                spacing: 6
                Repeater {
                    model: card.buttons
                    delegate: VexaGlassButton {
                        required property var modelData
                        objectName: "gaugeButton-" + modelData.kind
                        text: modelData.title
                        symbol: modelData.symbol
                        isActive: modelData.isActive
                        font.pixelSize: 11
                        font.weight: Font.Bold
                        onClicked: card.press(modelData.kind)
                    }
                }
            }
        }

        GridLayout {
            id: gauges
            Layout.fillWidth: true
            columnSpacing: 14
            rowSpacing: 10
            // Adaptive columns at least 270 points wide.
            columns: Math.max(1, Math.floor((column.width + columnSpacing) / (270 + columnSpacing)))
            Repeater {
                model: card.gauges
                delegate: ColumnLayout {
                    id: gauge
                    required property var modelData
                    required property int index
                    objectName: "gauge-" + index
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    spacing: 5
                    RowLayout {
                        Layout.fillWidth: true
                        Label {
                            Layout.fillWidth: true
                            text: gauge.modelData.title
                            color: VexaGlassTokens.textSecondary
                            font.pixelSize: 11
                            font.weight: Font.Bold
                            elide: Text.ElideRight
                            textFormat: Text.PlainText
                        }
                        Label {
                            objectName: "gaugeValue-" + gauge.index
                            text: gauge.modelData.valueText
                            color: VexaGlassTokens.textPrimary
                            font.family: "monospace"
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                            textFormat: Text.PlainText
                        }
                    }
                    Item {
                        Layout.fillWidth: true
                        implicitHeight: 6
                        Rectangle {
                            anchors.fill: parent
                            radius: height / 2
                            color: card.track
                        }
                        Rectangle {
                            objectName: "gaugeFill-" + gauge.index
                            height: parent.height
                            width: card.fillWidth(gauge.modelData.fraction, parent.width)
                            visible: width > 0
                            radius: height / 2
                            gradient: Gradient {
                                orientation: Gradient.Horizontal
                                GradientStop { position: 0; color: gauge.modelData.tint }
                                GradientStop { position: 1; color: gauge.modelData.tintEnd }
                            }
                        }
                    }
                }
            }
        }

        GridLayout {
            Layout.fillWidth: true
            columnSpacing: 8
            rowSpacing: 8
            // Adaptive columns at least 155 points wide.
            columns: Math.max(1, Math.floor((column.width + columnSpacing) / (155 + columnSpacing)))
            Repeater {
                model: card.tiles
                delegate: Rectangle {
                    id: tile
                    required property var modelData
                    required property int index
                    objectName: "tile-" + index
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    implicitHeight: lines.implicitHeight + 14
                    radius: 8
                    color: VexaGlassTokens.surface1
                    Column {
                        id: lines
                        x: 9
                        y: 7
                        width: tile.width - 18
                        spacing: 2
                        Label {
                            width: parent.width
                            text: tile.modelData.label
                            color: VexaGlassTokens.textMuted
                            font.pixelSize: 10
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            textFormat: Text.PlainText
                        }
                        Label {
                            objectName: "tileValue-" + tile.index
                            width: parent.width
                            text: tile.modelData.value
                            color: tile.modelData.valueColor
                            font.family: "monospace"
                            font.pixelSize: 11
                            font.weight: Font.Bold
                            fontSizeMode: Text.HorizontalFit
                            minimumPixelSize: 9
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            textFormat: Text.PlainText
                        }
                        Label {
                            objectName: "tileDetail-" + tile.index
                            width: parent.width
                            visible: tile.modelData.detail !== ""
                            text: tile.modelData.detail
                            color: VexaGlassTokens.textSecondary
                            font.family: "monospace"
                            font.pixelSize: 9
                            elide: Text.ElideMiddle
                            maximumLineCount: 1
                            textFormat: Text.PlainText
                        }
                    }
                }
            }
        }
    }
}
