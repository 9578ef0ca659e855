// The providers tab's keys card: a test button for the active provider, the keychain note and
// one row per provider, where a provider is made active, its endpoint edited and its key saved
// to or removed from the keyring.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

VexaGlassCard {
    id: root
    objectName: "providersAndKeychainCard"
    property LumoSettingsUIState uiState
    property color accent: VexaGlassTokens.accentViolet
    property string language: "en"

    padding: 16
    cornerRadius: 14
    implicitHeight: column.implicitHeight + 32

    ColumnLayout {
        id: column
        width: root.width - 32
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            VexaSymbolHeadline {
                symbol: "key.fill"
                text: LumoGlassControls.platformText("providersCardTitle", root.language)
                color: root.accent
                symbolSize: 16
                pixelSize: 14
                Layout.fillWidth: true
            }
            VexaGlassButton {
                objectName: "testActiveButton"
                symbol: "bolt.horizontal.fill"
                text: LumoGlassControls.text("Test Active", "Aktifi Test Et", root.language)
                enabled: !LumoStudio.models.isRefreshingModels
                onClicked: root.uiState.testActive()
            }
        }
        Text {
            Layout.fillWidth: true
            text: LumoGlassControls.platformText("providersCardFootnote", root.language)
            color: VexaGlassTokens.textSecondary
            font.pixelSize: 12  // 11.5 points
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Repeater {
            model: root.uiState.providers
            delegate: LumoProviderRow {
                required property string modelData
                Layout.fillWidth: true
                provider: modelData
                uiState: root.uiState
                accent: root.accent
                language: root.language
            }
        }
    }
}
