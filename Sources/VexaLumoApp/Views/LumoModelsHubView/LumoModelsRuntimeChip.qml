// One watched runtime executable: a green dot and tinted border when it is on the PATH, muted
// otherwise; the tooltip gives its path or says it was not found.
import QtQuick
import QtQuick.Controls.Basic
import VexaKit
import VexaLumo

Item {
    id: root
    required property var chip

    objectName: "runtimeChip-" + chip.name
    implicitWidth: row.implicitWidth + 17
    implicitHeight: row.implicitHeight + 8
    Accessible.role: Accessible.StaticText
    Accessible.name: chip.name
    Accessible.description: chip.toolTip

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: VexaGlassTokens.surface2
        border.width: 1
        border.color: root.chip.isInstalled
                      ? Qt.rgba(VexaGlassTokens.success.r, VexaGlassTokens.success.g,
                                VexaGlassTokens.success.b, 0.32)
                      : VexaGlassTokens.borderSubtle
    }
    Row {
        id: row
        x: 8.5
        y: 4
        spacing: 5
        Rectangle {
            objectName: "runtimeDot"
            width: 6
            height: 6
            radius: 3
            anchors.verticalCenter: parent.verticalCenter
            color: root.chip.isInstalled
                   ? VexaGlassTokens.success
                   : Qt.rgba(VexaGlassTokens.textMuted.r, VexaGlassTokens.textMuted.g,
                             VexaGlassTokens.textMuted.b, 0.45)
        }
        Text {
            text: root.chip.name
            color: root.chip.isInstalled ? VexaGlassTokens.textPrimary : VexaGlassTokens.textMuted
            font.pixelSize: 11
            font.family: LumoGlassControls.monospacedFamily
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    HoverHandler { id: hover }
    // The path is a file name from the PATH: shown as plain text.
    VexaPlainToolTip {
        objectName: "runtimeToolTip"
        delay: 500
        visible: hover.hovered
        text: root.chip.toolTip
    }
}
