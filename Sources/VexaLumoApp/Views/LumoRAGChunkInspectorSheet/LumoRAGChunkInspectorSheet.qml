// The chunk inspector: every chunk indexing cut from one document, as numbered cards with a
// filter and a copy button each. A modal sheet over the vault, opened as it is made; Escape or
// the close button dismiss it. It changes nothing.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import VexaKit
import VexaLumo

VexaTitledPopup {
    id: sheet
    objectName: "chunkInspector"
    title: adapter.fileName

    required property string documentID
    required property LumoRAGVaultWorkspace workspace
    readonly property color accent: VexaProductPalette.accentColor("deepViolet")
    readonly property LumoRAGChunkInspector inspector: adapter

    signal dismissed()

    x: Math.round(((parent ? parent.width : width) - width) / 2)
    y: Math.round(((parent ? parent.height : height) - height) / 2)
    width: Math.max(Math.min(680, parent ? parent.width : 680),
                    Math.min(740, parent ? parent.width - 40 : 740))
    height: Math.max(Math.min(520, parent ? parent.height : 520),
                     Math.min(580, parent ? parent.height - 40 : 580))
    padding: 0
    modal: true
    // Takes the keyboard as it opens, so Escape closes it before anything inside was clicked.
    focus: true
    closePolicy: Popup.CloseOnEscape
    Component.onCompleted: open()
    onClosed: dismissed()

    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.45)
    }
    background: Rectangle {
        radius: 12
        clip: true
        color: "transparent"
        border.width: 1
        border.color: VexaGlassTokens.borderStrong
        VexaGroundBackground {
            anchors.fill: parent
            anchors.margins: 1
            palette: "deepViolet"
            // Inside the border's rounded corners, not past them.
            cornerRadius: 11
        }
    }

    LumoRAGChunkInspector {
        id: adapter
        vault: LumoStudio.vault
        settings: LumoStudio.settings
        documentID: sheet.documentID
    }

    contentItem: ColumnLayout {
        spacing: 0

        Item {
            Layout.fillWidth: true
            Layout.topMargin: 1
            Layout.leftMargin: 1
            Layout.rightMargin: 1
            implicitHeight: header.implicitHeight + 32

            // Rounded at the sheet's top corners only: the lower ones are cut off at the divider.
            Item {
                anchors.fill: parent
                clip: true
                Rectangle {
                    width: parent.width
                    height: parent.height + radius
                    color: Qt.rgba(0, 0, 0, 0.2)
                    radius: 11
                }
            }

            ColumnLayout {
                id: header
                anchors.fill: parent
                anchors.margins: 16
                spacing: 10

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 10
                    VexaSymbol {
                        symbol: adapter.symbol
                        size: 18
                        color: sheet.accent
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            objectName: "inspectorFileName"
                            Layout.fillWidth: true
                            text: adapter.fileName
                            font.pixelSize: 15
                            font.weight: Font.Bold
                            color: VexaGlassTokens.textPrimary
                            maximumLineCount: 1
                            elide: Text.ElideRight
                            textFormat: Text.PlainText
                        }
                        Text {
                            Layout.fillWidth: true
                            text: adapter.path
                            font.pixelSize: 11
                            font.family: LumoGlassControls.monospacedFamily
                            color: VexaGlassTokens.textMuted
                            maximumLineCount: 1
                            elide: Text.ElideMiddle
                            textFormat: Text.PlainText
                        }
                    }
                    VexaGlassButton {
                        objectName: "inspectorReveal"
                        text: adapter.revealText
                        symbol: "folder"
                        onClicked: sheet.workspace.reveal(adapter.path)
                    }
                    AbstractButton {
                        objectName: "inspectorClose"
                        implicitWidth: closeSymbol.implicitWidth
                        implicitHeight: closeSymbol.implicitHeight
                        Accessible.role: Accessible.Button
                        Accessible.name: sheet.workspace.texts.close
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        ToolTip.text: sheet.workspace.texts.close
                        hoverEnabled: true
                        onClicked: sheet.close()
                        contentItem: VexaSymbol {
                            id: closeSymbol
                            symbol: "xmark.circle.fill"
                            size: 18
                            color: VexaGlassTokens.textSecondary
                        }
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    LumoStatusPill {
                        objectName: "inspectorChunkCount"
                        text: adapter.chunkCountText
                        color: sheet.accent
                        isMonospaced: true
                    }
                    LumoStatusPill {
                        text: adapter.sizeText
                        color: VexaGlassTokens.textSecondary
                        isMonospaced: true
                    }
                    LumoStatusPill {
                        text: adapter.checksumText
                        color: VexaGlassTokens.textMuted
                        isMonospaced: true
                    }
                    Item { Layout.fillWidth: true }
                    LumoGlassSearchField {
                        objectName: "chunkFilter"
                        Layout.preferredWidth: 220
                        placeholder: sheet.workspace.texts.chunkFilterPlaceholder
                        text: adapter.searchQuery
                        onTextChanged: adapter.searchQuery = text
                        compact: true
                        accent: sheet.accent
                        language: sheet.workspace.texts.language
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: VexaGlassTokens.borderSubtle
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                objectName: "noChunks"
                visible: adapter.showsEmpty
                anchors.centerIn: parent
                spacing: 8
                VexaSymbol {
                    Layout.alignment: Qt.AlignHCenter
                    symbol: "doc.text.magnifyingglass"
                    size: 28
                    color: VexaGlassTokens.textMuted
                }
                Text {
                    objectName: "noChunksText"
                    Layout.alignment: Qt.AlignHCenter
                    text: sheet.workspace.texts.noChunksMatch
                    font.pixelSize: 13
                    color: VexaGlassTokens.textSecondary
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }

            ListView {
                id: cards
                objectName: "chunkCards"
                visible: !adapter.showsEmpty
                anchors.fill: parent
                anchors.margins: 1
                clip: true
                spacing: 10
                topMargin: 16
                bottomMargin: 16
                model: adapter.chunks
                ScrollBar.vertical: ScrollBar {
                    policy: ScrollBar.AsNeeded
                    Accessible.name: sheet.title
                }
                delegate: LumoRAGChunkCard {
                    // Rows of the list model: `model.id` and `model.item`.
                    required property var model
                    required property int index
                    objectName: "chunkCard-" + index
                    x: 16
                    width: cards.width - 32
                    chunk: model.item
                    accent: sheet.accent
                    onCopy: adapter.copy(model.id)
                }
            }
        }
    }
}
