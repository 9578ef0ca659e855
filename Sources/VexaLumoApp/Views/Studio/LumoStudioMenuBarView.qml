// The studio window's menu bar, drawn on the dark glass ground: one menu per title of the main
// menu, each filled from the model as it opens (titles, shortcuts and enabled states as they
// are now), and the menus' shortcuts, which work while the menus are closed.
import QtQuick
import QtQuick.Controls.Basic
import VexaKit
import VexaLumo

MenuBar {
    id: bar
    objectName: "studioMenuBar"

    required property LumoStudioMenuBar menuModel
    property color accent: VexaGlassTokens.accentViolet
    readonly property color menuFill: VexaProductPalette.groundStops(VexaProductPalette.studio)[1]

    palette.window: menuFill
    palette.windowText: VexaGlassTokens.textPrimary
    palette.text: VexaGlassTokens.textPrimary
    palette.buttonText: VexaGlassTokens.textPrimary
    palette.brightText: VexaGlassTokens.textPrimary
    palette.highlight: LumoGlassControls.tinted(accent, LumoGlassControls.pillFillOpacity)
    palette.highlightedText: LumoGlassControls.selectedLabel
    palette.midlight: VexaGlassTokens.surface2
    palette.mid: VexaGlassTokens.borderSubtle
    palette.dark: VexaGlassTokens.borderStrong
    palette.light: menuFill
    font.pixelSize: 13

    background: Rectangle {
        implicitHeight: 28
        color: VexaProductPalette.groundStops(VexaProductPalette.studio)[0]
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: VexaGlassTokens.borderSubtle
        }
    }

    delegate: MenuBarItem {
        id: barItem
        leftPadding: 10
        rightPadding: 10
        topPadding: 5
        bottomPadding: 5
        contentItem: Text {
            text: barItem.text
            font: barItem.font
            color: VexaGlassTokens.textPrimary
            textFormat: Text.PlainText
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            radius: 6
            color: barItem.highlighted ? VexaGlassTokens.surface3 : "transparent"
        }
    }

    // Rebuilds `menu` from the model: run as it is about to open. Rows are made in the menu's
    // list, an item of its scene (a menu itself is none), which also owns them until they go.
    function fill(menu) {
        while (menu.count > 0) {
            const old = menu.takeItem(0)
            if (old) old.destroy()
        }
        const list = menu.contentItem
        for (const entry of bar.menuModel.entries(menu.path)) {
            if (entry.hidden) continue
            if (entry.kind === "divider")
                menu.addItem(separatorComponent.createObject(list))
            else if (entry.kind === "submenu")
                menu.addMenu(menuComponent.createObject(menu, {path: entry.path, title: entry.title}))
            else
                menu.addItem(itemComponent.createObject(list, {entry: entry}))
        }
        // A menu is as wide as its widest row (title and shortcut), never narrower than its
        // ground: Qt Quick's menus keep a fixed width otherwise and clip what runs past it.
        let widest = 0
        for (let index = 0; index < menu.count; ++index)
            widest = Math.max(widest, menu.itemAt(index).implicitWidth)
        menu.contentWidth = widest
    }

    Component {
        id: menuComponent
        Menu {
            property string path
            topPadding: 4
            bottomPadding: 4
            onAboutToShow: bar.fill(this)
            background: Rectangle {
                implicitWidth: 240
                radius: 8
                color: bar.menuFill
                border.width: 1
                border.color: VexaGlassTokens.borderStrong
            }
        }
    }
    Component {
        id: separatorComponent
        MenuSeparator {
            contentItem: Rectangle {
                implicitHeight: 1
                color: VexaGlassTokens.borderSubtle
            }
        }
    }
    Component {
        id: itemComponent
        MenuItem {
            id: item
            property var entry
            text: entry.title
            enabled: entry.enabled
            onTriggered: bar.menuModel.trigger(entry.path)
            // The title and the shortcut are read as the row's texts: a screen reader hears
            // the shortcut too.
            contentItem: Item {
                implicitWidth: label.implicitWidth + keys.implicitWidth + 32
                implicitHeight: label.implicitHeight
                Text {
                    id: label
                    anchors.verticalCenter: parent.verticalCenter
                    // Cut short of the shortcut rather than run into it, should the menu ever
                    // be narrower than this row.
                    width: Math.min(implicitWidth, parent.width - keys.implicitWidth - 32)
                    elide: Text.ElideRight
                    text: item.text
                    font: item.font
                    textFormat: Text.PlainText
                    color: item.enabled ? VexaGlassTokens.textPrimary : VexaGlassTokens.textMuted
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    id: keys
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: item.entry.shortcut
                    font: item.font
                    textFormat: Text.PlainText
                    color: VexaGlassTokens.textMuted
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    Accessible.ignored: text.length === 0
                }
            }
            background: Rectangle {
                implicitHeight: 26
                x: 4
                width: parent.width - 8
                radius: 5
                color: item.highlighted ? LumoGlassControls.tinted(bar.accent, 0.45)
                                        : "transparent"
            }
        }
    }

    Component.onCompleted: {
        for (let i = 0; i < bar.menuModel.titles.length; ++i)
            bar.addMenu(menuComponent.createObject(bar, {path: String(i),
                                                          title: bar.menuModel.titles[i]}))
    }

    Instantiator {
        model: bar.menuModel.shortcuts
        delegate: Shortcut {
            required property var modelData
            sequence: modelData.sequence
            context: Qt.WindowShortcut
            onActivated: bar.menuModel.trigger(modelData.path)
        }
    }
}
