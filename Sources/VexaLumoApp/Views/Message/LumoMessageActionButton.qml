// A message row's text button: a small symbol and a one-line label in one tint, on a glass
// capsule. It keeps its ideal size.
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
    property string toolTipText

    leftPadding: 7.5
    rightPadding: 7.5
    topPadding: 3.5
    bottomPadding: 3.5
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    focusPolicy: Qt.StrongFocus

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.description: toolTipText
    ToolTip.visible: hovered && toolTipText !== ""
    ToolTip.text: toolTipText
    ToolTip.delay: 600

    contentItem: Row {
        spacing: 4
        VexaSymbol {
            symbol: root.symbol
            size: 11  // a 10-point semibold glyph
            font.weight: Font.DemiBold
            color: root.tint
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: root.objectName + "Label"
            text: root.text
            color: root.tint
            font.pixelSize: 11  // 10.5 points, medium
            font.weight: Font.Medium
            maximumLineCount: 1
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
        }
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
