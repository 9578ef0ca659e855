// The interface-language picker: a glass button naming the chosen entry that opens a scrolling
// list of the follow-system entry and the 37 languages. The list is drawn on `listLayer`, an item of
// the settings sheet, not in a popup of its own: over the modal sheet a second popup never gets
// the mouse wheel. It opens on the language in effect and takes the arrow keys, Return and
// Escape; a press beside it closes it.
import QtQuick
import QtQuick.Controls.Basic
import VexaKit
import VexaLumo

AbstractButton {
    id: root
    objectName: "languagePicker"
    property LumoSettingsUIState uiState
    property color accent: VexaGlassTokens.accentViolet
    property string language: "en"
    // Where the open list is drawn: an item that covers the sheet's content.
    property Item listLayer: parent

    text: uiState.languageSelectionTitle
    leftPadding: 10
    rightPadding: 10
    topPadding: 5.5
    bottomPadding: 5.5
    hoverEnabled: true
    font.pixelSize: 12
    font.weight: Font.DemiBold
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: LumoGlassControls.text("Language", "Dil", root.language) + ": " + text
    onClicked: list.visible ? list.close() : list.open()

    contentItem: Row {
        spacing: 6
        VexaSymbol {
            symbol: "globe"
            size: 13
            color: root.accent
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: root.text
            font: root.font
            color: VexaGlassTokens.textPrimary
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
        }
        VexaSymbol {
            symbol: "chevron.down"
            size: 11
            color: root.hovered ? VexaGlassTokens.textPrimary : VexaGlassTokens.textMuted
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    background: Rectangle {
        radius: 8.5
        color: root.hovered ? VexaGlassTokens.surface3 : VexaGlassTokens.surface2
        border.width: 1
        border.color: root.visualFocus || root.hovered ? VexaGlassTokens.borderStrong
                                                       : VexaGlassTokens.borderSubtle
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
        width: 260
        height: Math.min(320, parent ? parent.height - 16 : 320)
        radius: 9
        color: VexaProductPalette.groundStops(VexaProductPalette.studio)[1]
        border.width: 1
        border.color: VexaGlassTokens.borderStrong

        // Below the button, its right edges aligned, kept inside the layer.
        function open() {
            const corner = root.mapToItem(parent, root.width, root.height + 4)
            x = Math.max(8, Math.min(corner.x - width, parent.width - width - 8))
            y = Math.max(8, Math.min(corner.y, parent.height - height - 8))
            visible = true
            view.currentIndex = root.uiState.languageSelectionIndex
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
            model: root.uiState.languageEntries
            currentIndex: -1
            keyNavigationEnabled: true
            highlightMoveDuration: 0
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }
            Keys.onReturnPressed: view.pick(view.currentIndex)
            Keys.onEnterPressed: view.pick(view.currentIndex)
            Keys.onSpacePressed: view.pick(view.currentIndex)
            Keys.onEscapePressed: list.close()

            function pick(row) {
                if (row < 0 || row >= count) return
                list.close()
                root.uiState.pickLanguage(model[row].value)
            }

            delegate: ItemDelegate {
                id: entry
                required property var modelData
                required property int index
                objectName: "language-" + modelData.value
                width: ListView.view.width - 10
                text: modelData.title
                highlighted: modelData.value === root.uiState.languageSelection
                font.pixelSize: 12
                focusPolicy: Qt.NoFocus
                Accessible.name: modelData.title
                contentItem: Text {
                    text: entry.text
                    font: entry.font
                    color: entry.highlighted ? root.accent : VexaGlassTokens.textPrimary
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                }
                background: Rectangle {
                    radius: 6
                    color: entry.hovered || entry.ListView.isCurrentItem ? VexaGlassTokens.surface2
                                                                        : "transparent"
                    border.width: entry.ListView.isCurrentItem ? 1 : 0
                    border.color: VexaGlassTokens.borderStrong
                }
                onClicked: view.pick(index)
            }
        }
    }
}
