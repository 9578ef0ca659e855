// The palette's ground: a diagonal gradient through its three stops with a soft white glow
// from the top-leading corner. Fills its parent and takes no input.
import QtQuick
import VexaKit

VexaGroundPaint {
    property string palette: VexaProductPalette.studio

    anchors.fill: parent
    Accessible.ignored: true
    stops: VexaProductPalette.groundStops(palette)
    glow: VexaGlassTokens.groundGlow
    glowEnd: VexaGlassTokens.groundGlowEnd
}
