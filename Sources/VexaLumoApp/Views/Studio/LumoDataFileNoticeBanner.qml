// The notice under the studio's header while data files could not be read or saved in this run:
// a title, one line per file naming it and where it is, and Dismiss. It stays until dismissed;
// without a notice it takes no room.
import QtQuick
import QtQuick.Layouts
import VexaKit
import VexaLumo

Item {
    id: root

    readonly property LumoStudioDataNotices notices: LumoStudio.dataNotices

    objectName: "dataFileNoticeBanner"
    visible: notices.isShown
    implicitWidth: 700
    implicitHeight: visible ? layout.implicitHeight + 20 : 0
    Accessible.role: Accessible.AlertMessage
    Accessible.name: notices.title

    Rectangle {
        anchors.fill: parent
        color: LumoGlassControls.tinted(VexaGlassTokens.danger, 0.14)
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: VexaGlassTokens.borderSubtle
    }

    RowLayout {
        id: layout
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 16
        anchors.rightMargin: 14
        anchors.topMargin: 10
        spacing: 10

        VexaSymbol {
            symbol: "exclamationmark.triangle.fill"
            size: 14
            color: VexaGlassTokens.warning
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 1
        }
        ColumnLayout {
            spacing: 4
            Layout.fillWidth: true
            Layout.minimumWidth: 0

            Text {
                objectName: "dataFileNoticeTitle"
                text: root.notices.title
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: VexaGlassTokens.textPrimary
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Repeater {
                model: root.notices.lines
                Text {
                    objectName: "dataFileNoticeLine" + index
                    required property string modelData
                    required property int index
                    text: modelData
                    font.pixelSize: 12
                    color: VexaGlassTokens.textSecondary
                    textFormat: Text.PlainText
                    wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                    Layout.fillWidth: true
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
        VexaGlassButton {
            objectName: "dataFileNoticeDismiss"
            text: root.notices.dismissTitle
            Accessible.name: text
            Layout.alignment: Qt.AlignTop
            onClicked: root.notices.dismiss()
        }
    }
}
