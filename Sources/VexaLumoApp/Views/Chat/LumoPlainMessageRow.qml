// A message of the chat list as plain text: who spoke, the reasoning apart above the answer,
// and the two row actions. It takes the same arguments as the full message row, which replaces
// it by name.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

Rectangle {
    id: root

    property string role
    property string content
    property string reasoningContent
    property var citations: []
    property var metrics
    property bool isStreaming: false
    property real liveTTFTMs: 0
    property real liveTokensPerSecond: 0
    property string language: "en"
    property bool canRegenerate: false

    signal regenerateRequested()
    signal deleteRequested()

    readonly property bool isUser: role === "user"

    implicitHeight: column.implicitHeight + 20
    radius: 12
    color: isUser ? VexaGlassTokens.surface2 : VexaGlassTokens.surface1
    border.width: 1
    border.color: VexaGlassTokens.borderSubtle

    Accessible.role: Accessible.ListItem
    Accessible.name: content

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 10
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            spacing: 6

            Text {
                objectName: "messageRole"
                text: root.isUser ? LumoGlassControls.text("You", "Sen", root.language)
                                  : LumoGlassControls.text("Assistant", "Asistan", root.language)
                font.pixelSize: 11
                font.weight: Font.DemiBold
                color: VexaGlassTokens.textSecondary
                textFormat: Text.PlainText
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "messageRegenerate"
                visible: root.canRegenerate
                text: LumoGlassControls.text("Regenerate", "Yeniden Oluştur", root.language)
                flat: true
                font.pixelSize: 11
                contentItem: Text {
                    text: parent.text
                    font: parent.font
                    color: parent.hovered ? VexaGlassTokens.textPrimary
                                          : VexaGlassTokens.textSecondary
                    textFormat: Text.PlainText
                }
                Accessible.name: text
                onClicked: root.regenerateRequested()
            }
            Button {
                objectName: "messageDelete"
                visible: !root.isStreaming
                text: LumoGlassControls.text("Delete", "Sil", root.language)
                flat: true
                font.pixelSize: 11
                contentItem: Text {
                    text: parent.text
                    font: parent.font
                    color: parent.hovered ? VexaGlassTokens.textPrimary
                                          : VexaGlassTokens.textSecondary
                    textFormat: Text.PlainText
                }
                Accessible.name: text
                onClicked: root.deleteRequested()
            }
        }
        Text {
            objectName: "messageReasoning"
            visible: root.reasoningContent !== ""
            text: root.reasoningContent
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            font.pixelSize: 12
            font.italic: true
            color: VexaGlassTokens.textMuted
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "messageContent"
            text: root.content
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: VexaGlassTokens.textPrimary
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
