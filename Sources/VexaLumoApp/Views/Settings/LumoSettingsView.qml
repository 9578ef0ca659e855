// The settings sheet's content. Until its sections are built it shows its title and the close
// button, so the sheet can be opened and closed.
import QtQuick
import QtQuick.Controls.Basic
import VexaKit
import VexaLumo

Item {
    id: root
    objectName: "LumoSettingsView"
    property color accent: VexaGlassTokens.accentViolet
    signal close()

    readonly property string language: LumoStudio.settings.language

    Text {
        x: 24
        y: 22
        text: LumoGlassControls.text("VexaLumo Settings", "VexaLumo Ayarları", root.language)
        font.pixelSize: 20
        font.bold: true
        color: VexaGlassTokens.textPrimary
        textFormat: Text.PlainText
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    VexaGlassButton {
        objectName: "settingsCloseButton"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 18
        text: LumoGlassControls.text("Close", "Kapat", root.language)
        onClicked: root.close()
    }
}
