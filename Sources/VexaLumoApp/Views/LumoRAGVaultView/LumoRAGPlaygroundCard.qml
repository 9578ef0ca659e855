// The retrieval playground: a query run with Return or Search over the selected collection (all
// of them without a selection), and its hits as numbered cards. The query and hits belong to the
// view model, so they are still there when the tab is shown again.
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
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            VexaSymbol {
                symbol: "magnifyingglass.circle.fill"
                size: 15
                color: root.accent
            }
            Text {
                objectName: "playgroundTitle"
                Layout.fillWidth: true
                text: root.workspace.texts.playgroundTitle
                font.pixelSize: 14
                font.weight: Font.Bold
                color: root.accent
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            LumoStatusPill {
                objectName: "playgroundChunks"
                text: root.workspace.playgroundChunkText
                color: root.accent
                isMonospaced: true
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            TextField {
                id: query
                objectName: "playgroundQuery"
                Layout.fillWidth: true
                text: LumoStudio.vault.ragPlaygroundQuery
                placeholderText: root.workspace.texts.queryPlaceholder
                font.pixelSize: 13
                color: VexaGlassTokens.textPrimary
                placeholderTextColor: VexaGlassTokens.textMuted
                leftPadding: 11
                rightPadding: 11
                topPadding: 8
                bottomPadding: 8
                Accessible.name: root.workspace.texts.queryPlaceholder
                onTextEdited: LumoStudio.vault.ragPlaygroundQuery = text
                onAccepted: root.workspace.search()
                background: Rectangle {
                    radius: 9
                    color: Qt.rgba(0, 0, 0, 0.24)
                    border.width: 1
                    border.color: VexaGlassTokens.borderSubtle
                }
            }
            VexaPrimaryButton {
                objectName: "playgroundSearch"
                text: root.workspace.texts.search
                Accessible.name: text
                onClicked: root.workspace.search()
            }
        }

        Column {
            objectName: "playgroundHits"
            visible: root.workspace.hasHits
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: root.workspace.hits
                delegate: LumoRAGHitCard {
                    // Rows of the list model: `model.id` and `model.item`.
                    required property var model
                    required property int index
                    objectName: "hitCard-" + index
                    width: parent ? parent.width : 0
                    hit: model.item
                    workspace: root.workspace
                    accent: root.accent
                }
            }
        }
    }
}
