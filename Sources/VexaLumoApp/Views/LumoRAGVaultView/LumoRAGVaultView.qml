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
        vault: LumoStudio.vault
        conversations: LumoStudio.conversations
        settings: LumoStudio.settings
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

        // The playground and the documents' heading head a list of the document rows, so a
        // collection of thousands of documents makes only the rows in view.
        ListView {
            id: rightPane
            objectName: "vaultRightPane"
            SplitView.minimumWidth: 540
            SplitView.fillWidth: true
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            spacing: 6
            ScrollBar.vertical: ScrollBar {
                policy: ScrollBar.AsNeeded
                Accessible.name: LumoGlassControls.workspaceName(LumoStudio.RagVault,
                                                                 LumoStudio.settings.language)
            }
            // Rows are made as they come into view, none ahead of it: a row made ahead is made
            // a piece at a time, and the list lost track of one whose collection went meanwhile
            // (the client re-indexing), warning of it on standard error.
            cacheBuffer: 0
            // Always the same rows, empty when no collection is shown.
            model: adapter.documents
            // No row is ever current: the view gives a current row the focus whenever the rows
            // change, which takes it from the document filter in the heading while it is typed
            // in.
            currentIndex: -1
            keyNavigationEnabled: false

            // The view lays the heading out upward from the first row, so when the heading grows
            // (a search's hits) or shrinks it would move on screen and carry the query field off
            // the top. The workspace keeps its top where the user left it, within the bounds
            // that the new height gives. The view's own move back within those bounds comes
            // before the heading's move is told, at its new height, and is not taken for the
            // user's.
            onContentYChanged: {
                if (headerItem)
                    adapter.notePaneScroll(headerItem.y, headerItem.height, contentY)
            }
            function placeHeading() {
                const placed = adapter.placedPaneContentY(headerItem.y, headerItem.height, contentY,
                                                          originY,
                                                          originY + contentHeight - height)
                if (placed !== contentY)
                    contentY = placed
            }
            Connections {
                target: rightPane.headerItem
                function onYChanged() { rightPane.placeHeading() }
                function onHeightChanged() { rightPane.placeHeading() }
            }

            header: Item {
                id: heading
                // Under the rows (which stand at z 1), since its document card's plate reaches
                // down behind them to the footer.
                z: 0.5
                width: rightPane.width
                height: 18 + playground.height + 16 + (documents.visible ? documents.headingHeight : 0)

                LumoRAGPlaygroundCard {
                    id: playground
                    objectName: "vaultPlayground"
                    x: 18
                    y: 18
                    width: parent.width - 36
                    height: implicitHeight
                    workspace: adapter
                    accent: root.accent
                }
                LumoRAGDocumentListCard {
                    id: documents
                    objectName: "vaultDocuments"
                    x: 18
                    y: playground.y + playground.height + 16
                    width: parent.width - 36
                    height: implicitHeight
                    visible: adapter.showsDocuments
                    rowsHeight: rightPane.footerItem
                                ? Math.max(0, rightPane.footerItem.y - heading.y - heading.height)
                                : 0
                    workspace: adapter
                    accent: root.accent
                }
            }

            delegate: LumoRAGDocumentRow {
                // Rows of the list model: `model.id` and `model.item`; inside the card's padding.
                required property var model
                required property int index
                objectName: "documentRow-" + index
                x: 34
                width: rightPane.width - 68
                row: model.item
                workspace: adapter
                accent: root.accent
                onInspect: adapter.inspect(model.id)
            }

            // The card's bottom padding and the margin under it.
            footer: Item {
                width: rightPane.width
                height: adapter.showsDocuments ? 16 + 18 : 0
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
