// One attached screenshot: its picture (when the data is an image), its size and a button that
// removes it. The file name is not shown.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit

Rectangle {
    id: root

    property var screenshot
    property string removeText
    signal remove()

    implicitWidth: 124
    implicitHeight: column.implicitHeight + 12
    radius: 10
    color: VexaGlassTokens.surface1
    Accessible.role: Accessible.ListItem
    Accessible.name: screenshot.sizeText

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 6
        spacing: 4
        VexaFeedbackThumbnail {
            objectName: "screenshotPicture"
            visible: root.screenshot.hasPicture
            image: root.screenshot.picture
            radius: 8
            Layout.preferredWidth: 112
            Layout.preferredHeight: 68
        }
        RowLayout {
            Layout.fillWidth: true
            Text {
                objectName: "screenshotSize"
                text: root.screenshot.sizeText
                color: VexaGlassTokens.textMuted
                font.pixelSize: 10
                font.family: "DejaVu Sans Mono"
                textFormat: Text.PlainText
            }
            Item { Layout.fillWidth: true }
            AbstractButton {
                objectName: "removeScreenshotButton"
                hoverEnabled: true
                padding: 1
                Accessible.role: Accessible.Button
                Accessible.name: root.removeText
                ToolTip.visible: hovered
                ToolTip.text: root.removeText
                ToolTip.delay: 600
                contentItem: VexaSymbol {
                    symbol: "xmark.circle.fill"
                    size: 13
                    color: VexaGlassTokens.danger
                }
                background: null
                onClicked: root.remove()
            }
        }
    }
}
