// The popover's memory bar: a dark track, the safe AI budget as an accent zone, the memory in
// use in the success colour over it, and a dashed white marker where the budget ends.
import QtQuick
import VexaKit
import VexaLumo

Item {
    id: root

    required property LumoStudioChrome chrome
    property color accent: VexaGlassTokens.accentViolet

    readonly property real barWidth: Math.max(width, 1)

    implicitHeight: 12
    Accessible.role: Accessible.StaticText
    Accessible.name: chrome.memoryBarAccessibleName
    Accessible.description: chrome.budgetText

    Rectangle {
        width: root.barWidth
        height: 8
        anchors.verticalCenter: parent.verticalCenter
        radius: 4
        color: Qt.rgba(0, 0, 0, 0.32)
    }
    Rectangle {
        objectName: "budgetZone"
        width: root.barWidth * root.chrome.budgetFraction
        height: 8
        anchors.verticalCenter: parent.verticalCenter
        radius: 4
        color: Qt.rgba(root.accent.r, root.accent.g, root.accent.b, 0.24)
    }
    Rectangle {
        objectName: "usedBar"
        width: root.barWidth * root.chrome.usedFraction
        height: 8
        anchors.verticalCenter: parent.verticalCenter
        radius: 4
        color: VexaGlassTokens.success
    }
    VexaDashedStroke {
        objectName: "budgetMarker"
        x: root.chrome.budgetMarkerX(root.barWidth, root.chrome.budgetFraction) - 0.75
        width: 1.5
        height: 12
        color: Qt.rgba(1, 1, 1, 0.95)
        lineWidth: 1.5
        // Dashes of 2 on and 1.5 off, in units of the stroke width.
        dashPattern: [2 / 1.5, 1]
    }
}
