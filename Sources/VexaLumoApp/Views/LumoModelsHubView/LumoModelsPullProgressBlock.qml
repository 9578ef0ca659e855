// The running download: "ollama pull <tag>", the runtime's status and bytes, Cancel, and a bar.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

Rectangle {
    id: root
    required property LumoModelsHub hub
    property color accent: VexaGlassTokens.accentViolet

    implicitHeight: column.implicitHeight + 20
    radius: 10
    color: Qt.rgba(0, 0, 0, 0.24)

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 10
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            Text {
                objectName: "pullCommand"
                text: root.hub.pullCommandText
                color: root.accent
                font.pixelSize: 12
                font.bold: true
                font.family: LumoGlassControls.monospacedFamily
                elide: Text.ElideRight
                Layout.fillWidth: true
                textFormat: Text.PlainText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                objectName: "pullStatus"
                text: root.hub.pullStatus
                color: VexaGlassTokens.textSecondary
                font.pixelSize: 11
                font.family: LumoGlassControls.monospacedFamily
                elide: Text.ElideRight
                Layout.maximumWidth: 320
                textFormat: Text.PlainText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                objectName: "pullBytes"
                visible: text !== ""
                text: root.hub.pullBytesText
                color: VexaGlassTokens.textMuted
                font.pixelSize: 11
                font.family: LumoGlassControls.monospacedFamily
                textFormat: Text.PlainText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            VexaGlassButton {
                objectName: "cancelPullButton"
                text: root.hub.texts.cancel
                onClicked: root.hub.cancelPull()
            }
        }
        ProgressBar {
            id: bar
            objectName: "pullProgressBar"
            Layout.fillWidth: true
            from: 0
            to: 1
            value: root.hub.pullFraction
            Accessible.name: root.hub.pullCommandText
            background: Rectangle {
                implicitHeight: 6
                radius: 3
                color: VexaGlassTokens.surface2
            }
            contentItem: Item {
                implicitHeight: 6
                Rectangle {
                    width: bar.visualPosition * parent.width
                    height: parent.height
                    radius: 3
                    color: root.accent
                }
            }
        }
    }
}
