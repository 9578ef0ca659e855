// A built-in tool's chip: its symbol and id, filled with the accent while selected.
import QtQuick
import QtQuick.Controls.Basic
import VexaKit
import VexaLumo

AbstractButton {
    id: root
    property var chip
    property color accent

    objectName: "suiteToolChip_" + chip.toolID
    text: chip.toolID
    leftPadding: 10
    rightPadding: 10
    topPadding: 6
    bottomPadding: 6
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.checkable: true
    Accessible.checked: chip.isSelected

    contentItem: Row {
        spacing: 6
        VexaSymbol {
            symbol: root.chip.symbolName
            size: 13
            color: label.color
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: label
            text: root.chip.toolID
            color: root.chip.isSelected ? "white" : VexaGlassTokens.textSecondary
            font.family: LumoGlassControls.monospacedFamily
            font.pixelSize: 11
            font.weight: Font.DemiBold
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    background: Rectangle {
        radius: height / 2
        color: root.chip.isSelected ? Qt.rgba(root.accent.r, root.accent.g, root.accent.b, 0.32)
                                    : VexaGlassTokens.surface2
        border.width: 1
        border.color: root.chip.isSelected
                      ? Qt.rgba(root.accent.r, root.accent.g, root.accent.b, 0.85)
                      : VexaGlassTokens.borderSubtle
    }
}
