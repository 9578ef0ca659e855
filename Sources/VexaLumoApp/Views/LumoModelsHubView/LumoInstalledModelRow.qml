// One installed model: whether it is loaded, its name and details, its memory fit, and either
// the Active mark or Select; Ollama models also have a delete button.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

Rectangle {
    id: root
    required property var entry
    required property LumoModelsHub hub
    property color accent: VexaGlassTokens.accentViolet

    objectName: "installedRow-" + entry.name
    implicitHeight: row.implicitHeight + 20
    radius: 10
    color: VexaGlassTokens.surface1
    border.width: 1
    border.color: entry.isActive ? LumoGlassControls.tinted(accent, 0.45)
                                 : VexaGlassTokens.borderSubtle

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 10
        spacing: 10

        Rectangle {
            objectName: "loadDot"
            implicitWidth: 8
            implicitHeight: 8
            radius: 4
            color: root.entry.isLoaded ? VexaGlassTokens.success
                                       : LumoGlassControls.tinted(VexaGlassTokens.textMuted, 0.45)
            Accessible.role: Accessible.StaticText
            Accessible.name: root.entry.loadToolTip
            HoverHandler { id: dotHover }
            ToolTip.visible: dotHover.hovered
            ToolTip.text: root.entry.loadToolTip
            ToolTip.delay: 600
        }
        Column {
            Layout.fillWidth: true
            spacing: 2
            Text {
                objectName: "modelName"
                width: parent.width
                text: root.entry.name
                color: VexaGlassTokens.textPrimary
                font.pixelSize: 13
                font.weight: Font.DemiBold
                font.family: LumoGlassControls.monospacedFamily
                elide: Text.ElideMiddle
                maximumLineCount: 1
                textFormat: Text.PlainText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Row {
                spacing: 8
                Repeater {
                    model: root.entry.details
                    Text {
                        required property string modelData
                        text: modelData
                        color: VexaGlassTokens.textMuted
                        font.pixelSize: 11
                        font.family: LumoGlassControls.monospacedFamily
                        textFormat: Text.PlainText
                    }
                }
            }
        }
        LumoModelsTonePill {
            objectName: "fitBadge"
            text: root.entry.verdictText
            tone: root.entry.verdictTone
        }
        LumoStatusPill {
            objectName: "activePill"
            visible: root.entry.isActive
            text: root.hub.texts.active
            color: root.accent
            symbolName: "checkmark.circle.fill"
        }
        VexaGlassButton {
            objectName: "selectButton"
            visible: !root.entry.isActive
            text: root.hub.texts.select
            Accessible.description: root.entry.name
            onClicked: root.hub.selectModel(root.entry.name)
        }
        VexaGlassButton {
            objectName: "deleteButton"
            visible: root.entry.canDelete
            symbol: "trash"
            helpText: root.hub.texts.deleteToolTip
            symbolColor: VexaGlassTokens.danger
            onClicked: root.hub.deleteModel(root.entry.name)
        }
    }
}
