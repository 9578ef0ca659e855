// The Quick Ask panel's content until its prompt field arrives: the panel's name on the glass
// ground. The panel controller sets the texts; Escape and focus loss hide the panel.
import QtQuick
import QtQuick.Controls
import VexaKit

Item {
    id: root

    property color accentColor
    property string title

    signal dismissRequested()

    objectName: "lumoQuickAskPanelView"
    implicitWidth: 640
    implicitHeight: 430
    Accessible.role: Accessible.Pane
    Accessible.name: title

    VexaGroundBackground {}

    Label {
        objectName: "quickAskTitle"
        anchors.centerIn: parent
        text: root.title
        textFormat: Text.PlainText
        color: VexaGlassTokens.textPrimary
        font.pixelSize: 24
        font.weight: Font.DemiBold
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
}
