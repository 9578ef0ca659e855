// The prominent button of a sheet: a semibold white label on a plate of the tint colour, with a
// small spinner before the label while `busy`.
import QtQuick
import QtQuick.Controls.Basic
import VexaKit

Button {
    id: root

    property color tint: VexaGlassTokens.accentViolet
    property bool busy: false

    leftPadding: 14
    rightPadding: 14
    topPadding: 7
    bottomPadding: 7
    font.pixelSize: 13
    font.weight: Font.DemiBold
    opacity: enabled ? 1 : 0.6
    hoverEnabled: true

    contentItem: Row {
        spacing: 7
        BusyIndicator {
            objectName: "prominentButtonSpinner"
            visible: root.busy
            running: root.busy
            implicitWidth: 14
            implicitHeight: 14
            anchors.verticalCenter: parent.verticalCenter
            Accessible.ignored: true
        }
        Text {
            text: root.text
            font: root.font
            color: "white"
            maximumLineCount: 1
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    background: Rectangle {
        radius: 8
        color: root.pressed ? Qt.darker(root.tint, 1.25)
                            : (root.hovered ? Qt.lighter(root.tint, 1.08) : root.tint)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.18)
    }
}
