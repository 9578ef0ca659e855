// The toast over the studio: centred above the bottom edge, or above the band where the user
// types when the workspace has one, sliding up and fading in when the view model sets a text and
// back out when it clears it. A new text replaces the old in the same banner, which is drawn
// above the sheets and dialogs. The notice of handed-over items left out has a banner of its own,
// standing above the toast while one shows and in the toast's place otherwise. Without a toast
// or notice nothing here is drawn or takes input.
import QtQuick
import QtQuick.Templates as T
import VexaKit
import VexaLumo

Item {
    id: root

    // Undefined while no toast shows.
    property var message
    property bool isError: false
    // Undefined while no notice shows; always an error.
    property var notice
    // The workspace's band at the bottom that takes input (0: none), and the header above.
    property real inputBandHeight: 0
    property real topInset: 0

    readonly property bool isShowing: message !== undefined && message !== null
    readonly property bool showsNotice: notice !== undefined && notice !== null
    // The window's popup layer, once this layer is in a window.
    readonly property Item windowOverlay: T.Overlay.overlay

    // Keep the last texts while their banners leave.
    property string shownText
    property string shownNotice
    // Each new text also puts its banner last in the popup layer: a screen reader then lists it
    // after the sheets open at that moment, in the order they are drawn.
    function putLast(banner) {
        if (!windowOverlay) return
        banner.parent = root
        banner.parent = Qt.binding(() => root.windowOverlay ? root.windowOverlay : root)
    }
    onMessageChanged: {
        if (message === undefined || message === null) return
        shownText = message
        putLast(banner)
    }
    onNoticeChanged: {
        if (notice === undefined || notice === null) return
        shownNotice = notice
        putLast(noticeBanner)
    }

    // Drawn in the popup layer, above the sheets and dialogs: a notice raised while one is open
    // (a catalog sync in the settings, a file the inspector could not show) would otherwise lie
    // behind it. Placed where this layer is, at `restY` in it while it shows.
    component LayerBanner: VexaToastBanner {
        id: layerBanner
        property bool shows
        property real restY
        parent: root.windowOverlay ? root.windowOverlay : root
        z: 1000
        readonly property point origin: root.windowOverlay
                                        ? root.mapToItem(root.windowOverlay, 0, 0) : Qt.point(0, 0)
        x: origin.x + Math.round((root.width - width) / 2)
        maximumWidth: Math.min(520, root.width - 48)
        visible: opacity > 0
        opacity: shows ? 1 : 0
        y: origin.y + restY + (shows ? 0 : 22)

        Behavior on opacity {
            NumberAnimation { duration: 180; easing.type: Easing.InOutQuad }
        }
        Behavior on y {
            NumberAnimation { duration: 180; easing.type: Easing.InOutQuad }
        }
    }

    LayerBanner {
        id: banner
        objectName: "studioToast"
        message: root.shownText
        isError: root.isError
        shows: root.isShowing
        restY: LumoStudio.toastY(root.height, height, root.inputBandHeight, root.topInset)
    }

    LayerBanner {
        id: noticeBanner
        objectName: "studioLeftOutNotice"
        message: root.shownNotice
        isError: true
        shows: root.showsNotice
        restY: root.isShowing
               ? Math.max(root.topInset, banner.restY - 8 - height)
               : LumoStudio.toastY(root.height, height, root.inputBandHeight, root.topInset)
    }
}
