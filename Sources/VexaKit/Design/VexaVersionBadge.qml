// The version as a small capsule: "v1.0.0", or "v1.0.0 (100)" with the build.
import QtQuick
import VexaKit

Rectangle {
    id: root

    property bool showBuild: false

    implicitWidth: label.implicitWidth + 14
    implicitHeight: label.implicitHeight + 5
    radius: height / 2
    color: VexaGlassTokens.surface2
    border.width: 1
    border.color: VexaGlassTokens.borderSubtle

    Accessible.role: Accessible.StaticText
    Accessible.name: label.text

    Text {
        id: label
        objectName: "versionBadgeText"
        anchors.centerIn: parent
        text: VexaVersion.badgeText(root.showBuild)
        font.family: "DejaVu Sans Mono"
        font.pixelSize: 10
        font.weight: Font.DemiBold
        color: VexaGlassTokens.textSecondary
        textFormat: Text.PlainText
    }
}
