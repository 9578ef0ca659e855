// One model of the settings sheet's catalog card: the name with its badges, vendor and the
// active mark, up to two lines of summary, then the API model id with the context and
// capability badges. `row` is an aiModelRow value; clicking it makes the model active.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

AbstractButton {
    id: root

    required property var row
    property color accent: VexaGlassTokens.accentViolet

    objectName: "catalogRow-" + row.id
    hoverEnabled: true
    leftPadding: 10
    rightPadding: 10
    topPadding: 8
    bottomPadding: 8
    Accessible.role: Accessible.Button
    Accessible.name: row.displayName
    Accessible.description: row.apiModelId
    Accessible.checkable: true
    Accessible.checked: row.isSelected

    contentItem: ColumnLayout {
        spacing: 4

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            // Its own width while the line has room; it gives way (elided) only when it has not.
            Text {
                Layout.preferredWidth: implicitWidth
                Layout.minimumWidth: 40
                text: root.row.displayName
                color: VexaGlassTokens.textPrimary
                font.pixelSize: 12
                font.weight: Font.DemiBold
                maximumLineCount: 1
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            Repeater {
                model: root.row.nameBadges
                VexaAIBadge {
                    required property var modelData
                    text: modelData.text
                    tone: modelData.tone
                    accent: root.accent
                    fontSize: 10  // 9.5 points
                    fontWeight: Font.DemiBold
                }
            }
            Item { Layout.fillWidth: true }
            Text {
                text: root.row.vendor
                color: VexaGlassTokens.textMuted
                font.pixelSize: 11  // 10.5 points
                font.weight: Font.Medium
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
            VexaSymbol {
                objectName: "catalogRowActiveMark"
                visible: root.row.isSelected
                symbol: "checkmark.circle.fill"
                size: 13
                color: root.accent
            }
        }
        Text {
            Layout.fillWidth: true
            visible: root.row.summary !== ""
            text: root.row.summary
            color: VexaGlassTokens.textSecondary
            font.pixelSize: 11
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            Text {
                Layout.preferredWidth: implicitWidth
                Layout.minimumWidth: 40
                text: root.row.apiModelId
                color: VexaGlassTokens.textMuted
                font.family: LumoGlassControls.monospacedFamily
                font.pixelSize: 10
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            Repeater {
                model: root.row.detailBadges
                VexaAIBadge {
                    required property var modelData
                    text: modelData.text
                    tone: modelData.tone
                    accent: root.accent
                    fontSize: 10
                    fontWeight: Font.DemiBold
                }
            }
            Item { Layout.fillWidth: true }
        }
    }
    background: Rectangle {
        radius: 9
        color: root.row.isSelected ? VexaGlassTokens.surface3 : VexaGlassTokens.surface1
        border.width: 1
        border.color: root.row.isSelected
                      ? LumoGlassControls.tinted(root.accent, 0.75) : VexaGlassTokens.borderSubtle
    }
}
