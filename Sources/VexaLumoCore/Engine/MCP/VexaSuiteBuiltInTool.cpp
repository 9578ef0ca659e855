/*
 * Gives each built-in suite tool its identifier, display texts and input rule; no tool is run
 * here. Texts start in one switch that maps a tool to a row of labels, and the public functions
 * look that row up again on every call and pick from it. Nothing is cached or shared between
 * calls, so they can be called in any order.
 */
#include "VexaLumoCore/Engine/MCP/VexaSuiteBuiltInTool.hpp"

#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/Localization/VexaPlatformText.hpp"

namespace {

using Tool = VexaSuiteBuiltInTool;

// Rows are filled by position and all six fields have the same type, so two swapped texts still
// compile; keep the order below. The fields are views that own nothing: a string built inside
// labels() would dangle once it returned, while literals last.
struct Labels {
    std::string_view placeholder;
    std::string_view symbol;
    std::string_view titleEN;
    std::string_view titleTR;
    std::string_view descriptionEN;
    std::string_view descriptionTR;
};

Labels labels(Tool tool) {
    switch (tool) {
        case Tool::memoryStatus:
            // Both titles come from one VexaPlatformText key, so a new wording goes there and not
            // here; the descriptions are plain literals.
            return {"",
                    "memorychip.fill",
                    vexaPlatformTextRow(VexaPlatformText::memoryStatusToolTitle).en,
                    vexaPlatformTextRow(VexaPlatformText::memoryStatusToolTitle).tr,
                    "Reads live physical RAM, swap, pressure level, and RodeDOZ virtual pools.",
                    "Canlı fiziksel RAM, swap, bellek baskısı ve RodeDOZ sanal havuzlarını okur."};
        case Tool::hardwarePulse:
            return {"",
                    "waveform.path.ecg",
                    "Hardware Pulse & Thermals",
                    "Donanım Nabzı & Sıcaklıklar",
                    "Reads live CPU/GPU load, SoC temperature, fan RPM, and system wattage from "
                    "ReriDevev.",
                    "ReriDevev'den canlı CPU/GPU yükü, SoC sıcaklığı, fan RPM ve sistem watt "
                    "değerlerini okur."};
        case Tool::findFiles:
            return {"invoice.pdf",
                    "magnifyingglass.circle.fill",
                    "Quick File Search (VexaFind)",
                    "Hızlı Dosya Ara (VexaFind)",
                    vexaPlatformTextRow(VexaPlatformText::findFilesToolDescription).en,
                    vexaPlatformTextRow(VexaPlatformText::findFilesToolDescription).tr};
        case Tool::composeMail:
            return {"Quarterly Update | Hi team, here is our weekly summary...",
                    "envelope.badge.shield.half.filled.fill",
                    "Compose Email Draft (VexaMail)",
                    "E-posta Taslağı Oluştur (VexaMail)",
                    "Hands off a subject/body draft directly to VexaMail via the Suite Command "
                    "Bus.",
                    "Konu/içerik taslağını Suite Command Bus üzerinden doğrudan VexaMail'e "
                    "iletir."};
        // Leaves the switch for the return below it, which also gives every path a result. A new
        // enumerator without its own case would therefore show the VexaRead texts.
        case Tool::saveToRead:
            break;
    }
    return {"https://en.wikipedia.org/wiki/Local-first_software",
            "book.pages.fill",
            "Save URL to Reading List (VexaRead)",
            "URL'yi Okuma Listesine Kaydet (VexaRead)",
            "Saves an HTTP/HTTPS article URL to VexaRead for offline reading.",
            "Bir HTTP/HTTPS makale bağlantısını çevrimdışı okuma için VexaRead'e kaydeder."};
}

}  // namespace

std::string_view id(VexaSuiteBuiltInTool tool) { return toRaw(tool); }

bool requiresInput(VexaSuiteBuiltInTool tool) {
    // Kept apart from labels(): a new tool counts as needing no input until it is named here.
    return tool == Tool::findFiles || tool == Tool::composeMail || tool == Tool::saveToRead;
}

std::string_view placeholderInput(VexaSuiteBuiltInTool tool) { return labels(tool).placeholder; }

std::string_view symbolName(VexaSuiteBuiltInTool tool) { return labels(tool).symbol; }

std::string title(VexaSuiteBuiltInTool tool, VexaLanguage language) {
    const auto texts = labels(tool);
    // Both languages are handed over and vexaText settles which one is returned; description()
    // works the same way.
    return vexaText(texts.titleEN, texts.titleTR, language);
}

std::string description(VexaSuiteBuiltInTool tool, VexaLanguage language) {
    const auto texts = labels(tool);
    return vexaText(texts.descriptionEN, texts.descriptionTR, language);
}
