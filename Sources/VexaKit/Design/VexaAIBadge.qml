// A small capsule label of the AI settings views: its text in the tint of its tone on that tint
// at low opacity. Tones are "success", "warning", "danger", "secondary" and "accent".
import QtQuick
import VexaKit

Rectangle {
    id: root

    property string text
    property string tone: "secondary"
    property color accent: VexaGlassTokens.accentViolet
    property real fontSize: 10
    property int fontWeight: Font.Medium
    readonly property color tint: tone === "success" ? VexaGlassTokens.success
                                : tone === "warning" ? VexaGlassTokens.warning
                                : tone === "danger" ? VexaGlassTokens.danger
                                : tone === "accent" ? accent
                                : VexaGlassTokens.textSecondary

    implicitWidth: label.implicitWidth + 12
    implicitHeight: label.implicitHeight + 4
    radius: height / 2
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.14)
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Text {
        id: label
        anchors.centerIn: parent
        text: root.text
        color: root.tint
        font.pixelSize: root.fontSize
        font.weight: root.fontWeight
        textFormat: Text.PlainText
    }
}
