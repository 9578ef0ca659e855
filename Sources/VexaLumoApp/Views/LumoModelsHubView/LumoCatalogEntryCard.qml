// One curated model: its name and tag line with the memory fit for the chosen context length,
// its summary, the estimate, and Pull, or Use Model once it is installed.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

Rectangle {
    id: root
    required property var card
    required property LumoModelsHub hub
    property color accent: VexaGlassTokens.accentViolet

    objectName: "catalogEntry-" + card.entryID
    implicitHeight: column.implicitHeight + 24
    radius: 11
    color: VexaGlassTokens.surface1
    border.width: 1
    border.color: VexaGlassTokens.borderSubtle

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
            Column {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    objectName: "entryName"
                    width: parent.width
                    text: root.card.displayName
                    color: VexaGlassTokens.textPrimary
                    font.pixelSize: 13
                    font.bold: true
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    width: parent.width
                    text: root.card.subtitle
                    color: VexaGlassTokens.textMuted
                    font.pixelSize: 11
                    font.family: LumoGlassControls.monospacedFamily
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    textFormat: Text.PlainText
                }
            }
            LumoModelsTonePill {
                objectName: "fitBadge"
                text: root.card.verdictText
                tone: root.card.verdictTone
                Layout.alignment: Qt.AlignTop
                Layout.leftMargin: 4
            }
        }
        Text {
            objectName: "entrySummary"
            Layout.fillWidth: true
            text: root.card.summary
            color: VexaGlassTokens.textSecondary
            font.pixelSize: 12
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            Text {
                objectName: "entryEstimate"
                text: root.card.estimateText
                color: VexaGlassTokens.textMuted
                font.pixelSize: 11
                font.family: LumoGlassControls.monospacedFamily
                maximumLineCount: 1
                textFormat: Text.PlainText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Item { Layout.fillWidth: true; Layout.minimumWidth: 6 }
            VexaGlassButton {
                objectName: "useModelButton"
                visible: root.card.isInstalled
                text: root.hub.texts.useModel
                isActive: root.card.isActive
                Accessible.description: root.card.displayName
                onClicked: root.hub.selectModel(root.card.ollamaTag)
            }
            VexaGlassButton {
                objectName: "pullButton"
                visible: !root.card.isInstalled
                symbol: "arrow.down.circle"
                text: root.hub.texts.pull
                font.pixelSize: 11
                enabled: !root.hub.isPulling
                Accessible.description: root.card.displayName
                onClicked: root.hub.pull(root.card.ollamaTag)
            }
        }
    }
}
