// The studio window's content: the menu bar on the glass ground above MainLumoStudioView.
import QtQuick
import VexaKit
import VexaLumo

Item {
    id: root
    objectName: "studioWindowView"

    required property LumoStudioMenuBar menus
    property color accentColor: VexaProductPalette.accentColor("deepViolet")

    LumoStudioMenuBarView {
        id: menuBar
        width: parent.width
        menuModel: root.menus
        accent: root.accentColor
    }
    MainLumoStudioView {
        objectName: "mainStudioView"
        y: menuBar.height
        width: parent.width
        height: parent.height - menuBar.height
        accentColor: root.accentColor
    }
}
