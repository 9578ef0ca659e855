// The views' busy indicator: its dots in the view's accent, since the style's own dark grey is
// lost on the violet ground, and filling its box, without the style's padding.
import QtQuick
import QtQuick.Controls.Basic
import VexaKit

BusyIndicator {
    property color accent: VexaGlassTokens.accentViolet

    padding: 0
    palette.dark: accent
}
