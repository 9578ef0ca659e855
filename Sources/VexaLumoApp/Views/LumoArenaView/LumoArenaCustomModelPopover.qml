// The small editor for a model tag that is in no list: a title, the tag field (Return applies)
// and Cancel / Apply. Open exactly while its side says so; the draft lives in the side's state.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

VexaTitledPopup {
    id: root

    required property LumoArenaSideState side
    property color accent: VexaGlassTokens.accentViolet

    objectName: "arenaCustomModelPopover"
    title: side.customPopoverTitle
    y: parent ? parent.height + 6 : 0
    width: 260
    padding: 14
    margins: 8
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    visible: side.isCustomPopoverPresented
    onClosed: side.cancelCustom()
    onOpened: field.forceActiveFocus()

    background: Item {
        clip: true
        VexaGroundBackground { palette: "deepViolet" }
        Rectangle {
            anchors.fill: parent
            color: "transparent"
            radius: 10
            border.width: 1
            border.color: VexaGlassTokens.borderSubtle
        }
    }

    contentItem: ColumnLayout {
        spacing: 10
        Text {
            objectName: "arenaCustomTitle"
            text: root.title
            color: VexaGlassTokens.textPrimary
            font.pixelSize: 13
            font.bold: true
            textFormat: Text.PlainText
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        TextField {
            id: field
            objectName: "arenaCustomField"
            Layout.fillWidth: true
            text: root.side.customDraft
            onTextEdited: root.side.customDraft = text
            placeholderText: "e.g. qwen3:14b, gpt-4o-mini"
            placeholderTextColor: VexaGlassTokens.textMuted
            color: VexaGlassTokens.textPrimary
            font.pixelSize: 13
            font.family: LumoGlassControls.monospacedFamily
            leftPadding: 9
            rightPadding: 9
            topPadding: 6
            bottomPadding: 6
            Accessible.role: Accessible.EditableText
            Accessible.name: root.side.customPopoverTitle
            background: Rectangle {
                radius: 8
                color: Qt.rgba(0, 0, 0, 0.3)
                border.width: 1
                border.color: LumoGlassControls.tinted(root.accent, 0.65)
            }
            onAccepted: root.side.applyCustom()
        }
        RowLayout {
            spacing: 8
            Item { Layout.fillWidth: true }
            VexaGlassButton {
                objectName: "arenaCustomCancel"
                text: root.side.cancelTitle
                Accessible.name: text
                onClicked: root.side.cancelCustom()
            }
            VexaPrimaryButton {
                objectName: "arenaCustomApply"
                text: root.side.applyTitle
                Accessible.name: text
                enabled: root.side.canApplyCustom
                onClicked: root.side.applyCustom()
            }
        }
    }
}
