// The retrieval defaults: how many snippets a query injects, and the chunk size and overlap that
// the next indexing run uses. The card does not relate overlap to chunk size.
import QtQuick
import QtQuick.Layouts
import VexaKit
import VexaLumo

VexaGlassCard {
    id: root
    objectName: "ragDefaultsCard"
    property LumoSettingsUIState uiState
    property color accent: VexaGlassTokens.accentViolet
    property string language: "en"

    padding: 16
    cornerRadius: 14
    implicitHeight: column.implicitHeight + 32

    ColumnLayout {
        id: column
        width: root.width - 32
        spacing: 10

        VexaSymbolHeadline {
            symbol: "books.vertical.fill"
            text: LumoGlassControls.text("Offline RAG Retrieval Defaults",
                                         "Çevrimdışı RAG Varsayılanları", root.language)
            color: root.accent
            symbolSize: 16
            pixelSize: 14
        }
        Repeater {
            model: ["ragTopK", "ragChunkChars", "ragChunkOverlap"]
            delegate: LumoSettingsStepper {
                required property string modelData
                Layout.fillWidth: true
                field: modelData
                uiState: root.uiState
                accent: root.accent
                language: root.language
            }
        }
    }
}
