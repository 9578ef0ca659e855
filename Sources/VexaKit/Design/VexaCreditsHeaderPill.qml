// The credits pill of an app's header: the available credits ("12.5 cr") while signed in, else
// "Credits", with who is signed in and the first budget warning, or an invitation to connect,
// as its tooltip.
import QtQuick
import QtQuick.Controls.Basic
import VexaKit

AbstractButton {
    id: root

    property var store: VexaCreditsAccountStore
    property color accentColor: VexaGlassTokens.accentViolet
    // A language code; empty follows the app's language.
    property string language

    VexaCreditsHeaderPillModel {
        id: pill
        store: root.store
        language: root.language
    }

    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 10
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: pill.label
    Accessible.description: pill.tooltip
    ToolTip.visible: hovered
    ToolTip.text: pill.tooltip
    ToolTip.delay: 600

    background: Rectangle {
        radius: height / 2
        color: Qt.rgba(root.accentColor.r, root.accentColor.g, root.accentColor.b,
                       root.hovered ? 0.26 : 0.18)
        border.width: 1
        border.color: Qt.rgba(root.accentColor.r, root.accentColor.g, root.accentColor.b, 0.45)
    }
    contentItem: Item {
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 5
            VexaSymbol {
                symbol: "bolt.circle.fill"
                size: 13
                color: root.accentColor
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                objectName: "creditsPillLabel"
                text: pill.label
                font.pixelSize: 12
                font.weight: Font.DemiBold
                color: VexaGlassTokens.textPrimary
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
}
