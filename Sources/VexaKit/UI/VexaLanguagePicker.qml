// The kit's interface-language picker: a glass button naming the chosen entry, with the title
// beside it when `showTitle` is set, that opens a scrolling list of the follow-system entry and
// the 37 languages. The list is drawn on `listLayer`, an item of the embedding view, not in a
// popup of its own: over a modal sheet a second popup never gets the mouse wheel. It opens on the
// entry in effect and takes the arrow keys, Return and Escape; a press beside it closes it.
// `selected(language)` reports the resulting language after the choice has been applied.
import QtQuick
import QtQuick.Controls.Basic
import VexaKit

Row {
    id: root

    // The language the embedding view treats as current; the picker never changes it itself.
    property string language: "en"
    // Empty: "Language" / "Dil" in `language`.
    property string title: ""
    property bool showTitle: true
    property color accent: VexaGlassTokens.accentViolet
    // Where the open list is drawn: an item that covers the embedding view's content.
    property Item listLayer: parent
    readonly property string shownTitle: title !== "" ? title : pickerState.defaultTitle
    readonly property alias uiState: pickerState

    signal selected(string language)

    spacing: 10
    objectName: "languagePickerRow"
    onVisibleChanged: if (visible) pickerState.syncFromDefaults()
    Component.onCompleted: pickerState.syncFromDefaults()

    VexaLanguagePickerState {
        id: pickerState
        language: root.language
        onSelected: language => root.selected(language)
    }

    Text {
        visible: root.showTitle
        text: root.shownTitle
        color: VexaGlassTokens.textPrimary
        font.pixelSize: 13
        font.weight: Font.DemiBold
        textFormat: Text.PlainText
        anchors.verticalCenter: parent.verticalCenter
        Accessible.ignored: true
    }

    AbstractButton {
        id: button
        objectName: "languagePicker"
        text: pickerState.selectionTitle
        // Without a title the control is held between 190 and 260 points wide.
        width: root.showTitle ? implicitWidth : pickerState.heldWidth(implicitWidth)
        leftPadding: 10
        rightPadding: 10
        topPadding: 5.5
        bottomPadding: 5.5
        hoverEnabled: true
        font.pixelSize: 12
        font.weight: Font.DemiBold
        Accessible.role: Accessible.ButtonMenu
        Accessible.name: root.shownTitle + ": " + text
        onClicked: list.visible ? list.close() : list.open()
        VexaPlainToolTip {
            objectName: "languagePickerToolTip"
            visible: button.hovered && label.truncated
            text: button.text
        }

        contentItem: Row {
            spacing: 6
            VexaSymbol {
                id: globe
                symbol: "globe"
                size: 13
                color: root.accent
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                id: label
                text: button.text
                font: button.font
                color: VexaGlassTokens.textPrimary
                textFormat: Text.PlainText
                elide: Text.ElideRight
                width: Math.min(implicitWidth, button.width - button.leftPadding
                                - button.rightPadding - globe.width - chevron.width - 12)
                anchors.verticalCenter: parent.verticalCenter
            }
            VexaSymbol {
                id: chevron
                symbol: "chevron.down"
                size: 11
                color: button.hovered ? VexaGlassTokens.textPrimary : VexaGlassTokens.textMuted
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        implicitWidth: leftPadding + rightPadding + globe.implicitWidth + label.implicitWidth
                       + chevron.implicitWidth + 12
        background: Rectangle {
            radius: 8.5
            color: button.hovered ? VexaGlassTokens.surface3 : VexaGlassTokens.surface2
            border.width: 1
            border.color: button.visualFocus || button.hovered ? VexaGlassTokens.borderStrong
                                                               : VexaGlassTokens.borderSubtle
        }
    }

    Item {
        id: shield
        parent: root.listLayer
        anchors.fill: parent
        visible: list.visible
        z: 99
        // A press beside the list closes it, as a popup would.
        MouseArea {
            anchors.fill: parent
            onPressed: list.close()
        }
    }

    Rectangle {
        id: list
        objectName: "languageList"
        parent: root.listLayer
        visible: false
        z: 100
        // Closed, the list hands the keyboard back to its button: left on the hidden list, the
        // keys would go nowhere and Escape would never reach the sheet around the picker.
        onVisibleChanged: if (!visible && view.activeFocus) button.forceActiveFocus()
        width: 260
        height: Math.min(320, parent ? parent.height - 16 : 320)
        radius: 9
        color: VexaProductPalette.groundStops(VexaProductPalette.studio)[1]
        border.width: 1
        border.color: VexaGlassTokens.borderStrong

        // Below the button, its right edges aligned, kept inside the layer.
        function open() {
            pickerState.syncFromDefaults()
            const corner = button.mapToItem(parent, button.width, button.height + 4)
            x = Math.max(8, Math.min(corner.x - width, parent.width - width - 8))
            y = Math.max(8, Math.min(corner.y, parent.height - height - 8))
            visible = true
            view.currentIndex = pickerState.selectionIndex
            view.positionViewAtIndex(Math.max(view.currentIndex, 0), ListView.Center)
            view.forceActiveFocus()
        }
        function close() {
            visible = false
        }

        ListView {
            id: view
            objectName: "languageListView"
            anchors.fill: parent
            anchors.margins: 4
            clip: true
            focus: true
            model: pickerState.entries
            currentIndex: -1
            keyNavigationEnabled: true
            highlightMoveDuration: 0
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {
                policy: ScrollBar.AlwaysOn
                Accessible.name: root.shownTitle
            }
            Keys.onReturnPressed: view.pick(view.currentIndex)
            Keys.onEnterPressed: view.pick(view.currentIndex)
            Keys.onSpacePressed: view.pick(view.currentIndex)
            Keys.onEscapePressed: list.close()

            function pick(row) {
                if (row < 0 || row >= count) return
                const value = model[row].value
                list.close()
                pickerState.choose(value)
            }

            delegate: ItemDelegate {
                id: entry
                required property var modelData
                required property int index
                objectName: "language-" + modelData.value
                width: ListView.view.width - 10
                text: modelData.title
                highlighted: modelData.value === pickerState.selection
                font.pixelSize: 12
                focusPolicy: Qt.NoFocus
                // The follow-system entry stands apart from the languages, over a divider.
                bottomInset: index === 0 ? 9 : 0
                bottomPadding: topPadding + bottomInset
                Accessible.name: modelData.title
                // A name too long for the list shows whole on hover.
                VexaPlainToolTip {
                    objectName: "languageEntryToolTip"
                    visible: entry.hovered && entryLabel.truncated
                    text: entry.text
                }
                contentItem: Text {
                    id: entryLabel
                    // Read from the start of the line: "العربية (Arabic)" as the others.
                    text: "\u200E" + entry.text
                    font: entry.font
                    color: entry.highlighted ? root.accent : VexaGlassTokens.textPrimary
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    // A right-to-left name still lines up with the others.
                    horizontalAlignment: Text.AlignLeft
                }
                background: Rectangle {
                    radius: 6
                    color: entry.hovered || entry.ListView.isCurrentItem ? VexaGlassTokens.surface2
                                                                        : "transparent"
                    border.width: entry.ListView.isCurrentItem ? 1 : 0
                    border.color: VexaGlassTokens.borderStrong
                }
                Rectangle {
                    visible: entry.index === 0
                    x: 6
                    y: entry.height - 5
                    width: entry.width - 12
                    height: 1
                    color: VexaGlassTokens.borderSubtle
                }
                onClicked: view.pick(index)
            }
        }
    }
}
