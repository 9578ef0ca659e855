// The studio window's content until its workspaces arrive: the ground and the window's name.
// The window controller sets the texts and the accent colour.
import QtQuick
import QtQuick.Controls
import VexaKit

Item {
    id: root

    property color accentColor
    property string title

    objectName: "mainLumoStudioView"
    Accessible.role: Accessible.Pane
    Accessible.name: title

    VexaGroundBackground {}

    Label {
        objectName: "studioTitle"
        anchors.centerIn: parent
        text: root.title
        textFormat: Text.PlainText
        color: VexaGlassTokens.textPrimary
        font.pixelSize: 28
        font.weight: Font.DemiBold
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
}
