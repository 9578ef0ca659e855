// The views' busy indicator: its dots in the view's accent, since the style's own dark grey is
// lost on the violet ground, and filling its box, without the style's padding. Assistive
// technology meets it as a progress bar (its style's own role has no name there); one that only
// repeats what its control already says is ignored where it is used.
import QtQuick
import QtQuick.Controls.Basic
import VexaKit

BusyIndicator {
    property color accent: VexaGlassTokens.accentViolet

    padding: 0
    palette.dark: accent
    Accessible.role: Accessible.ProgressBar
}
