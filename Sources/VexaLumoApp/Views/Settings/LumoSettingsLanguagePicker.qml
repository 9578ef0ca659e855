// The interface-language picker: a glass button naming the chosen entry that opens a scrolling
// list of the follow-system entry and the 37 languages.
import QtQuick
import QtQuick.Controls.Basic
import VexaKit
import VexaLumo

AbstractButton {
    id: root
    objectName: "languagePicker"
    property LumoSettingsUIState uiState
    property color accent: VexaGlassTokens.accentViolet
    property string language: "en"

    text: uiState.languageSelectionTitle
    leftPadding: 10
    rightPadding: 10
    topPadding: 5.5
    bottomPadding: 5.5
    hoverEnabled: true
    font.pixelSize: 12
    font.weight: Font.DemiBold
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: LumoGlassControls.text("Language", "Dil", root.language) + ": " + text
    onClicked: list.opened ? list.close() : list.open()

    contentItem: Row {
        spacing: 6
        VexaSymbol {
            symbol: "globe"
            size: 13
            color: root.accent
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: root.text
            font: root.font
            color: VexaGlassTokens.textPrimary
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
        }
        VexaSymbol {
            symbol: "chevron.down"
            size: 11
            color: root.hovered ? VexaGlassTokens.textPrimary : VexaGlassTokens.textMuted
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    background: Rectangle {
        radius: 8.5
        color: root.hovered ? VexaGlassTokens.surface3 : VexaGlassTokens.surface2
        border.width: 1
        border.color: root.visualFocus || root.hovered ? VexaGlassTokens.borderStrong
                                                       : VexaGlassTokens.borderSubtle
    }

    Popup {
        id: list
        objectName: "languageList"
        y: root.height + 4
        x: root.width - width
        width: 260
        height: 320
        padding: 4
        background: Rectangle {
            radius: 9
            color: VexaProductPalette.groundStops(VexaProductPalette.studio)[1]
            border.width: 1
            border.color: VexaGlassTokens.borderStrong
        }
        contentItem: ListView {
            clip: true
            model: root.uiState.languageEntries
            currentIndex: -1
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }
            delegate: ItemDelegate {
                required property var modelData
                objectName: "language-" + modelData.value
                width: ListView.view.width - 10
                text: modelData.title
                highlighted: modelData.value === root.uiState.languageSelection
                font.pixelSize: 12
                Accessible.name: modelData.title
                contentItem: Text {
                    text: parent.text
                    font: parent.font
                    color: parent.highlighted ? root.accent : VexaGlassTokens.textPrimary
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                }
                background: Rectangle {
                    radius: 6
                    color: parent.hovered ? VexaGlassTokens.surface2 : "transparent"
                }
                onClicked: {
                    list.close()
                    root.uiState.pickLanguage(modelData.value)
                }
            }
        }
    }
}
