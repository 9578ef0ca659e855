// A prose segment of an answer: our inline-Markdown rendering as selectable rich text that loads
// nothing; a link opens only when it is an http, https or mailto address.
import QtQuick
import VexaKit
import VexaLumo

TextEdit {
    id: root

    required property LumoMessageRowState rowState
    property string html
    // The segment as written, for assistive technology.
    property string plainText

    text: html
    textFormat: TextEdit.RichText
    readOnly: true
    selectByMouse: true
    wrapMode: TextEdit.Wrap
    color: VexaGlassTokens.textPrimary
    selectionColor: VexaGlassTokens.borderStrong
    font.pixelSize: 14  // 13.5 points
    Accessible.role: Accessible.StaticText
    Accessible.name: plainText
    onLinkActivated: link => rowState.openLink(link)

    HoverHandler {
        cursorShape: root.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.IBeamCursor
    }
}
