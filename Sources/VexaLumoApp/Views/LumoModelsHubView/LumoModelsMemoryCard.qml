// The memory card: the title with the sibling apps' live pills and Refresh, the memory bar with
// its legend and figures, and the watched runtimes as chips.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

VexaGlassCard {
    id: root
    required property LumoModelsHub hub
    property color accent: VexaGlassTokens.accentViolet

    readonly property color pressureColor: hub.pressureTone === "danger" ? VexaGlassTokens.danger
                                         : hub.pressureTone === "warning" ? VexaGlassTokens.warning
                                         : VexaGlassTokens.success

    ColumnLayout {
        width: root.width - 2 * root.padding
        spacing: 13

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            VexaSymbolHeadline {
                objectName: "memoryCardTitle"
                symbol: "memorychip.fill"
                text: root.hub.texts.memoryTitle
                color: root.accent
                symbolSize: 16
                pixelSize: 15
            }
            Item { Layout.fillWidth: true }
            LumoStatusPill {
                objectName: "rodeDOZPill"
                visible: root.hub.showsRodeDOZ
                text: root.hub.texts.rodeDOZPill
                color: VexaGlassTokens.success
                showDot: true
            }
            LumoStatusPill {
                objectName: "temperaturePill"
                visible: root.hub.temperatureText !== ""
                text: root.hub.temperatureText
                color: VexaGlassTokens.warning
                symbolName: "thermometer.medium"
                isMonospaced: true
            }
            VexaGlassButton {
                objectName: "memoryRefreshButton"
                symbol: "arrow.clockwise"
                text: root.hub.texts.refresh
                enabled: !root.hub.isRefreshing
                onClicked: root.hub.refresh()
            }
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8

            LumoModelsMemoryBar {
                objectName: "memoryBar"
                Layout.fillWidth: true
                hub: root.hub
                accent: root.accent
                usedColor: root.pressureColor
            }
            Flow {
                Layout.fillWidth: true
                spacing: 14
                LumoModelsLegendItem {
                    swatch: root.pressureColor
                    text: root.hub.texts.usedLegend
                }
                LumoModelsLegendItem {
                    dashed: true
                    text: root.hub.texts.budgetLegend
                }
                LumoModelsLegendItem {
                    swatch: VexaGlassTokens.surface3
                    text: root.hub.texts.availableLegend
                }
            }
            Flow {
                objectName: "memoryFigures"
                Layout.fillWidth: true
                spacing: 18
                LumoModelsStatItem {
                    objectName: "totalFigure"
                    label: root.hub.texts.totalLabel
                    value: root.hub.totalText
                }
                LumoModelsStatItem {
                    objectName: "usedFigure"
                    label: root.hub.texts.usedLabel
                    value: root.hub.usedText
                }
                LumoModelsStatItem {
                    objectName: "budgetFigure"
                    label: root.hub.texts.budgetLabel
                    value: root.hub.budgetText
                    valueColor: root.accent
                }
                LumoModelsStatItem {
                    objectName: "swapFigure"
                    label: root.hub.texts.swapLabel
                    value: root.hub.swapText
                }
                LumoModelsStatItem {
                    objectName: "gpuFigure"
                    visible: root.hub.gpuText !== ""
                    label: root.hub.texts.gpuLabel
                    value: root.hub.gpuText
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: VexaGlassTokens.borderSubtle
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Text {
                text: root.hub.texts.runtimesLabel
                color: VexaGlassTokens.textSecondary
                font.pixelSize: 12
                font.weight: Font.DemiBold
                textFormat: Text.PlainText
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 4
            }
            VexaFlowLayout {
                objectName: "runtimeChips"
                Layout.fillWidth: true
                spacing: 6
                lineSpacing: 6
                Repeater {
                    model: root.hub.runtimeChips
                    LumoModelsRuntimeChip {
                        required property var item
                        chip: item
                    }
                }
            }
        }
    }
}
