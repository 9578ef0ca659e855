// A message row's icon-only button on a glass capsule; its help text is its tooltip and its
// accessible name.
import QtQuick
import QtQuick.Controls.Basic
import VexaKit
import VexaLumo

AbstractButton {
    id: root

    property string symbol
    property color tint: VexaGlassTokens.textSecondary
    // The colour of the focus ring.
    property color accent: VexaGlassTokens.accentViolet
    property string help

    leftPadding: 6.5
    rightPadding: 6.5
    topPadding: 4
    bottomPadding: 4
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    focusPolicy: Qt.StrongFocus

    Accessible.role: Accessible.Button
    Accessible.name: help
    ToolTip.visible: hovered && help !== ""
    ToolTip.text: help
    ToolTip.delay: 600

    contentItem: VexaSymbol {
        symbol: root.symbol
        size: 12  // a 10.5-point medium glyph
        font.weight: Font.Medium
        color: root.tint
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: height / 2
        color: VexaGlassTokens.surface2
        // Keyboard focus draws the accent ring the glass fields draw when focused.
        border.width: root.visualFocus ? 1.5 : 0.75
        border.color: root.visualFocus
                      ? LumoGlassControls.tinted(root.accent, LumoGlassControls.focusBorderOpacity)
                      : VexaGlassTokens.borderSubtle
    }
}
