// The compact template list that the control strip's Templates button and Ctrl+K open. It is
// open exactly while `LumoStudio.isTemplatePickerFocused` is set; a choice applies the template,
// closes it and emits templateApplied(), so the workspace can focus the composer.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

VexaTitledPopup {
    id: root

    property color accent: VexaProductPalette.accentColor("deepViolet")
    readonly property string language: LumoStudio.settings.language

    signal templateApplied()

    objectName: "promptTemplatesPopover"
    title: LumoGlassControls.platformText("promptTemplatesHeading", root.language)
    width: 270
    padding: 14
    // Kept inside the window: below its button, shifted left where the window ends.
    margins: 8
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    visible: LumoStudio.isTemplatePickerFocused
    // A click outside or Escape writes the flag back.
    onClosed: LumoStudio.isTemplatePickerFocused = false
    onOpened: LumoStudio.isTemplatePickerFocused = true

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
        spacing: 7
        Text {
            text: root.title
            font.pixelSize: 13
            font.bold: true
            color: VexaGlassTokens.textPrimary
            textFormat: Text.PlainText
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Repeater {
            model: {
                root.language  // titles follow the language
                return LumoStudio.conversations.promptTemplates()
            }
            delegate: AbstractButton {
                id: row
                required property var modelData
                objectName: "templateRow-" + modelData.id
                text: modelData.title
                Layout.fillWidth: true
                leftPadding: 9
                rightPadding: 9
                topPadding: 6.5
                bottomPadding: 6.5
                Accessible.role: Accessible.Button
                Accessible.name: text
                onClicked: {
                    LumoStudio.conversations.applyPromptTemplate(modelData.id)
                    LumoStudio.isTemplatePickerFocused = false
                    root.templateApplied()
                }
                background: Rectangle {
                    radius: 8
                    color: VexaGlassTokens.surface1
                    border.width: 0.75
                    border.color: VexaGlassTokens.borderSubtle
                }
                contentItem: RowLayout {
                    spacing: 9
                    VexaSymbol {
                        symbol: row.modelData.iconName
                        size: 12
                        color: root.accent
                        horizontalAlignment: Text.AlignHCenter
                        Layout.preferredWidth: 20
                    }
                    Text {
                        text: row.text
                        font.pixelSize: 13
                        font.weight: Font.Medium
                        color: VexaGlassTokens.textPrimary
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                    }
                }
            }
        }
    }
}
