// The palette's ground: a diagonal gradient through its three stops with a soft white glow
// from the top-leading corner. Fills its parent and takes no input.
import QtQuick
import QtQuick.Shapes
import VexaKit

Shape {
    id: root

    property string palette: VexaProductPalette.studio
    readonly property var stops: VexaProductPalette.groundStops(palette)
    // Rounds the corners for a surface whose window is transparent past its shape.
    property real cornerRadius: 0
    readonly property real radius: Math.max(0, Math.min(cornerRadius, width / 2, height / 2))

    anchors.fill: parent
    Accessible.ignored: true

    ShapePath {
        strokeWidth: -1
        fillGradient: LinearGradient {
            x1: 0; y1: 0
            x2: root.width; y2: root.height
            GradientStop { position: 0; color: root.stops[0] }
            GradientStop { position: 0.5; color: root.stops[1] }
            GradientStop { position: 1; color: root.stops[2] }
        }
        startX: root.radius; startY: 0
        PathLine { x: root.width - root.radius; y: 0 }
        PathArc { x: root.width; y: root.radius; radiusX: root.radius; radiusY: root.radius }
        PathLine { x: root.width; y: root.height - root.radius }
        PathArc {
            x: root.width - root.radius; y: root.height
            radiusX: root.radius; radiusY: root.radius
        }
        PathLine { x: root.radius; y: root.height }
        PathArc { x: 0; y: root.height - root.radius; radiusX: root.radius; radiusY: root.radius }
        PathLine { x: 0; y: root.radius }
        PathArc { x: root.radius; y: 0; radiusX: root.radius; radiusY: root.radius }
    }
    ShapePath {
        strokeWidth: -1
        fillGradient: RadialGradient {
            centerX: 0; centerY: 0
            focalX: 0; focalY: 0
            centerRadius: 520
            focalRadius: 20
            GradientStop { position: 0; color: VexaGlassTokens.groundGlow }
            GradientStop { position: 1; color: VexaGlassTokens.groundGlowEnd }
        }
        startX: root.radius; startY: 0
        PathLine { x: root.width - root.radius; y: 0 }
        PathArc { x: root.width; y: root.radius; radiusX: root.radius; radiusY: root.radius }
        PathLine { x: root.width; y: root.height - root.radius }
        PathArc {
            x: root.width - root.radius; y: root.height
            radiusX: root.radius; radiusY: root.radius
        }
        PathLine { x: root.radius; y: root.height }
        PathArc { x: 0; y: root.height - root.radius; radiusX: root.radius; radiusY: root.radius }
        PathLine { x: 0; y: root.radius }
        PathArc { x: root.radius; y: 0; radiusX: root.radius; radiusY: root.radius }
    }
}
