// A one-line banner for a short message: a check mark in the success colour, or a warning
// triangle in the warning colour for an error. Its owner decides how long it stays. A long
// message wraps instead of being cut.
import QtQuick
import VexaKit

Item {
    id: root

    property string message
    property bool isError: false
    property real maximumWidth: 520

    implicitWidth: row.implicitWidth + 32
    implicitHeight: row.implicitHeight + 20

    Accessible.role: Accessible.AlertMessage
    Accessible.name: message

    // A soft shadow 4 down, built from widening translucent capsules.
    Repeater {
        model: 4
        Rectangle {
            required property int index
            x: -index * 3
            y: 4 - index * 3
            width: root.width + index * 6
            height: root.height + index * 6
            radius: height / 2
            color: VexaGlassTokens.toastShadow
            opacity: 0.45 - index * 0.1
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: Math.min(height / 2, 22)
        color: VexaGlassTokens.toastFill
        border.width: 1
        border.color: VexaGlassTokens.borderSubtle
    }
    Row {
        id: row
        x: 16
        y: 10
        spacing: 8
        VexaSymbol {
            objectName: "toastSymbol"
            symbol: root.isError ? "exclamationmark.triangle.fill" : "checkmark.circle.fill"
            size: 16
            color: root.isError ? VexaGlassTokens.warning : VexaGlassTokens.success
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "toastMessage"
            text: root.message
            color: VexaGlassTokens.toastText
            font.pixelSize: 14
            font.weight: Font.Medium
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            width: Math.min(implicitWidth, root.maximumWidth - 56)
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
