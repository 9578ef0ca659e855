// The studio window's whole content: the violet ground, the header bar, a hairline, the notice
// of data files that could not be read or saved, the workspace of the selected tab, the toast
// that floats over everything, the settings sheet and the question before a link's indexing.
// It keeps no state: everything follows the view model it is given.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

Item {
    id: root
    property color accentColor: VexaProductPalette.accentColor("deepViolet")

    implicitWidth: 1260
    implicitHeight: 800

    VexaGroundBackground {
        palette: "deepViolet"
    }

    // A layout rather than a column that subtracts the others' heights: the notice's height is
    // known only once its lines are laid out, and the workspace then has to be laid out anew in
    // the room left (a grid inside it was left collapsed otherwise).
    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        LumoStudioHeaderBar {
            id: header
            objectName: "studioHeader"
            Layout.fillWidth: true
            accent: root.accentColor
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: VexaGlassTokens.borderSubtle
        }
        LumoDataFileNoticeBanner {
            Layout.fillWidth: true
        }
        // One workspace at a time, built anew each time its tab is chosen: what it keeps of its
        // own (form fields, filters, focus) starts over, the view model's state stays. Named by
        // file, so a workspace's types are loaded only once it is chosen. The first is built
        // between frames, so the window shows at once; a chosen tab at once.
        Loader {
            id: workspace
            objectName: "activeWorkspace"
            Layout.fillWidth: true
            Layout.fillHeight: true
            property bool firstBuilt: false
            asynchronous: !firstBuilt
            source: {
                switch (LumoStudio.selectedTab) {
                case LumoStudio.Chat: return "../Chat/LumoChatWorkspaceView.qml"
                case LumoStudio.RagVault: return "../LumoRAGVaultView/LumoRAGVaultView.qml"
                case LumoStudio.ModelsAndMemory: return "../LumoModelsHubView/LumoModelsHubView.qml"
                case LumoStudio.Arena: return "../LumoArenaView/LumoArenaView.qml"
                default: return "../LumoMCPAndGatewayView/LumoMCPAndGatewayView.qml"
                }
            }
            onLoaded: {
                item.accent = VexaProductPalette.accentColor("deepViolet")
                firstBuilt = true
            }
        }
    }

    LumoStudioToastLayer {
        objectName: "studioToastLayer"
        anchors.fill: parent
        message: LumoStudio.toastMessage
        isError: LumoStudio.toastIsError
        notice: LumoStudio.leftOutNotice.message
        // The chat's composer and the Arena's prompt bar stay clear; other tabs have no band.
        inputBandHeight: workspace.item ? (workspace.item.inputBandHeight || 0) : 0
        topInset: header.height
    }

    LumoSettingsSheet {
        accent: root.accentColor
    }

    // Built when a link first asks; from then on it shows and hides with the question itself.
    Loader {
        id: indexLinkDialog
        objectName: "indexLinkDialogSlot"
        active: false
        Component.onCompleted: active = LumoStudio.indexLinkPrompt.isShown
        sourceComponent: LumoIndexLinkDialog {
            // Centred on this view, as if declared here.
            parent: root
            accent: root.accentColor
        }
    }
    Connections {
        target: LumoStudio.indexLinkPrompt
        enabled: !indexLinkDialog.active
        function onChanged() {
            if (LumoStudio.indexLinkPrompt.isShown) indexLinkDialog.active = true
        }
    }

    // Answers the vault's requests for files and folders, from any workspace or the tray. Built
    // at the first request; from then on it answers the requests itself.
    Loader {
        id: picker
        objectName: "filesAndFoldersPickerSlot"
        active: false
        sourceComponent: LumoFilesAndFoldersPicker {
            // Centred on this view, as if declared here.
            parent: root
            accent: root.accentColor
        }
    }
    Connections {
        target: LumoStudio.vault
        enabled: !picker.active
        function onPickerRequested(forChat, title, acceptLabel) {
            picker.active = true
            picker.item.request(forChat, title, acceptLabel)
        }
    }
}
