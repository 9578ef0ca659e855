// The toast over the studio: centred above the bottom edge, or above the band where the user
// types when the workspace has one, sliding up and fading in when the view model sets a text and
// back out when it clears it. A new text replaces the old in the same banner. Without a toast
// nothing here is drawn or takes input.
import QtQuick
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

    // Keeps the last text while the banner leaves.
    property string shownText
    onMessageChanged: if (message !== undefined && message !== null) shownText = message

    VexaToastBanner {
        id: banner
        objectName: "studioToast"
        anchors.horizontalCenter: parent.horizontalCenter
        message: root.shownText
        isError: root.isError
        maximumWidth: Math.min(520, root.width - 48)
        visible: opacity > 0
        opacity: root.isShowing ? 1 : 0
        y: LumoStudio.toastY(root.height, height, root.inputBandHeight, root.topInset)
           + (root.isShowing ? 0 : 22)

        Behavior on opacity {
            NumberAnimation { duration: 180; easing.type: Easing.InOutQuad }
        }
        Behavior on y {
            NumberAnimation { duration: 180; easing.type: Easing.InOutQuad }
        }
    }
}
