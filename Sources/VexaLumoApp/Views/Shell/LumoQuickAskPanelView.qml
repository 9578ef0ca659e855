// The Quick Ask panel's content: the model that answers and its readiness, the knowledge bases
// that ground it, a one-line prompt, the streamed answer with its reasoning, the speed figures,
// and copying the answer or carrying it into the studio. It fills the panel the controller
// gives it; the view model streams and keeps everything, so a new view shows what was there.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

Item {
    id: root

    property color accentColor: VexaProductPalette.accentColor("deepViolet")
    property string title

    signal dismissRequested()

    objectName: "lumoQuickAskPanelView"
    implicitWidth: 640
    implicitHeight: 430
    Accessible.role: Accessible.Pane
    Accessible.name: uiState.title

    LumoQuickAskUIState {
        id: uiState
        quickAsk: LumoStudio.quickAsk
        streamBuffer: LumoStudio.streamBuffer
        models: LumoStudio.models
        conversations: LumoStudio.conversations
        settings: LumoStudio.settings
        accent: root.accentColor
    }

    Shortcut {
        sequence: "Esc"
        onActivated: root.dismissRequested()
    }

    Component.onCompleted: promptField.forceActiveFocus()

    VexaGroundBackground {
        palette: "deepViolet"
        cornerRadius: 18
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        // Header.
        RowLayout {
            spacing: 8
            Layout.fillWidth: true

            VexaBrandMark {
                size: 20
                style: "currentApp"
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
            }
            Text {
                objectName: "quickAskTitle"
                text: uiState.title
                font.pixelSize: 14
                font.bold: true
                color: uiState.strongText
                maximumLineCount: 1
                textFormat: Text.PlainText
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            LumoGlassDropdownButton {
                id: modelMenu
                objectName: "quickAskModelMenu"
                title: uiState.selectedModel
                statusDotColor: uiState.statusDotColor
                isMonospaced: true
                compact: true
                maxLabelWidth: 165
                accent: root.accentColor

                LumoModelMenuRow {
                    id: installedHeader
                    objectName: "installedModelsHeader"
                    visible: uiState.installedModels.length > 0
                    height: visible ? implicitHeight : 0
                    text: uiState.installedModelsTitle
                    isHeader: true
                }
                Instantiator {
                    id: installedItems
                    model: uiState.installedModels
                    delegate: LumoModelMenuRow {
                        required property var modelData
                        objectName: "installedModel-" + modelData.modelName
                        text: modelData.label
                        onTriggered: uiState.selectModel(modelData.modelName)
                    }
                    onObjectAdded: (index, object) =>
                        modelMenu.insertMadeItem(installedItems, index, object, installedHeader)
                    onObjectRemoved: (index, object) => modelMenu.takeMadeItem(object)
                }
                MenuSeparator {
                    visible: uiState.installedModels.length > 0
                    height: visible ? implicitHeight : 0
                }
                LumoModelMenuRow {
                    id: presetsHeader
                    objectName: "curatedPresetsHeader"
                    text: uiState.curatedPresetsTitle
                    isHeader: true
                }
                Instantiator {
                    id: presetItems
                    model: uiState.curatedPresets
                    delegate: LumoModelMenuRow {
                        required property var modelData
                        objectName: "curatedPreset-" + modelData.modelName
                        text: modelData.label
                        onTriggered: uiState.selectModel(modelData.modelName)
                    }
                    onObjectAdded: (index, object) =>
                        modelMenu.insertMadeItem(presetItems, index, object, presetsHeader)
                    onObjectRemoved: (index, object) => modelMenu.takeMadeItem(object)
                }
            }
            LumoStatusPill {
                objectName: "quickAskRagPill"
                visible: uiState.ragPillText !== ""
                text: uiState.ragPillText
                color: VexaGlassTokens.success
                symbolName: "books.vertical.fill"
            }
            Item {
                Layout.fillWidth: true
                Layout.minimumWidth: 6
            }
            Text {
                objectName: "quickAskEscKeycap"
                text: "ESC"
                font.family: LumoGlassControls.monospacedFamily
                font.pixelSize: 10
                font.weight: Font.DemiBold
                color: VexaGlassTokens.textMuted
                textFormat: Text.PlainText
                leftPadding: 5.5
                rightPadding: 5.5
                topPadding: 2.5
                bottomPadding: 2.5
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Rectangle {
                    anchors.fill: parent
                    z: -1
                    radius: 4.5
                    color: VexaGlassTokens.surface1
                    border.width: 0.75
                    border.color: VexaGlassTokens.borderSubtle
                }
            }
            AbstractButton {
                id: closeButton
                objectName: "quickAskCloseButton"
                implicitWidth: 20
                implicitHeight: 20
                focusPolicy: Qt.NoFocus
                Accessible.role: Accessible.Button
                Accessible.name: uiState.closeName
                onClicked: root.dismissRequested()
                contentItem: VexaSymbol {
                    symbol: "xmark.circle.fill"
                    size: 17
                    color: VexaGlassTokens.textSecondary
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }

        // Prompt row.
        Rectangle {
            id: promptRow
            objectName: "quickAskPromptRow"
            readonly property bool focused: promptField.activeFocus
            Layout.fillWidth: true
            implicitHeight: promptLayout.implicitHeight + 17
            radius: 12
            color: uiState.promptWellFill
            border.width: focused ? 1.4 : 1
            border.color: focused ? LumoGlassControls.tinted(root.accentColor, 0.85)
                                  : VexaGlassTokens.borderSubtle
            Behavior on border.color { ColorAnimation { duration: 140; easing.type: Easing.OutQuad } }

            // The focus glow: a soft accent halo just outside the row.
            Rectangle {
                anchors.fill: parent
                anchors.margins: -3
                z: -1
                radius: parent.radius + 3
                color: "transparent"
                border.width: 3
                border.color: LumoGlassControls.tinted(root.accentColor, 0.26)
                opacity: promptRow.focused ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 140; easing.type: Easing.OutQuad } }
            }

            RowLayout {
                id: promptLayout
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                anchors.topMargin: 8.5
                anchors.bottomMargin: 8.5
                spacing: 9

                VexaSymbol {
                    symbol: "sparkles"
                    size: 15
                    font.weight: Font.DemiBold
                    color: promptRow.focused ? root.accentColor : VexaGlassTokens.textMuted
                    Behavior on color { ColorAnimation { duration: 140; easing.type: Easing.OutQuad } }
                }
                TextField {
                    id: promptField
                    objectName: "quickAskPromptField"
                    Layout.fillWidth: true
                    text: LumoStudio.quickAsk.quickAskPromptText
                    placeholderText: uiState.placeholder
                    placeholderTextColor: VexaGlassTokens.textMuted
                    color: uiState.strongText
                    selectionColor: LumoGlassControls.tinted(root.accentColor, 0.5)
                    selectedTextColor: uiState.strongText
                    font.pixelSize: 14
                    leftPadding: 0
                    rightPadding: 0
                    topPadding: 4
                    bottomPadding: 4
                    background: null
                    Accessible.role: Accessible.EditableText
                    Accessible.name: uiState.promptName
                    Accessible.description: uiState.placeholder
                    onTextEdited: LumoStudio.quickAsk.quickAskPromptText = text
                    onAccepted: uiState.send()
                }
                AbstractButton {
                    id: stopButton
                    objectName: "quickAskStopButton"
                    visible: uiState.isStreaming
                    implicitWidth: 28
                    implicitHeight: 28
                    focusPolicy: Qt.NoFocus
                    Accessible.role: Accessible.Button
                    Accessible.name: uiState.stopName
                    onClicked: uiState.stop()
                    background: Rectangle {
                        radius: width / 2
                        color: LumoGlassControls.tinted(VexaGlassTokens.danger, 0.85)
                    }
                    contentItem: VexaSymbol {
                        symbol: "stop.fill"
                        size: 13
                        font.weight: Font.Bold
                        color: uiState.strongText
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                }
                AbstractButton {
                    id: sendButton
                    objectName: "quickAskSendButton"
                    visible: !uiState.isStreaming
                    enabled: uiState.canSend
                    implicitWidth: 28
                    implicitHeight: 28
                    focusPolicy: Qt.NoFocus
                    Accessible.role: Accessible.Button
                    Accessible.name: uiState.sendName
                    onClicked: uiState.send()
                    background: Rectangle {
                        radius: width / 2
                        color: sendButton.enabled ? uiState.sendFill : VexaGlassTokens.surface2
                    }
                    contentItem: VexaSymbol {
                        symbol: "arrow.up"
                        size: 15
                        font.weight: Font.Bold
                        color: sendButton.enabled ? uiState.sendSymbol : VexaGlassTokens.textMuted
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                    }
                }
            }
        }

        // Answer area.
        Rectangle {
            objectName: "quickAskAnswerArea"
            Layout.fillWidth: true
            Layout.fillHeight: true
            radius: 12
            color: VexaGlassTokens.surface1
            border.width: 1
            border.color: VexaGlassTokens.borderSubtle
            clip: true

            Flickable {
                id: answerScroll
                objectName: "quickAskAnswerScroll"
                anchors.fill: parent
                anchors.margins: 1
                contentWidth: width
                contentHeight: answerColumn.implicitHeight + 24
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                ScrollBar.vertical: ScrollBar {
                    policy: ScrollBar.AsNeeded
                    Accessible.name: uiState.answerName
                }

                function scrollToBottom() {
                    contentY = Math.max(0, contentHeight - height);
                }

                ColumnLayout {
                    id: answerColumn
                    x: 12
                    y: 12
                    width: answerScroll.width - 24
                    spacing: 8

                    Text {
                        objectName: "quickAskErrorLine"
                        visible: uiState.answerState === "error"
                        Layout.fillWidth: true
                        text: uiState.errorLine
                        font.pixelSize: 13
                        color: VexaGlassTokens.danger
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Text {
                        objectName: "quickAskHint"
                        visible: uiState.answerState === "hint"
                        Layout.fillWidth: true
                        topPadding: 6
                        text: uiState.hint
                        font.pixelSize: 12
                        color: VexaGlassTokens.textMuted
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Rectangle {
                        id: reasoning
                        objectName: "quickAskReasoning"
                        property bool expanded: false
                        visible: uiState.showsReasoning
                        Layout.fillWidth: true
                        implicitHeight: reasoningColumn.implicitHeight + 16
                        radius: 8
                        color: uiState.reasoningWellFill

                        ColumnLayout {
                            id: reasoningColumn
                            x: 8
                            y: 8
                            width: parent.width - 16
                            spacing: 0

                            AbstractButton {
                                objectName: "quickAskReasoningToggle"
                                Layout.fillWidth: true
                                checkable: true
                                checked: reasoning.expanded
                                onToggled: reasoning.expanded = checked
                                Accessible.role: Accessible.Button
                                Accessible.name: uiState.reasoningTitle
                                Accessible.checkable: true
                                Accessible.checked: reasoning.expanded
                                contentItem: RowLayout {
                                    spacing: 5
                                    VexaSymbol {
                                        symbol: reasoning.expanded ? "chevron.down" : "chevron.right"
                                        size: 12
                                        font.weight: Font.Bold
                                        color: root.accentColor
                                    }
                                    Text {
                                        text: uiState.reasoningTitle
                                        font.pixelSize: 11
                                        font.weight: Font.DemiBold
                                        color: root.accentColor
                                        textFormat: Text.PlainText
                                        Layout.fillWidth: true
                                    }
                                }
                            }
                            TextEdit {
                                objectName: "quickAskReasoningText"
                                visible: reasoning.expanded
                                Layout.fillWidth: true
                                topPadding: 4
                                text: LumoStudio.streamBuffer.quickReasoning
                                readOnly: true
                                selectByMouse: true
                                font.family: LumoGlassControls.monospacedFamily
                                font.pixelSize: 11
                                color: VexaGlassTokens.textSecondary
                                selectionColor: LumoGlassControls.tinted(root.accentColor, 0.5)
                                wrapMode: TextEdit.Wrap
                                textFormat: TextEdit.PlainText
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                        }
                    }
                    RowLayout {
                        objectName: "quickAskStreamingRow"
                        visible: uiState.answerState === "waiting"
                        spacing: 8
                        LumoAccentSpinner {
                            objectName: "quickAskSpinner"
                            accent: root.accentColor
                            running: parent.visible
                            implicitWidth: 16
                            implicitHeight: 16
                            Accessible.ignored: true
                        }
                        Text {
                            text: uiState.streamingText
                            font.pixelSize: 12
                            color: VexaGlassTokens.textSecondary
                            textFormat: Text.PlainText
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                    TextEdit {
                        objectName: "quickAskAnswerText"
                        visible: uiState.answerState === "answer"
                        Layout.fillWidth: true
                        // Model output: shown as it came, never as markup.
                        text: LumoStudio.streamBuffer.quickContent
                        textFormat: TextEdit.PlainText
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        font.pixelSize: 13
                        color: VexaGlassTokens.textPrimary
                        selectionColor: LumoGlassControls.tinted(root.accentColor, 0.5)
                        selectedTextColor: uiState.strongText
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        Accessible.description: uiState.answerName
                    }
                    Item {
                        objectName: "quick-ask-bottom"
                        Layout.fillWidth: true
                        implicitHeight: 1
                    }
                }

                Connections {
                    target: LumoStudio.streamBuffer
                    // Follows the growing answer only while it streams; afterwards the reader
                    // scrolls freely.
                    function onQuickContentChanged() {
                        if (LumoStudio.streamBuffer.quickIsStreaming)
                            Qt.callLater(answerScroll.scrollToBottom);
                    }
                }
            }
        }

        // Footer.
        RowLayout {
            spacing: 8
            Layout.fillWidth: true

            LumoStatusPill {
                objectName: "quickAskMetricsPill"
                visible: uiState.metricsText !== ""
                text: uiState.metricsText
                color: VexaGlassTokens.textSecondary
                isMonospaced: true
            }
            Item {
                Layout.fillWidth: true
            }
            VexaGlassButton {
                objectName: "quickAskCopyButton"
                visible: uiState.showsCopy
                text: uiState.copyTitle
                symbol: uiState.copySymbol
                isActive: false
                focusPolicy: Qt.NoFocus
                onClicked: uiState.copyAnswer()
            }
            VexaPrimaryButton {
                objectName: "quickAskContinueButton"
                text: uiState.continueTitle
                focusPolicy: Qt.NoFocus
                Accessible.name: text
                onClicked: uiState.continueInStudio()
                contentItem: Row {
                    spacing: 6
                    VexaSymbol {
                        symbol: "arrow.up.right.square"
                        size: 15
                        color: VexaGlassTokens.primaryLabel
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        text: uiState.continueTitle
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: VexaGlassTokens.primaryLabel
                        maximumLineCount: 1
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
        }
    }

    // The panel's outline, drawn inside its rounded shape.
    Rectangle {
        anchors.fill: parent
        radius: 18
        color: "transparent"
        border.width: 1.2
        border.color: LumoGlassControls.tinted(root.accentColor, 0.6)
        Accessible.ignored: true
    }
}
