// One model of the AI settings card's catalog list: title with its badges, vendor and the
// selection mark, up to two lines of summary, then the context, price, memory and capability
// badges. `row` is an aiModelRow value; pressing it applies the model.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit

AbstractButton {
    id: root

    required property var row
    property color accent: VexaGlassTokens.accentViolet

    objectName: "modelRow-" + row.id
    hoverEnabled: true
    leftPadding: 10
    rightPadding: 10
    topPadding: 8
    bottomPadding: 8
    Accessible.role: Accessible.Button
    Accessible.name: row.displayName
    Accessible.checkable: true
    Accessible.checked: row.isSelected

    contentItem: ColumnLayout {
        spacing: 5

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
                }
            }
            Item {
                Layout.fillWidth: true
                Layout.minimumWidth: 4
            }
            Text {
                text: root.row.vendor
                color: VexaGlassTokens.textMuted
                font.pixelSize: 11  // 10.5 points
                font.weight: Font.Medium
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
            VexaSymbol {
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
        VexaFlowLayout {
            Layout.fillWidth: true
            spacing: 5
            lineSpacing: 4
            Repeater {
                model: root.row.detailBadges
                VexaAIBadge {
                    required property var modelData
                    text: modelData.text
                    tone: modelData.tone
                    accent: root.accent
                }
            }
        }
    }
    background: Rectangle {
        radius: 9
        color: root.row.isSelected ? VexaGlassTokens.surface3 : VexaGlassTokens.surface1
        border.width: 1
        border.color: root.row.isSelected ? Qt.rgba(root.accent.r, root.accent.g, root.accent.b, 0.8)
                                          : VexaGlassTokens.borderSubtle
    }
}
