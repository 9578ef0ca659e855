// A pull-down menu drawn as a glass button: an optional glowing status dot, an accent symbol,
// the title (cut in the middle past `maxLabelWidth` or when the button is given less than its
// width; with `showsTitleToolTip`, the whole title then in a tooltip) and a chevron; the fill,
// border and chevron brighten while the pointer is over it. The menu's items are the children given to it
// (MenuItem, MenuSeparator, Menu); a click, Space or Return opens it.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

AbstractButton {
    id: root

    property string title
    property var symbolName: null
    property var statusDotColor: null
    property bool isMonospaced: false
    property bool compact: false
    property var maxLabelWidth: null
    property bool expandWidth: false
    property bool showsTitleToolTip: false
    property color accent: VexaGlassTokens.accentViolet
    default property alias menuContent: menu.contentData
    readonly property bool menuOpen: menu.opened
    // For menus whose items are made at run time (Instantiator + insertItem).
    readonly property alias popupMenu: menu

    readonly property bool isHovered: hoverState.isHovered

    // For the rows an Instantiator makes, from its onObjectAdded: `item` goes in after `after`
    // (a row of the menu, or null when the made rows lead it) and after the rows made before
    // it. They can come in any order (last first while the view is made in the background), so
    // the index alone is not the row's place.
    function insertMadeItem(instantiator, index, item, after) {
        let position = 0
        if (after) {
            while (position < menu.count && menu.itemAt(position) !== after)
                ++position
            ++position
        }
        for (let row = 0; row < index; ++row) {
            if (instantiator.objectAt(row) !== null)
                ++position
        }
        menu.insertItem(position, item)
        // A pick closes the menu also when it makes the rows anew (a pick that changes the
        // checked row does): the menu lets go of a row taken out while the row's own handler
        // runs, and would then miss the pick that closes it.
        item.triggered.connect(menu.dismiss)
    }
    // From its onObjectRemoved: takes the row out without destroying it, which the
    // Instantiator does.
    function takeMadeItem(item) {
        for (let index = 0; index < menu.count; ++index) {
            if (menu.itemAt(index) === item) {
                menu.takeItem(index)
                return
            }
        }
    }

    text: title
    leftPadding: compact ? 8 : 10
    rightPadding: leftPadding
    topPadding: compact ? 4.5 : 5.5
    bottomPadding: topPadding
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    font.pixelSize: compact ? 11 : 12
    font.weight: Font.DemiBold
    font.family: isMonospaced ? LumoGlassControls.monospacedFamily : Qt.application.font.family
    Layout.fillWidth: expandWidth

    Accessible.role: Accessible.ButtonMenu
    Accessible.name: title

    onHoveredChanged: hoverState.isHovered = hovered
    onClicked: menu.opened ? menu.close() : menu.open()
    Keys.onReturnPressed: menu.open()
    Keys.onEnterPressed: menu.open()

    LumoHoverState {
        id: hoverState
    }

    VexaPlainToolTip {
        objectName: "dropdownTitleToolTip"
        visible: root.showsTitleToolTip && root.hovered && titleText.truncated && !menu.opened
        text: root.title
    }

    contentItem: RowLayout {
        spacing: root.compact ? 5 : 6

        Rectangle {
            objectName: "dropdownStatusDot"
            visible: LumoGlassControls.isSet(root.statusDotColor)
            implicitWidth: 6.5
            implicitHeight: 6.5
            radius: width / 2
            color: visible ? root.statusDotColor : VexaGlassTokens.textMuted
            // The glow: a soft halo of the same colour just past the dot's edge.
            Rectangle {
                anchors.centerIn: parent
                width: parent.width + 4
                height: width
                radius: width / 2
                z: -1
                color: LumoGlassControls.tinted(parent.color, LumoGlassControls.dotGlowOpacity / 2)
            }
        }
        VexaSymbol {
            objectName: "dropdownSymbol"
            visible: LumoGlassControls.isSet(root.symbolName)
            symbol: LumoGlassControls.textOf(root.symbolName)
            size: root.compact ? 12 : 13  // icon-font glyphs fill less of their box than text
            font.weight: Font.DemiBold
            color: root.accent
        }
        Text {
            id: titleText
            objectName: "dropdownTitle"
            text: root.title
            font: root.font
            color: VexaGlassTokens.textPrimary
            maximumLineCount: 1
            elide: Text.ElideMiddle
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
            // Read with the button: where it is drawn shows whether it fits.
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            // Gives way when the button is narrower than its title; never wider than the title.
            // Whole pixels: the layout hands out whole widths, and a fraction short elides.
            Layout.fillWidth: true
            Layout.preferredWidth: Math.ceil(implicitWidth)
            Layout.maximumWidth: Math.min(Math.ceil(implicitWidth),
                                          typeof root.maxLabelWidth === "number"
                                          ? root.maxLabelWidth : Number.POSITIVE_INFINITY)
        }
        Item {
            visible: root.expandWidth
            Layout.fillWidth: true
            Layout.minimumWidth: 4
        }
        VexaSymbol {
            objectName: "dropdownChevron"
            symbol: "chevron.down"
            size: root.compact ? 10 : 11
            font.weight: Font.Bold
            color: root.isHovered ? VexaGlassTokens.textPrimary : VexaGlassTokens.textMuted
            Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.OutQuad } }
        }
    }

    background: Rectangle {
        objectName: "dropdownBackground"
        radius: root.compact ? 7 : 8.5
        color: root.isHovered ? VexaGlassTokens.surface3 : VexaGlassTokens.surface2
        border.width: 1
        border.color: root.visualFocus || root.isHovered ? VexaGlassTokens.borderStrong
                                                         : VexaGlassTokens.borderSubtle
        Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.OutQuad } }
        Behavior on border.color { ColorAnimation { duration: 120; easing.type: Easing.OutQuad } }
    }

    Menu {
        id: menu
        y: root.height + 4
        palette.window: VexaProductPalette.groundStops(VexaProductPalette.studio)[1]
        palette.windowText: VexaGlassTokens.textPrimary
        palette.text: VexaGlassTokens.textPrimary
        palette.buttonText: VexaGlassTokens.textPrimary
        palette.highlight: LumoGlassControls.tinted(root.accent, LumoGlassControls.pillFillOpacity)
        palette.highlightedText: LumoGlassControls.selectedLabel
        palette.mid: VexaGlassTokens.borderSubtle
        palette.dark: VexaGlassTokens.borderStrong
        palette.light: VexaProductPalette.groundStops(VexaProductPalette.studio)[1]
        // Named for assistive technology by what its button shows: a menu's title does not name
        // the popup that holds its items.
        Binding {
            target: menu.contentItem ? menu.contentItem.parent.Accessible : null
            property: "name"
            value: root.title
        }
        // The style's scroll indicator only draws where the list is; AT-SPI has no role for it.
        Binding {
            target: menu.contentItem ? menu.contentItem.ScrollIndicator.vertical : null
            property: "Accessible.ignored"
            value: true
        }
    }
}
