// The kit's compact language chooser for a header or toolbar: a capsule chip with the globe and
// the language's short code that opens a menu of the follow-system item and the 37 languages,
// the chosen one checked. It runs the language picker's selection steps and reports the
// resulting language by `selected(language)`; it never changes its own `language`.
import QtQuick
import QtQuick.Controls.Basic
import VexaKit

AbstractButton {
    id: root

    // The language the embedding view treats as current.
    property string language: "en"
    readonly property alias uiState: pickerState
    readonly property alias menu: menu

    signal selected(string language)

    objectName: "languageMenuButton"
    hoverEnabled: true
    leftPadding: 8
    rightPadding: 8
    topPadding: 4
    bottomPadding: 4
    text: pickerState.chipText
    Accessible.role: Accessible.ButtonMenu
    // The chip's code alone would name nothing: the tooltip names the control.
    Accessible.name: pickerState.defaultTitle + ": " + text
    Accessible.description: pickerState.defaultTitle
    ToolTip.visible: hovered && !menu.visible
    ToolTip.text: pickerState.defaultTitle
    ToolTip.delay: 600
    onVisibleChanged: if (visible) pickerState.syncFromDefaults()
    Component.onCompleted: pickerState.syncFromDefaults()
    onClicked: menu.visible ? menu.close() : menu.open()

    VexaLanguagePickerState {
        id: pickerState
        language: root.language
        onSelected: language => root.selected(language)
    }

    contentItem: Row {
        spacing: 4
        VexaSymbol {
            symbol: "globe"
            size: 11
            color: VexaGlassTokens.textPrimary
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: root.text
            color: VexaGlassTokens.textPrimary
            font.pixelSize: 11
            font.weight: Font.DemiBold
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    background: Rectangle {
        radius: height / 2
        color: root.hovered ? VexaGlassTokens.surface3 : VexaGlassTokens.surface2
        border.width: 1
        border.color: VexaGlassTokens.borderSubtle
    }

    VexaTitledPopup {
        id: menu
        objectName: "languageMenu"
        title: pickerState.defaultTitle
        // Takes the keys while open, so Escape closes it.
        focus: true
        y: root.height + 4
        margins: 8
        padding: 4
        width: 250
        height: Math.min(view.contentHeight + 8, 420)
        onAboutToShow: {
            pickerState.syncFromDefaults()
            view.positionViewAtIndex(Math.max(pickerState.selectionIndex, 0), ListView.Center)
        }
        background: Rectangle {
            radius: 9
            color: VexaProductPalette.groundStops(VexaProductPalette.studio)[1]
            border.width: 1
            border.color: VexaGlassTokens.borderStrong
        }

        contentItem: ListView {
            id: view
            objectName: "languageMenuView"
            clip: true
            model: pickerState.entries
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {
                policy: ScrollBar.AsNeeded
                Accessible.name: view.Accessible.name
            }
            Accessible.role: Accessible.PopupMenu
            Accessible.name: pickerState.defaultTitle

            delegate: ItemDelegate {
                id: item
                required property var modelData
                required property int index
                objectName: "languageMenu-" + modelData.value
                width: ListView.view.width - 8
                text: modelData.title
                // Marked, not checkable: a click never toggles the mark away from the state's.
                readonly property bool marked: modelData.checked
                font.pixelSize: 12
                // The follow-system item stands apart from the languages, over a divider.
                bottomInset: index === 0 ? 9 : 0
                bottomPadding: topPadding + bottomInset
                Accessible.name: modelData.title
                Accessible.checkable: true
                Accessible.checked: marked
                onClicked: {
                    menu.close()
                    pickerState.choose(modelData.value)
                }
                focusPolicy: Qt.NoFocus
                leftPadding: 8
                topPadding: 5
                // A name too long for the menu shows whole on hover.
                VexaPlainToolTip {
                    objectName: "languageMenuToolTip"
                    visible: item.hovered && itemLabel.truncated
                    text: item.text
                }
                contentItem: Row {
                    spacing: 5
                    VexaSymbol {
                        width: 13
                        symbol: "checkmark"
                        size: 13
                        color: VexaGlassTokens.textPrimary
                        opacity: item.marked ? 1 : 0
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        id: itemLabel
                        width: item.availableWidth - 18
                        // Read from the start of the line: "العربية (Arabic)" as the others.
                        text: "\u200E" + item.text
                        font: item.font
                        color: VexaGlassTokens.textPrimary
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        // A right-to-left name still lines up with the others.
                        horizontalAlignment: Text.AlignLeft
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                background: Rectangle {
                    implicitHeight: 26
                    radius: 6
                    color: item.hovered ? VexaGlassTokens.surface2 : "transparent"
                }
                Rectangle {
                    visible: item.index === 0
                    x: 6
                    y: item.height - 5
                    width: item.width - 12
                    height: 1
                    color: VexaGlassTokens.borderSubtle
                }
            }
        }
    }
}
