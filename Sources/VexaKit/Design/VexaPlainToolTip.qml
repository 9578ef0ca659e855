// A tooltip whose text is shown as plain text: texts from servers, sibling apps or the user's
// files (an account's e-mail, a tool's description, a disk pool's name, a cited file's path)
// never render as rich text.
import QtQuick
import QtQuick.Controls.Basic
import VexaKit

ToolTip {
    id: root
    delay: 600
    leftPadding: 9
    rightPadding: 9
    topPadding: 6
    bottomPadding: 6
    width: Math.min(implicitWidth, 460)
    contentItem: Text {
        text: root.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: VexaGlassTokens.textPrimary
        font.pixelSize: 12
    }
    background: Rectangle {
        radius: 6
        color: VexaGlassTokens.toastFill
        border.width: 1
        border.color: VexaGlassTokens.borderSubtle
    }
}
