// The thin spending meter under a capped row: a track across the whole width with a fill for
// the share of the cap already spent. The ratio comes unclamped; the fill clamps it.
import QtQuick
import VexaKit

Item {
    id: root

    property real ratio: 0
    property color tint: VexaGlassTokens.success

    implicitHeight: 5
    // The row's value text says the same in words.
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: VexaGlassTokens.surface2
    }
    Rectangle {
        objectName: "compactProgressFill"
        width: VexaCreditsViews.progressFill(root.ratio, root.width)
        height: parent.height
        radius: height / 2
        color: root.tint
        visible: width > 0
    }
}
