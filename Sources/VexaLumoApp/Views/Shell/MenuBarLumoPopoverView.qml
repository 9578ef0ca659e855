// The tray popover's content until its dashboard arrives: the app's name and the two ways on,
// to the studio and to the Quick Ask panel. The tray controller sets the texts and closes the
// popover before it acts on either request.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import VexaKit

Item {
    id: root

    property color accentColor
    property string title
    property string openStudioTitle
    property string quickAskTitle

    signal openStudioRequested()
    signal quickAskRequested()

    objectName: "menuBarLumoPopoverView"
    implicitWidth: 320
    implicitHeight: 452
    Accessible.role: Accessible.Pane
    Accessible.name: title

    VexaGroundBackground {}

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 14

        Label {
            Layout.alignment: Qt.AlignHCenter
            text: root.title
            textFormat: Text.PlainText
            color: VexaGlassTokens.textPrimary
            font.pixelSize: 22
            font.weight: Font.DemiBold
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        VexaPrimaryButton {
            objectName: "popoverOpenStudio"
            Layout.alignment: Qt.AlignHCenter
            text: root.openStudioTitle
            Accessible.name: text
            onClicked: root.openStudioRequested()
        }
        VexaGlassButton {
            objectName: "popoverQuickAsk"
            Layout.alignment: Qt.AlignHCenter
            text: root.quickAskTitle
            Accessible.name: text
            onClicked: root.quickAskRequested()
        }
    }
}
