// The app's glass controls in their states: segmented controls, dropdowns, steppers, search
// fields, status pills and relative-time labels, in the gallery's language.
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import VexaKit
import VexaLumo

ColumnLayout {
    id: section

    spacing: 16

    readonly property string language: gallery.language
    readonly property color accent: VexaProductPalette.accentColor(VexaProductPalette.studio)

    component SectionTitle: Text {
        color: VexaGlassTokens.textSecondary
        font.pixelSize: 12
        font.weight: Font.DemiBold
    }
    component Caption: Text {
        color: VexaGlassTokens.textMuted
        font.pixelSize: 11
        textFormat: Text.PlainText
    }

    VexaGlassCard {
        Layout.fillWidth: true
        ColumnLayout {
            width: parent.width
            spacing: 10
            SectionTitle { text: gallery.text("Segmented controls", "Bölümlü denetimler") }
            LumoGlassSegmentedControl {
                objectName: "galleryTabs"
                accent: section.accent
                accessibleName: gallery.text("Workspace", "Çalışma alanı")
                options: [
                    {value: "ragVault", title: gallery.text("RAG Vault", "RAG Kasası"),
                     symbolName: "books.vertical.fill"},
                    {value: "mcpAndGateway", title: gallery.text("Tools & Gateway", "Araçlar ve Ağ Geçidi"),
                     symbolName: "network.badge.shield.half.filled"},
                    {value: "modelsAndMemory", title: gallery.text("Models", "Modeller"),
                     symbolName: "cpu.fill",
                     helpText: gallery.text("Models and memory", "Modeller ve bellek")}
                ]
                selection: "mcpAndGateway"
            }
            RowLayout {
                spacing: 12
                LumoGlassSegmentedControl {
                    id: contextPicker
                    objectName: "galleryContextLength"
                    compact: true
                    accent: section.accent
                    accessibleName: gallery.text("Context length", "Bağlam uzunluğu")
                    options: [{value: 4096, title: "4K"}, {value: 8192, title: "8K"},
                              {value: 16384, title: "16K"}, {value: 32768, title: "32K"}]
                    selection: 1234
                }
                Text {
                    objectName: "galleryContextSelection"
                    text: gallery.text("Selection: ", "Seçim: ") + contextPicker.selection
                    color: VexaGlassTokens.textSecondary
                    font.pixelSize: 12
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            Caption {
                text: gallery.text("Compact; a selection of 1234 matches no segment.",
                                   "Sıkışık; 1234 seçimi hiçbir bölüme uymaz.")
            }
        }
    }

    VexaGlassCard {
        Layout.fillWidth: true
        ColumnLayout {
            width: parent.width
            spacing: 10
            SectionTitle { text: gallery.text("Dropdown buttons", "Açılır düğmeler") }
            Flow {
                Layout.fillWidth: true
                spacing: 10
                LumoGlassDropdownButton {
                    objectName: "galleryProviderMenu"
                    title: "Ollama"
                    statusDotColor: VexaGlassTokens.success
                    symbolName: "cpu.fill"
                    accent: section.accent
                    MenuItem { text: "Ollama" }
                    MenuItem { text: "LM Studio" }
                }
                LumoGlassDropdownButton {
                    title: "qwen2.5-coder:32b-instruct-q4_K_M"
                    isMonospaced: true
                    maxLabelWidth: 150
                    accent: section.accent
                    MenuItem { text: "qwen2.5-coder:32b-instruct-q4_K_M" }
                    MenuItem { text: "llama3.2:3b" }
                }
                LumoGlassDropdownButton {
                    title: gallery.text("Unreachable", "Ulaşılamıyor")
                    statusDotColor: VexaGlassTokens.danger
                    compact: true
                    accent: section.accent
                    MenuItem { text: gallery.text("Retry", "Yeniden dene") }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                LumoGlassDropdownButton {
                    title: gallery.text("All collections", "Tüm koleksiyonlar")
                    symbolName: "square.stack.3d.up.fill"
                    expandWidth: true
                    accent: section.accent
                    MenuItem { text: gallery.text("All collections", "Tüm koleksiyonlar") }
                }
            }
            Caption {
                text: gallery.text("Status dot and symbol; monospaced, cut in the middle; compact; full width.",
                                   "Durum noktası ve simge; eş aralıklı, ortadan kısaltılmış; sıkışık; tam genişlik.")
            }
        }
    }

    VexaGlassCard {
        Layout.fillWidth: true
        ColumnLayout {
            width: parent.width
            spacing: 8
            SectionTitle { text: gallery.text("Steppers", "Adım düğmeleri") }
            LumoGlassStepperRow {
                objectName: "galleryTopK"
                Layout.fillWidth: true
                title: gallery.text("Top-K retrieved snippets", "Getirilen en iyi K parça")
                subtitle: gallery.text("0 to 20 in steps of 5", "5'er adımla 0 ile 20 arası")
                value: 7
                lower: 0
                upper: 20
                step: 5
                accent: section.accent
                language: section.language
            }
            LumoGlassStepperRow {
                Layout.fillWidth: true
                title: gallery.text("Chunk size", "Parça boyutu")
                value: 900
                lower: 200
                upper: 4000
                step: 100
                unit: gallery.text("chars", "karakter")
                accent: section.accent
                language: section.language
            }
            LumoGlassStepperRow {
                Layout.fillWidth: true
                title: gallery.text("Maximum output tokens", "En fazla çıktı belirteci")
                subtitle: gallery.text("Plain digits, no grouping", "Düz rakamlar, gruplama yok")
                value: 12000
                lower: 256
                upper: 32768
                step: 256
                accent: section.accent
                language: section.language
            }
            LumoGlassStepperRow {
                Layout.fillWidth: true
                title: gallery.text("Below its range", "Aralığının altında")
                value: -5
                lower: 0
                upper: 20
                step: 5
                accent: section.accent
                language: section.language
            }
        }
    }

    VexaGlassCard {
        Layout.fillWidth: true
        ColumnLayout {
            width: parent.width
            spacing: 10
            SectionTitle { text: gallery.text("Search and status", "Arama ve durum") }
            RowLayout {
                spacing: 10
                LumoGlassSearchField {
                    objectName: "gallerySearch"
                    Layout.preferredWidth: 260
                    placeholder: gallery.text("Filter documents…", "Belgeleri süz…")
                    accent: section.accent
                    language: section.language
                }
                LumoGlassSearchField {
                    Layout.preferredWidth: 220
                    compact: true
                    placeholder: gallery.text("Search chats", "Sohbetlerde ara")
                    text: "vector index"
                    accent: section.accent
                    language: section.language
                }
            }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                LumoStatusPill {
                    text: gallery.text("Running", "Çalışıyor")
                    color: VexaGlassTokens.success
                    showDot: true
                }
                LumoStatusPill {
                    text: "Swap 2.1 GB"
                    color: VexaGlassTokens.warning
                    symbolName: "exclamationmark.triangle.fill"
                }
                LumoStatusPill {
                    text: gallery.text("Offline", "Çevrimdışı")
                    color: VexaGlassTokens.danger
                    symbolName: "xmark.octagon.fill"
                }
                LumoStatusPill {
                    text: "127.0.0.1:11439"
                    color: section.accent
                    isMonospaced: true
                    showDot: true
                    symbolName: "bolt.fill"
                }
                LumoStatusPill {
                    text: "RAG"
                    color: VexaGlassTokens.textSecondary
                }
            }
        }
    }

    VexaGlassCard {
        Layout.fillWidth: true
        ColumnLayout {
            width: parent.width
            spacing: 10
            SectionTitle { text: gallery.text("Relative time", "Göreli zaman") }
            Flow {
                Layout.fillWidth: true
                spacing: 14
                Repeater {
                    model: [59, 60, 3599, 3600, 86399, 86400, 2591999, 2592000, 400 * 86400, -3600]
                    Column {
                        required property int modelData
                        spacing: 2
                        Text {
                            text: LumoGlassControls.shortLabelForAge(modelData, section.language)
                            color: VexaGlassTokens.textPrimary
                            font.pixelSize: 13
                            font.weight: Font.DemiBold
                            textFormat: Text.PlainText
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        Caption { text: modelData + " s" }
                    }
                }
            }
        }
    }
}
