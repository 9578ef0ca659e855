// One category of the catalog as a capsule; the chosen one is accent-tinted.
import QtQuick
import QtQuick.Controls.Basic
import VexaKit
import VexaLumo

AbstractButton {
    id: root
    required property var category
    property color accent: VexaGlassTokens.accentViolet
    signal chosen()

    objectName: "categoryChip-" + category.value
    text: category.title
    checkable: false
    leftPadding: 10
    rightPadding: 10
    topPadding: 5
    bottomPadding: 5
    font.pixelSize: 11
    font.weight: category.isSelected ? Font.DemiBold : Font.Medium
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.checked: category.isSelected
    onClicked: chosen()

    contentItem: Text {
        text: root.text
        font: root.font
        color: root.category.isSelected ? "white" : VexaGlassTokens.textSecondary
        maximumLineCount: 1
        textFormat: Text.PlainText
    }
    background: Rectangle {
        radius: height / 2
        color: root.category.isSelected ? LumoGlassControls.tinted(root.accent, 0.32)
                                        : VexaGlassTokens.surface1
        border.width: 1
        border.color: root.category.isSelected ? LumoGlassControls.tinted(root.accent, 0.8)
                                               : VexaGlassTokens.borderSubtle
        Behavior on color { ColorAnimation { duration: 140; easing.type: Easing.OutCubic } }
    }
}
