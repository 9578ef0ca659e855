// The prominent button of a sheet: a semibold white label on a plate of the tint colour (deepened
// so the label reads well on light accents), with a small spinner before the label while `busy`.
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
        // A ring with a turning arc: what runs is said by the label.
        // Painted once into an image and turned: a renderer on its own thread draws the image.
        Canvas {
            id: spinner
            objectName: "prominentButtonSpinner"
            visible: root.busy
            width: 14
            height: 14
            anchors.verticalCenter: parent.verticalCenter
            Accessible.ignored: true
            onPaint: {
                const context = getContext("2d")
                context.reset()
                context.lineWidth = 2
                context.strokeStyle = Qt.rgba(1, 1, 1, 0.3)
                context.beginPath()
                context.arc(7, 7, 6, 0, 2 * Math.PI)
                context.stroke()
                context.strokeStyle = "white"
                context.lineCap = "round"
                context.beginPath()
                context.arc(7, 7, 6, -Math.PI / 2, -Math.PI / 2 + 110 * Math.PI / 180)
                context.stroke()
            }
            RotationAnimator on rotation {
                from: 0
                to: 360
                duration: 900
                loops: Animation.Infinite
                running: spinner.visible
            }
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
        color: root.pressed ? Qt.darker(root.tint, 1.75)
                            : Qt.darker(root.tint, root.hovered ? 1.35 : 1.5)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.18)
    }
}
