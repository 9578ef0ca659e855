// The question before a folder or file that a "vexalumo:" link named is indexed: its full path,
// what indexing it means, Cancel and Index. Shown while the view model holds a target; Escape
// and Cancel drop it, Index hands it to the vault. Nothing is focused first, so a key press that
// was meant for something else never confirms it.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import VexaKit
import VexaLumo

VexaTitledPopup {
    id: dialog
    objectName: "indexLinkDialog"
    title: prompt.title

    readonly property LumoIndexLinkPrompt prompt: LumoStudio.indexLinkPrompt
    property color accent: VexaGlassTokens.accentViolet

    // Centred on the studio view that declares it, as the settings sheet is.
    x: Math.round(((parent ? parent.width : width) - width) / 2)
    y: Math.round(((parent ? parent.height : height) - height) / 2)
    width: Math.max(320, Math.min(480, parent ? parent.width - 40 : 480))
    padding: 18
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    visible: prompt.isShown
    onClosed: prompt.cancel()

    T.Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.45)
    }
    background: Rectangle {
        objectName: "indexLinkBox"
        radius: 12
        color: VexaProductPalette.groundStops(VexaProductPalette.studio)[1]
        border.width: 1
        border.color: VexaGlassTokens.borderStrong
    }

    contentItem: ColumnLayout {
        spacing: 12

        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            VexaSymbol {
                symbol: "exclamationmark.triangle.fill"
                size: 15
                color: VexaGlassTokens.warning
                Layout.alignment: Qt.AlignVCenter
            }
            Text {
                objectName: "indexLinkTitle"
                text: dialog.prompt.title
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: VexaGlassTokens.textPrimary
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: pathText.implicitHeight + 16
            radius: 8
            color: VexaGlassTokens.surface1
            border.width: 1
            border.color: VexaGlassTokens.borderSubtle
            Text {
                id: pathText
                objectName: "indexLinkPath"
                anchors.fill: parent
                anchors.margins: 8
                text: dialog.prompt.path
                font.family: LumoGlassControls.monospacedFamily
                font.pixelSize: 12
                color: VexaGlassTokens.textPrimary
                textFormat: Text.PlainText
                wrapMode: Text.WrapAnywhere
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Text {
            objectName: "indexLinkMessage"
            text: dialog.prompt.message
            font.pixelSize: 12
            color: VexaGlassTokens.textSecondary
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            lineHeight: 1.15
            Layout.fillWidth: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            Layout.topMargin: 2
            Item { Layout.fillWidth: true }
            VexaGlassButton {
                objectName: "indexLinkCancel"
                text: dialog.prompt.cancelTitle
                Accessible.name: text
                onClicked: dialog.prompt.cancel()
            }
            VexaPrimaryButton {
                objectName: "indexLinkIndex"
                text: dialog.prompt.indexTitle
                Accessible.name: text
                onClicked: dialog.prompt.confirm()
            }
        }
    }
}
