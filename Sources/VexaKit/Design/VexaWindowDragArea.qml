// Empty space that moves its window: a drag hands the move to the window manager, and a double
// click maximises the window or restores it.
import QtQuick
import QtQuick.Window

Item {
    id: root

    DragHandler {
        target: null
        onActiveChanged: if (active && root.Window.window) root.Window.window.startSystemMove()
    }

    TapHandler {
        onDoubleTapped: {
            const window = root.Window.window
            if (!window) return
            if (window.visibility === Window.Maximized) window.showNormal()
            else window.showMaximized()
        }
    }
}
