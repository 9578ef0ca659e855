// The retrieval vault tab: the collections pane (drop zone, indexing progress, collection cards)
// beside a scrolling column of the retrieval playground and the shown collection's documents,
// with the chunk inspector sheet over both. Its adapter holds the drop highlight, the document
// filter and the inspected document, so leaving the tab clears them.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

Item {
    id: root
    objectName: "LumoRAGVaultView"

    property color accent: VexaProductPalette.accentColor("deepViolet")
    readonly property LumoRAGVaultWorkspace workspace: adapter

    LumoRAGVaultWorkspace {
        id: adapter
        studio: LumoStudio
    }

    SplitView {
        id: split
        objectName: "vaultSplit"
        anchors.fill: parent
        orientation: Qt.Horizontal

        handle: Rectangle {
            implicitWidth: 1
            color: VexaGlassTokens.borderSubtle
            Accessible.role: Accessible.Separator
            Accessible.name: adapter.texts.paneDivider
            containmentMask: Item {
                x: -3
                width: 7
                height: parent ? parent.height : 0
            }
        }

        LumoRAGCollectionsPane {
            objectName: "vaultCollectionsPane"
            SplitView.minimumWidth: 260
            SplitView.preferredWidth: 295
            SplitView.maximumWidth: 360
            workspace: adapter
            accent: root.accent
        }

        ScrollView {
            id: rightPane
            objectName: "vaultRightPane"
            SplitView.minimumWidth: 540
            SplitView.fillWidth: true
            contentWidth: availableWidth
            ScrollBar.vertical.policy: ScrollBar.AsNeeded

            ColumnLayout {
                width: rightPane.availableWidth - 36
                x: 18
                y: 18
                spacing: 16

                LumoRAGPlaygroundCard {
                    objectName: "vaultPlayground"
                    Layout.fillWidth: true
                    workspace: adapter
                    accent: root.accent
                }
                LumoRAGDocumentListCard {
                    objectName: "vaultDocuments"
                    Layout.fillWidth: true
                    Layout.bottomMargin: 18
                    visible: adapter.showsDocuments
                    workspace: adapter
                    accent: root.accent
                }
            }
        }
    }

    // One showing of the sheet per inspected document; a new showing starts afresh.
    Loader {
        objectName: "chunkInspectorSlot"
        active: adapter.inspectedDocumentID !== ""
        sourceComponent: LumoRAGChunkInspectorSheet {
            parent: root
            documentID: adapter.inspectedDocumentID
            workspace: adapter
            onDismissed: adapter.closeInspector()
        }
    }
}
