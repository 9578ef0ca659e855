// One side of the race: the label (with a trophy when it won), the provider and model menus,
// a spinner while it streams, its metric pills once finished, and the output area: the error,
// the placeholder, or the folded reasoning above the "Streaming…" row or the plain answer.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

Rectangle {
    id: root

    required property LumoArenaSideState side
    property string content
    property string reasoning
    property color accent: VexaGlassTokens.accentViolet

    radius: 14
    color: VexaGlassTokens.surface1
    border.width: side.border === "winner" ? 1.4 : 1
    border.color: side.border === "winner" ? LumoGlassControls.tinted(VexaGlassTokens.warning, 0.65)
                : side.border === "streaming" ? LumoGlassControls.tinted(root.accent, 0.55)
                : VexaGlassTokens.borderSubtle

    function toneColor(tone) {
        return tone === "accent" ? root.accent
             : tone === "success" ? VexaGlassTokens.success : VexaGlassTokens.textSecondary
    }

    // The reasoning card of the message row, fed with this side's trace.
    LumoMessageRowState {
        id: reasoningState
        role: "assistant"
        reasoningContent: root.reasoning
        language: LumoStudio.settings.language
    }

    // Hangs below the model menu.
    LumoArenaCustomModelPopover {
        parent: modelButton
        side: root.side
        accent: root.accent
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 14
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 7

            Row {
                spacing: 5
                Layout.minimumWidth: implicitWidth
                Text {
                    objectName: "arenaColumnLabel"
                    text: root.side.label
                    color: root.accent
                    font.pixelSize: 12
                    font.bold: true
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                    anchors.verticalCenter: parent.verticalCenter
                }
                VexaSymbol {
                    objectName: "arenaWinnerTrophy"
                    visible: root.side.isWinner
                    symbol: "trophy.fill"
                    size: 12
                    color: VexaGlassTokens.warning
                    anchors.verticalCenter: parent.verticalCenter
                }
            }

            LumoGlassDropdownButton {
                id: providerButton
                objectName: "arenaProviderMenu"
                title: root.side.providerTitle
                symbolName: root.side.providerSymbol
                compact: true
                accent: root.accent

                Instantiator {
                    id: providerItems
                    model: root.side.providerRows
                    delegate: MenuItem {
                        required property var modelData
                        objectName: "arenaProviderItem-" + modelData.value
                        text: modelData.label
                        Accessible.name: text
                        contentItem: RowLayout {
                            spacing: 8
                            Text {
                                text: modelData.label
                                font.pixelSize: 13
                                color: VexaGlassTokens.textPrimary
                                textFormat: Text.PlainText
                                Layout.fillWidth: true
                            }
                            VexaSymbol {
                                visible: modelData.isSelected
                                symbol: "checkmark"
                                size: 13
                                color: VexaGlassTokens.textPrimary
                            }
                        }
                        onTriggered: root.side.selectProvider(modelData.value)
                    }
                    onObjectAdded: (index, object) =>
                        providerButton.insertMadeItem(providerItems, index, object, null)
                    onObjectRemoved: (index, object) => providerButton.takeMadeItem(object)
                }
            }

            LumoGlassDropdownButton {
                id: modelButton
                objectName: "arenaModelMenu"
                title: root.side.model
                statusDotColor: root.side.isModelLoaded ? VexaGlassTokens.success : root.accent
                isMonospaced: true
                compact: true
                expandWidth: true
                // A long name is cut to the column's width: the whole of it where the pointer
                // rests.
                showsTitleToolTip: true
                accent: root.accent
                Layout.minimumWidth: 0

                Instantiator {
                    id: modelItems
                    model: root.side.modelMenuRows
                    delegate: LumoModelMenuRow {
                        required property var modelData
                        required property int index
                        objectName: (modelData.isHeader ? "arenaModelHeader-" : "arenaModelItem-")
                                    + index
                        text: modelData.label
                        isHeader: modelData.isHeader
                        onTriggered: if (!modelData.isHeader) root.side.selectModel(modelData.value)
                    }
                    onObjectAdded: (index, object) =>
                        modelButton.insertMadeItem(modelItems, index, object, null)
                    onObjectRemoved: (index, object) => modelButton.takeMadeItem(object)
                }
                MenuSeparator {}
                MenuItem {
                    objectName: "arenaCustomTagItem"
                    implicitHeight: 32
                    text: root.side.customModelTagTitle
                    Accessible.name: text
                    contentItem: Row {
                        spacing: 8
                        VexaSymbol {
                            symbol: "pencil"
                            size: 13
                            color: VexaGlassTokens.textPrimary
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            text: root.side.customModelTagTitle
                            font.pixelSize: 13
                            color: VexaGlassTokens.textPrimary
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    onTriggered: root.side.openCustomPopover()
                }
            }

            LumoAccentSpinner {
                objectName: "arenaSideSpinner"
                accent: root.accent
                visible: root.side.isStreaming
                running: visible
                implicitWidth: 16
                implicitHeight: 16
                Accessible.role: Accessible.ProgressBar
                Accessible.name: root.side.streamingText
            }
        }

        Row {
            objectName: "arenaMetricPills"
            visible: root.side.metricPills.length > 0
            spacing: 6
            Repeater {
                model: root.side.metricPills
                delegate: LumoStatusPill {
                    required property var modelData
                    required property int index
                    objectName: "arenaMetricPill-" + index
                    text: modelData.text
                    color: root.toneColor(modelData.tone)
                    isMonospaced: true
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: VexaGlassTokens.borderSubtle
        }

        Flickable {
            id: output
            objectName: "arenaOutput"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width
            contentHeight: outputColumn.implicitHeight + 4
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            ScrollBar.vertical: ScrollBar {
                policy: output.contentHeight > output.height ? ScrollBar.AlwaysOn
                                                             : ScrollBar.AsNeeded
                Accessible.name: root.side.label
            }

            Column {
                id: outputColumn
                y: 2
                width: output.width - 12
                spacing: 10

                Text {
                    objectName: "arenaErrorLine"
                    visible: root.side.output === "error"
                    width: parent.width
                    text: root.side.errorLine
                    color: VexaGlassTokens.danger
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    objectName: "arenaPlaceholder"
                    visible: root.side.output === "placeholder"
                    width: parent.width
                    text: root.side.placeholder
                    color: VexaGlassTokens.textMuted
                    font.pixelSize: 12
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                LumoMessageReasoningCard {
                    objectName: "arenaReasoningCard"
                    visible: root.side.showsReasoning
                    width: parent.width
                    rowState: reasoningState
                    reasoning: root.reasoning
                    accent: root.accent
                }
                Row {
                    objectName: "arenaStreamingRow"
                    visible: root.side.output === "streaming"
                    spacing: 8
                    LumoAccentSpinner {
                        objectName: "arenaStreamingSpinner"
                        accent: root.accent
                        running: parent.visible
                        implicitWidth: 14
                        implicitHeight: 14
                        anchors.verticalCenter: parent.verticalCenter
                        Accessible.ignored: true
                    }
                    Text {
                        text: root.side.streamingText
                        color: VexaGlassTokens.textSecondary
                        font.pixelSize: 12
                        textFormat: Text.PlainText
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                TextEdit {
                    objectName: "arenaAnswer"
                    visible: root.side.output === "answer"
                    width: parent.width
                    text: root.content
                    readOnly: true
                    selectByMouse: true
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    color: VexaGlassTokens.textPrimary
                    selectionColor: LumoGlassControls.tinted(root.accent, 0.5)
                    font.pixelSize: 13
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
    }
}
