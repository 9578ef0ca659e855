// The kit's one-stop AI settings card for a host app: the shared credits account with the app's
// caps, the provider and API key, and the model catalog, as three glass sections. The host hands
// in its configuration and whether it holds a key, and receives every change through the
// signals below: the card stores neither the configuration nor the key.
//   VexaAIUnifiedSettingsCard {
//       provider: host.provider; endpointURL: host.endpoint; model: host.model
//       hasSavedAPIKey: host.hasKey; offersClearAPIKey: true
//       creditsStore: VexaCreditsAccountStore; catalogStore: VexaAIModelCatalogStore
//       onConfigEdited: (provider, endpointURL, model) => host.apply(provider, endpointURL, model)
//       onSaveAPIKey: (key) => host.saveKey(key)
//   }
import QtQuick
import QtQuick.Layouts
import VexaKit

ColumnLayout {
    id: root

    // The host's configuration: a provider's raw value, the full chat address and the model.
    property string provider: "ollamaLocal"
    property string endpointURL
    property string model
    property bool hasSavedAPIKey: false
    // Whether the host can remove its key (a Clear button) and connect the app (a button).
    property bool offersClearAPIKey: false
    property bool offersConnectVexaLumo: false
    property color accentColor: VexaGlassTokens.accentViolet
    // A language code; empty follows the interface language.
    property string language
    property var creditsStore: null
    property var catalogStore: null
    readonly property VexaAIUnifiedSettingsUIState uiState: state

    signal configEdited(string provider, string endpointURL, string model)
    signal saveAPIKey(string key)
    signal clearAPIKey()
    signal connectVexaLumo()

    objectName: "VexaAIUnifiedSettingsCard"
    spacing: 14

    VexaAIUnifiedSettingsUIState {
        id: state
        provider: root.provider
        endpointURL: root.endpointURL
        model: root.model
        hasSavedAPIKey: root.hasSavedAPIKey
        offersClearAPIKey: root.offersClearAPIKey
        language: root.language
        creditsStore: root.creditsStore
        catalogStore: root.catalogStore
        onConfigEdited: (provider, endpointURL, model) =>
                        root.configEdited(provider, endpointURL, model)
        onSaveAPIKeyRequested: (key) => root.saveAPIKey(key)
        onClearAPIKeyRequested: root.clearAPIKey()
    }

    VexaGlassCard {
        id: creditsCard
        objectName: "aiCreditsCard"
        Layout.fillWidth: true
        padding: 16
        cornerRadius: 14
        implicitHeight: creditsSection.implicitHeight + 32
        VexaAICreditsBudgetSection {
            id: creditsSection
            width: creditsCard.width - 32
            store: root.creditsStore
            language: state.resolvedLanguage
            accentColor: root.accentColor
        }
    }
    VexaGlassCard {
        id: providerCard
        Layout.fillWidth: true
        padding: 16
        cornerRadius: 14
        implicitHeight: providerSection.implicitHeight + 32
        VexaAIProviderKeySection {
            id: providerSection
            width: providerCard.width - 32
            uiState: state
            accent: root.accentColor
            offersConnectVexaLumo: root.offersConnectVexaLumo
            onConnectVexaLumo: root.connectVexaLumo()
        }
    }
    VexaGlassCard {
        id: catalogCard
        Layout.fillWidth: true
        padding: 16
        cornerRadius: 14
        implicitHeight: catalogSection.implicitHeight + 32
        VexaAIModelCatalogSection {
            id: catalogSection
            width: catalogCard.width - 32
            uiState: state
            accent: root.accentColor
        }
    }

    Component.onCompleted: state.appear()
}
