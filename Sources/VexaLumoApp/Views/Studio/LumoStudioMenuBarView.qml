// The studio window's menu bar, drawn on the dark glass ground: one title per menu of the main
// menu, each menu filled from the model as it opens (titles, shortcuts and enabled states as
// they are now), and the menus' shortcuts, which work while the menus are closed. Which menu is
// open is the model's: a press, the pointer, Left and Right, a mnemonic or the menu's own
// closing move it, and the open menu's title is the highlighted one.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import VexaKit
import VexaLumo

Rectangle {
    id: bar
    objectName: "studioMenuBar"

    required property LumoStudioMenuBar menuModel
    property color accent: VexaGlassTokens.accentViolet
    readonly property color menuFill: VexaProductPalette.groundStops(VexaProductPalette.studio)[1]
    readonly property int count: titles.count

    // What had the keyboard when the first menu opened: a closed menu leaves it to the window,
    // and it goes back there unless something else (a sheet an item opened) took it meanwhile.
    property Item keyboardBefore: null

    // The menu at `index`, or null.
    function menuAt(index) {
        const title = titles.itemAt(index)
        return title ? title.menu : null
    }

    function giveBackKeyboard() {
        const before = keyboardBefore
        keyboardBefore = null
        if (before && Window.activeFocusItem === Window.contentItem) before.forceActiveFocus()
    }

    implicitHeight: 28
    color: VexaProductPalette.groundStops(VexaProductPalette.studio)[0]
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
    Accessible.role: Accessible.MenuBar

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: VexaGlassTokens.borderSubtle
    }

    Row {
        height: parent.height
        Repeater {
            id: titles
            model: bar.menuModel.titles
            delegate: T.AbstractButton {
                id: title
                required property int index
                required property string modelData
                readonly property bool open: bar.menuModel.openMenu === index
                property T.Menu menu: null

                anchors.verticalCenter: parent.verticalCenter
                implicitWidth: contentItem.implicitWidth + leftPadding + rightPadding
                implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
                leftPadding: 10
                rightPadding: 10
                topPadding: 5
                bottomPadding: 5
                text: modelData
                font.pixelSize: 13
                // The keyboard stays where it was (the composer, say) while menus open and close.
                focusPolicy: Qt.NoFocus
                hoverEnabled: true
                Accessible.role: Accessible.MenuItem
                Accessible.name: modelData
                Accessible.selectable: true
                Accessible.selected: open

                contentItem: Text {
                    text: bar.menuModel.showsMnemonics ? bar.menuModel.mnemonicTitles[title.index]
                                                       : title.text
                    textFormat: bar.menuModel.showsMnemonics ? Text.StyledText : Text.PlainText
                    font: title.font
                    color: VexaGlassTokens.textPrimary
                    verticalAlignment: Text.AlignVCenter
                    Accessible.ignored: true
                }
                background: Rectangle {
                    radius: 6
                    color: title.open ? VexaGlassTokens.surface3
                                      : title.hovered ? VexaGlassTokens.surface2 : "transparent"
                }

                onPressed: bar.menuModel.pressTitle(index)
                onHoveredChanged: if (hovered) bar.menuModel.hoverTitle(index)
                onOpenChanged: {
                    if (open && !bar.keyboardBefore) bar.keyboardBefore = Window.activeFocusItem
                    open ? menu.open() : menu.close()
                }

                Component.onCompleted: {
                    // A press on its own title is the title's to handle (it closes the menu); a
                    // press anywhere else closes it.
                    menu = menuComponent.createObject(title, {
                        parent: title, path: String(index), title: modelData,
                        y: Qt.binding(() => title.height),
                        closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent
                    })
                }
                // Gone with the title: a menu closed as the window goes tells no one.
                Connections {
                    target: title.menu
                    function onClosed() {
                        bar.menuModel.menuClosed(title.index)
                        if (bar.menuModel.openMenu < 0) bar.giveBackKeyboard()
                    }
                }
            }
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
            id: menu
            property string path
            readonly property bool topLevel: path.indexOf("/") < 0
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
            contentItem: ListView {
                implicitHeight: contentHeight
                model: menu.contentModel
                interactive: Window.window ? contentHeight + menu.topPadding + menu.bottomPadding
                                             > Window.window.height
                                           : false
                clip: true
                currentIndex: menu.currentIndex
                ScrollIndicator.vertical: ScrollIndicator {}
                // Left and Right move to the neighbouring menu, as on a desktop's menu bar;
                // Right on a submenu's row opens that submenu instead.
                Keys.onLeftPressed: event => {
                    event.accepted = menu.topLevel
                    if (menu.topLevel) bar.menuModel.stepMenu(-1)
                }
                Keys.onRightPressed: event => {
                    const row = menu.itemAt(menu.currentIndex)
                    event.accepted = menu.topLevel && !(row && row.subMenu)
                    if (event.accepted) bar.menuModel.stepMenu(1)
                }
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

    // Each title's mnemonic opens its menu, the first row current, as a desktop's menu bar does;
    // the key never reaches the text field that has the keyboard.
    Instantiator {
        model: bar.menuModel.mnemonicKeys
        delegate: Shortcut {
            required property int index
            required property string modelData
            sequence: modelData
            enabled: modelData.length > 0
            context: Qt.WindowShortcut
            onActivated: {
                bar.menuModel.openByMnemonic(index)
                const menu = bar.menuAt(index)
                if (menu) menu.currentIndex = 0
            }
        }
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
