// The settings sheet's one-line field: monospaced text on a dark rounded plate.
import QtQuick
import QtQuick.Controls.Basic
import VexaKit
import VexaLumo

TextField {
    id: root
    leftPadding: 9
    rightPadding: 9
    topPadding: 6
    bottomPadding: 6
    font.pixelSize: 12
    font.family: LumoGlassControls.monospacedFamily
    color: VexaGlassTokens.textPrimary
    placeholderTextColor: VexaGlassTokens.textMuted
    selectionColor: VexaGlassTokens.accentViolet
    selectByMouse: true
    background: Rectangle {
        radius: 7.5
        color: Qt.rgba(0, 0, 0, 0.26)
        border.width: 1
        border.color: root.activeFocus ? VexaGlassTokens.borderStrong : VexaGlassTokens.borderSubtle
    }
}
