// A prose segment of an answer: its paragraphs stacked, each our inline-Markdown rendering as
// selectable rich text that loads nothing; a link opens only when it is an http, https or
// mailto address. A paragraph's view is laid out again only when that paragraph changes, and
// drawn only near the viewport.
import QtQuick
import VexaKit
import VexaLumo

LumoViewportColumn {
    id: root

    required property LumoMessageRowState rowState
    // The paragraphs (LumoProseBlocksModel).
    property LumoProseBlocksModel blocks
    // The segment as written.
    property string plainText

    Repeater {
        model: root.blocks
        delegate: TextEdit {
            id: block
            required property string html
            required property string plainText
            required property int index
            objectName: "proseBlock" + index
            width: root.width
            text: html
            textFormat: TextEdit.RichText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            color: VexaGlassTokens.textPrimary
            selectionColor: VexaGlassTokens.borderStrong
            font.pixelSize: 14  // 13.5 points
            Accessible.role: Accessible.StaticText
            Accessible.name: block.plainText
            onLinkActivated: link => root.rowState.openLink(link)

            HoverHandler {
                cursorShape: block.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.IBeamCursor
            }
        }
    }
}
