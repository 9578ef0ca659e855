// One vote of the vote bar: a symbol and a monospaced title on a capsule, tinted in the side's
// colour while it is the current verdict. A click always votes, also for the current verdict.
import QtQuick
import QtQuick.Controls.Basic
import VexaKit
import VexaLumo

AbstractButton {
    id: root

    property string symbol
    property bool isSelected: false
    property color tint: VexaGlassTokens.accentViolet
    property real maxTitleWidth: 220

    leftPadding: 10
    rightPadding: 10
    topPadding: 6
    bottomPadding: 6
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: isSelected

    contentItem: Row {
        spacing: 5
        VexaSymbol {
            symbol: root.symbol
            size: 12
            font.weight: Font.DemiBold
            color: root.isSelected ? root.tint : VexaGlassTokens.textSecondary
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "votePillTitle"
            width: Math.min(implicitWidth, root.maxTitleWidth)
            text: root.text
            color: root.isSelected ? "white" : VexaGlassTokens.textPrimary
            font.pixelSize: 12
            font.weight: root.isSelected ? Font.Bold : Font.Medium
            font.family: LumoGlassControls.monospacedFamily
            elide: Text.ElideMiddle
            maximumLineCount: 1
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    background: Rectangle {
        radius: height / 2
        color: root.isSelected ? LumoGlassControls.tinted(root.tint, 0.28) : VexaGlassTokens.surface2
        border.width: root.visualFocus ? 2 : 1
        border.color: root.isSelected ? LumoGlassControls.tinted(root.tint, 0.85)
                                      : root.visualFocus ? VexaGlassTokens.borderStrong
                                                         : VexaGlassTokens.borderSubtle
    }
}
