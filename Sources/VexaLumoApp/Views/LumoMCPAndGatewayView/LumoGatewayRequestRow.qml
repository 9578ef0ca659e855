// One recent gateway request: status code, method and path, model, the retrieval badge when the
// request used it, and the whole milliseconds it took. Path and model are shown as they came.
import QtQuick
import QtQuick.Layouts
import VexaKit
import VexaLumo

Rectangle {
    id: root
    property var row
    property color accent
    property string ragBadge
    property Item workspace

    objectName: "gatewayRequestRow"
    implicitHeight: layout.implicitHeight + 10
    radius: 7
    color: Qt.rgba(0, 0, 0, 0.22)
    Accessible.role: Accessible.Row
    Accessible.name: root.row.statusText + " " + root.row.requestText + " " + root.row.model +
                     (root.row.usedRAG ? " " + root.ragBadge : "") + " " + root.row.latencyText

    RowLayout {
        id: layout
        x: 9
        width: parent.width - 18
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        Text {
            text: root.row.statusText
            color: root.workspace.toneColor(root.row.statusTone)
            font.family: LumoGlassControls.monospacedFamily
            font.pixelSize: 11  // 10.5 points, bold
            font.weight: Font.Bold
            textFormat: Text.PlainText
        }
        Text {
            text: root.row.requestText
            color: VexaGlassTokens.textPrimary
            font.family: LumoGlassControls.monospacedFamily
            font.pixelSize: 11
            textFormat: Text.PlainText
            elide: Text.ElideRight
            Layout.maximumWidth: layout.width * 0.5
        }
        Text {
            text: root.row.model
            color: VexaGlassTokens.textMuted
            font.family: LumoGlassControls.monospacedFamily
            font.pixelSize: 11
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideMiddle
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            Layout.maximumWidth: implicitWidth
        }
        Rectangle {
            visible: root.row.usedRAG
            implicitWidth: badge.implicitWidth + 10
            implicitHeight: badge.implicitHeight + 3
            radius: height / 2
            color: Qt.rgba(root.accent.r, root.accent.g, root.accent.b, 0.18)
            Text {
                id: badge
                anchors.centerIn: parent
                text: root.ragBadge
                color: root.accent
                font.pixelSize: 10  // 9.5 points, bold
                font.weight: Font.Bold
                textFormat: Text.PlainText
            }
        }
        Item { Layout.fillWidth: true }
        Text {
            text: root.row.latencyText
            color: VexaGlassTokens.textSecondary
            font.family: LumoGlassControls.monospacedFamily
            font.pixelSize: 11
            textFormat: Text.PlainText
        }
    }
}
