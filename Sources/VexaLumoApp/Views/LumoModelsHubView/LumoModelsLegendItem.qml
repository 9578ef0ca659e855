// One legend entry of the memory bar: a round swatch, or a short dashed line like the budget
// marker, beside its label.
import QtQuick
import QtQuick.Shapes
import VexaKit

Row {
    id: root
    property string text
    property color swatch: VexaGlassTokens.success
    property bool dashed: false

    spacing: 5
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Item {
        width: root.dashed ? 10 : 7
        height: root.dashed ? 10 : 7
        anchors.verticalCenter: parent.verticalCenter
        Rectangle {
            visible: !root.dashed
            anchors.fill: parent
            radius: width / 2
            color: root.swatch
        }
        Shape {
            visible: root.dashed
            anchors.fill: parent
            ShapePath {
                strokeColor: Qt.rgba(1, 1, 1, 0.95)
                strokeWidth: 2
                strokeStyle: ShapePath.DashLine
                capStyle: ShapePath.FlatCap
                dashPattern: [1.25, 1]
                fillColor: "transparent"
                startX: 5
                startY: 1
                PathLine { x: 5; y: 9 }
            }
        }
    }
    Text {
        text: root.text
        color: VexaGlassTokens.textSecondary
        font.pixelSize: 11
        font.weight: Font.Medium
        maximumLineCount: 1
        textFormat: Text.PlainText
        anchors.verticalCenter: parent.verticalCenter
    }
}
