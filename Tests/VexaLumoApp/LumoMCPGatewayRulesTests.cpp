// The tools and gateway workspace's rules: the port a Start or Stop press stores, the gateway
// card's status and request rows, the quick presets (pinned) and their added mark, a server
// row's command line, status colour and Discover state, and the fixed texts in both languages.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "VexaLumoApp/Views/LumoMCPAndGatewayView/LumoMCPGatewayRules.hpp"

namespace {

using namespace lumo_mcp_gateway;

// The accepted range is 1024 to 65535, tested on both sides of each end. Blanks and tabs around
// the number and a single leading plus are allowed; anything else beside ASCII digits refuses the
// whole text, so "9000x" is not read as 9000.
TEST(LumoMCPGatewayRules, PortFieldStoresOnlyAWholePortAbove1023) {
    struct Case {
        const char* text;
        std::optional<std::uint16_t> stored;
    };
    // 65536 and 70000 don't fit the 16-bit result, so the range has to be checked before
    // narrowing. Cut to 16 bits, 70000 would become 4464 and pass for a valid port.
    const Case cases[] = {
        {"8080", 8080},
        {" 9000 ", 9000},
        {"\t9000\t", 9000},
        {"+9000", 9000},
        {"1024", 1024},
        {"65535", 65535},
        {"1023", std::nullopt},
        {"80", std::nullopt},
        {"0", std::nullopt},
        {"70000", std::nullopt},
        {"65536", std::nullopt},
        {"9000x", std::nullopt},
        {"x9000", std::nullopt},
        {"90 00", std::nullopt},
        {"-9000", std::nullopt},
        {"++9000", std::nullopt},
        {"+", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        // Line breaks are not the blanks the field trims.
        {"9000\n", std::nullopt},
        {"9000.0", std::nullopt},
        {"٩٠٠٠", std::nullopt},
    };
    // The quotes round the text make leading and trailing blanks visible in a failure message.
    for (const Case& c : cases) EXPECT_EQ(portToStore(c.text), c.stored) << '"' << c.text << '"';
}

TEST(LumoMCPGatewayRules, GatewayStatusFollowsRunningInBothLanguages) {
    struct Case {
        bool running;
        std::int64_t count;
        VexaLanguage language;
        const char* status;
        Tone tone;
        const char* button;
        const char* countText;
    };
    // The count is shown whether or not the gateway runs, as the stopped row with 3 requests pins,
    // and its digits are not grouped: 12345 stays "12345".
    const Case cases[] = {
        {false, 0, VexaLanguage::en, "Stopped", Tone::textMuted, "Start Gateway", "0 req"},
        {true, 0, VexaLanguage::en, "Listening", Tone::success, "Stop Gateway", "0 req"},
        {true, 12345, VexaLanguage::en, "Listening", Tone::success, "Stop Gateway", "12345 req"},
        {false, 3, VexaLanguage::tr, "Durdu", Tone::textMuted, "Geçidi Başlat", "3 istek"},
        {true, 0, VexaLanguage::tr, "Dinliyor", Tone::success, "Geçidi Durdur", "0 istek"},
    };
    for (const Case& c : cases) {
        const GatewayStatus status = gatewayStatus(c.running, c.count, c.language);
        EXPECT_EQ(status.statusText, c.status);
        EXPECT_EQ(status.statusTone, c.tone);
        EXPECT_EQ(status.buttonTitle, c.button);
        // The port can be edited only while the gateway is stopped, so the expected value follows
        // from the running flag and needs no column of its own.
        EXPECT_EQ(status.portFieldEnabled, !c.running);
        EXPECT_EQ(status.requestCountText, c.countText);
    }
    // No error gives an empty line, without the warning sign that goes before a message.
    EXPECT_EQ(errorLine(std::nullopt), "");
    EXPECT_EQ(errorLine("Address already in use"), "⚠️ Address already in use");
}

TEST(LumoMCPGatewayRules, RequestRowsShowCodeRequestAndWholeMillisecondsOfTheNewestSix) {
    struct Case {
        std::int64_t status;
        double latency;
        const char* statusText;
        Tone tone;
        const char* latencyText;
    };
    // Statuses from 400 up take the danger tone and those below it success, including 0. Latency
    // is rounded as printf does it, where an exact half goes to the even neighbour: 2.5 gives "2
    // ms", while std::round would give 3. 1234.49 goes down to 1234 and 12.6 up to 13.
    const Case cases[] = {
        {200, 12.6, "200", Tone::success, "13 ms"},
        {399, 0.4, "399", Tone::success, "0 ms"},
        {400, 1234.49, "400", Tone::danger, "1234 ms"},
        {503, 2.5, "503", Tone::danger, "2 ms"},
        {0, 0, "0", Tone::success, "0 ms"},
    };
    for (const Case& c : cases) {
        const RequestRow row = requestRow({.method = "POST",
                                           .path = "/v1/chat/completions",
                                           .statusCode = c.status,
                                           .latencyMs = c.latency});
        EXPECT_EQ(row.statusText, c.statusText);
        EXPECT_EQ(row.statusTone, c.tone) << c.status;
        EXPECT_EQ(row.requestText, "POST /v1/chat/completions");
        EXPECT_EQ(row.latencyText, c.latencyText) << c.latency;
        // The same figure printf gives the "%.0f ms" of the card.
        char printed[64];
        std::snprintf(printed, sizeof printed, "%.0f ms", c.latency);
        EXPECT_EQ(row.latencyText, printed);
    }
    // A path is shown as it came, whatever it holds.
    EXPECT_EQ(requestRow({.method = "GET", .path = "/<b>x</b>?a=1&b=2"}).requestText,
              "GET /<b>x</b>?a=1&b=2");

    std::vector<LumoGatewayRequestLog> logs;
    // Nine entries with the ids 0 to 8 are put in, and 0 to 5 must come out in the same order. The
    // function takes the front of the list and doesn't sort, so these are the newest six only if
    // the list is kept newest first.
    for (int index = 0; index < 9; ++index) logs.push_back({.id = std::to_string(index)});
    const auto six = shownRequests(logs);
    ASSERT_EQ(six.size(), 6u);
    EXPECT_EQ(six.front().id, "0");
    EXPECT_EQ(six.back().id, "5");
    // With fewer than six entries all of them are returned, here two, and an empty list gives an
    // empty result.
    logs.resize(2);
    EXPECT_EQ(shownRequests(logs).size(), 2u);
    EXPECT_TRUE(shownRequests({}).empty());
}

TEST(LumoMCPGatewayRules, PresetsAreTheFourInOrderAndRunPublishedPackagesAtExactVersions) {
    struct Case {
        const char* id;
        const char* name;
        const char* command;
        std::vector<std::string> arguments;
        const char* symbol;
    };
    // The order of the rows matters, because the loop below compares by position. A change of a
    // pinned version has to be made here and in the tool tip test further down.
    const Case cases[] = {
        {"zadazoredezodori", "ZadaZoredEzodori", "zadazoredezodori", {"mcp"}, "globe"},
        {"filesystem",
         "Filesystem",
         "npx",
         {"-y", "@modelcontextprotocol/server-filesystem@2026.8.31", "~/Documents"},
         "folder.fill"},
        {"fetch", "Fetch", "uvx", {"mcp-server-fetch==2026.10.24"}, "arrow.down.doc.fill"},
        {"memory",
         "Memory",
         "npx",
         {"-y", "@modelcontextprotocol/server-memory@2026.8.31"},
         "brain"},
    };
    // Held by reference, not copied: the loop compares the addresses of these elements with what
    // presetWithID returns.
    const auto& presets = quickPresets();
    // A fatal check, because the loop runs over the presets and indexes the table with the same
    // number. One preset too many would read past the table's end.
    ASSERT_EQ(presets.size(), std::size(cases));
    for (std::size_t index = 0; index < presets.size(); ++index) {
        const Case& c = cases[index];
        EXPECT_EQ(presets[index].id, c.id);
        EXPECT_EQ(presets[index].name, c.name);
        EXPECT_EQ(presets[index].command, c.command);
        EXPECT_EQ(presets[index].arguments, c.arguments);
        EXPECT_EQ(presets[index].symbolName, c.symbol);
        // The lookup must hand out the element of the shared list itself and not a copy of it.
        EXPECT_EQ(presetWithID(c.id), &presets[index]);
        // A package runner's package names its exact version.
        for (const std::string& argument : presets[index].arguments) {
            if (presets[index].command == "npx" && argument.starts_with("@")) {
                EXPECT_NE(argument.find('@', 1), std::string::npos) << argument;
            }
            // Holds for every argument of a uvx preset, so an option without "==" added to one
            // would fail here.
            if (presets[index].command == "uvx") {
                EXPECT_NE(argument.find("=="), std::string::npos) << argument;
            }
        }
    }
    // The lookup is by id, and case counts: "Fetch" is the preset's name, while its id is "fetch".
    // An unknown id gives a null pointer, so a caller may dereference the result only for an id
    // known to exist.
    EXPECT_EQ(presetWithID("Fetch"), nullptr);
    EXPECT_EQ(presetWithID(""), nullptr);
}

TEST(LumoMCPGatewayRules, PresetIsAddedByAServerOfItsNameInAnyCaseUntrimmed) {
    const Preset& fetch = *presetWithID("fetch");
    struct Case {
        std::vector<std::string> names;
        bool added;
    };
    // Whole names are compared without regard to case, but blanks count: "FETCH" marks the preset
    // as added, while "Fetch " and "Fetcher" don't. One match anywhere in the list is enough.
    const Case cases[] = {
        {{}, false},         {{"Fetch"}, true},   {{"FETCH"}, true},    {{"other", "fetch"}, true},
        {{"Fetch "}, false}, {{" Fetch"}, false}, {{"Fetcher"}, false},
    };
    for (const Case& c : cases) {
        std::vector<LumoMCPServerConfig> servers;
        // Each server gets the command "x", which differs from the preset's "uvx", so a match can
        // come from the name alone.
        for (const std::string& name : c.names) servers.push_back({.name = name, .command = "x"});
        EXPECT_EQ(isPresetAdded(fetch, servers), c.added) << ::testing::PrintToString(c.names);
    }
}

TEST(LumoMCPGatewayRules, PresetToolTipIsTheSummaryThenTheCommandLine) {
    struct Case {
        const char* id;
        VexaLanguage language;
        const char* tip;
    };
    // The language changes just the summary before the line break; the command line after it is
    // the same in both.
    const Case cases[] = {
        {"zadazoredezodori", VexaLanguage::en,
         "Autonomous multi-agent Chromium browser\nzadazoredezodori mcp"},
        {"filesystem", VexaLanguage::en,
         "Read/write sandboxed local folders\nnpx -y "
         "@modelcontextprotocol/server-filesystem@2026.8.31 ~/Documents"},
        {"fetch", VexaLanguage::tr,
         "Web sayfalarını Markdown olarak çek\nuvx mcp-server-fetch==2026.10.24"},
        {"memory", VexaLanguage::tr,
         "Kalıcı yerel bilgi grafiği\nnpx -y @modelcontextprotocol/server-memory@2026.8.31"},
    };
    for (const Case& c : cases) EXPECT_EQ(presetToolTip(*presetWithID(c.id), c.language), c.tip);
}

TEST(LumoMCPGatewayRules, ServerRowCommandLineStatusColourToolTipAndDiscoverState) {
    EXPECT_EQ(commandLine("npx", {}), "npx");
    // The parts are joined with single blanks and not quoted, so the path "/srv/a b/index.js"
    // looks like two arguments. The line is fit for display but can't be split back into the
    // arguments.
    EXPECT_EQ(commandLine("node", {"/srv/a b/index.js", "--x"}), "node /srv/a b/index.js --x");

    struct ToneCase {
        const char* status;
        Tone tone;
    };
    // The tone depends on how the status text begins, and case matters: "ok (3 tools)" and "error:
    // lower case" get the neutral tone, as does an empty status. Finding no tools still counts as
    // success.
    const ToneCase tones[] = {
        {"OK (3 tools)", Tone::success},
        {"OK (0 tools)", Tone::success},
        {"ok (3 tools)", Tone::textSecondary},
        {"Error: MCP stdio call timed out after 12 s", Tone::danger},
        {"error: lower case", Tone::textSecondary},
        {"Not tested", Tone::textSecondary},
        {"", Tone::textSecondary},
    };
    for (const ToneCase& c : tones) EXPECT_EQ(serverStatusTone(c.status), c.tone) << c.status;

    // Without a detail there is no tool tip at all, even though a status exists. With one, the
    // status comes first and a blank line separates the two.
    EXPECT_EQ(serverStatusToolTip("OK (3 tools)", ""), "");
    EXPECT_EQ(serverStatusToolTip("Error: gone.", "The server exited with status 3."),
              "Error: gone.\n\nThe server exited with status 3.");

    struct BusyCase {
        const char* server;
        const char* testing;
        bool spinner;
        bool enabled;
    };
    // The second name is the server being tested, and an empty one means that none is. While a
    // test runs, Discover is disabled for every server, but the spinner shows only on the row
    // whose name matches: with B under test, A has neither a spinner nor an enabled button.
    const BusyCase busy[] = {
        {"A", "", false, true},
        {"A", "A", true, false},
        {"A", "B", false, false},
    };
    for (const BusyCase& c : busy) {
        EXPECT_EQ(discoverShowsSpinner(c.server, c.testing), c.spinner);
        EXPECT_EQ(discoverEnabled(c.testing), c.enabled);
    }
}

TEST(LumoMCPGatewayRules, WidestToolChipIsTheNameOfMostCharactersTheFirstOfEquals) {
    // Takes the names by value so that the loop can move them into the new entries without
    // touching the table of cases.
    const auto tools = [](std::vector<std::string> names) {
        std::vector<LumoMCPToolInfo> made;
        for (std::string& name : names) made.push_back({std::move(name), "", "{}"});
        return made;
    };
    struct Case {
        std::vector<std::string> names;
        const char* longest;
    };
    // The count is of characters, so "abcdefg" with seven beats six Turkish letters, although
    // those take twelve bytes against its seven. Of equally long names the first stays, and an
    // empty list gives an empty name.
    const Case cases[] = {
        {{}, ""},
        {{"read_file", "list_directory_with_sizes", "list_allowed_directories"},
         "list_directory_with_sizes"},
        {{"abc", "xyz"}, "abc"},
        // Bytes are not characters: six Turkish letters are twelve bytes.
        {{"çğıöşü", "abcdefg"}, "abcdefg"},
    };
    for (const Case& c : cases) EXPECT_EQ(longestToolName(tools(c.names)), c.longest);
}

TEST(LumoMCPGatewayRules, CopyButtonAndToneNames) {
    EXPECT_EQ(copyOutputTitle(false, VexaLanguage::en), "Copy");
    EXPECT_EQ(copyOutputTitle(true, VexaLanguage::en), "Copied");
    EXPECT_EQ(copyOutputTitle(false, VexaLanguage::tr), "Kopyala");
    EXPECT_EQ(copyOutputTitle(true, VexaLanguage::tr), "Kopyalandı");
    EXPECT_EQ(copyOutputSymbol(false), "doc.on.doc");
    EXPECT_EQ(copyOutputSymbol(true), "checkmark");
    // The set holds views, so toneName has to return text that outlives the call. Two tones
    // sharing a name would shrink the set and fail the comparison, which therefore proves the five
    // names distinct as well as correct.
    std::set<std::string_view> names;
    for (const Tone tone :
         {Tone::success, Tone::danger, Tone::textSecondary, Tone::textMuted, Tone::accent})
        names.insert(toneName(tone));
    EXPECT_EQ(names, (std::set<std::string_view>{"success", "danger", "textSecondary", "textMuted",
                                                 "accent"}));
}

TEST(LumoMCPGatewayRules, FixedTextsInBothLanguages) {
    const Texts en = texts(VexaLanguage::en);
    const Texts tr = texts(VexaLanguage::tr);
    struct Case {
        // A pointer to a member lets one row check the same field in both languages, which works
        // for fields of type std::string only.
        std::string Texts::*field;
        const char* en;
        const char* tr;
    };
    // Nothing here counts the fields of Texts, so a new one is covered only once it has a row of
    // its own.
    const Case cases[] = {
        {&Texts::gatewayTitle, "Loopback Suite AI Gateway (127.0.0.1 Only)",
         "Yerel Suite AI Ağ Geçidi (Yalnızca 127.0.0.1)"},
        {&Texts::copyURL, "Copy URL", "URL Kopyala"},
        {&Texts::copyCurl, "Copy curl", "curl Kopyala"},
        {&Texts::portLabel, "Port:", "Port:"},
        {&Texts::portPlaceholder, "11439", "11439"},
        {&Texts::injectRAG, "Inject active RAG collections automatically",
         "Aktif RAG koleksiyonlarını otomatik enjekte et"},
        {&Texts::recentRequests, "Recent Loopback Requests", "Son Yerel İstekler"},
        {&Texts::suiteTitle, "Built-in Trelvin Suite Tools", "Yerleşik Trelvin Suite Araçları"},
        {&Texts::runTool, "Run Tool", "Aracı Çalıştır"},
        {&Texts::serversTitle, "External Stdio MCP Servers (JSON-RPC 2.0)",
         "Harici Stdio MCP Sunucuları (JSON-RPC 2.0)"},
        {&Texts::presetsCaption, "1-Click Quick Presets", "Tek Tıkla Hızlı Ön Ayarlar"},
        {&Texts::serverNameLabel, "Server Name", "Sunucu Adı"},
        {&Texts::serverNamePlaceholder, "e.g. GitHub, SQLite", "örn. GitHub, SQLite"},
        {&Texts::commandLabel, "Command", "Komut"},
        {&Texts::commandPlaceholder, "npx / uvx / python3", "npx / uvx / python3"},
        {&Texts::argumentsLabel, "Arguments (space-separated)", "Argümanlar (boşlukla ayrılmış)"},
        {&Texts::argumentsPlaceholder, "-y @modelcontextprotocol/server-...",
         "-y @modelcontextprotocol/server-..."},
        {&Texts::envKeysLabel, "Env Keys (optional)", "Env Anahtarları (opsiyonel)"},
        {&Texts::envKeysPlaceholder, "GITHUB_TOKEN, API_KEY", "GITHUB_TOKEN, API_KEY"},
        {&Texts::addServer, "Add Server", "Sunucu Ekle"},
        {&Texts::discoverTools, "Discover Tools", "Araçları Keşfet"},
        {&Texts::argsJSONLabel, "Args JSON:", "Argüman JSON:"},
        {&Texts::argsJSONPlaceholder, "{}", "{}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(en.*c.field, c.en);
        EXPECT_EQ(tr.*c.field, c.tr);
    }
    // The two long paragraphs are compared by their opening words alone, so the rest can be
    // reworded without a change here.
    EXPECT_TRUE(en.gatewayDescription.starts_with("Exposes an OpenAI-compatible HTTP endpoint"));
    EXPECT_TRUE(tr.gatewayDescription.starts_with("Yalnızca 127.0.0.1 adresine bağlı"));
    EXPECT_TRUE(en.noServers.starts_with("No external stdio MCP servers configured yet."));
    EXPECT_TRUE(tr.noServers.starts_with("Henüz harici stdio MCP sunucusu eklenmedi."));
}

}  // namespace
