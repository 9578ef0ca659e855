// A sheet header's close button: the circled cross, brighter while hovered, with `text` as its
// tooltip and accessible name.
import QtQuick
import QtQuick.Controls.Basic
import VexaKit

AbstractButton {
    hoverEnabled: true
    padding: 2
    Accessible.role: Accessible.Button
    Accessible.name: text
    ToolTip.visible: hovered
    ToolTip.text: text
    ToolTip.delay: 600
    contentItem: VexaSymbol {
        symbol: "xmark.circle.fill"
        size: 18
        color: parent.hovered ? VexaGlassTokens.textPrimary : VexaGlassTokens.textSecondary
    }
    background: null
}
