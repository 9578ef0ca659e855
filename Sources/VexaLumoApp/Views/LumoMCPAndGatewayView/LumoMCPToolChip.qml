// A discovered tool: pressing it calls the tool. Its description, from the server, is the
// tooltip, as plain text.
import QtQuick
import QtQuick.Controls.Basic
import VexaKit
import VexaLumo

AbstractButton {
    id: root
    property var tool
    property color accent

    objectName: "toolChip_" + tool.name
    text: tool.name
    leftPadding: 8.5
    rightPadding: 8.5
    topPadding: 4.5
    bottomPadding: 4.5
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.description: tool.description
    VexaPlainToolTip {
        delay: 500
        visible: root.hovered && root.tool.description !== ""
        text: root.tool.description
    }

    contentItem: Row {
        spacing: 4
        VexaSymbol {
            symbol: "play.circle.fill"
            size: 12
            color: root.accent
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: root.tool.name
            color: VexaGlassTokens.textPrimary
            font.family: LumoGlassControls.monospacedFamily
            font.pixelSize: 11
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    background: Rectangle {
        radius: height / 2
        color: VexaGlassTokens.surface2
        border.width: 0.75
        border.color: VexaGlassTokens.borderSubtle
    }
}
