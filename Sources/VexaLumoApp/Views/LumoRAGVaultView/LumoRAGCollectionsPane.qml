// The vault's left pane: the drop zone, the progress block of a running indexing job, the header
// with the number of collections, and the collection cards (or the empty text). Only the cards
// scroll.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

Rectangle {
    id: root

    required property LumoRAGVaultWorkspace workspace
    property color accent: VexaGlassTokens.accentViolet

    color: Qt.rgba(0, 0, 0, 0.14)

    ColumnLayout {
        anchors.fill: parent
        spacing: 12

        LumoRAGDropZone {
            objectName: "vaultDropZone"
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 12
            workspace: root.workspace
            accent: root.accent
        }

        LumoRAGIndexProgressBlock {
            objectName: "vaultProgress"
            visible: root.workspace.showsProgress
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            workspace: root.workspace
            accent: root.accent
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 14
            Layout.rightMargin: 14
            Text {
                objectName: "collectionsHeader"
                Layout.fillWidth: true
                text: root.workspace.texts.collectionsHeader
                font.pixelSize: 12
                font.weight: Font.Bold
                color: VexaGlassTokens.textSecondary
                elide: Text.ElideRight
                textFormat: Text.PlainText
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            LumoStatusPill {
                objectName: "collectionCount"
                text: root.workspace.collectionCountText
                color: root.accent
                isMonospaced: true
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Text {
                objectName: "noCollections"
                visible: !root.workspace.hasCollections
                anchors.centerIn: parent
                width: parent.width - 36
                text: root.workspace.texts.noCollections
                font.pixelSize: 12
                color: VexaGlassTokens.textMuted
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
            }

            ListView {
                id: cards
                objectName: "collectionCards"
                visible: root.workspace.hasCollections
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                clip: true
                spacing: 7
                bottomMargin: 12
                model: root.workspace.cards
                ScrollBar.vertical: ScrollBar {
                    Accessible.name: root.workspace.texts.collectionsHeader
                }
                delegate: LumoRAGCollectionCard {
                    // Rows of the list model: `model.id` and `model.item`.
                    required property var model
                    required property int index
                    objectName: "collectionCard-" + index
                    width: cards.width
                    collectionID: model.id
                    card: model.item
                    workspace: root.workspace
                    accent: root.accent
                }
            }
        }
    }
}
