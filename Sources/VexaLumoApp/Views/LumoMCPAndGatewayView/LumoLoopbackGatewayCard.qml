// The loopback gateway card: status and Start/Stop, what it is for, its base address with the
// copy buttons, the port field, the retrieval injection switch and the request count, the last
// start failure, and the newest six requests. It holds no state: all comes from `uiState`.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

LumoMCPCard {
    id: root
    property LumoMCPGatewayUIState uiState
    property color accent
    property Item workspace

    spacing: 13

    RowLayout {
        width: parent.width
        spacing: 10
        VexaSymbolHeadline {
            symbol: "network.badge.shield.half.filled"
            text: root.uiState.texts.gatewayTitle
            color: root.accent
            symbolSize: 17
            pixelSize: 15
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            clip: true
        }
        LumoStatusPill {
            objectName: "gatewayStatusPill"
            text: root.uiState.gatewayStatusText
            color: root.workspace.toneColor(root.uiState.gatewayStatusTone)
            showDot: true
        }
        VexaPrimaryButton {
            objectName: "gatewayStartStopButton"
            text: root.uiState.gatewayButtonTitle
            onClicked: root.uiState.startOrStopGateway()
        }
    }

    Text {
        width: parent.width
        text: root.uiState.texts.gatewayDescription
        color: VexaGlassTokens.textSecondary
        font.pixelSize: 12
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }

    RowLayout {
        width: parent.width
        spacing: 8
        Rectangle {
            objectName: "gatewayURLBox"
            Layout.fillWidth: true
            implicitHeight: urlRow.implicitHeight + 15
            radius: 8.5
            color: Qt.rgba(0, 0, 0, 0.28)
            border.width: 1
            border.color: VexaGlassTokens.borderSubtle
            Row {
                id: urlRow
                x: 11
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 22
                spacing: 8
                VexaSymbol {
                    symbol: "link"
                    size: 13
                    color: root.accent
                    anchors.verticalCenter: parent.verticalCenter
                }
                TextEdit {
                    objectName: "gatewayBaseURL"
                    text: root.uiState.baseURL
                    readOnly: true
                    selectByMouse: true
                    color: VexaGlassTokens.textPrimary
                    selectionColor: VexaGlassTokens.accentViolet
                    font.family: LumoGlassControls.monospacedFamily
                    font.pixelSize: 13  // 12.5 points, semibold
                    font.weight: Font.DemiBold
                    textFormat: TextEdit.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
        VexaGlassButton {
            objectName: "copyGatewayURLButton"
            text: root.uiState.texts.copyURL
            symbol: "doc.on.doc"
            onClicked: root.uiState.copyEndpoint()
        }
        VexaGlassButton {
            objectName: "copyGatewayCurlButton"
            text: root.uiState.texts.copyCurl
            symbol: "terminal"
            onClicked: root.uiState.copyCurlSnippet()
        }
    }

    Rectangle {
        width: parent.width
        implicitHeight: controls.implicitHeight + 16
        radius: 9
        color: VexaGlassTokens.surface1
        border.width: 0.75
        border.color: VexaGlassTokens.borderSubtle
        RowLayout {
            id: controls
            x: 11
            width: parent.width - 22
            anchors.verticalCenter: parent.verticalCenter
            spacing: 14
            Row {
                spacing: 7
                Text {
                    text: root.uiState.texts.portLabel
                    color: VexaGlassTokens.textSecondary
                    font.pixelSize: 12
                    font.weight: Font.Medium
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                }
                TextField {
                    id: portField
                    objectName: "gatewayPortField"
                    width: 68
                    leftPadding: 8
                    rightPadding: 8
                    topPadding: 5
                    bottomPadding: 5
                    enabled: !root.uiState.isGatewayRunning
                    opacity: enabled ? 1 : 0.6
                    text: root.uiState.portFieldText
                    onTextEdited: root.uiState.portFieldText = text
                    placeholderText: root.uiState.texts.portPlaceholder
                    placeholderTextColor: VexaGlassTokens.textMuted
                    color: VexaGlassTokens.textPrimary
                    selectionColor: VexaGlassTokens.accentViolet
                    font.family: LumoGlassControls.monospacedFamily
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    Accessible.name: root.uiState.texts.portLabel
                    background: Rectangle {
                        radius: 7
                        color: Qt.rgba(0, 0, 0, 0.26)
                        border.width: 1
                        border.color: portField.activeFocus ? VexaGlassTokens.borderStrong
                                                            : VexaGlassTokens.borderSubtle
                    }
                }
            }
            Rectangle {
                implicitWidth: 1
                implicitHeight: 18
                color: VexaGlassTokens.borderSubtle
            }
            LumoMCPSwitch {
                objectName: "gatewayInjectRAGSwitch"
                text: root.uiState.texts.injectRAG
                isOn: root.uiState.injectActiveRAG
                accent: root.accent
                Accessible.name: text
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                onFlipped: on => root.uiState.setInjectActiveRAG(on)
            }
            LumoStatusPill {
                objectName: "gatewayRequestCountPill"
                Layout.leftMargin: 8
                text: root.uiState.requestCountText
                color: root.accent
                showDot: root.uiState.isGatewayRunning
                isMonospaced: true
            }
        }
    }

    Text {
        objectName: "gatewayErrorLine"
        visible: root.uiState.errorLine !== ""
        width: parent.width
        text: root.uiState.errorLine
        color: VexaGlassTokens.danger
        font.pixelSize: 12  // 11.5 points
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Column {
        objectName: "gatewayRecentRequests"
        visible: root.uiState.requestRows.count > 0
        width: parent.width
        spacing: 5
        Text {
            text: root.uiState.texts.recentRequests
            color: VexaGlassTokens.textMuted
            font.pixelSize: 11
            font.weight: Font.DemiBold
            textFormat: Text.PlainText
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Repeater {
            model: root.uiState.requestRows
            delegate: LumoGatewayRequestRow {
                required property var item
                width: parent.width
                row: item
                accent: root.accent
                ragBadge: root.uiState.texts.ragBadge
                workspace: root.workspace
            }
        }
    }
}
