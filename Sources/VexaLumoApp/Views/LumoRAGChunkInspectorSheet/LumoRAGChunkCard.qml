// One chunk in the inspector: its number among the shown chunks, line or page, tokens, a copy
// chip that reads "Copied" for a moment after a copy, and the whole text, selectable.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

Item {
    id: root

    required property var chunk
    property color accent: VexaGlassTokens.accentViolet

    signal copy()

    implicitHeight: column.implicitHeight + 24

    Rectangle {
        anchors.fill: parent
        radius: 11
        color: VexaGlassTokens.surface1
        border.width: 1
        border.color: VexaGlassTokens.borderSubtle
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            LumoStatusPill {
                objectName: "chunkNumber"
                text: root.chunk.numberText
                color: root.accent
                isMonospaced: true
            }
            LumoStatusPill {
                objectName: "chunkPlace"
                text: root.chunk.lineOrPage
                color: VexaGlassTokens.success
                isMonospaced: true
            }
            LumoStatusPill {
                text: root.chunk.tokensText
                color: VexaGlassTokens.textSecondary
                isMonospaced: true
            }
            Item { Layout.fillWidth: true }
            AbstractButton {
                id: copyChip
                objectName: "chunkCopy"
                readonly property color tone: root.chunk.isCopied ? VexaGlassTokens.success
                                                                  : VexaGlassTokens.textSecondary
                implicitWidth: copyRow.implicitWidth + 16
                implicitHeight: copyRow.implicitHeight + 7
                Accessible.role: Accessible.Button
                Accessible.name: root.chunk.copyText
                onClicked: root.copy()
                background: Rectangle {
                    radius: height / 2
                    color: VexaGlassTokens.surface2
                }
                contentItem: Item {
                    Row {
                        id: copyRow
                        anchors.centerIn: parent
                        spacing: 4
                        VexaSymbol {
                            symbol: root.chunk.isCopied ? "checkmark" : "doc.on.doc"
                            size: 10
                            color: copyChip.tone
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            objectName: "chunkCopyText"
                            text: root.chunk.copyText
                            font.pixelSize: 11
                            font.weight: Font.Medium
                            color: copyChip.tone
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: content.implicitHeight + 20
            radius: 8
            color: Qt.rgba(0, 0, 0, 0.28)
            TextEdit {
                id: content
                objectName: "chunkContent"
                anchors.fill: parent
                anchors.margins: 10
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                text: root.chunk.content
                font.pixelSize: 12
                font.family: LumoGlassControls.monospacedFamily
                color: VexaGlassTokens.textPrimary
                selectionColor: LumoGlassControls.tinted(root.accent,
                                                         LumoGlassControls.pillFillOpacity)
                textFormat: TextEdit.PlainText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
