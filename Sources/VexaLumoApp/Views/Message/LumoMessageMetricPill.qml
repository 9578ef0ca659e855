// One figure of an answer's header: monospaced text on a glass capsule, shortened in the middle
// when a maximum width is given and exceeded.
import QtQuick
import VexaKit
import VexaLumo

Rectangle {
    id: root

    property string text
    property string fontFamily
    // Negative: no limit.
    property real maxWidth: -1

    readonly property real naturalWidth: label.implicitWidth + 12
    implicitWidth: maxWidth >= 0 ? Math.min(naturalWidth, maxWidth) : naturalWidth
    implicitHeight: label.implicitHeight + 4
    width: implicitWidth
    height: implicitHeight
    radius: height / 2
    color: VexaGlassTokens.surface2

    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Text {
        id: label
        objectName: "metricPillText"
        x: 6
        y: 2
        width: root.width - 12
        text: root.text
        color: VexaGlassTokens.textSecondary
        font.pixelSize: 10
        font.weight: Font.Medium
        font.family: root.fontFamily
        elide: Text.ElideMiddle
        maximumLineCount: 1
        textFormat: Text.PlainText
    }
}
