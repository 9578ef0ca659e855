// The shown collection's documents: its name, the filtered-of-all count, the filter field, and
// one row per document the filter keeps (or the text that none does).
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

VexaGlassCard {
    id: root

    required property LumoRAGVaultWorkspace workspace
    property color accent: VexaGlassTokens.accentViolet

    implicitHeight: column.implicitHeight + 2 * padding

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 11

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            VexaSymbol {
                symbol: "doc.text.fill"
                size: 14
                color: VexaGlassTokens.textPrimary
            }
            Text {
                objectName: "documentsTitle"
                Layout.fillWidth: true
                Layout.minimumWidth: 60
                text: root.workspace.documentsTitle
                font.pixelSize: 14
                font.weight: Font.Bold
                color: VexaGlassTokens.textPrimary
                maximumLineCount: 1
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            LumoStatusPill {
                objectName: "documentCount"
                text: root.workspace.documentCountText
                color: VexaGlassTokens.textSecondary
                isMonospaced: true
            }
            Item { Layout.minimumWidth: 8 }
            LumoGlassSearchField {
                objectName: "documentFilter"
                Layout.preferredWidth: 220
                placeholder: root.workspace.texts.documentFilterPlaceholder
                text: root.workspace.documentFilterQuery
                onTextChanged: root.workspace.documentFilterQuery = text
                compact: true
                accent: root.accent
                language: root.workspace.texts.language
            }
        }

        Text {
            objectName: "noDocuments"
            visible: root.workspace.showsNoDocuments
            Layout.topMargin: 10
            Layout.bottomMargin: 10
            text: root.workspace.texts.noDocumentsMatch
            font.pixelSize: 12
            color: VexaGlassTokens.textMuted
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        // Built row by row as they come into view: the outer column scrolls.
        Column {
            objectName: "documentRows"
            Layout.fillWidth: true
            spacing: 6
            Repeater {
                model: root.workspace.documents
                delegate: LumoRAGDocumentRow {
                    // Rows of the list model: `model.id` and `model.item`.
                    required property var model
                    required property int index
                    objectName: "documentRow-" + index
                    width: parent ? parent.width : 0
                    row: model.item
                    workspace: root.workspace
                    accent: root.accent
                    onInspect: root.workspace.inspect(model.id)
                }
            }
        }
    }
}
