// The account store's last error under a credits view: a warning symbol and the text as the
// store gives it (plain text, not translated) on a faint danger plate across the full width.
import QtQuick
import QtQuick.Layouts
import VexaKit

Rectangle {
    id: root

    property string text
    property real padding: 8

    visible: text !== ""
    implicitHeight: row.implicitHeight + 2 * padding
    radius: 8
    color: Qt.rgba(VexaGlassTokens.danger.r, VexaGlassTokens.danger.g, VexaGlassTokens.danger.b,
                   0.16)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: root.padding
        spacing: 6
        VexaSymbol {
            symbol: "exclamationmark.triangle.fill"
            size: 11
            color: VexaGlassTokens.warning
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 1
        }
        Text {
            objectName: "creditsErrorText"
            text: root.text
            font.pixelSize: 11
            color: VexaGlassTokens.textPrimary
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
    }
}
