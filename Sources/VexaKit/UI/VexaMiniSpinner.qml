// The kit views' smallest progress spinner, drawn while its parent's work runs.
import QtQuick
import QtQuick.Controls.Basic
import VexaKit

BusyIndicator {
    property real size: 14
    // The style's own dark grey dots are lost on the violet ground.
    property color accent: VexaGlassTokens.accentViolet

    running: visible
    padding: 0
    palette.dark: accent
    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true
}
