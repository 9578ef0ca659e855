// The progress of a running indexing job: processed of all files, a bar, and the file at hand
// (elided in the middle).
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

VexaGlassCard {
    id: root

    required property LumoRAGVaultWorkspace workspace
    property color accent: VexaGlassTokens.accentViolet

    padding: 10
    cornerRadius: 10
    implicitHeight: column.implicitHeight + 2 * padding

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            Text {
                objectName: "progressTitle"
                Layout.fillWidth: true
                text: root.workspace.texts.indexing
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: root.accent
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            Text {
                objectName: "progressCounts"
                text: root.workspace.progressCounts
                font.pixelSize: 11
                font.family: LumoGlassControls.monospacedFamily
                color: VexaGlassTokens.textSecondary
                textFormat: Text.PlainText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        ProgressBar {
            objectName: "progressBar"
            Layout.fillWidth: true
            from: 0
            to: 1
            value: root.workspace.progressFraction
            Accessible.name: root.workspace.texts.indexing
            background: Rectangle {
                implicitHeight: 4
                radius: 2
                color: VexaGlassTokens.surface2
            }
            contentItem: Item {
                implicitHeight: 4
                Rectangle {
                    width: parent.width * root.workspace.progressFraction
                    height: parent.height
                    radius: 2
                    color: root.accent
                }
            }
        }
        Text {
            objectName: "progressFile"
            Layout.fillWidth: true
            text: root.workspace.progressFileName
            font.pixelSize: 11
            font.family: LumoGlassControls.monospacedFamily
            color: VexaGlassTokens.textMuted
            maximumLineCount: 1
            elide: Text.ElideMiddle
            textFormat: Text.PlainText
        }
    }
}
