// One conversation of the chat sidebar: pin mark, title, model, retrieval badge, message count
// and age. A click selects it; the ellipsis menu and the context menu rename (in a small popup),
// pin or unpin, export and delete. It keeps only hover and rename state; every action is a
// signal the sidebar turns into one view-model call.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

Item {
    id: root

    property string conversationID
    property string title
    property string modelName
    property bool isPinned: false
    property var updatedAt
    property int messageCount: 0
    property int activeCollectionCount: 0
    property bool isSelected: false
    property string language: "en"
    property color accent: VexaGlassTokens.accentViolet

    // The row's own state: it stays with the conversation while the list re-sorts.
    property bool isHovered: false
    property bool isRenaming: false
    property string renameDraft: ""
    readonly property string committedDraft: LumoChatSide.committedRename(renameDraft)

    signal selectRequested()
    // `newTitle` is trimmed and never empty.
    signal renameRequested(string newTitle)
    signal togglePinRequested()
    signal exportRequested()
    signal deleteRequested()

    function beginRename() {
        renameDraft = title
        isRenaming = true
    }

    function commitRename() {
        if (committedDraft === "") return
        renameRequested(committedDraft)
        isRenaming = false
    }

    function text(en, tr) { return LumoGlassControls.text(en, tr, root.language) }

    implicitWidth: 250
    implicitHeight: content.implicitHeight + 15

    Rectangle {
        objectName: "conversationRowBackground"
        anchors.fill: parent
        radius: 9
        color: LumoChatSide.rowFill(root.accent, root.isSelected, root.isHovered)
        border.width: 1
        border.color: LumoChatSide.rowBorder(root.accent, root.isSelected, root.isHovered)
        Behavior on color { ColorAnimation { duration: 120; easing.type: Easing.OutQuad } }
    }

    HoverHandler {
        onHoveredChanged: root.isHovered = hovered
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: (eventPoint) => root.openMenu(contextMenu)
    }

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 9
        anchors.rightMargin: 9
        anchors.topMargin: 7.5
        anchors.bottomMargin: 7.5
        spacing: 6

        AbstractButton {
            id: selectButton
            objectName: "conversationSelectButton"
            Layout.fillWidth: true
            implicitHeight: lines.implicitHeight
            focusPolicy: Qt.TabFocus
            Accessible.role: Accessible.Button
            Accessible.name: root.title
            Accessible.description: subtitle.text
            onClicked: root.selectRequested()
            background: null
            contentItem: ColumnLayout {
                id: lines
                spacing: 3

                RowLayout {
                    spacing: 4
                    Layout.fillWidth: true
                    VexaSymbol {
                        objectName: "conversationPinMark"
                        visible: root.isPinned
                        symbol: "pin.fill"
                        size: 9
                        color: root.accent
                    }
                    Text {
                        objectName: "conversationTitle"
                        text: root.title
                        font.pixelSize: 13
                        font.weight: root.isSelected ? Font.DemiBold : Font.Medium
                        color: root.isSelected ? "white" : VexaGlassTokens.textPrimary
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                    }
                }
                RowLayout {
                    id: subtitleRow
                    spacing: 5
                    Layout.fillWidth: true
                    Text {
                        objectName: "conversationModelName"
                        text: root.modelName
                        font.family: LumoGlassControls.monospacedFamily
                        font.pixelSize: 10
                        color: VexaGlassTokens.textMuted
                        elide: Text.ElideMiddle
                        maximumLineCount: 1
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        Layout.preferredWidth: implicitWidth
                    }
                    Rectangle {
                        objectName: "conversationRAGBadge"
                        visible: root.activeCollectionCount > 0
                        implicitWidth: badgeText.implicitWidth + 9
                        implicitHeight: badgeText.implicitHeight + 2
                        radius: height / 2
                        color: LumoGlassControls.tinted(root.accent, 0.18)
                        Text {
                            id: badgeText
                            anchors.centerIn: parent
                            text: LumoChatSide.ragBadgeText(root.activeCollectionCount)
                            font.pixelSize: 9
                            font.bold: true
                            color: root.accent
                            textFormat: Text.PlainText
                        }
                    }
                    Item { Layout.minimumWidth: 2; Layout.fillWidth: true }
                    Text {
                        id: subtitle
                        objectName: "conversationCountAndAge"
                        text: {
                            LumoChatSide.clockTick  // the age moves on with the clock
                            return LumoChatSide.countAndAgeText(root.messageCount, root.updatedAt,
                                                                root.language)
                        }
                        font.family: LumoGlassControls.monospacedFamily
                        font.pixelSize: 10
                        color: VexaGlassTokens.textMuted
                        maximumLineCount: 1
                        textFormat: Text.PlainText
                    }
                }
            }
        }

        AbstractButton {
            id: menuButton
            objectName: "conversationMenuButton"
            implicitWidth: 22
            implicitHeight: 22
            focusPolicy: Qt.TabFocus
            opacity: root.isHovered || root.isSelected ? 1 : 0.35
            Accessible.role: Accessible.ButtonMenu
            Accessible.name: root.text("Conversation actions", "Sohbet işlemleri")
            onClicked: root.openMenu(rowMenu, menuButton)
            background: Rectangle {
                radius: 6
                color: root.isHovered ? VexaGlassTokens.surface2 : "transparent"
            }
            contentItem: VexaSymbol {
                symbol: "ellipsis"
                size: 11
                font.weight: Font.DemiBold
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: root.isHovered || root.isSelected
                       ? VexaGlassTokens.textSecondary
                       : LumoGlassControls.tinted(VexaGlassTokens.textMuted, 0.4)
            }
        }
    }

    // A menu item with its symbol before the text; destructive items are drawn in danger red.
    component RowMenuItem: MenuItem {
        id: menuItem
        property string symbol
        property bool isDestructive: false
        Accessible.name: text
        contentItem: Row {
            spacing: 8
            VexaSymbol {
                symbol: menuItem.symbol
                size: 13
                color: menuItem.isDestructive ? VexaGlassTokens.danger : menuItem.palette.windowText
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: menuItem.text
                font: menuItem.font
                color: menuItem.isDestructive ? VexaGlassTokens.danger : menuItem.palette.windowText
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    // The same items in the same order for the ellipsis and the context menu.
    component RowMenu: Menu {
        id: menu
        required property Item row
        RowMenuItem {
            objectName: "renameItem"
            symbol: "pencil"
            text: menu.row.text("Rename…", "Yeniden Adlandır…")
            onTriggered: menu.row.beginRename()
        }
        RowMenuItem {
            objectName: "pinItem"
            symbol: menu.row.isPinned ? "pin.slash" : "pin"
            text: menu.row.isPinned ? menu.row.text("Unpin", "Sabitlemeyi Kaldır")
                                    : menu.row.text("Pin", "Sabitle")
            onTriggered: menu.row.togglePinRequested()
        }
        RowMenuItem {
            objectName: "exportItem"
            symbol: "square.and.arrow.up"
            text: menu.row.text("Export Markdown…", "Markdown Dışa Aktar…")
            onTriggered: menu.row.exportRequested()
        }
        MenuSeparator {}
        RowMenuItem {
            objectName: "deleteItem"
            symbol: "trash"
            isDestructive: true
            text: menu.row.text("Delete", "Sil")
            onTriggered: menu.row.deleteRequested()
        }
    }
    // The menus are built when first opened: a long sidebar does not build two per row.
    function openMenu(loader, under) {
        loader.active = true
        if (under)
            loader.item.popup(under, 0, under.height)
        else
            loader.item.popup()
    }
    Loader {
        id: rowMenu
        active: false
        sourceComponent: RowMenu { objectName: "conversationRowMenu"; parent: root; row: root }
    }
    Loader {
        id: contextMenu
        active: false
        sourceComponent: RowMenu { objectName: "conversationContextMenu"; parent: root; row: root }
    }

    // Made while the row is renamed: a row that is only shown makes no popup.
    Loader {
        id: renameSlot
        active: root.isRenaming
        sourceComponent: VexaTitledPopup {
            id: renamePopup
            objectName: "renamePopup"
            title: root.text("Rename Conversation", "Sohbeti Yeniden Adlandır")
            parent: root
            visible: root.isRenaming
            // Beside the row's trailing edge, kept inside the window.
            x: root.width - 12
            y: 0
            margins: 8
            width: 260
            padding: 14
            modal: false
            focus: true
            closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
            onClosed: root.isRenaming = false
            onOpened: renameField.forceActiveFocus()
            background: Item {
                clip: true
                VexaGroundBackground { palette: "deepViolet" }
                Rectangle {
                    anchors.fill: parent
                    color: "transparent"
                    radius: 10
                    border.width: 1
                    border.color: VexaGlassTokens.borderSubtle
                }
            }

            contentItem: ColumnLayout {
                spacing: 10
                Text {
                    text: renamePopup.title
                    font.pixelSize: 13
                    font.bold: true
                    color: VexaGlassTokens.textPrimary
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                TextField {
                    id: renameField
                    objectName: "renameField"
                    Layout.fillWidth: true
                    text: root.renameDraft
                    placeholderText: root.text("Conversation title…", "Sohbet başlığı…")
                    placeholderTextColor: VexaGlassTokens.textMuted
                    color: VexaGlassTokens.textPrimary
                    font.pixelSize: 13
                    leftPadding: 9
                    rightPadding: 9
                    topPadding: 6
                    bottomPadding: 6
                    Accessible.name: placeholderText
                    onTextEdited: root.renameDraft = text
                    onAccepted: root.commitRename()
                    background: Rectangle {
                        radius: 8
                        color: LumoChatSide.fieldWellFill
                        border.width: 1
                        border.color: LumoGlassControls.tinted(root.accent, 0.65)
                    }
                }
                RowLayout {
                    spacing: 8
                    Layout.fillWidth: true
                    Item { Layout.fillWidth: true }
                    VexaGlassButton {
                        objectName: "renameCancelButton"
                        text: root.text("Cancel", "İptal")
                        onClicked: root.isRenaming = false
                    }
                    VexaPrimaryButton {
                        objectName: "renameSaveButton"
                        text: root.text("Save", "Kaydet")
                        Accessible.name: text
                        enabled: root.committedDraft !== ""
                        onClicked: root.commitRename()
                    }
                }
            }
        }
    }
}
