// A small tinted capsule: a dot or a symbol, then a short text, all in one colour. It keeps its
// ideal size and never cuts its text.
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

    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 7

    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Rectangle {
        anchors.fill: parent
        radius: height / 2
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
            objectName: "statusPillDot"
            visible: root.showDot
            width: 6
            height: 6
            radius: 3
            color: root.color
            anchors.verticalCenter: parent.verticalCenter
        }
        VexaSymbol {
            objectName: "statusPillSymbol"
            visible: !root.showDot && LumoGlassControls.isSet(root.symbolName)
            symbol: LumoGlassControls.textOf(root.symbolName)
            size: 11  // a 9.5-point bold glyph in the icon font
            font.weight: Font.Bold
            color: root.color
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "statusPillText"
            text: root.text
            color: root.color
            font.pixelSize: 11  // 10.5 points, semibold
            font.weight: Font.DemiBold
            font.family: root.isMonospaced ? LumoGlassControls.monospacedFamily
                                           : Qt.application.font.family
            maximumLineCount: 1
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
