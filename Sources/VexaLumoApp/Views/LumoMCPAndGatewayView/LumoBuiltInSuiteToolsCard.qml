// The built-in suite tools card: a chip per tool, the selected tool's title and description with
// its input (for tools that take one) and Run Tool, and the last tool result, from a built-in
// tool or a server's, with a Copy button. Output is shown as plain text; of a long one only the
// beginning, with a note that Copy takes all of it.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

LumoMCPCard {
    id: root
    property LumoMCPGatewayUIState uiState
    property color accent
    // The user picked a tool or started a run here.
    signal used()

    spacing: 12

    VexaSymbolHeadline {
        symbol: "wrench.and.screwdriver.fill"
        text: root.uiState.texts.suiteTitle
        color: root.accent
        symbolSize: 17
        pixelSize: 15
    }

    VexaFlowLayout {
        width: parent.width
        spacing: 7
        lineSpacing: 7
        Repeater {
            model: root.uiState.suiteToolChips
            delegate: LumoSuiteToolChip {
                required property var item
                chip: item
                accent: root.accent
                onPressed: {
                    root.used()
                    root.uiState.selectSuiteTool(item.toolID)
                }
            }
        }
    }

    Rectangle {
        objectName: "suiteToolPanel"
        width: parent.width
        implicitHeight: panel.implicitHeight + 24
        radius: 10
        color: VexaGlassTokens.surface1
        border.width: 0.75
        border.color: VexaGlassTokens.borderSubtle
        Column {
            id: panel
            x: 12
            y: 12
            width: parent.width - 24
            spacing: 8
            Text {
                objectName: "suiteToolTitle"
                width: parent.width
                text: root.uiState.selectedToolTitle
                color: VexaGlassTokens.textPrimary
                font.pixelSize: 13
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                width: parent.width
                text: root.uiState.selectedToolDescription
                color: VexaGlassTokens.textSecondary
                font.pixelSize: 12  // 11.5 points
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            RowLayout {
                width: parent.width
                spacing: 8
                TextField {
                    id: input
                    objectName: "suiteToolInput"
                    visible: root.uiState.selectedToolTakesInput
                    Layout.fillWidth: true
                    leftPadding: 10
                    rightPadding: 10
                    topPadding: 7.5
                    bottomPadding: 7.5
                    text: root.uiState.suiteToolInput
                    onTextEdited: root.uiState.suiteToolInput = text
                    onAccepted: {
                        root.used()
                        root.uiState.runSuiteTool()
                    }
                    placeholderText: root.uiState.selectedToolPlaceholder
                    placeholderTextColor: VexaGlassTokens.textMuted
                    color: VexaGlassTokens.textPrimary
                    selectionColor: VexaGlassTokens.accentViolet
                    font.pixelSize: 12
                    Accessible.name: placeholderText
                    background: Rectangle {
                        radius: 8.5
                        color: Qt.rgba(0, 0, 0, 0.24)
                        border.width: 1
                        border.color: input.activeFocus ? VexaGlassTokens.borderStrong
                                                        : VexaGlassTokens.borderSubtle
                    }
                }
                LumoMCPPrimaryButton {
                    objectName: "runSuiteToolButton"
                    text: root.uiState.texts.runTool
                    symbol: "play.fill"
                    onClicked: {
                        root.used()
                        root.uiState.runSuiteTool()
                    }
                }
                Item {
                    visible: !input.visible
                    Layout.fillWidth: true
                }
            }
        }
    }

    Rectangle {
        objectName: "toolResultPanel"
        visible: root.uiState.hasResult
        width: parent.width
        implicitHeight: result.implicitHeight + 22
        radius: 10
        color: Qt.rgba(0, 0, 0, 0.3)
        border.width: 1
        border.color: VexaGlassTokens.borderSubtle
        Column {
            id: result
            x: 11
            y: 11
            width: parent.width - 22
            spacing: 6
            RowLayout {
                width: parent.width
                spacing: 8
                LumoStatusPill {
                    objectName: "toolResultName"
                    text: root.uiState.resultToolName
                    color: root.uiState.resultIsError ? VexaGlassTokens.danger
                                                      : VexaGlassTokens.success
                    showDot: true
                    isMonospaced: true
                }
                Item { Layout.fillWidth: true }
                VexaGlassButton {
                    objectName: "copyToolOutputButton"
                    text: root.uiState.copyOutputTitle
                    symbol: root.uiState.copyOutputSymbol
                    font.pixelSize: 11  // 10.5 points, medium
                    onClicked: root.uiState.copyToolOutput()
                }
            }
            ScrollView {
                id: outputScroll
                width: parent.width
                height: Math.min(output.implicitHeight, 180)
                contentWidth: availableWidth
                ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
                clip: true
                ScrollBar.vertical.policy: output.implicitHeight > 180 ? ScrollBar.AlwaysOn
                                                                        : ScrollBar.AsNeeded
                Binding {
                    target: outputScroll.ScrollBar.vertical.Accessible
                    property: "name"
                    value: root.uiState.resultToolName
                }
                TextEdit {
                    id: output
                    objectName: "toolResultOutput"
                    width: outputScroll.availableWidth
                    text: root.uiState.resultOutput
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    color: VexaGlassTokens.textPrimary
                    selectionColor: VexaGlassTokens.accentViolet
                    font.family: LumoGlassControls.monospacedFamily
                    font.pixelSize: 12  // 11.5 points
                    textFormat: TextEdit.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            Text {
                objectName: "toolResultCutNote"
                visible: root.uiState.resultIsCut
                width: parent.width
                text: root.uiState.texts.outputCutNote
                color: VexaGlassTokens.textSecondary
                font.pixelSize: 11
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
