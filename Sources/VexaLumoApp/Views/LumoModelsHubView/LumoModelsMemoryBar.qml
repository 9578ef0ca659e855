// The memory bar: a dark track, the safe model budget as an accent band, the memory in use over
// it in the pressure colour, and a dashed white marker where the budget ends.
import QtQuick
import VexaKit
import VexaLumo

Item {
    id: root
    required property LumoModelsHub hub
    property color accent: VexaGlassTokens.accentViolet
    property color usedColor: VexaGlassTokens.success

    readonly property real barWidth: Math.max(width, 1)

    implicitHeight: 20
    Accessible.role: Accessible.StaticText
    Accessible.name: hub.texts.usedLabel + " " + hub.usedText
    Accessible.description: hub.texts.budgetLabel + " " + hub.budgetText

    Rectangle {
        objectName: "memoryTrack"
        width: root.barWidth
        height: 12
        anchors.verticalCenter: parent.verticalCenter
        radius: 6
        color: Qt.rgba(0, 0, 0, 0.32)
        border.width: 1
        border.color: VexaGlassTokens.borderSubtle
    }
    Rectangle {
        objectName: "budgetBand"
        width: root.barWidth * root.hub.budgetFraction
        height: 12
        anchors.verticalCenter: parent.verticalCenter
        radius: 6
        color: Qt.rgba(root.accent.r, root.accent.g, root.accent.b, 0.24)
    }
    Rectangle {
        objectName: "usedBar"
        width: root.barWidth * root.hub.usedFraction
        height: 12
        anchors.verticalCenter: parent.verticalCenter
        radius: 6
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop {
                position: 0
                color: Qt.rgba(root.usedColor.r, root.usedColor.g, root.usedColor.b, 0.85)
            }
            GradientStop { position: 1; color: root.usedColor }
        }
    }
    VexaDashedStroke {
        objectName: "budgetMarker"
        // Centred on the budget's end, kept 2 from either end of the bar.
        x: root.hub.budgetMarkerX(root.barWidth, root.hub.budgetFraction) - 1
        z: 10
        width: 2
        height: 20
        color: Qt.rgba(1, 1, 1, 0.95)
        lineWidth: 2
        roundCap: true
        // 3 on and 2.5 off, in units of the stroke width.
        dashPattern: [1.5, 1.25]
    }
}
