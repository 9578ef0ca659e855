// One budget warning of the gateway: its symbol in the warning's tone and its message as sent
// (plain text), on a faint plate of that tone.
import QtQuick
import QtQuick.Layouts
import VexaKit

Rectangle {
    id: root

    // A warningRow value.
    property var warning
    // With a hairline of the tone around the plate.
    property bool bordered: false
    property real horizontalPadding: 8

    readonly property color tone: VexaGlassTokens[warning.tone]

    objectName: "budgetWarning"
    implicitHeight: row.implicitHeight + 12
    radius: 8
    color: Qt.rgba(tone.r, tone.g, tone.b, 0.14)
    border.width: bordered ? 1 : 0
    border.color: Qt.rgba(tone.r, tone.g, tone.b, 0.32)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: root.horizontalPadding
        anchors.rightMargin: root.horizontalPadding
        anchors.topMargin: 6
        anchors.bottomMargin: 6
        spacing: 6
        VexaSymbol {
            objectName: "budgetWarningSymbol"
            symbol: root.warning.symbol
            size: 11
            color: root.tone
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 1
        }
        Text {
            objectName: "budgetWarningMessage"
            text: root.warning.message
            font.pixelSize: 11
            color: VexaGlassTokens.textPrimary
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
