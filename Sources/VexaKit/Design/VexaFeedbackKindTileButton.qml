// One kind of feedback as a tile: its symbol, title and a fill and outline that show whether it
// is the chosen kind. A radio button without its indicator, checked exactly while chosen, so
// screen readers hear the choice.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit

RadioButton {
    id: root

    property string symbol
    property string title
    property bool isSelected: false
    property color accent: VexaGlassTokens.accentViolet

    implicitHeight: row.implicitHeight + 16
    hoverEnabled: true
    text: title
    checked: isSelected
    indicator: null
    padding: 0
    Accessible.name: title
    // A click sets `checked` itself; the chosen kind stays what decides it.
    onClicked: checked = Qt.binding(() => root.isSelected)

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
