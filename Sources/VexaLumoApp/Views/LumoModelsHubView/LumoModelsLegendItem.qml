// One legend entry of the memory bar: a round swatch, or a short dashed line like the budget
// marker, beside its label.
import QtQuick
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
        VexaDashedStroke {
            visible: root.dashed
            x: 4
            y: 1
            width: 2
            height: 8
            color: Qt.rgba(1, 1, 1, 0.95)
            lineWidth: 2
            dashPattern: [1.25, 1]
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
