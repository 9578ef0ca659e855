// The texts that tell the user a fact about this machine or how to work it: a key to press,
// where a thing is kept, what the hardware and the desktop are. Each is worded for Linux, in
// English and Turkish, in one table; every view, menu, tooltip and log line that shows one of
// them takes it from here, so a test can walk them all.
#pragma once

#include <fmt/format.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "VexaKit/Localization/VexaLanguage.hpp"

// Each value doubles as the row index in kVexaPlatformTexts, counting from 0 at quickAskMenuItem
// to 50 at vaultIndexingLine. A new text needs its enumerator and its row at the same position. No
// value is written out, since a gap in the numbering would break the indexing. Inserting an entry
// shifts the numbers after it, so code that has to remember a text should keep its name rather
// than its number.
enum class VexaPlatformText {
    // Keys.
    quickAskMenuItem,
    // Drops the "Toggle" of the menu item in English, while the Turkish is the same for both.
    // Since packs are keyed by the English text, a pack can still word the two differently.
    quickAskTrayItem,
    // Ctrl+Alt+M is plain wording here, not an argument. Five rows spell it out (menu item, tray
    // item, both hotkey results and startInTraySubtitle), so a changed shortcut means editing all
    // five in both languages.
    quickAskHotkeyRegistered,
    // Takes no argument, so it offers a conflict only as a possible cause; the actual reason for
    // the failure has to be reported separately.
    quickAskHotkeyFailed,
    // Identical in both languages, as it holds only a key name and a symbol.
    composerKeyHint,
    // Names Return and Ctrl+Return for sending and Alt+Return for a new line. composerSendToolTip
    // repeats the two sending keys, so the two texts must change together.
    composerKeyHintToolTip,
    composerSendToolTip,
    // The shortcut is part of the wording in both languages; promptTemplatesHeading does the same
    // with Ctrl+K.
    refreshModelsToolTip,
    promptTemplatesHeading,
    // Sits with the keys because it names the shortcut; the title it belongs to, startInTrayTitle,
    // is in the desktop group.
    startInTraySubtitle,
    // Where keys are kept.
    apiKeySavedToast,
    apiKeyRemovedToast,
    providersTab,
    providersCardTitle,
    // Tells the user how keys are stored and names VexaKeychainStore literally, so a change to
    // that class's name or way of storing must be carried into both languages.
    providersCardFootnote,
    keyringSavedPill,
    // The eight bullets are fixed characters of the text and say nothing about the length of the
    // saved key.
    keyringSavedPlaceholder,
    // Takes one argument, which opens the sentence in both languages: "X" gives "X requires an API
    // key saved in Settings (Keyring)." Asked for without an argument, the text comes back with
    // its braces still in place.
    missingAPIKey,
    // The desktop: login, tray and taskbar.
    languageAppliesAcross,
    // The Turkish ending in "VexaLumo'yu" follows the sound of the name, so replacing the name
    // means adapting the ending too. The same holds for hideFromTaskbarSubtitle and
    // defaultSystemPrompt.
    launchAtLoginTitle,
    launchAtLoginSubtitle,
    startInTrayTitle,
    hideFromTaskbarTitle,
    hideFromTaskbarSubtitle,
    // Reads "File" on screen, so searching the code for the visible word does not lead to this id.
    appMenuTitle,
    studioMenuTitle,
    // The machine.
    welcomeHeadline,
    // Ends in the single character "…", not three full stops. It is part of the English text and
    // so part of the key a pack uses.
    quickAskPlaceholder,
    // Addressed to the model rather than the user. The "[1], [2]" are literal citation marks, not
    // placeholders, so the text takes no arguments.
    defaultSystemPrompt,
    memoryFitComfortable,
    memoryFitTight,
    // The only one of the three memory verdicts that takes an argument: the budget, placed in
    // parentheses. It is inserted as given, so the caller passes it already formatted with its
    // unit.
    memoryFitExceeds,
    // The memory sizes in the catalog summaries are wording, not computed values; a changed
    // recommendation has to be edited in both languages.
    catalogQwen14BSummary,
    catalogQwen32BSummary,
    catalogLlama3BSummary,
    catalogLlama70BSummary,
    // Close to modelsCatalogTitle, but the English differs by the word "Model", which makes them
    // two separate pack keys with their own Turkish.
    curatedCatalogHeading,
    memoryStatusToolTitle,
    findFilesToolDescription,
    modelsMemoryCardTitle,
    modelsTotalRAMLabel,
    modelsHotLoadedToolTip,
    // Takes one argument, the address that was asked for models. English has it mid-sentence and
    // Turkish at the start, which works because each holds a single placeholder.
    modelsInstalledEmpty,
    modelsCatalogTitle,
    // Takes one argument, shown in parentheses. The percent sign needs no doubling, because fmt
    // gives meaning only to braces in plain text.
    installedLocallySummary,
    aiSettingsKeyHeading,
    // A second wording for an already saved key, which also invites replacing it;
    // keyringSavedPlaceholder shows bullets instead.
    aiSettingsSavedKeyPlaceholder,
    vmSwapTileLabel,
    vmSparseDiskTileLabel,
    // Files on this machine: the file manager and the PDF text reader.
    showInFileManager,
    // Must stay the last enumerator, because the row count check in VexaPlatformText.cpp is
    // derived from it. New texts go above it, with their rows above its row.
    vaultIndexingLine,
};

// The views own nothing. The rows are built from string literals, which live as long as the
// program, so a row's texts can be passed around without copying.
struct VexaPlatformTextRow {
    VexaPlatformText id;
    // Kept equal to the enumerator by hand, as the compile-time checks compare ids only. It must
    // also be unique: the lookup by name stops at the first match.
    std::string_view name;  // how QML names the text
    // Rewording this also changes the key under which packs hold their translation, so their
    // entries need the same edit.
    std::string_view en;
    // Needs the same placeholders as the English, because whichever text is chosen is formatted
    // with the same arguments.
    std::string_view tr;
};

// Every row, in the order of the enumeration. Log lines and the model's default instructions
// are written in English; their Turkish stands for language packs and the text walk.
inline constexpr std::array kVexaPlatformTexts{
    VexaPlatformTextRow{VexaPlatformText::quickAskMenuItem, "quickAskMenuItem",
                        "Toggle Quick Ask Capsule (Ctrl+Alt+M)", "Hızlı Sor Kapsülü (Ctrl+Alt+M)"},
    VexaPlatformTextRow{VexaPlatformText::quickAskTrayItem, "quickAskTrayItem",
                        "Quick Ask Capsule (Ctrl+Alt+M)", "Hızlı Sor Kapsülü (Ctrl+Alt+M)"},
    VexaPlatformTextRow{VexaPlatformText::quickAskHotkeyRegistered, "quickAskHotkeyRegistered",
                        "Registered global Quick Ask hotkey Ctrl+Alt+M",
                        "Genel Hızlı Sor kısayolu Ctrl+Alt+M kaydedildi"},
    VexaPlatformTextRow{
        VexaPlatformText::quickAskHotkeyFailed, "quickAskHotkeyFailed",
        "Could not register global hotkey Ctrl+Alt+M (may conflict with another app)",
        "Genel kısayol Ctrl+Alt+M kaydedilemedi (başka bir uygulamayla çakışıyor olabilir)"},
    VexaPlatformTextRow{VexaPlatformText::composerKeyHint, "composerKeyHint", "Ctrl+↵", "Ctrl+↵"},
    VexaPlatformTextRow{VexaPlatformText::composerKeyHintToolTip, "composerKeyHintToolTip",
                        "Press Return or Ctrl+Return to send (Alt+Return for new line)",
                        "Göndermek için Return veya Ctrl+Return (yeni satır için Alt+Return)"},
    VexaPlatformTextRow{VexaPlatformText::composerSendToolTip, "composerSendToolTip",
                        "Send message (Return or Ctrl+Return)",
                        "Mesaj gönder (Return veya Ctrl+Return)"},
    VexaPlatformTextRow{VexaPlatformText::refreshModelsToolTip, "refreshModelsToolTip",
                        "Refresh local models (Ctrl+R)", "Yerel modelleri yenile (Ctrl+R)"},
    VexaPlatformTextRow{VexaPlatformText::promptTemplatesHeading, "promptTemplatesHeading",
                        "Prompt Templates (Ctrl+K)", "İstem Şablonları (Ctrl+K)"},
    VexaPlatformTextRow{VexaPlatformText::startInTraySubtitle, "startInTraySubtitle",
                        "Keep Quick Ask (Ctrl+Alt+M) & Loopback AI Gateway running silently "
                        "without opening Studio on launch",
                        "Başlangıçta Stüdyo penceresini açmadan Hızlı Sor (Ctrl+Alt+M) ve AI Ağ "
                        "Geçidini hazır tutar"},
    VexaPlatformTextRow{VexaPlatformText::apiKeySavedToast, "apiKeySavedToast",
                        "Saved API key securely in the system keyring",
                        "API anahtarı sistem anahtarlığına güvenle kaydedildi"},
    VexaPlatformTextRow{VexaPlatformText::apiKeyRemovedToast, "apiKeyRemovedToast",
                        "Removed API key from the system keyring",
                        "API anahtarı sistem anahtarlığından silindi"},
    VexaPlatformTextRow{VexaPlatformText::providersTab, "providersTab", "Providers & Keyring",
                        "Sağlayıcılar & Anahtarlık"},
    VexaPlatformTextRow{VexaPlatformText::providersCardTitle, "providersCardTitle",
                        "Inference Providers & Keyring API Keys",
                        "Çıkarım Sağlayıcıları & Anahtarlık API Anahtarları"},
    VexaPlatformTextRow{VexaPlatformText::providersCardFootnote, "providersCardFootnote",
                        "All API keys are stored encrypted in the system keyring via "
                        "VexaKeychainStore — never written in plaintext to disk or logs.",
                        "Tüm API anahtarları VexaKeychainStore üzerinden sistem anahtarlığında "
                        "şifreli saklanır — diske veya loglara düz metin yazılmaz."},
    VexaPlatformTextRow{VexaPlatformText::keyringSavedPill, "keyringSavedPill", "Keyring Saved",
                        "Anahtarlıkta"},
    VexaPlatformTextRow{VexaPlatformText::keyringSavedPlaceholder, "keyringSavedPlaceholder",
                        "•••••••• (saved in Keyring)", "•••••••• (Anahtarlıkta kayıtlı)"},
    VexaPlatformTextRow{VexaPlatformText::missingAPIKey, "missingAPIKey",
                        "{} requires an API key saved in Settings (Keyring).",
                        "{} için Ayarlarda (Anahtarlık) kayıtlı bir API anahtarı gerekir."},
    VexaPlatformTextRow{VexaPlatformText::languageAppliesAcross, "languageAppliesAcross",
                        "Applies instantly across Studio, Quick Ask, and System Tray",
                        "Stüdyo, Hızlı Sor ve Sistem Tepsisinde anında uygulanır"},
    VexaPlatformTextRow{VexaPlatformText::launchAtLoginTitle, "launchAtLoginTitle",
                        "Launch VexaLumo at Login", "Oturum Açılışında VexaLumo'yu Başlat"},
    VexaPlatformTextRow{VexaPlatformText::launchAtLoginSubtitle, "launchAtLoginSubtitle",
                        "Automatically start when you sign in",
                        "Oturum açıldığında otomatik başlat"},
    VexaPlatformTextRow{VexaPlatformText::startInTrayTitle, "startInTrayTitle",
                        "Start in System Tray Only", "Yalnızca Sistem Tepsisinde Başlat"},
    VexaPlatformTextRow{VexaPlatformText::hideFromTaskbarTitle, "hideFromTaskbarTitle",
                        "Hide from Taskbar (System Tray Mode)",
                        "Görev Çubuğunda Gizle (Sistem Tepsisi Modu)"},
    VexaPlatformTextRow{VexaPlatformText::hideFromTaskbarSubtitle, "hideFromTaskbarSubtitle",
                        "Run VexaLumo cleanly from the system tray",
                        "VexaLumo'yu yalnızca sistem tepsisinden yönetin"},
    VexaPlatformTextRow{VexaPlatformText::appMenuTitle, "appMenuTitle", "File", "Dosya"},
    VexaPlatformTextRow{VexaPlatformText::studioMenuTitle, "studioMenuTitle", "Studio", "Stüdyo"},
    VexaPlatformTextRow{VexaPlatformText::welcomeHeadline, "welcomeHeadline",
                        "Private Local AI Studio", "Özel Yerel Yapay Zekâ Stüdyosu"},
    VexaPlatformTextRow{VexaPlatformText::quickAskPlaceholder, "quickAskPlaceholder",
                        "Ask anything privately on your computer…",
                        "Bilgisayarınızda özel olarak istediğinizi sorun…"},
    VexaPlatformTextRow{
        VexaPlatformText::defaultSystemPrompt, "defaultSystemPrompt",
        "You are VexaLumo, a private, local-first AI studio on Linux. Provide clear, structured, "
        "accurate answers. When grounded document citations [1], [2] are supplied, cite them "
        "faithfully and avoid fabricating facts.",
        "Sen VexaLumo'sun: Linux üzerinde gizli, yerel öncelikli bir yapay zekâ stüdyosu. Açık, "
        "düzenli ve doğru yanıtlar ver. Dayanak belge alıntıları [1], [2] verildiğinde onlara "
        "sadakatle atıf yap ve bilgi uydurma."},
    VexaPlatformTextRow{VexaPlatformText::memoryFitComfortable, "memoryFitComfortable",
                        "Runs smoothly in memory with room for the system & sibling apps.",
                        "Bellekte sistem ve diğer uygulamalarla rahatça çalışır."},
    VexaPlatformTextRow{VexaPlatformText::memoryFitTight, "memoryFitTight",
                        "Fits within safe memory budget, though heavy browser tabs may trigger "
                        "swap.",
                        "Güvenli bellek bütçesine sığar; yoğun sekmeler açıkken swap artabilir."},
    VexaPlatformTextRow{VexaPlatformText::memoryFitExceeds, "memoryFitExceeds",
                        "Exceeds safe memory budget ({}); expect heavy swapping or slow tokens/s.",
                        "Güvenli bellek bütçesini ({}) aşıyor; yoğun swap veya düşük hız "
                        "beklenir."},
    VexaPlatformTextRow{VexaPlatformText::catalogQwen14BSummary, "catalogQwen14BSummary",
                        "Sweet spot for 16-24 GB machines with deep reasoning & coding.",
                        "16-24 GB makineler için derin akıl yürütme ve kodlama dengesi."},
    VexaPlatformTextRow{VexaPlatformText::catalogQwen32BSummary, "catalogQwen32BSummary",
                        "Desktop-class 32B reasoning powerhouse for 32 GB+ memory.",
                        "32 GB+ bellek için masaüstü sınıfı 32B akıl yürütme gücü."},
    VexaPlatformTextRow{VexaPlatformText::catalogLlama3BSummary, "catalogLlama3BSummary",
                        "Instant response model ideal for Quick Ask capsule and 8 GB machines.",
                        "Hızlı Sor kapsülü ve 8 GB makineler için anlık yanıt veren hafif model."},
    VexaPlatformTextRow{VexaPlatformText::catalogLlama70BSummary, "catalogLlama70BSummary",
                        "Frontier open-weights 70B model built for high-memory workstations.",
                        "Yüksek bellekli iş istasyonları için 70B açık ağırlıklı lider model."},
    VexaPlatformTextRow{VexaPlatformText::curatedCatalogHeading, "curatedCatalogHeading",
                        "Curated Local Catalog", "Yerel Model Kataloğu"},
    VexaPlatformTextRow{VexaPlatformText::memoryStatusToolTitle, "memoryStatusToolTitle",
                        "Memory & RodeDOZ Status", "Bellek & RodeDOZ Durumu"},
    VexaPlatformTextRow{VexaPlatformText::findFilesToolDescription, "findFilesToolDescription",
                        "Triggers VexaFind quick search with a query string across your computer.",
                        "Bilgisayarınız genelinde bir arama sorgusuyla VexaFind hızlı aramayı "
                        "tetikler."},
    VexaPlatformTextRow{VexaPlatformText::modelsMemoryCardTitle, "modelsMemoryCardTitle",
                        "System Memory & Hardware Telemetry",
                        "Sistem Belleği & Donanım Telemetrisi"},
    VexaPlatformTextRow{VexaPlatformText::modelsTotalRAMLabel, "modelsTotalRAMLabel", "System RAM",
                        "Sistem RAM"},
    VexaPlatformTextRow{VexaPlatformText::modelsHotLoadedToolTip, "modelsHotLoadedToolTip",
                        "Hot-loaded in Memory", "Bellekte yüklü"},
    VexaPlatformTextRow{VexaPlatformText::modelsInstalledEmpty, "modelsInstalledEmpty",
                        "No local models detected at {}. Start Ollama / MLX Server / LM Studio "
                        "or pull a model from the Local Catalog below.",
                        "{} adresinde yerel model algılanmadı. Ollama / MLX Server / LM Studio "
                        "başlatın veya aşağıdaki Yerel Katalogdan bir model indirin."},
    VexaPlatformTextRow{VexaPlatformText::modelsCatalogTitle, "modelsCatalogTitle",
                        "Curated Local Model Catalog", "Seçkin Yerel Model Kataloğu"},
    VexaPlatformTextRow{VexaPlatformText::installedLocallySummary, "installedLocallySummary",
                        "Installed locally on this computer ({}). 100% offline.",
                        "Bu bilgisayarda yerel olarak kurulu ({}). %100 çevrimdışı."},
    VexaPlatformTextRow{VexaPlatformText::aiSettingsKeyHeading, "aiSettingsKeyHeading",
                        "API Key (system keyring)", "API Anahtarı (sistem anahtarlığı)"},
    VexaPlatformTextRow{VexaPlatformText::aiSettingsSavedKeyPlaceholder,
                        "aiSettingsSavedKeyPlaceholder",
                        "Saved in Keyring — enter a new key to replace…",
                        "Anahtarlıkta kayıtlı — değiştirmek için yeni anahtar girin…"},
    // The memory app's swap and its mounted sparse disk images, as this system has them.
    VexaPlatformTextRow{VexaPlatformText::vmSwapTileLabel, "vmSwapTileLabel", "Linux Swap",
                        "Linux Swap"},
    VexaPlatformTextRow{VexaPlatformText::vmSparseDiskTileLabel, "vmSparseDiskTileLabel",
                        "Virtual Sparse Disk", "Sanal Seyrek Disk"},
    VexaPlatformTextRow{VexaPlatformText::showInFileManager, "showInFileManager",
                        "Show in File Manager", "Dosya Yöneticisinde Göster"},
    VexaPlatformTextRow{VexaPlatformText::vaultIndexingLine, "vaultIndexingLine",
                        "100% offline SHA-256 incremental indexing · Poppler · BM25 + Cosine",
                        "%100 çevrimdışı SHA-256 artımlı indeksleme · Poppler · BM25 + Kosinüs"},
};

// Does no range check, so the id must be a declared enumerator and not a number cast from outside;
// for text input, vexaPlatformTextNamed yields a valid id or nothing. The reference points into
// the constant table and stays valid for the whole run.
constexpr const VexaPlatformTextRow& vexaPlatformTextRow(VexaPlatformText id) {
    // For example, missingAPIKey has the value 17 and its row is element 17.
    return kVexaPlatformTexts[static_cast<std::size_t>(id)];
}

// Compares whole names, case included, row by row. An unknown or empty name gives nullopt, which
// the caller must handle before asking for the text.
std::optional<VexaPlatformText> vexaPlatformTextNamed(std::string_view name);

// The text in `language` (other languages through their packs, keyed by the English text). A
// text with "{}" takes its arguments in that order.
std::string vexaPlatformText(VexaPlatformText id, VexaLanguage language);

// With no extra arguments both overloads match equally well and the language prefers the one that
// is not a template. The call in the body relies on this: it fetches the raw text instead of
// calling itself again.
template <typename... Arguments>
std::string vexaPlatformText(VexaPlatformText id, VexaLanguage language, Arguments&&... arguments) {
    // The text is known only at run time, so fmt::runtime turns off the compile-time format check.
    // A placeholder without an argument, or a malformed brace in a translation, makes fmt throw
    // fmt::format_error; surplus arguments are ignored.
    return fmt::format(fmt::runtime(vexaPlatformText(id, language)),
                       std::forward<Arguments>(arguments)...);
}
