// The save dialog of the Markdown export, shared by the control strip's button and a sidebar
// row's menu; accepting writes the selected conversation to the chosen file. Its parent window
// is the studio window that shows `host`, taken here and nowhere else: a dialog made before its
// view entered a window has none, and then never shows.
import QtQuick
import QtQuick.Dialogs
import VexaLumo

FileDialog {
    id: dialog
    objectName: "exportDialog"

    required property Item host

    fileMode: FileDialog.SaveFile
    nameFilters: [LumoGlassControls.text("Markdown (*.md)", "Markdown (*.md)",
                                         LumoStudio.settings.language), "*"]
    defaultSuffix: "md"
    parentWindow: host.Window.window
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
                                     LumoStudio.settings.language), true)
        }
    }
}
