// A discovered tool: pressing it calls the tool. Its description, from the server, is the
// tooltip, as plain text; a name too long for maximumWidth is elided on screen only.
import QtQuick
import QtQuick.Controls.Basic
import VexaKit
import VexaLumo

AbstractButton {
    id: root
    property var tool
    property color accent
    property real maximumWidth: Infinity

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
    // Made while the pointer rests on the chip only: a grid shows many chips at once.
    Loader {
        active: root.hovered && root.tool.description !== ""
        sourceComponent: VexaPlainToolTip {
            delay: 500
            visible: true
            text: root.tool.description
        }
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
            width: Math.min(implicitWidth, root.maximumWidth - root.leftPadding
                            - root.rightPadding - 16)
            text: root.tool.name
            elide: Text.ElideRight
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
