// One recent gateway request: status code, method and path, model, the retrieval badge when the
// request used it, and the whole milliseconds it took. Path and model are shown as they came.
import QtQuick
import VexaKit
import VexaLumo

Rectangle {
    id: root
    property var row
    property color accent
    property string ragBadge
    property Item workspace

    objectName: "gatewayRequestRow"
    // The texts set the height, so that rows with and without the retrieval badge line up.
    implicitHeight: Math.max(status.implicitHeight, request.implicitHeight,
                             latency.implicitHeight) + 10
    radius: 7
    color: Qt.rgba(0, 0, 0, 0.22)
    Accessible.role: Accessible.Row
    Accessible.name: root.row.statusText + " " + root.row.requestText + " " + root.row.model +
                     (root.row.usedRAG ? " " + root.ragBadge : "") + " " + root.row.latencyText

    // The row's own geometry, so the model keeps its whole name whenever the row has the room:
    // the request takes at most half of it, the model what is left before the latency.
    Row {
        id: layout
        readonly property real room: root.width - 18 - latency.implicitWidth - 10
        x: 9
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        Text {
            id: status
            text: root.row.statusText
            color: root.workspace.toneColor(root.row.statusTone)
            font.family: LumoGlassControls.monospacedFamily
            font.pixelSize: 11  // 10.5 points, bold
            font.weight: Font.Bold
            textFormat: Text.PlainText
        }
        Text {
            id: request
            width: Math.min(implicitWidth, layout.room * 0.5)
            text: root.row.requestText
            color: VexaGlassTokens.textPrimary
            font.family: LumoGlassControls.monospacedFamily
            font.pixelSize: 11
            textFormat: Text.PlainText
            elide: Text.ElideRight
        }
        Text {
            objectName: "gatewayRequestModel"
            width: Math.max(0, Math.min(implicitWidth, layout.room - status.implicitWidth -
                                        request.width - layout.spacing * 2 -
                                        (badge.visible ? badge.width + layout.spacing : 0)))
            text: root.row.model
            color: VexaGlassTokens.textMuted
            font.family: LumoGlassControls.monospacedFamily
            font.pixelSize: 11
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideMiddle
        }
        Rectangle {
            id: badge
            visible: root.row.usedRAG
            width: badgeText.implicitWidth + 10
            height: badgeText.implicitHeight + 3
            radius: height / 2
            color: Qt.rgba(root.accent.r, root.accent.g, root.accent.b, 0.18)
            anchors.verticalCenter: parent.verticalCenter
            Text {
                id: badgeText
                anchors.centerIn: parent
                text: root.ragBadge
                color: root.accent
                font.pixelSize: 10  // 9.5 points, bold
                font.weight: Font.Bold
                textFormat: Text.PlainText
            }
        }
    }
    Text {
        id: latency
        anchors.right: parent.right
        anchors.rightMargin: 9
        anchors.verticalCenter: parent.verticalCenter
        text: root.row.latencyText
        color: VexaGlassTokens.textSecondary
        font.family: LumoGlassControls.monospacedFamily
        font.pixelSize: 11
        textFormat: Text.PlainText
    }
}
