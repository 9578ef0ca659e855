// One collection of the collections pane: select it for the document list, switch it on or off
// for the selected chat, its figures, re-index (off while any run is under way) and delete.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

Item {
    id: root

    required property LumoRAGVaultWorkspace workspace
    required property string collectionID
    required property var card
    property color accent: VexaGlassTokens.accentViolet

    implicitHeight: column.implicitHeight + 22

    Rectangle {
        anchors.fill: parent
        radius: 10.5
        color: root.card.isSelected ? LumoGlassControls.tinted(root.accent, 0.2)
                                    : VexaGlassTokens.surface1
        border.width: 1
        border.color: root.card.isSelected ? LumoGlassControls.tinted(root.accent, 0.65)
                                           : VexaGlassTokens.borderSubtle
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 11
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 6

            AbstractButton {
                objectName: "collectionSelect"
                Layout.fillWidth: true
                implicitHeight: selectRow.implicitHeight
                Accessible.role: Accessible.Button
                Accessible.name: root.card.name
                onClicked: root.workspace.selectCollection(root.collectionID)
                contentItem: RowLayout {
                    id: selectRow
                    spacing: 6
                    VexaSymbol {
                        symbol: "books.vertical.fill"
                        size: 12
                        color: root.accent
                    }
                    Text {
                        objectName: "collectionName"
                        Layout.fillWidth: true
                        text: root.card.name
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: VexaGlassTokens.textPrimary
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                    }
                }
            }

            AbstractButton {
                id: toggle
                objectName: "collectionToggle"
                implicitWidth: toggleRow.implicitWidth + 16
                implicitHeight: toggleRow.implicitHeight + 7
                text: root.card.toggleText
                Accessible.role: Accessible.Button
                Accessible.name: text
                onClicked: root.workspace.toggleActive(root.collectionID)
                background: Rectangle {
                    radius: height / 2
                    color: root.card.isActive ? VexaGlassTokens.success : VexaGlassTokens.surface2
                    border.width: 0.75
                    border.color: root.card.isActive ? VexaGlassTokens.success
                                                     : VexaGlassTokens.borderSubtle
                }
                contentItem: Item {
                    Row {
                        id: toggleRow
                        anchors.centerIn: parent
                        spacing: 4
                        Rectangle {
                            visible: root.card.isActive
                            width: 5
                            height: 5
                            radius: 2.5
                            color: Qt.rgba(0, 0, 0, 0.75)
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            text: toggle.text
                            font.pixelSize: 10
                            font.weight: Font.Bold
                            color: root.card.isActive ? Qt.rgba(0, 0, 0, 1)
                                                      : VexaGlassTokens.textPrimary
                            textFormat: Text.PlainText
                        }
                    }
                }
            }
        }

        Flow {
            Layout.fillWidth: true
            spacing: 5
            LumoRAGStatPill {
                objectName: "collectionFiles"
                symbol: "doc.on.doc"
                text: root.card.fileCountText
                accent: root.accent
            }
            LumoRAGStatPill {
                objectName: "collectionChunks"
                symbol: "square.grid.2x2"
                text: root.card.chunkCountText
                accent: root.accent
            }
            LumoRAGStatPill {
                objectName: "collectionSize"
                symbol: "internaldrive"
                text: root.card.sizeText
                accent: root.accent
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            VexaGlassButton {
                objectName: "collectionReindex"
                text: root.workspace.texts.reindex
                symbol: "arrow.clockwise"
                font.pixelSize: 11
                topPadding: 4
                bottomPadding: 4
                leftPadding: 9
                rightPadding: 9
                enabled: !root.workspace.isIndexing
                onClicked: root.workspace.reindex(root.collectionID)
            }
            Item { Layout.fillWidth: true }
            VexaGlassButton {
                objectName: "collectionDelete"
                helpText: root.workspace.texts.removeCollection
                topPadding: 4
                bottomPadding: 4
                leftPadding: 9
                rightPadding: 9
                onClicked: root.workspace.remove(root.collectionID)
                contentItem: VexaSymbol {
                    symbol: "trash"
                    size: 12
                    color: VexaGlassTokens.danger
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }
}
