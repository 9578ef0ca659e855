// One playground hit: its number and document, where in it, its score, a button that selects
// the file in the file manager, and up to four lines of its text (selectable).
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

Item {
    id: root

    required property var hit
    required property LumoRAGVaultWorkspace workspace
    property color accent: VexaGlassTokens.accentViolet

    implicitHeight: column.implicitHeight + 20

    Rectangle {
        anchors.fill: parent
        radius: 9
        color: Qt.rgba(0, 0, 0, 0.24)
        border.width: 0.75
        border.color: VexaGlassTokens.borderSubtle
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 10
        spacing: 5

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Text {
                objectName: "hitTitle"
                Layout.fillWidth: true
                text: root.hit.title
                font.pixelSize: 12
                font.weight: Font.Bold
                color: VexaGlassTokens.textPrimary
                maximumLineCount: 1
                elide: Text.ElideRight
                textFormat: Text.PlainText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            LumoStatusPill {
                objectName: "hitPlace"
                text: root.hit.lineOrPage
                color: root.accent
                isMonospaced: true
            }
            LumoStatusPill {
                objectName: "hitScore"
                text: root.hit.scoreText
                color: VexaGlassTokens.success
                isMonospaced: true
            }
            VexaGlassButton {
                objectName: "hitReveal"
                symbol: "folder"
                helpText: root.workspace.texts.showInFileManager
                topPadding: 4
                bottomPadding: 4
                leftPadding: 7
                rightPadding: 7
                onClicked: root.workspace.reveal(root.hit.filePath)
            }
        }
        TextEdit {
            objectName: "hitExcerpt"
            Layout.fillWidth: true
            // Four lines at most; what is cut is still in the inspector.
            Layout.maximumHeight: Math.ceil(fontMetrics.lineSpacing * 4)
            clip: true
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            text: root.hit.excerpt
            font.pixelSize: 12
            color: VexaGlassTokens.textSecondary
            selectionColor: LumoGlassControls.tinted(root.accent, LumoGlassControls.pillFillOpacity)
            textFormat: TextEdit.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            FontMetrics {
                id: fontMetrics
                font.pixelSize: 12
            }
        }
    }
}
