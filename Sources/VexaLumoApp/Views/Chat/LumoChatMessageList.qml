// The shown conversation's messages, oldest first, above a one-point bottom anchor. The live
// row of a streaming answer reads the stream buffer and nothing else; the list follows new
// messages at once and smoothly, streamed text at most every 0.12 s without animation, and
// scrolls once more when the stream ends so the final text is in view.
import QtQuick
import QtQuick.Controls.Basic
import VexaKit
import VexaLumo

ListView {
    id: list
    objectName: "chatMessageList"

    required property LumoChatWorkspace workspace
    property color accent: VexaGlassTokens.accentViolet
    readonly property color rowAccent: VexaProductPalette.accentColor("deepViolet")
    readonly property LumoStreamBuffer buffer: LumoStudio.streamBuffer
    readonly property string language: LumoStudio.settings.language

    clip: true
    // No rows built ahead beyond the view: ListView builds those a while after each move, and
    // drawing them kept the window busy after scrolling had stopped.
    cacheBuffer: 0
    spacing: 12
    topMargin: 16
    bottomMargin: 16
    leftMargin: 16
    rightMargin: 16
    boundsBehavior: Flickable.StopAtBounds
    // A list the keyboard reaches, by Tab or by a press on it, and moves with Home, End, Page Up
    // and Page Down; keys a message's text leaves unused come up to it as well.
    activeFocusOnTab: true
    model: LumoStudio.conversations.selectedMessages
    Accessible.role: Accessible.List
    Accessible.name: LumoStudio.conversations.selectedConversation
                     ? LumoStudio.conversations.selectedConversation.title : ""

    ScrollBar.vertical: ScrollBar {
        objectName: "chatMessageScrollBar"
        policy: ScrollBar.AsNeeded
        Accessible.name: list.Accessible.name
        // Rows differ in height, so the bar's ends are estimates: dragged to an end, the list
        // lands exactly on its first or last row.
        onPositionChanged: {
            if (!pressed) return
            if (position <= 0)
                list.toStart()
            else if (position + size >= 1)
                list.toEnd()
        }
    }

    // Its own keys below; the view's current-row navigation would jump back to a row scrolled
    // out of sight long ago.
    keyNavigationEnabled: false
    Keys.onPressed: (event) => {
        const action = list.workspace.listScrollAction(event.key, event.modifiers)
        const first = list.originY - list.topMargin
        const last = list.originY + list.contentHeight + list.bottomMargin - list.height
        const down = action === LumoChatWorkspace.LineDown || action === LumoChatWorkspace.PageDown
        switch (action) {
        case LumoChatWorkspace.ToStart:
            follow.stop()
            list.toStart()
            break
        case LumoChatWorkspace.ToEnd:
            list.followToEnd(false)
            break
        case LumoChatWorkspace.LineUp:
        case LumoChatWorkspace.LineDown:
            follow.stop()
            list.contentY = list.workspace.steppedContentY(list.contentY,
                                                           list.workspace.lineStep(), first,
                                                           last, down)
            break
        case LumoChatWorkspace.PageUp:
        case LumoChatWorkspace.PageDown:
            follow.stop()
            list.contentY = list.workspace.steppedContentY(list.contentY, list.height, first,
                                                           last, down)
            break
        default:
            return
        }
        event.accepted = true
    }
    TapHandler {
        onTapped: list.forceActiveFocus(Qt.MouseFocusReason)
    }
    Rectangle {
        objectName: "chatMessageListFocusRing"
        parent: list
        anchors.fill: parent
        // The list's own focus (a view gives it on to its current row), not a control's in a row.
        visible: list.activeFocus && (list.Window.activeFocusItem === list
                                      || list.Window.activeFocusItem === list.currentItem)
        color: "transparent"
        border.width: 1.5
        border.color: LumoGlassControls.tinted(list.accent, LumoGlassControls.focusBorderOpacity)
        z: 10
    }

    delegate: LumoMessageRowView {
        id: row
        required property string id
        required property var item
        readonly property bool isLive: id === list.workspace.liveMessageID

        objectName: "messageRow-" + id
        width: list.width - list.leftMargin - list.rightMargin
        role: item.role
        content: isLive ? "" : item.content
        reasoningContent: isLive ? "" : item.reasoningContent
        liveStream: isLive ? list.buffer : null
        viewport: list
        citations: isLive ? list.buffer.citations : item.citations
        metrics: isLive ? undefined : item.metrics
        isStreaming: isLive
        liveTTFTMs: list.buffer.liveTTFTMs
        liveTokensPerSecond: list.buffer.liveTokensPerSecond
        language: list.language
        canRegenerate: id === list.workspace.regenerableMessageID
        isUnfinished: item.isUnfinished
        onRegenerateRequested: LumoStudio.chat.regenerateLastAssistantMessage(
                                   list.workspace.shownConversationID)
        onDeleteRequested: LumoStudio.conversations.deleteMessage(
                               id, list.workspace.shownConversationID)
    }

    footer: Item {
        objectName: list.workspace.bottomAnchorID
        width: list.width - list.leftMargin - list.rightMargin
        height: 1 + list.spacing
    }

    // The bottom anchor at the bottom edge of the view: at once, or eased out over 0.16 s.
    function scrollToBottom(animated, force) {
        if (!workspace.admitAutoScroll(force)) return
        Qt.callLater(list.followToEnd, animated)
    }

    // The list's own positioning builds the rows at either end; an estimate from the content
    // height (rows not yet built are guessed) can land beside every row and show nothing. It
    // leaves the top margin out of view, though, and at the end it places the anchor by the
    // guessed heights of the rows above, which can stop short of it: both are set right from
    // the rows it built.
    function toStart() {
        list.positionViewAtBeginning()
        list.contentY = list.originY - list.topMargin
    }
    function toEnd() {
        list.forceLayout()
        list.positionViewAtEnd()
        if (list.footerItem === null) return
        // Never above the start, where the rows fill less than the view.
        list.contentY = Math.max(list.footerItem.y + list.footerItem.height - list.height,
                                 list.originY - list.topMargin)
    }

    function followToEnd(animated) {
        follow.stop()
        const from = list.contentY
        list.toEnd()
        const to = list.contentY
        // A long way (another conversation) is gone at once: easing through it would build
        // every row on the way.
        if (!animated || Math.abs(to - from) > 2 * list.height) return
        list.contentY = from
        follow.to = to
        follow.start()
    }

    NumberAnimation {
        id: follow
        target: list
        property: "contentY"
        duration: 160
        easing.type: Easing.OutQuad
    }

    // Change observers; none fires on first display.
    Connections {
        target: list.model
        function onCountChanged() { list.scrollToBottom(true, true) }
    }
    Connections {
        target: list.buffer
        function onContentChanged() {
            if (list.workspace.followsStream) list.scrollToBottom(false, false)
        }
        function onReasoningChanged() {
            if (list.workspace.followsStream) list.scrollToBottom(false, false)
        }
    }
    // The last text of a stream may have come inside the throttle's window: one more scroll.
    readonly property bool following: workspace.followsStream
    onFollowingChanged: if (!following && !workspace.isStreaming) scrollToBottom(false, true)
}
