/*
 * Checks the built-in suite tools at three levels: their fixed ids and labels, the pure functions
 * that word reports and screen addresses, and whole runs through LocalMCPBridgeEngine. The runs
 * use a fixture whose telemetry and command buses share one temporary folder, so a test publishes
 * a status or queues a command and sees it through the same objects. Its run method takes the
 * synchronous or the async form, which several tests compare. Shell scripts that record their
 * arguments play the sibling tools, and a copied sleep plays a running app; both must be in place
 * before run is called.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Support/VexaTestPaths.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaKit/System/VexaChildProcess.hpp"
#include "VexaKit/System/VexaThermalState.hpp"
#include "VexaKit/Utilities/VexaMainQueue.hpp"
#include "VexaKit/Utilities/VexaPaths.hpp"
#include "VexaLumoCore/Engine/MCP/LocalMCPBridgeEngine.hpp"
#include "VexaLumoCore/Engine/MCP/VexaSuiteBuiltInTool.hpp"
#include "VexaLumoCore/Engine/MCP/VexaSuiteBuiltInToolReports.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Tool = VexaSuiteBuiltInTool;
using vexa_test::readFile;
using vexa_test::writeFile;

const fs::path kProcFixtures = vexa_test::fixturesDirectory() / "proc";

TEST(VexaSuiteBuiltInToolLabels, EachToolHasItsIdLabelsAndInputNeeds) {
    struct Case {
        Tool tool;
        const char* id;
        bool requiresInput;
        const char* symbol;
        const char* titleEN;
        const char* titleTR;
    };
    // Compared with allCases index by index, so the rows must keep its order.
    const Case cases[] = {
        {Tool::memoryStatus, "suite_memory_status", false, "memorychip.fill",
         "Memory & RodeDOZ Status", "Bellek & RodeDOZ Durumu"},
        {Tool::hardwarePulse, "suite_hardware_pulse", false, "waveform.path.ecg",
         "Hardware Pulse & Thermals", "Donanım Nabzı & Sıcaklıklar"},
        {Tool::findFiles, "suite_find_files", true, "magnifyingglass.circle.fill",
         "Quick File Search (VexaFind)", "Hızlı Dosya Ara (VexaFind)"},
        {Tool::composeMail, "suite_compose_mail", true, "envelope.badge.shield.half.filled.fill",
         "Compose Email Draft (VexaMail)", "E-posta Taslağı Oluştur (VexaMail)"},
        {Tool::saveToRead, "suite_save_to_read", true, "book.pages.fill",
         "Save URL to Reading List (VexaRead)", "URL'yi Okuma Listesine Kaydet (VexaRead)"},
    };
    const auto all = allCases<Tool>();
    // A tool added without a row fails here, and the loop below cannot run past the end of cases.
    ASSERT_EQ(all.size(), std::size(cases));
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto& testCase = cases[i];
        EXPECT_EQ(all[i], testCase.tool);
        EXPECT_EQ(id(testCase.tool), testCase.id);
        // The id must lead back to the same tool, since the id is what a result carries and what a
        // caller looks a tool up by.
        EXPECT_EQ(fromRaw<Tool>(testCase.id), testCase.tool);
        EXPECT_EQ(requiresInput(testCase.tool), testCase.requiresInput) << testCase.id;
        // A placeholder exists exactly for the tools that need input.
        EXPECT_EQ(placeholderInput(testCase.tool).empty(), !testCase.requiresInput);
        EXPECT_EQ(symbolName(testCase.tool), testCase.symbol);
        EXPECT_EQ(title(testCase.tool, VexaLanguage::en), testCase.titleEN);
        EXPECT_EQ(title(testCase.tool, VexaLanguage::tr), testCase.titleTR);
        EXPECT_FALSE(description(testCase.tool, VexaLanguage::en).empty());
    }
    EXPECT_EQ(placeholderInput(Tool::findFiles), "invoice.pdf");
    EXPECT_EQ(placeholderInput(Tool::composeMail),
              "Quarterly Update | Hi team, here is our weekly summary...");
    // The sample address has to pass the tool's own check, or the suggested input would be
    // refused.
    EXPECT_TRUE(vexa_suite_tool_reports::absoluteWebURL(placeholderInput(Tool::saveToRead)));
    EXPECT_EQ(description(Tool::saveToRead, VexaLanguage::en),
              "Saves an HTTP/HTTPS article URL to VexaRead for offline reading.");
    EXPECT_EQ(description(Tool::hardwarePulse, VexaLanguage::tr),
              "ReriDevev'den canlı CPU/GPU yükü, SoC sıcaklığı, fan RPM ve sistem watt "
              "değerlerini okur.");
    // The lookup is exact: a prefix, another letter case and the enumerator's name are all turned
    // down.
    for (const char* other : {"", "suite_memory", "SUITE_MEMORY_STATUS", "memoryStatus"}) {
        EXPECT_FALSE(fromRaw<Tool>(other)) << other;
    }
}

TEST(VexaSuiteBuiltInToolReports, MemoryReportEdgeFigures) {
    // The total stays at zero here, so the percentage has to be given as 0.0% without dividing by
    // it. Units are decimal: 1,000 bytes print as 1.0 KB.
    VexaVirtualMemorySummary empty;
    empty.physicalUsedBytes = 1'000;
    empty.pressureLevel = "normal";
    EXPECT_EQ(vexa_suite_tool_reports::memoryStatus(empty),
              "Physical RAM: 1.0 KB / 0 B (0.0%)\nCompressed: 0 B\nSwap: 0 B / 0 B\n"
              "Pressure: normal\nRodeDOZ Active: No\nVirtual Pools: 0 B\n"
              "Safe Local LLM Budget: 0 B");

    VexaVirtualMemorySummary overfull;
    overfull.physicalTotalBytes = 8'000'000'000;
    // 9 of 8 GB would be 112.5%; the share is held at 100.0% while the two amounts print as they
    // are.
    overfull.physicalUsedBytes = 9'000'000'000;
    overfull.pressureLevel = "Critical";
    // Already the largest signed 64-bit value, so adding the 5 bytes of the RAM disk must not wrap
    // to a negative number. The sum prints as 9223372.04 TB.
    overfull.diskPoolVirtualBytes = std::numeric_limits<std::int64_t>::max();
    overfull.ramDiskTotalBytes = 5;
    const auto report = vexa_suite_tool_reports::memoryStatus(overfull);
    EXPECT_NE(report.find("Physical RAM: 9.00 GB / 8.00 GB (100.0%)\n"), std::string::npos);
    EXPECT_NE(report.find("\nPressure: Critical\n"), std::string::npos);
    EXPECT_NE(report.find("\nVirtual Pools: 9223372.04 TB\n"), std::string::npos) << report;
    // (8 GB − 3.2 GB) × 0.72 under critical pressure, in any letter case.
    EXPECT_NE(report.find("\nSafe Local LLM Budget: 3.46 GB"), std::string::npos) << report;
}

TEST(VexaSuiteBuiltInToolReports, HardwareReportShowsOptionalFiguresOnlyWhenPresent) {
    ReriDevevLiveStatus status;
    status.cpuTotalPercent = 12.34;
    status.gpuTotalPercent = 5;
    status.memoryUsedPercent = 61.26;
    status.thermalState = "fair";
    status.healthScore = 97;
    EXPECT_EQ(vexa_suite_tool_reports::hardwarePulse(status),
              "CPU Load: 12.3%\nGPU Load: 5.0%\nMemory Used: 61.3%\nThermal State: fair\n"
              "Health Score: 97/100");
    // This is the figure shown although the GPU's 70 is higher: 48.26 prints as 48.3 °C. Each
    // optional value adds a line of its own, and the five lines before them do not change.
    status.socTempCelsius = 48.26;
    status.gpuTempCelsius = 70;
    status.fanMaxRPM = 1200;
    status.systemWatts = 23.46;
    EXPECT_EQ(vexa_suite_tool_reports::hardwarePulse(status),
              "CPU Load: 12.3%\nGPU Load: 5.0%\nMemory Used: 61.3%\nThermal State: fair\n"
              "Health Score: 97/100\nTemperature: 48.3 °C\nFan Max RPM: 1200\n"
              "System Power: 23.5 W");
    EXPECT_EQ(vexa_suite_tool_reports::hardwarePulseWithoutMonitor("nominal", 8),
              "ReriDevev is not currently broadcasting live SMC sensors.\n"
              "Linux Thermal State: nominal\nActive Cores: 8");
}

TEST(VexaSuiteBuiltInToolReports, OnlyWebAddressesWithAHostGoToTheReadingList) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"https://example.com/article", "https://example.com/article"},
        {"HTTPS://Example.com/Article?x=1#top", "HTTPS://Example.com/Article?x=1#top"},
        {"http://user@host:8080/p", "http://user@host:8080/p"},
        {"http://[::1]:8080/", "http://[::1]:8080/"},
        {"https://example.com/a b", "https://example.com/a%20b"},
        {"https://exämple.com/ü", "https://ex%C3%A4mple.com/%C3%BC"},
        {"", std::nullopt},
        {"example", std::nullopt},
        {"example.com/article", std::nullopt},
        {"ftp://example.com/file", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"mailto:someone@example.com", std::nullopt},
        {"http:article", std::nullopt},
        {"http://", std::nullopt},
        {"https://:443/x", std::nullopt},
        {"://example.com", std::nullopt},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(vexa_suite_tool_reports::absoluteWebURL(input), expected) << input;
    }
}

// The tools over a temporary suite folder, the kernel figures of a fixture, and a process table
// and application folders that hold only what a test puts there; sibling tools go into the test
// home's ~/.local/bin.
struct VexaSuiteBuiltInToolRun : ::testing::Test {
    vexa_test::TemporaryDirectory suite;
    vexa_test::TemporaryDirectory apps;
    vexa_test::TemporaryDirectory processes;
    vexa_test::TemporaryDirectory scratch;
    // Members are built in the order they are declared, and this initializer reads suite and,
    // through memorySources, scratch. The temporary folders must therefore stay above the two
    // buses.
    const VexaSuiteTelemetryBus telemetry{suite.path(), memorySources()};
    const VexaSuiteCommandBus commands{suite.path(),
                                       VexaSuiteAppLocations{processes.path(), {}, {apps.path()}}};
    const LocalMCPBridgeEngine engine{};
    const fs::path userTools = vexa_paths::homeDirectory() / ".local" / "bin";
    // Keeps the handle of each launched process until the fixture is destroyed.
    std::vector<std::shared_ptr<VexaChildProcess>> running;

    // Removes the whole folder, since a script left by one test would be found by the next and
    // change its result. Files that tests put there by other means go too.
    void TearDown() override { fs::remove_all(userTools); }

    // Fixed kernel figures make exact report texts possible, such as the 16.38 GB of RAM. Mounts
    // and app folders are looked for under scratch, so nothing on the real machine adds to the
    // numbers.
    VexaMemorySources memorySources() const {
        VexaMemorySources sources;
        sources.procRoot = kProcFixtures / "normal";
        sources.sysRoot = kProcFixtures / "missing";
        sources.mountRoots = std::vector<fs::path>{scratch.path() / "media"};
        sources.cachesFolder = scratch.path() / "caches";
        sources.applicationSupportFolder = scratch.path() / "support";
        return sources;
    }

    LumoMCPToolResult run(Tool tool, std::string_view input, bool async) const {
        return async ? engine.executeSuiteToolAsync(tool, input, telemetry, commands)
                     : engine.executeSuiteTool(tool, input, telemetry, commands);
    }

    // A sibling's command-line tool that records its arguments beside itself and prints `output`.
    fs::path writeTool(const std::string& name, const std::string& output, int status = 0) const {
        // The script writes its arguments one per line to a temporary file and renames it, so
        // whoever waits for the .args file never sees half of it. That happens before it prints,
        // so the record is there once the tool's output is. The output stands in single quotes and
        // must not contain one itself.
        fs::create_directories(userTools);
        const auto path = userTools / name;
        writeFile(path,
                  "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args.tmp\"\nmv \"$0.args.tmp\" "
                  "\"$0.args\"\nprintf '%s\\n' '" +
                      output + "'\nexit " + std::to_string(status) + "\n");
        fs::permissions(path, fs::perms(0755));
        return path;
    }

    // Waits for the record, because the synchronous form lets the tool run in the background. It
    // looks up to 2000 times, 10 ms apart, which is about 20 seconds, and gives nullopt when no
    // record appears.
    static std::optional<std::string> argumentsOf(const fs::path& tool) {
        const auto file = fs::path(tool.string() + ".args");
        for (int attempt = 0; attempt < 2000 && !fs::exists(file); ++attempt) {
            std::this_thread::sleep_for(10ms);
        }
        if (!fs::exists(file)) return std::nullopt;
        return readFile(file);
    }

    // A process that the running check takes for `app`.
    void startRunning(VexaSuiteApp app) {
        // Needs three things to line up: a program inside the apps folder, a live process running
        // it, and that process's entry in the test's own process table. Call it once per app and
        // test, since copy_file fails when the target exists.
        const auto program = apps.path() / "running" / std::string(toRaw(app));
        fs::create_directories(program.parent_path());
        // A copy and not a link, because a link would resolve to the system's sleep and the
        // process would then not belong to the apps folder.
        fs::copy_file("/bin/sleep", program);
        // The process ends by itself after 60 seconds, so a test that relies on it has to be done
        // by then.
        running.push_back(VexaChildProcess::launch(program, {"60"}));
        const auto pid = std::to_string(running.back()->pid());
        // The table holds only such links, so apps that really run on the machine are not seen.
        fs::create_directory_symlink(fs::path("/proc") / pid, processes.path() / pid);
    }

    ReriDevevLiveStatus pulse() const {
        ReriDevevLiveStatus status;
        // The current time makes the status count as live. A test that wants a dead monitor moves
        // this value back.
        status.timestamp = vexa_json::nowSeconds();
        status.senderPID = static_cast<std::int32_t>(::getpid());
        status.cpuTotalPercent = 31.26;
        status.gpuTotalPercent = 12.5;
        status.memoryUsedPercent = 64.04;
        status.thermalState = "nominal";
        status.healthScore = 92;
        // Serves as the temperature line, as neither the SoC nor the GPU figure is set. It prints
        // as 55.5 because the nearest double lies just below 55.55.
        status.cpuTempCelsius = 55.55;
        status.fanMaxRPM = 2400;
        return status;
    }
};

TEST_F(VexaSuiteBuiltInToolRun, MemoryReportReadsTheKernelFiguresAndTheMemoryApp) {
    // Both forms must give the same report, and the text passed in has no effect on a tool that
    // needs no input.
    for (const bool async : {false, true}) {
        EXPECT_EQ(run(Tool::memoryStatus, "ignored", async),
                  (LumoMCPToolResult{"suite_memory_status",
                                     "Physical RAM: 6.14 GB / 16.38 GB (37.5%)\n"
                                     "Compressed: 256.0 MB\nSwap: 0 B / 2.00 GB\n"
                                     "Pressure: normal\nRodeDOZ Active: No\n"
                                     "Virtual Pools: 0 B\nSafe Local LLM Budget: 12.38 GB",
                                     false}));
    }
    RodeDOZLiveStatus memoryApp;
    memoryApp.timestamp = vexa_json::nowSeconds();
    memoryApp.senderPID = static_cast<std::int32_t>(::getpid());
    memoryApp.physicalUsedBytes = 7'000'000'000;
    memoryApp.compressedBytes = 1'500'000'000;
    // Differs from the kernel's figure on purpose of the check: the report still says 2.00 GB, so
    // totals come from the kernel while the used amounts come from the memory app.
    memoryApp.swapTotalBytes = 1'000'000'000;
    memoryApp.swapUsedBytes = 500'000'000;
    memoryApp.pressureLevel = "warning";
    // The three pools add up in the report: 5 GB, 1 GB and 2 GB give 8.00 GB.
    memoryApp.diskPoolVirtualBytes = 5'000'000'000;
    memoryApp.sparseDiskVirtualBytes = 1'000'000'000;
    memoryApp.ramDiskTotalBytes = 2'000'000'000;
    telemetry.publishRAMStatus(memoryApp, false);
    // Once the app reports, its pressure level counts too: "warning" instead of "normal" lowers
    // the budget from 12.38 to 10.65 GB.
    EXPECT_EQ(run(Tool::memoryStatus, "", true).output,
              "Physical RAM: 7.00 GB / 16.38 GB (42.7%)\nCompressed: 1.50 GB\n"
              "Swap: 500.0 MB / 2.00 GB\nPressure: warning\nRodeDOZ Active: Yes\n"
              "Virtual Pools: 8.00 GB\nSafe Local LLM Budget: 10.65 GB");
}

TEST_F(VexaSuiteBuiltInToolRun, HardwareReportReadsTheMonitorsLiveStatus) {
    telemetry.publishPulseStatus(pulse());
    const std::string expected =
        "CPU Load: 31.3%\nGPU Load: 12.5%\nMemory Used: 64.0%\nThermal State: nominal\n"
        "Health Score: 92/100\nTemperature: 55.5 °C\nFan Max RPM: 2400";
    // The monitor's tool is there but not asked: the live status comes first.
    const auto tool = writeTool("reridevev-cli", R"({"from": "tool"})");
    for (const bool async : {false, true}) {
        EXPECT_EQ(run(Tool::hardwarePulse, "", async),
                  (LumoMCPToolResult{"suite_hardware_pulse", expected, false}));
    }
    // The script leaves this file on any run, so its absence shows that a live status kept the
    // tool from being started.
    EXPECT_FALSE(fs::exists(tool.string() + ".args"));
}

TEST_F(VexaSuiteBuiltInToolRun, WithoutTheMonitorTheSystemsOwnFiguresAreShown) {
    auto stale = pulse();
    // At 19 seconds the status is too old to be used, although its file is still there and its
    // sender is alive.
    stale.timestamp -= 19s;
    telemetry.publishPulseStatus(stale);
    // Built from the same functions that the report draws on, since thermal state and core count
    // depend on the machine running the test.
    const std::string expected =
        "ReriDevev is not currently broadcasting live SMC sensors.\n"
        "Linux Thermal State: " +
        vexaThermalState() + "\nActive Cores: " + std::to_string(vexaActiveProcessorCount());
    for (const bool async : {false, true}) {
        EXPECT_EQ(run(Tool::hardwarePulse, "", async),
                  (LumoMCPToolResult{"suite_hardware_pulse", expected, false}));
    }
    // A failing tool changes nothing.
    writeTool("reridevev-cli", "sensor error", 1);
    // Exit status 1 makes the script's output worthless: "sensor error" must not reach the result,
    // and the run is still no error.
    EXPECT_EQ(run(Tool::hardwarePulse, "", true).output, expected);
}

TEST_F(VexaSuiteBuiltInToolRun, WithoutTheMonitorTheAsyncFormAsksItsTool) {
    const auto tool = writeTool("reridevev-cli", R"(  {"cpuTotalPercent": 3.5}  )");
    // The spaces around the script's output are trimmed, and the JSON itself is passed on
    // unchanged.
    EXPECT_EQ(run(Tool::hardwarePulse, "", true),
              (LumoMCPToolResult{"suite_hardware_pulse", R"({"cpuTotalPercent": 3.5})", false}));
    EXPECT_EQ(argumentsOf(tool), "--json\n");
}

TEST_F(VexaSuiteBuiltInToolRun, ToolsThatNeedInputRefuseBlankOrMalformedInput) {
    struct Case {
        Tool tool;
        const char* input;
        const char* output;
    };
    // Blank means empty after trimming, so tabs and line feeds alone are refused like an empty
    // string. The results carry the tool's id and are marked as errors in both forms.
    const Case cases[] = {
        {Tool::findFiles, "", "Please provide a search query."},
        {Tool::findFiles, "  \n\t ", "Please provide a search query."},
        {Tool::composeMail, " \n", "Please provide a subject or draft body."},
        {Tool::saveToRead, "", "Invalid URL. Only http:// or https:// URLs are allowed."},
        {Tool::saveToRead, "ftp://example.com/a",
         "Invalid URL. Only http:// or https:// URLs are allowed."},
        {Tool::saveToRead, "article", "Invalid URL. Only http:// or https:// URLs are allowed."},
    };
    // Tools that would record a delivery, had one been made.
    const auto find = writeTool("vexafind-cli", "found");
    const auto read = writeTool("vexaread-cli", "saved");
    for (const bool async : {false, true}) {
        for (const auto& testCase : cases) {
            EXPECT_EQ(run(testCase.tool, testCase.input, async),
                      (LumoMCPToolResult{std::string(id(testCase.tool)), testCase.output, true}))
                << testCase.input;
        }
    }
    // A delivery in the background would need a moment to leave its record. Looking at once could
    // miss it and pass for the wrong reason.
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(fs::exists(find.string() + ".args"));
    EXPECT_FALSE(fs::exists(read.string() + ".args"));
    // The folder appears with the first queued command, so its absence covers commands for any
    // app.
    EXPECT_FALSE(fs::exists(commands.commandsDirectory())) << "a command was queued";
}

TEST_F(VexaSuiteBuiltInToolRun, SiblingsThatAreNotThereAreReportedMissing) {
    struct Case {
        Tool tool;
        const char* input;
        const char* output;
    };
    // No script and no app has been put in place, so the lookup finds nothing. The input of each
    // row is valid, which rules out a refusal for bad input.
    const Case sync[] = {
        {Tool::findFiles, "invoice.pdf",
         "VexaFind is not installed in ~/Applications or /Applications."},
        {Tool::composeMail, "Hello | body",
         "VexaMail is not installed in ~/Applications or /Applications."},
        {Tool::saveToRead, "https://example.com/a",
         "VexaRead is not installed in ~/Applications or /Applications."},
    };
    for (const auto& testCase : sync) {
        EXPECT_EQ(run(testCase.tool, testCase.input, false),
                  (LumoMCPToolResult{std::string(id(testCase.tool)), testCase.output, true}));
    }
    EXPECT_EQ(run(Tool::composeMail, "Hello | body", true).output,
              "VexaMail is not installed in ~/Applications or /Applications.");
    // The command bus words why it could not deliver.
    for (const auto tool : {Tool::findFiles, Tool::saveToRead}) {
        // The address passes the link check and is an ordinary search query as well, so one input
        // serves both tools.
        const auto result = run(tool, "https://example.com/a", true);
        EXPECT_TRUE(result.isError);
        EXPECT_FALSE(result.output.empty());
    }
}

TEST_F(VexaSuiteBuiltInToolRun, FileSearchHandsTheQueryToTheFileSearchTool) {
    const auto tool = writeTool("vexafind-cli", "/home/me/invoice.pdf");
    EXPECT_EQ(run(Tool::findFiles, "  invoice.pdf ", true),
              (LumoMCPToolResult{"suite_find_files", "/home/me/invoice.pdf", false}));
    // The query arrives trimmed and as one argument of its own. The same holds for "tax 2025"
    // below, which stays on a single line because no shell splits it.
    EXPECT_EQ(argumentsOf(tool), "search\ninvoice.pdf\n--limit\n25\n--json\n");

    // Without this the next wait would find the old record at once and compare the arguments of
    // the first run.
    fs::remove(tool.string() + ".args");
    EXPECT_EQ(
        run(Tool::findFiles, "tax 2025", false),
        (LumoMCPToolResult{"suite_find_files", "Dispatched query 'tax 2025' to VexaFind.", false}));
    EXPECT_EQ(argumentsOf(tool), "search\ntax 2025\n--limit\n25\n--json\n")
        << "the fire-and-forget run happens in the background";
}

TEST_F(VexaSuiteBuiltInToolRun, SavedLinksGoToTheReadingListToolAsTheirAbsoluteText) {
    const auto tool = writeTool("vexaread-cli", R"({"summary": "Saved to your VexaRead inbox."})");
    // The script's answer is an object with a summary, and only that text is shown. The address is
    // trimmed, its space is escaped, and the capitals in the scheme stay.
    EXPECT_EQ(run(Tool::saveToRead, " HTTPS://Example.com/A Guide ", true),
              (LumoMCPToolResult{"suite_save_to_read", "Saved to your VexaRead inbox.", false}));
    EXPECT_EQ(argumentsOf(tool), "save\nHTTPS://Example.com/A%20Guide\n--json\n");

    fs::remove(tool.string() + ".args");
    // The synchronous form does not wait for the script, so its text names the address instead of
    // quoting the script's summary.
    EXPECT_EQ(run(Tool::saveToRead, "https://example.com/b", false),
              (LumoMCPToolResult{"suite_save_to_read", "Saved https://example.com/b to VexaRead.",
                                 false}));
    EXPECT_EQ(argumentsOf(tool), "save\nhttps://example.com/b\n--json\n");
}

TEST_F(VexaSuiteBuiltInToolRun, AMailDraftIsQueuedForTheRunningMailApp) {
    // Has to come first: with an empty apps folder the tool would report VexaMail as not installed
    // and queue nothing.
    startRunning(VexaSuiteApp::vexaMail);
    const std::string draft = "Quarterly Update | Hi team, numbers are in.";
    for (const bool async : {false, true}) {
        EXPECT_EQ(
            run(Tool::composeMail, "  " + draft + "\n", async),
            (LumoMCPToolResult{"suite_compose_mail", "Draft sent to VexaMail composer.", false}));
        const auto queued = commands.peekPendingCommand(VexaSuiteApp::vexaMail,
                                                        std::chrono::system_clock::now(), 60);
        // Stops here when nothing was queued, since the lines below dereference the command.
        ASSERT_TRUE(queued);
        EXPECT_EQ(queued->kind, VexaSuiteCommandKind::mailCompose);
        EXPECT_EQ(queued->sourceApp, VexaSuiteApp::vexaLumo);
        EXPECT_EQ(queued->payload, draft) << "the draft goes as typed, not split";
        // The command is meant for the app as such and is not tied to one process or name.
        EXPECT_FALSE(queued->targetPID);
        EXPECT_FALSE(queued->targetName);
    }
}

TEST_F(VexaSuiteBuiltInToolRun, TheAsyncFormNeverWaitsOnTheMainThread) {
    // A main thread that never gets to run what is posted: a tool waiting on it would hang here,
    // so the executor records the hand-off and runs nothing.
    std::vector<bool> handedToMain;
    // Captures a local vector by reference, so the executor has to be taken out again before the
    // test returns.
    vexa_main_queue::installExecutor(
        [&handedToMain](vexa_main_queue::Task, bool wait) { handedToMain.push_back(wait); });
    struct Case {
        Tool tool;
        const char* input;
        bool isError;
    };
    // Makes the mail row a success, so that the whole path to the queued draft is taken and not
    // just the early "not installed" answer.
    startRunning(VexaSuiteApp::vexaMail);
    const Case cases[] = {
        {Tool::memoryStatus, "", false},
        {Tool::hardwarePulse, "", false},
        {Tool::composeMail, "Subject | body", false},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(id(item.tool));
        const auto result = run(item.tool, item.input, true);
        // Expectations and not assertions in this loop: an assertion would leave the test early,
        // with an executor still installed that refers to a destroyed vector.
        EXPECT_EQ(result.isError, item.isError) << result.output;
        EXPECT_FALSE(result.output.empty());
    }
    vexa_main_queue::installExecutor(nullptr);
    // Each hand-off would add one entry whether it waits or not, so an empty list means that
    // nothing was posted to the main thread at all.
    EXPECT_EQ(handedToMain, std::vector<bool>{});
}

}  // namespace
