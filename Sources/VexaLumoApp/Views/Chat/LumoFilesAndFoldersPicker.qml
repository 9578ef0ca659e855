// The picker the vault asks for (pickerRequested): files and folders ticked together, across
// folders, in one go; confirming hands them to the vault's indexing in the order they were
// ticked. A typed path opens that folder; a double click opens a folder.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import VexaKit
import VexaLumo

VexaTitledPopup {
    id: picker
    objectName: "filesAndFoldersPicker"

    property bool forChat: false
    property string acceptLabel
    property color accent: VexaGlassTokens.accentViolet
    readonly property string language: LumoStudio.settings.language
    readonly property LumoFilePickerModel model: entries

    function text(en, tr) {
        return LumoGlassControls.text(en, tr, language)
    }

    // Opens the picker afresh for one request of the vault.
    function request(forChat, title, acceptLabel) {
        picker.forChat = forChat
        picker.title = title
        picker.acceptLabel = acceptLabel
        entries.clearPicked()
        // What changed in the folder since the last showing is there.
        entries.refresh()
        picker.open()
    }

    // Centred on the studio view that declares it, as the settings sheet is: the overlay of a
    // widget-hosted scene can report no size, which squeezed the box and let its content spill.
    x: Math.round(((parent ? parent.width : width) - width) / 2)
    y: Math.round(((parent ? parent.height : height) - height) / 2)
    width: Math.max(360, Math.min(620, parent ? parent.width - 40 : 620))
    height: Math.max(300, Math.min(480, parent ? parent.height - 40 : 480))
    margins: 8
    padding: 16
    modal: true
    // Takes the keyboard as it opens, so Escape closes it before anything inside was clicked.
    focus: true
    closePolicy: Popup.CloseOnEscape

    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.45)
    }
    background: Rectangle {
        radius: 12
        color: VexaProductPalette.groundStops(VexaProductPalette.studio)[1]
        border.width: 1
        border.color: VexaGlassTokens.borderStrong
    }

    contentItem: ColumnLayout {
        spacing: 10

        Connections {
            target: LumoStudio.vault
            function onPickerRequested(forChat, title, acceptLabel) {
                picker.request(forChat, title, acceptLabel)
            }
        }

        LumoFilePickerModel {
            id: entries
        }

        Text {
            objectName: "pickerTitle"
            text: picker.title
            font.pixelSize: 14
            font.weight: Font.DemiBold
            color: VexaGlassTokens.textPrimary
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        RowLayout {
            spacing: 8
            Layout.fillWidth: true

            VexaGlassButton {
                objectName: "pickerUp"
                symbol: "arrow.up"
                helpText: picker.text("Enclosing folder", "Üst klasör")
                enabled: entries.canGoUp
                onClicked: entries.goUp()
            }
            TextField {
                id: pathField
                objectName: "pickerPath"
                text: entries.folder
                Layout.fillWidth: true
                color: VexaGlassTokens.textPrimary
                font.family: LumoGlassControls.monospacedFamily
                font.pixelSize: 12
                selectByMouse: true
                background: Rectangle {
                    radius: 7
                    color: VexaGlassTokens.surface1
                    border.width: 1
                    border.color: pathField.activeFocus ? picker.accent
                                                        : VexaGlassTokens.borderSubtle
                }
                Accessible.role: Accessible.EditableText
                Accessible.name: picker.text("Folder", "Klasör")
                onAccepted: if (!entries.openFolder(text)) text = entries.folder
            }
        }

        ListView {
            id: list
            objectName: "pickerEntries"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: entries
            boundsBehavior: Flickable.StopAtBounds
            Accessible.role: Accessible.List
            Accessible.name: entries.folder
            ScrollBar.vertical: ScrollBar { Accessible.name: list.Accessible.name }

            delegate: ItemDelegate {
                id: entry
                required property string name
                required property bool isFolder
                required property bool isPicked
                required property int index
                objectName: "pickerEntry-" + name
                width: list.width
                height: 30
                text: name
                Accessible.role: Accessible.CheckBox
                Accessible.checkable: true
                Accessible.checked: isPicked
                Accessible.name: name
                background: Rectangle {
                    color: entry.isPicked ? LumoGlassControls.tinted(picker.accent, 0.22)
                                          : entry.hovered ? VexaGlassTokens.surface1
                                                          : "transparent"
                    radius: 6
                }
                contentItem: RowLayout {
                    spacing: 8
                    // Drawn from tokens and the icon font: no style images to cache.
                    // Checkable, so that assistive technology meets a check box with its state:
                    // a button's own role and state override those set on it.
                    AbstractButton {
                        objectName: "pickerCheck-" + entry.name
                        implicitWidth: 16
                        implicitHeight: 16
                        checkable: true
                        checked: entry.isPicked
                        Accessible.role: Accessible.CheckBox
                        Accessible.name: entry.name
                        background: Rectangle {
                            radius: 4
                            color: entry.isPicked ? picker.accent : VexaGlassTokens.surface2
                            border.width: 1
                            border.color: entry.isPicked ? picker.accent
                                                         : VexaGlassTokens.borderStrong
                        }
                        contentItem: VexaSymbol {
                            visible: entry.isPicked
                            symbol: "checkmark"
                            size: 12
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            color: VexaGlassTokens.textPrimary
                        }
                        onClicked: entries.togglePicked(entry.index)
                    }
                    VexaSymbol {
                        symbol: entry.isFolder ? "folder.fill" : "doc.plaintext"
                        size: 15
                        color: entry.isFolder ? picker.accent : VexaGlassTokens.textSecondary
                    }
                    Text {
                        text: entry.name
                        font.pixelSize: 13
                        color: VexaGlassTokens.textPrimary
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        Layout.fillWidth: true
                    }
                }
                onClicked: entries.togglePicked(index)
                onDoubleClicked: if (isFolder) entries.openFolder(entries.folder + "/" + name)
            }
        }

        RowLayout {
            spacing: 8
            Layout.fillWidth: true

            Text {
                objectName: "pickerCount"
                text: entries.pickedCount === 0
                      ? picker.text("Tick files or folders", "Dosya veya klasör işaretleyin")
                      : picker.text(entries.pickedCount + " selected",
                                    entries.pickedCount + " seçildi")
                font.pixelSize: 12
                color: VexaGlassTokens.textSecondary
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                Layout.fillWidth: true
                Layout.minimumWidth: 60
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            VexaGlassButton {
                objectName: "pickerCancel"
                text: picker.text("Cancel", "Vazgeç")
                onClicked: picker.close()
            }
            VexaPrimaryButton {
                objectName: "pickerAccept"
                text: picker.acceptLabel
                enabled: entries.pickedCount > 0
                Accessible.name: text
                onClicked: {
                    const items = entries.pickedItems()
                    picker.close()
                    LumoStudio.vault.indexPickedItems(items, picker.forChat)
                }
            }
        }
    }
}
