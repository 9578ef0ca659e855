// The glass button: medium label on a translucent plate, stronger when active, dimmed while
// pressed. With only a symbol, `helpText` names it for tooltips and screen readers.
import QtQuick
import QtQuick.Controls.Basic
import VexaKit

Button {
    id: root

    property bool isActive: false
    property string symbol
    property string helpText
    property color symbolColor: VexaGlassTokens.textPrimary

    leftPadding: 11
    rightPadding: 11
    topPadding: 6
    bottomPadding: 6
    opacity: pressed ? 0.78 : (enabled ? 1 : 0.45)
    font.pixelSize: 13  // 12.5 points, rounded to whole pixels
    font.weight: Font.Medium
    hoverEnabled: true

    Accessible.name: text !== "" ? text : helpText
    Accessible.description: helpText
    ToolTip.visible: helpText !== "" && hovered
    ToolTip.text: helpText
    ToolTip.delay: 600

    contentItem: Row {
        spacing: 6
        VexaSymbol {
            visible: root.symbol !== ""
            symbol: root.symbol
            size: 15
            color: root.symbolColor
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            visible: root.text !== ""
            text: root.text
            font: root.font
            color: VexaGlassTokens.textPrimary
            maximumLineCount: 1
            elide: Text.ElideRight
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    background: Rectangle {
        radius: 8
        color: root.isActive ? VexaGlassTokens.surface3 : VexaGlassTokens.surface2
        border.width: 1
        border.color: root.isActive ? VexaGlassTokens.borderStrong : VexaGlassTokens.borderSubtle
    }
}
