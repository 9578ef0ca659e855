// The drop zone: folders, code and PDFs dropped from a file manager (local files only) or picked
// with the button become one new collection. While a run is under way the button is off and a
// drop is refused, and the zone says so.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

Item {
    id: root

    required property LumoRAGVaultWorkspace workspace
    property color accent: VexaGlassTokens.accentViolet
    readonly property bool targeted: workspace.isDropTargeted

    implicitHeight: column.implicitHeight + 28

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: root.targeted ? LumoGlassControls.tinted(root.accent, 0.22) : VexaGlassTokens.surface1
    }
    // The dashed border, drawn inside the edge.
    VexaDashedStroke {
        anchors.fill: parent
        shape: "outline"
        radius: 12
        lineWidth: 1.2
        color: root.targeted ? root.accent : VexaGlassTokens.borderSubtle
        dashPattern: [5, 3.33]
    }

    DropArea {
        id: dropArea
        objectName: "vaultDropArea"
        anchors.fill: parent
        keys: ["text/uri-list"]
        onEntered: drag => root.workspace.isDropTargeted = drag.hasUrls
        onExited: root.workspace.isDropTargeted = false
        onDropped: drop => {
            const started = root.workspace.drop(drop.urls)
            drop.accepted = started
            if (started)
                drop.acceptProposedAction()
        }
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 14
        spacing: 8

        VexaSymbol {
            Layout.alignment: Qt.AlignHCenter
            symbol: root.targeted ? "tray.and.arrow.down.fill" : "folder.badge.plus"
            size: 24
            color: root.targeted ? VexaGlassTokens.success : root.accent
        }
        Text {
            objectName: "dropTitle"
            Layout.fillWidth: true
            text: root.workspace.texts.dropTitle
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: VexaGlassTokens.textPrimary
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            objectName: "dropLine"
            Layout.fillWidth: true
            text: root.workspace.texts.dropLine
            font.pixelSize: 11
            color: VexaGlassTokens.textSecondary
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        Text {
            objectName: "dropNotice"
            Layout.fillWidth: true
            visible: text !== ""
            text: root.workspace.dropNotice
            font.pixelSize: 11
            font.weight: Font.DemiBold
            color: VexaGlassTokens.warning
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        VexaPrimaryButton {
            id: indexButton
            objectName: "indexFolderButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: column.width
            text: root.workspace.texts.indexButton
            enabled: !root.workspace.isIndexing
            Accessible.name: text
            onClicked: root.workspace.openPicker()
            contentItem: RowLayout {
                spacing: 6
                VexaSymbol {
                    symbol: "plus.circle.fill"
                    size: 14
                    color: VexaGlassTokens.primaryLabel
                }
                Text {
                    Layout.fillWidth: true
                    text: indexButton.text
                    font: indexButton.font
                    color: VexaGlassTokens.primaryLabel
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                }
            }
        }
    }
}
