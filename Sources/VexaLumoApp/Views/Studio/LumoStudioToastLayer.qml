// The toast over the studio: centred above the bottom edge, or above the band where the user
// types when the workspace has one, sliding up and fading in when the view model sets a text and
// back out when it clears it. A new text replaces the old in the same banner, which is drawn
// above the sheets and dialogs. Without a toast nothing here is drawn or takes input.
import QtQuick
import QtQuick.Templates as T
import VexaKit
import VexaLumo

Item {
    id: root

    // Undefined while no toast shows.
    property var message
    property bool isError: false
    // The workspace's band at the bottom that takes input (0: none), and the header above.
    property real inputBandHeight: 0
    property real topInset: 0

    readonly property bool isShowing: message !== undefined && message !== null
    // The window's popup layer, once this layer is in a window.
    readonly property Item windowOverlay: T.Overlay.overlay

    // Keeps the last text while the banner leaves.
    property string shownText
    // Each new text also puts the banner last in the popup layer: a screen reader then lists it
    // after the sheets open at that moment, in the order they are drawn.
    onMessageChanged: {
        if (message === undefined || message === null) return
        shownText = message
        if (!windowOverlay) return
        banner.parent = root
        banner.parent = Qt.binding(() => root.windowOverlay ? root.windowOverlay : root)
    }

    // Drawn in the popup layer, above the sheets and dialogs: a notice raised while one is open
    // (a catalog sync in the settings, a file the inspector could not show) would otherwise lie
    // behind it. Placed where this layer is.
    VexaToastBanner {
        id: banner
        objectName: "studioToast"
        parent: root.windowOverlay ? root.windowOverlay : root
        z: 1000
        readonly property point origin: root.windowOverlay
                                        ? root.mapToItem(root.windowOverlay, 0, 0) : Qt.point(0, 0)
        x: origin.x + Math.round((root.width - width) / 2)
        message: root.shownText
        isError: root.isError
        maximumWidth: Math.min(520, root.width - 48)
        visible: opacity > 0
        opacity: root.isShowing ? 1 : 0
        y: origin.y + LumoStudio.toastY(root.height, height, root.inputBandHeight, root.topInset)
           + (root.isShowing ? 0 : 22)

        Behavior on opacity {
            NumberAnimation { duration: 180; easing.type: Easing.InOutQuad }
        }
        Behavior on y {
            NumberAnimation { duration: 180; easing.type: Easing.InOutQuad }
        }
    }
}
