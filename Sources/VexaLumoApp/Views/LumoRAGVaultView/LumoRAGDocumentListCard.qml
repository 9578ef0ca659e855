// The shown collection's documents: its name, the filtered-of-all count, the filter field (or the
// text that no document matches). Its rows are the delegates of the list it heads, so only those
// in view are made; the plate reaches down over them by `rowsHeight`.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

VexaGlassCard {
    id: root

    required property LumoRAGVaultWorkspace workspace
    property color accent: VexaGlassTokens.accentViolet

    // The rows' extent under the heading, and the heading's own height above them.
    property real rowsHeight: 0
    readonly property real headingHeight: padding + column.implicitHeight + column.spacing

    implicitHeight: headingHeight + rowsHeight + padding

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
                Accessible.role: Accessible.Heading
                Accessible.name: text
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
    }
}
