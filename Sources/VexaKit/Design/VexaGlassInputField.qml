// A text field with the glass look: plain field on a translucent rounded plate.
import QtQuick
import QtQuick.Controls.Basic
import VexaKit

TextField {
    id: root

    property real cornerRadius: 8
    property real horizontalPadding: 10
    property real verticalPadding: 7

    leftPadding: horizontalPadding
    rightPadding: horizontalPadding
    topPadding: verticalPadding
    bottomPadding: verticalPadding
    font.pixelSize: 13  // 12.5 points, rounded to whole pixels
    color: VexaGlassTokens.textPrimary
    placeholderTextColor: VexaGlassTokens.textMuted
    selectionColor: VexaGlassTokens.accentViolet
    Accessible.name: placeholderText

    background: Rectangle {
        radius: root.cornerRadius
        color: VexaGlassTokens.surface2
        border.width: 1
        border.color: root.activeFocus ? VexaGlassTokens.borderStrong : VexaGlassTokens.borderSubtle
    }
}
