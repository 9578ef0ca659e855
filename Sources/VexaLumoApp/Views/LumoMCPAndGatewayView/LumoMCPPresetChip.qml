// A quick preset: its symbol, name and a small plus; green with a check mark once a server of
// its name is configured. Always pressable: the studio answers an added preset with a toast.
import QtQuick
import QtQuick.Controls.Basic
import VexaKit
import VexaLumo

AbstractButton {
    id: root
    property var chip
    property color accent

    objectName: "presetChip_" + chip.presetID
    text: chip.name
    leftPadding: 10
    rightPadding: 10
    topPadding: 6
    bottomPadding: 6
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.description: chip.toolTip
    VexaPlainToolTip {
        delay: 500
        visible: root.hovered
        text: root.chip.toolTip
    }

    contentItem: Row {
        spacing: 6
        VexaSymbol {
            symbol: root.chip.isAdded ? "checkmark.circle.fill" : root.chip.symbolName
            size: 13
            color: root.chip.isAdded ? VexaGlassTokens.success : root.accent
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: root.chip.name
            color: VexaGlassTokens.textPrimary
            font.pixelSize: 12  // 11.5 points, semibold
            font.weight: Font.DemiBold
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
        }
        VexaSymbol {
            visible: !root.chip.isAdded
            symbol: "plus"
            size: 11
            color: VexaGlassTokens.textMuted
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    background: Rectangle {
        radius: 8.5
        color: root.chip.isAdded ? Qt.rgba(VexaGlassTokens.success.r, VexaGlassTokens.success.g,
                                           VexaGlassTokens.success.b, 0.14)
                                 : VexaGlassTokens.surface2
        border.width: 1
        border.color: root.chip.isAdded
                      ? Qt.rgba(VexaGlassTokens.success.r, VexaGlassTokens.success.g,
                                VexaGlassTokens.success.b, 0.45)
                      : VexaGlassTokens.borderSubtle
    }
}
