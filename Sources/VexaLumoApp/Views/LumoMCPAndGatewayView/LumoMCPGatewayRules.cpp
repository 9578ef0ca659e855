/*
 * Works out what the gateway and MCP server cards show and accept. Plain functions take the
 * current state and return texts, tones and flags, leaving that state unchanged. Typed ports are
 * checked before they are stored, request logs become display rows, and server statuses become
 * colours and tooltips. The preset table is built once and serves both the lookup by ID and its
 * callers, while the fixed labels are gathered for one language at a time.
 */
#include "LumoMCPGatewayRules.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>

#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace lumo_mcp_gateway {

// Returns the port only when the whole text is a number from 1024 to 65535, so " +11439 " gives
// 11439 and "80a" gives none.
std::optional<std::uint16_t> portToStore(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    // One plus sign is dropped after trimming, so "++8080" and "+ 8080" still fail the digit check
    // below.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    // from_chars alone would take a leading minus and stop at the first stray character.
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint16_t port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    // The digits may still be too large for 16 bits: 70000 is reported as out of range here.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    // Refuses 0 and the system ports, which many systems reserve for privileged processes; 1024 is
    // the lowest port accepted.
    if (port <= 1023) return std::nullopt;
    return port;
}

// The running flag alone decides the status, its tone, the button title and whether the port can
// be edited, so these cannot contradict each other.
GatewayStatus gatewayStatus(bool isRunning, std::int64_t requestCount, VexaLanguage language) {
    GatewayStatus status;
    status.statusText = isRunning ? vexaText("Listening", "Dinliyor", language)
                                  : vexaText("Stopped", "Durdu", language);
    status.statusTone = isRunning ? Tone::success : Tone::textMuted;
    status.buttonTitle = isRunning ? vexaText("Stop Gateway", "Geçidi Durdur", language)
                                   : vexaText("Start Gateway", "Geçidi Başlat", language);
    status.portFieldEnabled = !isRunning;
    status.requestCountText =
        fmt::format("{} {}", requestCount, vexaText("req", "istek", language));
    return status;
}

std::string errorLine(const std::optional<std::string>& lastError) {
    // An error that is present but empty still gives the warning sign; only a missing one gives an
    // empty line.
    return lastError ? "⚠️ " + *lastError : std::string();
}

std::span<const LumoGatewayRequestLog> shownRequests(
    const std::vector<LumoGatewayRequestLog>& newestFirst) {
    // The span views the caller's vector, which must outlive it and stay unchanged meanwhile. The
    // min is needed because first() must not be asked for more elements than there are.
    return std::span(newestFirst).first(std::min(newestFirst.size(), kShownRequests));
}

RequestRow requestRow(const LumoGatewayRequestLog& log) {
    RequestRow row;
    row.statusText = fmt::format("{}", log.statusCode);
    // Redirects count as success: 302 is shown as success, 400 and above as danger.
    row.statusTone = log.statusCode > 399 ? Tone::danger : Tone::success;
    row.requestText = log.method + " " + log.path;
    // printf's rounding, as the "%.0f ms" the card has always shown: 12.6 reads 13, 0.4 reads 0.
    row.latencyText = fmt::format("{:.0f} ms", log.latencyMs);
    return row;
}

const std::vector<Preset>& quickPresets() {
    // Built on the first call and constant afterwards, so pointers into it stay valid. The npx and
    // uvx entries name an exact package version, so they do not move to a newer release by
    // themselves; -y skips npx's install prompt.
    static const std::vector<Preset> presets{
        {"zadazoredezodori",
         "ZadaZoredEzodori",
         "zadazoredezodori",
         {"mcp"},
         "globe",
         "Autonomous multi-agent Chromium browser",
         "Otonom çok ajanlı Chromium tarayıcısı"},
        {"filesystem",
         "Filesystem",
         "npx",
         {"-y", "@modelcontextprotocol/server-filesystem@2026.8.31", "~/Documents"},
         "folder.fill",
         "Read/write sandboxed local folders",
         "İzinli yerel klasör okuma/yazma"},
        {"fetch",
         "Fetch",
         "uvx",
         {"mcp-server-fetch==2026.10.24"},
         "arrow.down.doc.fill",
         "Fetch & convert web pages to Markdown",
         "Web sayfalarını Markdown olarak çek"},
        {"memory",
         "Memory",
         "npx",
         {"-y", "@modelcontextprotocol/server-memory@2026.8.31"},
         "brain",
         "Persistent local knowledge graph",
         "Kalıcı yerel bilgi grafiği"},
    };
    return presets;
}

const Preset* presetWithID(std::string_view id) {
    for (const Preset& preset : quickPresets()) {
        // IDs must match exactly, case included, unlike the server names in isPresetAdded. The
        // pointer returned belongs to the static table and must not be deleted.
        if (preset.id == id) return &preset;
    }
    return nullptr;
}

bool isPresetAdded(const Preset& preset, const std::vector<LumoMCPServerConfig>& servers) {
    return std::any_of(servers.begin(), servers.end(), [&](const LumoMCPServerConfig& server) {
        // Only the name is compared, so a server entered by hand as "memory" counts as the Memory
        // preset whatever command it runs.
        return vexa_unicode::equalsIgnoringCase(server.name, preset.name);
    });
}

std::string presetToolTip(const Preset& preset, VexaLanguage language) {
    return vexaText(preset.summaryEN, preset.summaryTR, language) + "\n" +
           commandLine(preset.command, preset.arguments);
}

std::string commandLine(std::string_view command, const std::vector<std::string>& arguments) {
    std::string line(command);
    // Arguments are joined without quoting, so the line is for reading: one that contains a blank
    // looks like two.
    for (const std::string& argument : arguments) line += " " + argument;
    return line;
}

Tone serverStatusTone(std::string_view lastStatus) {
    // The prefixes are case-sensitive, and a status with neither of them, an empty one included,
    // gets the neutral tone.
    if (lastStatus.starts_with("OK")) return Tone::success;
    if (lastStatus.starts_with("Error")) return Tone::danger;
    return Tone::textSecondary;
}

std::string serverStatusToolTip(std::string_view lastStatus, std::string_view serverExit) {
    // Without exit text there is no tooltip, even when a status exists.
    if (serverExit.empty()) return {};
    return std::string(lastStatus) + "\n\n" + std::string(serverExit);
}

bool discoverShowsSpinner(std::string_view serverID, std::string_view testingServerID) {
    // An empty testing ID means no test is running; checking it first keeps a server whose own ID
    // is empty from showing a spinner.
    return !testingServerID.empty() && serverID == testingServerID;
}

// One running test disables discovery for every server, not just the one being tested.
bool discoverEnabled(std::string_view testingServerID) { return testingServerID.empty(); }

std::string copyOutputTitle(bool copied, VexaLanguage language) {
    return copied ? vexaText("Copied", "Kopyalandı", language)
                  : vexaText("Copy", "Kopyala", language);
}

std::string longestToolName(const std::vector<LumoMCPToolInfo>& tools) {
    const LumoMCPToolInfo* longest = nullptr;
    // Starting below zero lets the first tool be chosen even if its name is empty.
    std::ptrdiff_t most = -1;
    for (const LumoMCPToolInfo& tool : tools) {
        const auto count = static_cast<std::ptrdiff_t>(vexa_unicode::graphemeCount(tool.name));
        // The strict comparison keeps the earliest of equally long names. Length is counted in
        // graphemes, so "ş" counts as one although it takes two bytes in UTF-8.
        if (count > most) {
            most = count;
            longest = &tool;
        }
    }
    return longest != nullptr ? longest->name : std::string();
}

std::string_view copyOutputSymbol(bool copied) { return copied ? "checkmark" : "doc.on.doc"; }

Texts texts(VexaLanguage language) {
    const VexaTextIn tr{language};
    // Fields given as plain literals read the same in both languages. Designated initialisers must
    // follow the order in which Texts declares its fields, so a new label has to go in the
    // matching place.
    return Texts{
        .gatewayTitle = tr("Loopback Suite AI Gateway (127.0.0.1 Only)",
                           "Yerel Suite AI Ağ Geçidi (Yalnızca 127.0.0.1)"),
        .gatewayDescription =
            tr("Exposes an OpenAI-compatible HTTP endpoint strictly bound to 127.0.0.1 so "
               "VexaMail, VexaPop, VexaPDF, and local scripts can call your active model & "
               "offline RAG without LAN exposure.",
               "Yalnızca 127.0.0.1 adresine bağlı OpenAI uyumlu HTTP uç noktası açar; VexaMail, "
               "VexaPop, VexaPDF ve yerel betikler ağa açılmadan aktif modelinizi ve çevrimdışı "
               "RAG'ı kullanabilir."),
        .copyURL = tr("Copy URL", "URL Kopyala"),
        .copyCurl = tr("Copy curl", "curl Kopyala"),
        .portLabel = "Port:",
        .portPlaceholder = "11439",
        .injectRAG = tr("Inject active RAG collections automatically",
                        "Aktif RAG koleksiyonlarını otomatik enjekte et"),
        .recentRequests = tr("Recent Loopback Requests", "Son Yerel İstekler"),
        .ragBadge = "RAG",
        .suiteTitle = tr("Built-in Trelvin Suite Tools", "Yerleşik Trelvin Suite Araçları"),
        .runTool = tr("Run Tool", "Aracı Çalıştır"),
        .serversTitle = tr("External Stdio MCP Servers (JSON-RPC 2.0)",
                           "Harici Stdio MCP Sunucuları (JSON-RPC 2.0)"),
        .presetsCaption = tr("1-Click Quick Presets", "Tek Tıkla Hızlı Ön Ayarlar"),
        .serverNameLabel = tr("Server Name", "Sunucu Adı"),
        .serverNamePlaceholder = tr("e.g. GitHub, SQLite", "örn. GitHub, SQLite"),
        .commandLabel = tr("Command", "Komut"),
        .commandPlaceholder = "npx / uvx / python3",
        .argumentsLabel = tr("Arguments (space-separated)", "Argümanlar (boşlukla ayrılmış)"),
        .argumentsPlaceholder = "-y @modelcontextprotocol/server-...",
        .envKeysLabel = tr("Env Keys (optional)", "Env Anahtarları (opsiyonel)"),
        .envKeysPlaceholder = "GITHUB_TOKEN, API_KEY",
        .addServer = tr("Add Server", "Sunucu Ekle"),
        .noServers = tr("No external stdio MCP servers configured yet. Click a quick preset "
                        "above or add any local MCP server to test JSON-RPC 2.0 tool discovery.",
                        "Henüz harici stdio MCP sunucusu eklenmedi. Yukarıdaki hızlı ön "
                        "ayarlardan birine tıklayın veya JSON-RPC 2.0 araç keşfi için yerel bir "
                        "sunucu ekleyin."),
        .discoverTools = tr("Discover Tools", "Araçları Keşfet"),
        .discovering = tr("Discovering tools…", "Araçlar keşfediliyor…"),
        .deleteServer = tr("Delete server", "Sunucuyu sil"),
        .serverSwitch = tr("Server enabled", "Sunucu etkin"),
        .argsJSONLabel = tr("Args JSON:", "Argüman JSON:"),
        .argsJSONPlaceholder = "{}",
        .outputCutNote = tr("Showing the beginning of the output. Copy takes all of it.",
                            "Çıktının başı gösteriliyor. Kopyala tamamını alır."),
    };
}

}  // namespace lumo_mcp_gateway
