// The kit's unified AI settings card, which no window of the app places, in a host that keeps
// its configuration and key the way a host app would, over the gallery's fixture stores.
import QtQuick
import QtQuick.Layouts
import VexaKit

ColumnLayout {
    id: host

    property string provider: "openAI"
    property string endpoint: "https://api.openai.com/v1/chat/completions"
    property string model: "gpt-4o-mini"
    property bool hasKey: true

    spacing: 10

    Text {
        text: gallery.text("Unified AI settings card", "Birleşik AI ayar kartı")
        color: VexaGlassTokens.textSecondary
        font.pixelSize: 12
        font.weight: Font.DemiBold
    }
    VexaAIUnifiedSettingsCard {
        objectName: "galleryUnifiedAISettings"
        Layout.fillWidth: true
        provider: host.provider
        endpointURL: host.endpoint
        model: host.model
        hasSavedAPIKey: host.hasKey
        offersClearAPIKey: true
        offersConnectVexaLumo: true
        accentColor: VexaProductPalette.accentColor(VexaProductPalette.studio)
        language: gallery.language
        creditsStore: galleryCreditsStore
        catalogStore: galleryCatalogStore
        onConfigEdited: (provider, endpointURL, model) => {
            host.provider = provider
            host.endpoint = endpointURL
            host.model = model
        }
        onSaveAPIKey: host.hasKey = true
        onClearAPIKey: host.hasKey = false
    }
}
