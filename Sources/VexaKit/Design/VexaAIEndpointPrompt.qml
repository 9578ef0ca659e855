// What an AI catalog view says when a row would move a saved API key: the notice why nothing
// changed, or the question before the key goes to a new address, with its two answers. Shows
// nothing while both are empty.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit

Rectangle {
    id: root

    property string notice
    property string question
    property string confirmText
    property string cancelText
    signal confirmed()
    signal cancelled()

    objectName: "aiEndpointPrompt"
    visible: notice !== "" || question !== ""
    implicitHeight: visible ? layout.implicitHeight + 18 : 0
    radius: 8
    color: Qt.rgba(VexaGlassTokens.warning.r, VexaGlassTokens.warning.g, VexaGlassTokens.warning.b,
                   0.14)
    Accessible.role: question !== "" ? Accessible.AlertMessage : Accessible.StaticText
    Accessible.name: question !== "" ? question : notice

    ColumnLayout {
        id: layout
        anchors.fill: parent
        anchors.margins: 9
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            VexaSymbol {
                Layout.alignment: Qt.AlignTop
                symbol: "exclamationmark.triangle.fill"
                size: 13
                color: VexaGlassTokens.warning
            }
            Text {
                objectName: "aiEndpointPromptText"
                Layout.fillWidth: true
                text: root.question !== "" ? root.question : root.notice
                color: VexaGlassTokens.textPrimary
                font.pixelSize: 12
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
        }
        RowLayout {
            visible: root.question !== ""
            Layout.alignment: Qt.AlignRight
            spacing: 8
            VexaGlassButton {
                objectName: "aiEndpointPromptCancel"
                text: root.cancelText
                onClicked: root.cancelled()
            }
            VexaPrimaryButton {
                objectName: "aiEndpointPromptConfirm"
                text: root.confirmText
                onClicked: root.confirmed()
            }
        }
    }
}
