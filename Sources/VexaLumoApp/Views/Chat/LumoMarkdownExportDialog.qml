// The save dialog of the Markdown export, shared by the control strip's button and a sidebar
// row's menu; accepting writes the selected conversation to the chosen file. Its parent window
// is the studio window that shows `host`, taken here and nowhere else: a dialog made before its
// view entered a window has none, and then never shows.
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts
import QtQuick.Templates as T
import VexaKit
import VexaLumo

FileDialog {
    id: dialog
    objectName: "exportDialog"

    required property Item host
    readonly property string language: LumoStudio.settings.language
    readonly property color fill: VexaProductPalette.groundStops(VexaProductPalette.studio)[1]
    // The app's Save and Cancel in Qt's own dialog, made at its first showing.
    property Item appButtons: null
    // Qt's file list, whose rows are named by their files, once it is found.
    property Item namedList: null

    fileMode: FileDialog.SaveFile
    nameFilters: [LumoGlassControls.text("Markdown (*.md)", "Markdown (*.md)", language), "*"]
    defaultSuffix: "md"
    // Qt's own dialog says "Open" in every mode unless told otherwise.
    acceptLabel: LumoGlassControls.text("Save", "Kaydet", language)
    rejectLabel: LumoGlassControls.text("Cancel", "İptal", language)
    parentWindow: host ? host.Window.window : null
    onAccepted: LumoStudio.conversations.exportCurrentConversationMarkdown(selectedFile)

    // Proposes the selected conversation's file name and opens; a system that cannot show the
    // dialog gets an error toast instead of silence.
    function start() {
        selectedFile = LumoChatSide.proposedSaveLocation(
                    LumoStudio.conversations.proposedExportFileName)
        open()
        if (!visible) {
            LumoStudio.showToast(LumoGlassControls.text(
                                     "Could not open the save dialog",
                                     "Kaydetme penceresi açılamadı",
                                     language), true)
            return
        }
        dressQtDialog()
    }

    // Where no desktop dialog serves, Qt draws its own in the window's overlay, in its light
    // default palette and with an icon-only "up" button that has no name; it exists once open.
    function dressQtDialog() {
        const overlay = host.Overlay.overlay
        const list = overlay ? descendant(overlay, item => item.objectName === "fileDialogListView")
                             : null
        if (!list)
            return
        let popup = list
        while (popup.parent !== overlay)
            popup = popup.parent
        dress(popup.palette)
        // Labels and the footer's field and list keep the colours they were made with, and the
        // folder strip draws on a white rectangle of its own whatever the palette: each takes
        // the glass ground's colours itself.
        descendant(popup, item => {
            if (item instanceof Label) {
                item.color = VexaGlassTokens.textPrimary
                // Qt's own words, English unless Qt's translations are installed.
                if (item.text === "File name")
                    item.text = LumoGlassControls.text("File name", "Dosya adı", language)
                else if (item.text === "Filter")
                    item.text = LumoGlassControls.text("Filter", "Filtre", language)
            }
            else if (item.palette !== undefined)
                dress(item.palette)
            return false
        })
        const bar = descendant(popup, item => item.upButton !== undefined)
        if (bar && bar.background) {
            bar.background.color = popup.palette.base
            bar.background.border.color = VexaGlassTokens.borderSubtle
        }
        if (bar && bar.upButton) {
            // A button's accessible name is its text; the icon alone stays on screen.
            bar.upButton.display = AbstractButton.IconOnly
            bar.upButton.text = LumoGlassControls.text("Parent Folder", "Üst Klasör", language)
        }
        // The folder strip and the list's rows draw what they are, but are named by nothing.
        if (bar)
            bar.Accessible.name = LumoGlassControls.text("Folder", "Klasör", language)
        namedList = list
        nameRows(list)
        if (list.ScrollBar.vertical)
            list.ScrollBar.vertical.Accessible.name = Qt.binding(() => dialog.title)
        // The file name field is named by the label before it, for screen readers.
        const field = descendant(popup, item => item.objectName === "fileNameTextField")
        const label = field ? itemBefore(field) : null
        if (label)
            field.Accessible.name = Qt.binding(() => label.text)
        // Qt's own Save and Cancel read as plain text on the glass ground: the app's buttons take
        // their place.
        const box = descendant(popup, item => item instanceof T.DialogButtonBox)
        if (box && !appButtons) {
            appButtons = appButtonsComponent.createObject(box.parent, {
                acceptButton: box.standardButton(T.Dialog.Open),
                rejectButton: box.standardButton(T.Dialog.Cancel)
            })
            appButtons.Layout.row = box.Layout.row
            appButtons.Layout.column = box.Layout.column
            appButtons.Layout.rightMargin = box.Layout.rightMargin
            box.visible = false
        }
    }

    // Each stands for the dialog's own button and clicks it, so what Qt's dialog does on a click
    // (a folder opens, the file is chosen) and when its Save is enabled stay Qt's.
    Component {
        id: appButtonsComponent
        RowLayout {
            id: appButtonsRow
            required property T.AbstractButton acceptButton
            required property T.AbstractButton rejectButton
            spacing: 8
            VexaGlassButton {
                objectName: "exportDialogCancel"
                text: appButtonsRow.rejectButton.text
                Accessible.name: text
                onClicked: appButtonsRow.rejectButton.clicked()
            }
            VexaPrimaryButton {
                objectName: "exportDialogSave"
                text: appButtonsRow.acceptButton.text
                enabled: appButtonsRow.acceptButton.enabled
                Accessible.name: text
                onClicked: appButtonsRow.acceptButton.clicked()
            }
        }
    }

    // Rows come and go with the folder shown.
    Connections {
        target: dialog.namedList ? dialog.namedList.contentItem : null
        function onChildrenChanged() {
            dialog.nameRows(dialog.namedList)
        }
    }

    // Each row of Qt's file list named by its file.
    function nameRows(list) {
        const rows = list.contentItem.children
        for (let index = 0; index < rows.length; ++index) {
            if (rows[index].fileName !== undefined)
                rows[index].Accessible.name = rows[index].fileName
        }
    }

    // The item drawn just before `item` among its parent's children.
    function itemBefore(item) {
        const siblings = item.parent.children
        for (let index = 1; index < siblings.length; ++index) {
            if (siblings[index] === item)
                return siblings[index - 1]
        }
        return null
    }

    // The glass ground's colours in the roles Qt's own controls draw with.
    function dress(palette) {
        palette.window = fill
        palette.light = fill
        palette.base = VexaProductPalette.groundStops(VexaProductPalette.studio)[0]
        palette.alternateBase = fill
        palette.button = fill
        palette.windowText = VexaGlassTokens.textPrimary
        palette.text = VexaGlassTokens.textPrimary
        palette.buttonText = VexaGlassTokens.textPrimary
        palette.brightText = VexaGlassTokens.textPrimary
        palette.placeholderText = VexaGlassTokens.textMuted
        palette.highlight = LumoGlassControls.tinted(VexaGlassTokens.accentViolet,
                                                           LumoGlassControls.pillFillOpacity)
        palette.highlightedText = LumoGlassControls.selectedLabel
        palette.midlight = VexaGlassTokens.surface2
        palette.mid = VexaGlassTokens.borderSubtle
        palette.dark = VexaGlassTokens.borderStrong
    }

    function descendant(item, matches) {
        for (let index = 0; index < item.children.length; ++index) {
            const child = item.children[index]
            if (matches(child))
                return child
            const found = descendant(child, matches)
            if (found)
                return found
        }
        return null
    }
}
