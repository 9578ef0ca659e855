// One prompt template on the welcome screen: its symbol and title over the request line it
// inserts, in a card 88 high that lights up in the accent while hovered. A click emits tapped().
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

AbstractButton {
    id: root

    // A LumoPromptTemplateItem in the card's language.
    required property var promptTemplate
    property color accent: VexaGlassTokens.accentViolet

    signal tapped()

    implicitWidth: 200
    implicitHeight: 88
    hoverEnabled: true
    padding: 12
    text: promptTemplate.title
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.description: promptTemplate.description
    onClicked: root.tapped()

    LumoHoverState {
        id: hoverState
        isHovered: root.hovered
    }

    background: Rectangle {
        radius: 12
        color: hoverState.isHovered ? VexaGlassTokens.surface2 : VexaGlassTokens.surface1
        border.width: 1
        border.color: hoverState.isHovered ? LumoGlassControls.tinted(root.accent, 0.65)
                                           : VexaGlassTokens.borderSubtle
        Behavior on color { ColorAnimation { duration: 140; easing.type: Easing.OutQuad } }
        Behavior on border.color { ColorAnimation { duration: 140; easing.type: Easing.OutQuad } }
    }

    contentItem: ColumnLayout {
        spacing: 6
        RowLayout {
            spacing: 7
            Layout.fillWidth: true
            Rectangle {
                implicitWidth: 22
                implicitHeight: 22
                radius: 6
                color: LumoGlassControls.tinted(root.accent, 0.16)
                VexaSymbol {
                    anchors.centerIn: parent
                    symbol: root.promptTemplate.iconName
                    size: 13
                    font.weight: Font.DemiBold
                    color: root.accent
                }
            }
            Text {
                objectName: "templateCardTitle"
                text: root.text
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: VexaGlassTokens.textPrimary
                elide: Text.ElideRight
                maximumLineCount: 1
                textFormat: Text.PlainText
                Layout.fillWidth: true
            }
        }
        Text {
            objectName: "templateCardDescription"
            text: root.promptTemplate.description
            font.pixelSize: 11
            color: VexaGlassTokens.textSecondary
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            maximumLineCount: 2
            textFormat: Text.PlainText
            Layout.fillWidth: true
        }
        Item { Layout.fillHeight: true }
    }
}
