// A switch row of the general tab: title over subtitle, and a switch at the trailing edge. The
// switch shows `checked`; a flip asks `toggled` and waits for `checked` to follow.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

Rectangle {
    id: root
    property string title
    property string subtitle
    property bool checked: false
    property color accent: VexaGlassTokens.accentViolet
    signal toggled(bool on)

    implicitHeight: layout.implicitHeight + 20
    radius: 10
    color: VexaGlassTokens.surface1
    border.width: 1
    border.color: VexaGlassTokens.borderSubtle

    RowLayout {
        id: layout
        x: 12
        y: 10
        width: root.width - 24
        spacing: 12
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                text: root.title
                color: VexaGlassTokens.textPrimary
                font.pixelSize: 13  // 12.5 points
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            Text {
                Layout.fillWidth: true
                text: root.subtitle
                color: VexaGlassTokens.textSecondary
                font.pixelSize: 11
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
        }
        Switch {
            id: toggle
            objectName: "toggleSwitch"
            Layout.leftMargin: 10
            checked: root.checked
            Accessible.name: root.title
            onToggled: {
                const wanted = checked
                // The row shows what its owner reports, not the click.
                checked = Qt.binding(() => root.checked)
                root.toggled(wanted)
            }
            indicator: Rectangle {
                implicitWidth: 38
                implicitHeight: 22
                x: toggle.leftPadding
                y: parent.height / 2 - height / 2
                radius: 11
                color: toggle.checked ? root.accent : VexaGlassTokens.surface3
                border.width: 1
                border.color: VexaGlassTokens.borderSubtle
                Rectangle {
                    x: toggle.checked ? parent.width - width - 2 : 2
                    y: 2
                    width: 18
                    height: 18
                    radius: 9
                    color: VexaGlassTokens.textPrimary
                    Behavior on x { NumberAnimation { duration: 120 } }
                }
            }
        }
    }
}
