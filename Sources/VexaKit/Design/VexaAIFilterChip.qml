// One filter chip of the AI catalog views: a capsule filled with the accent when chosen.
// `chip` is a value with `value`, `title` and `isSelected`.
import QtQuick
import QtQuick.Controls.Basic
import VexaKit

AbstractButton {
    id: root

    required property var chip
    property color accent: VexaGlassTokens.accentViolet
    signal chosen()

    objectName: "filterChip-" + chip.value
    text: chip.title
    leftPadding: 10
    rightPadding: 10
    topPadding: 4.5
    bottomPadding: 4.5
    font.pixelSize: 11
    font.weight: chip.isSelected ? Font.DemiBold : Font.Medium
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: chip.isSelected
    onClicked: chosen()

    contentItem: Text {
        text: root.text
        font: root.font
        color: root.chip.isSelected ? VexaGlassTokens.primaryLabel : VexaGlassTokens.textPrimary
        maximumLineCount: 1
        textFormat: Text.PlainText
    }
    background: Rectangle {
        radius: height / 2
        color: root.chip.isSelected ? root.accent : VexaGlassTokens.surface2
        border.width: root.chip.isSelected ? 0 : 1
        border.color: VexaGlassTokens.borderSubtle
    }
}
