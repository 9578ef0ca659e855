// A small tinted capsule: a dot or a symbol, then a short text, all in one colour. It keeps its
// ideal size and never cuts its text: held narrower (a long server error in a row), the text
// wraps at its words and the pill grows in height.
import QtQuick
import VexaKit
import VexaLumo

Item {
    id: root

    property string text
    property color color: VexaGlassTokens.success
    property bool showDot: false
    property var symbolName: null
    property bool isMonospaced: false

    // The dot or the symbol and the spacing after it; the text gets the rest.
    readonly property real leadingWidth: showDot ? dot.width + row.spacing
                                             : LumoGlassControls.isSet(symbolName)
                                               ? symbol.implicitWidth + row.spacing : 0
    // Whole points: a layout that rounds the width down would otherwise wrap the last word.
    implicitWidth: Math.ceil(leadingWidth + label.implicitWidth) + 16
    implicitHeight: row.height + 7

    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Rectangle {
        anchors.fill: parent
        // A capsule on one line; wrapped lines keep the same round ends.
        radius: Math.min(height, 21) / 2
        color: LumoGlassControls.tinted(root.color, LumoGlassControls.pillTintOpacity)
        border.width: 1
        border.color: LumoGlassControls.tinted(root.color, LumoGlassControls.pillTintBorderOpacity)
    }
    Row {
        id: row
        x: 8
        y: 3.5
        spacing: 5
        Rectangle {
            id: dot
            objectName: "statusPillDot"
            visible: root.showDot
            width: 6
            height: 6
            radius: 3
            color: root.color
            anchors.verticalCenter: parent.verticalCenter
        }
        VexaSymbol {
            id: symbol
            objectName: "statusPillSymbol"
            visible: !root.showDot && LumoGlassControls.isSet(root.symbolName)
            symbol: LumoGlassControls.textOf(root.symbolName)
            size: 11  // a 9.5-point bold glyph in the icon font
            font.weight: Font.Bold
            color: root.color
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: label
            objectName: "statusPillText"
            width: Math.min(implicitWidth, Math.max(0, root.width - 16 - root.leadingWidth))
            text: root.text
            color: root.color
            font.pixelSize: 11  // 10.5 points, semibold
            font.weight: Font.DemiBold
            font.family: root.isMonospaced ? LumoGlassControls.monospacedFamily
                                           : Qt.application.font.family
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
