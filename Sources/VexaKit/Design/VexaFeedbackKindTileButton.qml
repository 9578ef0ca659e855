// One kind of feedback as a tile: its symbol, title and a fill and outline that show whether it
// is the chosen kind.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit

AbstractButton {
    id: root

    property string symbol
    property string title
    property bool isSelected: false
    property color accent: VexaGlassTokens.accentViolet

    implicitHeight: row.implicitHeight + 16
    hoverEnabled: true
    checkable: false
    Accessible.role: Accessible.RadioButton
    Accessible.name: title
    Accessible.checkable: true
    Accessible.checked: isSelected

    background: Rectangle {
        radius: 10
        color: root.isSelected ? VexaGlassTokens.surface3 : VexaGlassTokens.surface1
        border.width: 1
        border.color: root.isSelected
                      ? Qt.rgba(root.accent.r, root.accent.g, root.accent.b, 0.85)
                      : VexaGlassTokens.borderSubtle
    }
    contentItem: Item {
        RowLayout {
            id: row
            anchors.fill: parent
            anchors.leftMargin: 10
            anchors.rightMargin: 10
            spacing: 8
            VexaSymbol {
                symbol: root.symbol
                size: 13
                color: root.isSelected ? root.accent : VexaGlassTokens.textSecondary
            }
            Text {
                objectName: "kindTileTitle"
                text: root.title
                color: "white"
                font.pixelSize: 11
                font.weight: root.isSelected ? Font.DemiBold : Font.Medium
                textFormat: Text.PlainText
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
    }
}
