// One chat message: a user message as a tinted bubble on the right with Copy and Delete under
// it; any other role as a full-width glass card with the header (mark, name, metrics, actions),
// the reasoning card, the text as prose and code cards, a mark when the answer did not finish,
// and the citations. The row only reads its inputs, keeps its own small state and reports
// Regenerate and Delete to its owner.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

Item {
    id: root

    // "user", "assistant", "system" or "tool".
    property string role: "assistant"
    property string content
    property string reasoningContent
    // A list of citation values, in rank order.
    property var citations: []
    // An inferenceMetrics value, or undefined for none.
    property var metrics
    property bool isStreaming: false
    property real liveTTFTMs: 0
    property real liveTokensPerSecond: 0
    // A language's raw value ("en", "tr").
    property string language: "en"
    property bool canRegenerate: false
    // The answer's stream ended in an error after some of its text.
    property bool isUnfinished: false
    // The stream buffer while this row's answer streams: its text is read from there, not
    // handed through `content` and `reasoningContent` at every flush.
    property LumoStreamBuffer liveStream: null
    // The list the row scrolls in: parts of a long text far outside it are not drawn.
    property Item viewport: null

    signal regenerateRequested()
    signal deleteRequested()

    objectName: "LumoMessageRowView"
    implicitWidth: 640
    implicitHeight: messageState.isUser ? userColumn.implicitHeight : card.implicitHeight

    QtObject {
        id: d
        readonly property color accent: VexaGlassTokens.accentViolet
        readonly property int citationCount: root.citations ? root.citations.length : 0
    }

    LumoMessageRowState {
        id: messageState
        role: root.role
        content: root.content
        reasoningContent: root.reasoningContent
        metrics: root.metrics
        isStreaming: root.isStreaming
        liveTTFTMs: root.liveTTFTMs
        liveTokensPerSecond: root.liveTokensPerSecond
        language: root.language
        canRegenerate: root.canRegenerate
        isUnfinished: root.isUnfinished
        liveStream: root.liveStream
    }

    // The whole row, spacers included.
    HoverHandler {
        onHoveredChanged: messageState.isHovered = hovered
    }
    // Tab reaches the actions without the pointer: the one it reached is shown as hover shows it.
    Binding {
        target: messageState
        property: "isActionFocused"
        value: userCopy.visualFocus || userDelete.visualFocus || copyMarkdown.visualFocus
               || regenerate.visualFocus || assistantDelete.visualFocus
    }

    // --- The user's bubble, right-aligned after a spacer of at least 64 points. ---
    Column {
        id: userColumn
        objectName: "userBubbleColumn"
        visible: messageState.isUser
        anchors.right: parent.right
        width: Math.min(Math.max(bubble.width, userActions.implicitWidth), root.width - 74)
        spacing: 5

        Rectangle {
            id: bubble
            objectName: "userBubble"
            anchors.right: parent.right
            width: Math.min(userText.implicitWidth + 28, root.width - 74)
            height: userText.height + 20
            radius: 14
            color: LumoGlassControls.tinted(d.accent, 0.28)
            border.width: 1
            border.color: LumoGlassControls.tinted(d.accent, 0.55)

            TextEdit {
                id: userText
                objectName: "userText"
                x: 14
                y: 10
                width: bubble.width - 28
                // Only a user row lays out its text here: the card of an answer must not lay out
                // a streaming answer a second time, whole, at every piece.
                text: messageState.isUser ? root.content : ""
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                color: VexaGlassTokens.textPrimary
                selectionColor: VexaGlassTokens.borderStrong
                font.pixelSize: 14  // 13.5 points
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        // Always takes its space; shown while hovered, while one of its buttons has the
        // keyboard focus, or while the copied state lasts.
        Row {
            id: userActions
            objectName: "userActions"
            anchors.right: parent.right
            visible: messageState.showsActions
            spacing: 6
            property real hoverOpacity: messageState.revealsActions ? 1 : 0
            Behavior on hoverOpacity {
                NumberAnimation { duration: 140; easing.type: Easing.OutQuad }
            }
            opacity: messageState.copiedUserMessage ? 1 : hoverOpacity

            LumoMessageActionButton {
                id: userCopy
                objectName: "userCopyButton"
                text: messageState.copyTitle
                symbol: messageState.copySymbol
                tint: messageState.isCopied ? VexaGlassTokens.success : VexaGlassTokens.textSecondary
                onClicked: messageState.copyMessage()
            }
            LumoMessageIconButton {
                id: userDelete
                objectName: "userDeleteButton"
                symbol: "trash"
                tint: LumoGlassControls.tinted(VexaGlassTokens.danger, 0.85)
                help: messageState.deleteToolTip
                onClicked: root.deleteRequested()
            }
        }
    }

    // --- Every other role: the glass card, leaving at least 28 points on the right. ---
    Rectangle {
        id: card
        objectName: "assistantCard"
        visible: !messageState.isUser
        width: Math.max(0, root.width - 38)
        implicitHeight: cardColumn.implicitHeight + 28
        height: implicitHeight
        radius: 14
        color: VexaGlassTokens.surface1
        border.width: 1
        border.color: root.isStreaming ? LumoGlassControls.tinted(d.accent, 0.6)
                                       : VexaGlassTokens.borderSubtle

        Column {
            id: cardColumn
            x: 14
            y: 14
            width: card.width - 28
            spacing: 10

            RowLayout {
                id: header
                objectName: "assistantHeader"
                width: parent.width
                spacing: 7

                VexaSymbol {
                    symbol: "brain.head.profile"
                    size: 13  // 12 points, semibold
                    font.weight: Font.DemiBold
                    color: d.accent
                }
                Text {
                    text: "VexaLumo"
                    color: VexaGlassTokens.textPrimary
                    font.pixelSize: 12
                    font.bold: true
                    maximumLineCount: 1
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Row {
                    objectName: "metricsStrip"
                    spacing: 5
                    Layout.alignment: Qt.AlignVCenter
                    Repeater {
                        model: messageState.metricPills
                        delegate: LumoMessageMetricPill {
                            required property string modelData
                            required property int index
                            objectName: "metricPill" + index
                            text: modelData
                            fontFamily: messageState.monospacedFamily
                            // The model name of the final strip is shortened past 140 points.
                            maxWidth: messageState.metricsAreFinal && index === 0 ? 140 : -1
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
                Item {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 6
                }
                Row {
                    objectName: "assistantActions"
                    visible: messageState.showsActions
                    spacing: 5
                    Layout.alignment: Qt.AlignVCenter

                    LumoMessageActionButton {
                        id: copyMarkdown
                        objectName: "copyMarkdownButton"
                        visible: messageState.showsCopy
                        text: messageState.copyTitle
                        symbol: messageState.copySymbol
                        tint: messageState.isCopied ? VexaGlassTokens.success
                                                : VexaGlassTokens.textSecondary
                        onClicked: messageState.copyMessage()
                    }
                    LumoMessageActionButton {
                        id: regenerate
                        objectName: "regenerateButton"
                        visible: messageState.showsRegenerate
                        text: messageState.regenerateTitle
                        symbol: "arrow.clockwise"
                        tint: d.accent
                        toolTipText: messageState.regenerateToolTip
                        onClicked: root.regenerateRequested()
                    }
                    LumoMessageIconButton {
                        id: assistantDelete
                        objectName: "assistantDeleteButton"
                        symbol: "trash"
                        tint: LumoGlassControls.tinted(VexaGlassTokens.danger, 0.85)
                        help: messageState.deleteToolTip
                        opacity: messageState.revealsActions ? 1 : 0.45
                        onClicked: root.deleteRequested()
                    }
                }
            }

            LumoMessageReasoningCard {
                objectName: "reasoningCard"
                visible: messageState.showsReasoningCard
                width: parent.width
                rowState: messageState
                reasoning: messageState.shownReasoning
                accent: d.accent
            }

            LumoViewportColumn {
                objectName: "segmentList"
                visible: messageState.showsSegments
                width: parent.width
                spacing: 10
                viewport: root.viewport

                Repeater {
                    model: messageState.segments
                    delegate: Loader {
                        id: segment
                        required property string kind
                        required property string languageLabel
                        required property string text
                        required property LumoProseBlocksModel blocks
                        required property int index
                        objectName: "segment" + index
                        width: parent ? parent.width : 0
                        sourceComponent: kind === "code" ? codeCard : prose

                        Component {
                            id: prose
                            LumoMessageProseText {
                                objectName: "proseText"
                                rowState: messageState
                                viewport: root.viewport
                                blocks: segment.blocks
                                plainText: segment.text
                            }
                        }
                        Component {
                            id: codeCard
                            LumoMessageCodeCard {
                                objectName: "codeCard"
                                rowState: messageState
                                languageLabel: segment.languageLabel
                                code: segment.text
                                language: root.language
                            }
                        }
                    }
                }
            }

            Row {
                objectName: "waitingLine"
                visible: messageState.showsWaitingLine
                spacing: 8
                topPadding: 4
                bottomPadding: 4
                LumoAccentSpinner {
                    objectName: "waitingSpinner"
                    accent: d.accent
                    running: parent.visible
                    implicitWidth: 16
                    implicitHeight: 16
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.ignored: true
                }
                Text {
                    objectName: "waitingText"
                    text: messageState.waitingText
                    color: VexaGlassTokens.textSecondary
                    font.pixelSize: 13  // 12.5 points
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }

            // Says that the text above is all that came of an answer cut off by an error.
            Row {
                id: unfinishedMark
                objectName: "unfinishedMark"
                visible: messageState.showsUnfinishedMark
                width: parent.width
                spacing: 7
                VexaSymbol {
                    id: unfinishedSymbol
                    symbol: "exclamationmark.triangle.fill"
                    size: 13
                    color: VexaGlassTokens.warning
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    objectName: "unfinishedMarkText"
                    width: unfinishedMark.width - unfinishedSymbol.width - unfinishedMark.spacing
                    text: messageState.unfinishedMarkText
                    color: VexaGlassTokens.warning
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }

            LumoMessageCitationsBar {
                objectName: "citationsBar"
                visible: d.citationCount > 0
                topPadding: 4
                width: parent.width
                rowState: messageState
                citations: root.citations
                accent: d.accent
            }
        }
    }
}
