// The suite quick-actions strip: which chips the sibling apps at hand give and how they read in
// both languages, what a tap reports, the steps of a queued command against recorded effects,
// and the strip itself over real tools, desktop entries, command files and the session bus.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Support/VexaSessionBusTestSupport.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaDesignTestSupport.hpp"
#include "VexaKit/Design/VexaGlassTokens.hpp"
#include "VexaKit/Design/VexaSuiteTints.hpp"
#include "VexaKit/System/VexaChildProcess.hpp"
#include "VexaKit/System/VexaSuiteCommandBus.hpp"
#include "VexaKit/UI/VexaSuiteCommandRunner.hpp"
#include "VexaKit/UI/VexaSuiteQuickActionsModel.hpp"
#include "VexaKit/UI/VexaSuiteQuickActionsRules.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaKit/Utilities/VexaPaths.hpp"

namespace {

namespace fs = std::filesystem;
namespace rules = vexa_suite_quick_actions;
using App = VexaSuiteApp;
using vexa_test::kGuiWaitMs;

// Row numbers in chip order, so one comparison checks which chips appear and also how they are
// ordered.
std::vector<int> rowsOf(const std::vector<VexaSuiteQuickActionChip>& chips) {
    std::vector<int> rows;
    for (const auto& chip : chips) rows.push_back(chip.row);
    return rows;
}

// The result refers into `chips`, so the vector must outlive it. A missing row throws, which fails
// the test at once with the row number instead of handing back an invented chip.
const VexaSuiteQuickActionChip& chipOfRow(const std::vector<VexaSuiteQuickActionChip>& chips,
                                          int row) {
    for (const auto& chip : chips) {
        if (chip.row == row) return chip;
    }
    throw std::runtime_error("no chip of row " + std::to_string(row));
}

// Claims that any sibling is at hand, so with VexaLumo as the current app and a positive frozen
// count all nine rows come out in studio density.
const auto everyApp = [](App) { return true; };

// Each sibling brings its own rows: 1 to 3 for the RAM app, 4 to 7 for VexaKill, 8 and 9 for
// ReriDevev. Compact density drops 3, 7 and 9. Row 2 also needs a frozen count above zero, so the
// compact case with three frozen apps gives 1, 2, 4, 5, 6 and 8.
TEST(VexaSuiteQuickActionsRules, TheTargetsAtHandAndTheDensityChooseTheChips) {
    struct Case {
        const char* name;
        App current;
        std::vector<App> atHand;
        bool compact;
        // No value means the count is unknown and 0 means nothing is frozen; both leave out row 2.
        std::optional<std::int64_t> frozen;
        std::vector<int> rows;
    };
    const Case cases[] = {
        {"all, studio, nothing frozen",
         App::vexaLumo,
         {App::rodeDOZ, App::vexaKill, App::reriDevev},
         false,
         std::nullopt,
         {1, 3, 4, 5, 6, 7, 8, 9}},
        {"all, compact, three frozen",
         App::vexaLumo,
         {App::rodeDOZ, App::vexaKill, App::reriDevev},
         true,
         3,
         {1, 2, 4, 5, 6, 8}},
        {"zero frozen shows no thaw", App::vexaLumo, {App::rodeDOZ}, false, 0, {1, 3}},
        {"shown by the RAM app itself",
         App::rodeDOZ,
         {App::rodeDOZ, App::reriDevev},
         false,
         2,
         {8, 9}},
        {"only the RAM app, which shows it", App::rodeDOZ, {App::rodeDOZ}, false, 2, {}},
        {"nothing at hand", App::vexaLumo, {}, false, 5, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Records each app the predicate is asked about, so the test can tell an app that was
        // skipped from one that was asked about and found absent.
        std::vector<App> asked;
        // The problem count stays empty here because it changes how chip 4 reads, not whether it
        // is shown.
        const auto chips = rules::chips(
            {c.current, c.frozen, std::nullopt, VexaLanguage::en, c.compact}, [&](App app) {
                asked.push_back(app);
                return std::find(c.atHand.begin(), c.atHand.end(), app) != c.atHand.end();
            });
        EXPECT_EQ(rowsOf(chips), c.rows);
        // The app showing the strip is never looked for.
        EXPECT_EQ(std::count(asked.begin(), asked.end(), c.current), 0);
    }
}

// The frozen count 3 and the problem count 2 differ on purpose: the thaw title must show 3 and the
// kill title 2, so swapped counts would fail.
TEST(VexaSuiteQuickActionsRules, ChipsReadInBothLanguagesWithTheirCountsTintsAndPaths) {
    const auto en = rules::chips({App::vexaLumo, 3, 2, VexaLanguage::en, false}, everyApp);
    const auto tr = rules::chips({App::vexaLumo, 3, 2, VexaLanguage::tr, false}, everyApp);
    struct Case {
        int row;
        const char* en;
        const char* tr;
        VexaColor tint;
        // `runAndWait` chips run a tool and report its result, while `queue` chips hand over a
        // command through a file.
        VexaSuiteActionPath path;
        // Among the queued chips, 3, 7 and 9 bring their app forward and 5, 6 and 8 leave it where
        // it is. The run-and-wait chips 1, 2 and 4 do not activate anything.
        bool activates;
    };
    const Case cases[] = {
        {1, "Smart RAM Offload", "Akıllı RAM Aç", VexaSuiteTints::ramViolet,
         VexaSuiteActionPath::runAndWait, false},
        {2, "Thaw Apps (3)", "Donukları Uyandır (3)", VexaGlassTokens::warning,
         VexaSuiteActionPath::runAndWait, false},
        {3, "Virtual Disk Lab", "Sanal Disk Lab", VexaSuiteTints::ramViolet,
         VexaSuiteActionPath::queue, true},
        {4, "Kill Frozen (2)", "Donmuşları Öldür (2)", VexaGlassTokens::danger,
         VexaSuiteActionPath::runAndWait, false},
        {5, "Target Window", "Pencere Hedefle", VexaSuiteTints::killRose,
         VexaSuiteActionPath::queue, false},
        {6, "Quick Kill HUD", "Hızlı Öldür HUD", VexaSuiteTints::killRose,
         VexaSuiteActionPath::queue, false},
        {7, "24h Usage", "24s Analiz", VexaSuiteTints::killRose, VexaSuiteActionPath::queue, true},
        {8, "Pulse HUD", "Pulse HUD", VexaSuiteTints::pulseCyan, VexaSuiteActionPath::queue, false},
        {9, "Thermals & Fan", "Sıcaklık & Fan", VexaSuiteTints::pulseCyan,
         VexaSuiteActionPath::queue, true},
    };
    // Titles are compared in both languages. Tint, path and activation are read from the English
    // list alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(chipOfRow(en, c.row).title, c.en);
        EXPECT_EQ(chipOfRow(tr, c.row).title, c.tr);
        EXPECT_EQ(chipOfRow(en, c.row).tint, c.tint);
        EXPECT_EQ(chipOfRow(en, c.row).path, c.path);
        EXPECT_EQ(chipOfRow(en, c.row).activatesTarget, c.activates);
        // Only the kill chip with problems to act on is emphasized.
        EXPECT_EQ(chipOfRow(en, c.row).emphasized, c.row == 4);
    }
    EXPECT_EQ(chipOfRow(en, 4).kind, VexaSuiteCommandKind::killAllFrozen);
    EXPECT_EQ(chipOfRow(tr, 1).helpText, "Arka planda RodeDOZ akıllı bellek rahatlatmayı çalıştır");
    EXPECT_EQ(chipOfRow(en, 5).helpText,
              "Activate VexaKill crosshair to click-kill any frozen window");
    EXPECT_EQ(chipOfRow(en, 9).notInstalledMessage, "ReriDevev is not installed");
    EXPECT_EQ(chipOfRow(tr, 6).notInstalledMessage, "VexaKill kurulu değil");
    EXPECT_EQ(rules::studioBarLabel(VexaLanguage::tr), "Suite Hızlı İşlemler");

    // No problem count, or none, gives the plain kill chip.
    for (const std::optional<std::int64_t> problems : {std::optional<std::int64_t>{}, {0}}) {
        // Compact density keeps row 4, so the chip can be looked up here. An empty count and an
        // engaged 0 must both drop the "(n)" suffix and the emphasis.
        const auto plain =
            rules::chips({App::vexaLumo, std::nullopt, problems, VexaLanguage::en, true}, everyApp);
        EXPECT_EQ(chipOfRow(plain, 4).title, "Kill Frozen");
        EXPECT_FALSE(chipOfRow(plain, 4).emphasized);
    }
}

// A summary that is not empty wins whether the run succeeded or failed, and it is shown
// untranslated: "Thawed 3 apps" stays English under Turkish. An empty summary falls back to the
// chip's success text or to the message that the CLI is unavailable.
TEST(VexaSuiteQuickActionsRules, ARunAndWaitChipReportsTheSummaryElseItsOwnText) {
    // Sets just the two fields the message depends on; the rest of the result keeps its defaults.
    const auto result = [](bool succeeded, std::string summary) {
        VexaSuiteCommandResult r;
        r.succeeded = succeeded;
        r.summary = std::move(summary);
        return r;
    };
    struct Case {
        int row;
        VexaSuiteCommandResult result;
        VexaLanguage language;
        const char* want;
    };
    const Case cases[] = {
        {1, result(true, ""), VexaLanguage::en, "Sent Smart RAM Offload to RodeDOZ"},
        {1, result(true, ""), VexaLanguage::tr, "RodeDOZ Akıllı RAM Açma tetiklendi"},
        {2, result(true, "Thawed 3 apps"), VexaLanguage::tr, "Thawed 3 apps"},
        {4, result(false, ""), VexaLanguage::en, "VexaKill CLI is unavailable"},
        {4, result(false, ""), VexaLanguage::tr, "VexaKill CLI bulunamadı"},
        {1, result(false, "RodeDOZ CLI not found and app is not running in background."),
         VexaLanguage::en, "RodeDOZ CLI not found and app is not running in background."},
    };
    for (const Case& c : cases) {
        // The chip is worded in the strip's language, as is what the strip adds.
        const auto chips = rules::chips({App::vexaLumo, 1, 1, c.language, false}, everyApp);
        // The counts of 1 passed above are needed for the lookup: without a positive frozen count
        // there would be no row 2, and `chipOfRow` would throw.
        EXPECT_EQ(rules::runOutcomeMessage(chipOfRow(chips, c.row), c.result, c.language), c.want);
    }
}

// The effects a queued command asks for, as a script of answers and a log of calls.
struct RecordedEffects {
    // The defaults describe an app that is installed, not running, and for which each step
    // succeeds. A case therefore names just the answers in which it differs.
    bool running = false;
    bool installed = true;
    bool writes = true;
    // Separate from `installed`, so a case can let the first check pass and still have the desktop
    // entry missing when the app is to be opened.
    bool entry = true;
    bool starts = true;
    // Holds the actions in the order they happen. The three yes-or-no questions are not logged, so
    // the expected lists show side effects alone.
    std::vector<std::string> calls;

    // The closures keep a pointer to this object, so it must stay alive and in place while they
    // are used, and calls made through them land in this object's log, not in a copy's.
    rules::QueueEffects effects() {
        return {
            .isRunning = [this](App) { return running; },
            .isInstalled = [this](App) { return installed; },
            .enqueue =
                [this](const VexaSuiteCommandEnvelope& envelope) {
                    // Logged before the answer is given, so a write that fails still appears in
                    // `calls`.
                    calls.push_back("write " + std::string(toRaw(envelope.kind)));
                    return writes;
                },
            .launch =
                [this](App app) {
                    calls.push_back("launch " + std::string(id(app)));
                    return starts;
                },
            .hasInstalledEntry = [this](App) { return entry; },
            .postCommandNotification = [this](App app) { calls.push_back("notify " + appID(app)); },
        };
    }
};

// The command must be on disk before the target is told or started, otherwise the target could
// look for it too early. A running app is notified, then launched as well if it should come
// forward. An app that is not running is launched even when `activate` is false, since nothing
// else would pick the command up. An app neither running nor installed stops the delivery before
// the write.
TEST(VexaSuiteQuickActionsRules, AQueuedCommandIsWrittenThenAnnouncedOrOpened) {
    using Outcome = rules::QueueOutcome;
    struct Case {
        const char* name;
        RecordedEffects machine;
        bool activate;
        Outcome outcome;
        std::vector<std::string> calls;
    };
    // The last three cases fail at successive steps, and the log shows how far each got. A failed
    // write is followed by neither notice nor launch, a missing entry leaves the command written
    // but starts nothing, and a failed start logs both write and launch.
    const Case cases[] = {
        {"running, brought forward",
         {.running = true},
         true,
         Outcome::sent,
         {"write ramOpenDiskLab", "notify rodedoz", "launch RodeDOZ"}},
        {"running, left where it is",
         {.running = true},
         false,
         Outcome::sent,
         {"write ramOpenDiskLab", "notify rodedoz"}},
        {"installed, opened", {}, false, Outcome::sent, {"write ramOpenDiskLab", "launch RodeDOZ"}},
        {"neither", {.installed = false}, true, Outcome::notInstalled, {}},
        {"the file cannot be written",
         {.running = true, .writes = false},
         true,
         Outcome::writeFailed,
         {"write ramOpenDiskLab"}},
        {"the entry went missing",
         {.entry = false},
         true,
         Outcome::notInstalled,
         {"write ramOpenDiskLab"}},
        {"the app does not start",
         {.starts = false},
         true,
         Outcome::launchFailed,
         {"write ramOpenDiskLab", "launch RodeDOZ"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is const and the effects log into the object they were made from, so each case
        // works on its own copy with an empty log.
        RecordedEffects machine = c.machine;
        const auto envelope =
            rules::makeEnvelope(VexaSuiteCommandKind::ramOpenDiskLab, App::vexaLumo, App::rodeDOZ);
        // The outcome alone could hide a skipped or reordered step, so the log is compared as
        // well.
        EXPECT_EQ(rules::deliverQueued(envelope, c.activate, machine.effects()), c.outcome);
        EXPECT_EQ(machine.calls, c.calls);
    }
}

// A launch that fails reads the same as an app that is not installed, but a failed write has its
// own text. The user is thus not told to install an app that is already there.
TEST(VexaSuiteQuickActionsRules, AFailedWriteIsReportedAsTheBusReportsItNotAsMissing) {
    const auto chips = rules::chips({App::vexaLumo, 0, 0, VexaLanguage::en, false}, everyApp);
    // Refers into `chips`, which stays unchanged for the rest of the test. The chip is worded in
    // English, yet the Turkish case below expects Turkish, so the write failure text follows the
    // language argument and not the chip.
    const auto& crosshair = chipOfRow(chips, 5);
    using Outcome = rules::QueueOutcome;
    struct Case {
        Outcome outcome;
        VexaLanguage language;
        const char* want;
    };
    const Case cases[] = {
        {Outcome::sent, VexaLanguage::en, "VexaKill window targeter activated"},
        {Outcome::notInstalled, VexaLanguage::en, "VexaKill is not installed"},
        {Outcome::launchFailed, VexaLanguage::en, "VexaKill is not installed"},
        {Outcome::writeFailed, VexaLanguage::en, "Failed to send command to VexaKill."},
        {Outcome::writeFailed, VexaLanguage::tr, "VexaKill uygulamasına komut gönderilemedi."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rules::queueOutcomeMessage(crosshair, c.outcome, c.language), c.want);

    const auto envelope =
        rules::makeEnvelope(VexaSuiteCommandKind::pulseToggleHUD, App::vexaLumo, App::reriDevev);
    EXPECT_EQ(envelope.id.size(), 36u);
    EXPECT_EQ(envelope.sourceApp, App::vexaLumo);
    EXPECT_EQ(envelope.targetApp, App::reriDevev);
    // `||` tests whether the optionals hold a value, so this one check fails if the process ID,
    // the name or the payload is set.
    EXPECT_FALSE(envelope.targetPID || envelope.targetName || envelope.payload);
}

// The strip's model on this machine: tools in ~/.local/bin, desktop entries in the user's
// applications folder, the command files in the suite's folder, all under the test's own HOME.
class VexaSuiteQuickActionsModelTest : public testing::Test {
protected:
    void SetUp() override {
        VEXA_REQUIRE_GUI_APPLICATION();
        // Made anew for each test, because `TearDown` removes both folders. What one test installs
        // is then not at hand in the next.
        fs::create_directories(toolFolder());
        fs::create_directories(entryFolder());
    }
    void TearDown() override {
        // Commands must finish before anything is removed, since a tool may still be running from
        // the folder deleted below. The events are processed next, so results already queued are
        // delivered within this test and not in a later one.
        vexa_suite_commands::waitForCommands();
        QCoreApplication::processEvents();
        // Without this the copied sleep programs would go on for up to 120 seconds and could count
        // as running apps in the next test.
        for (auto& child : running_) child->kill();
        fs::remove_all(toolFolder());
        fs::remove_all(entryFolder());
        // Removes the parent and not just the commands folder, which also clears the plain file
        // that one test puts in that folder's place.
        fs::remove_all(commands().parent_path());
    }

    static fs::path toolFolder() { return vexa_paths::homeDirectory() / ".local" / "bin"; }
    static fs::path entryFolder() { return vexa_paths::dataHome() / "applications"; }
    // Asks the bus itself, so the tests read and block the same location the model writes to.
    static fs::path commands() { return VexaSuiteCommandBus::shared().commandsDirectory(); }

    // A tool that notes its arguments beside itself and prints `output`.
    static fs::path writeTool(const std::string& name, const std::string& output,
                              const std::string& before = "") {
        const fs::path path = toolFolder() / name;
        // `before` runs first and must end with a newline. `$0` is the script's own path, which
        // puts the arguments file beside the tool. `output` sits between single quotes in the
        // script, so it must not contain one itself.
        vexa_test::writeFile(
            path, "#!/bin/sh\n" + before + "echo \"$@\" > \"$0.args\"\necho '" + output + "'\n");
        // The written text becomes a runnable tool only with the execute bits set.
        fs::permissions(path, fs::perms(0755));
        return path;
    }
    static void install(App app) {
        // The entry is named after the app's ID. Its command is /bin/true, so launching the app
        // succeeds at once and leaves nothing running.
        vexa_test::writeFile(entryFolder() / (std::string(id(app)) + ".desktop"),
                             "[Desktop Entry]\nType=Application\nName=" + std::string(id(app)) +
                                 "\nExec=/bin/true\n");
    }
    // A process the running check finds as `app`: a copy of sleep under its name.
    void startRunning(App app) {
        // The file name matters, because it is what the process is known by. Running /bin/sleep
        // directly would show up as "sleep".
        const fs::path program = data_.path() / std::string(id(app));
        // `copy_file` refuses to overwrite, so this can be called once per app within a test.
        fs::copy_file("/bin/sleep", program);
        // 120 seconds is longer than a test should take, yet the process still ends by itself if
        // it is never killed.
        running_.push_back(VexaChildProcess::launch(program, {"120"}));
    }

    // Declared before `running_`, so it is destroyed after the handles of the programs copied into
    // it.
    vexa_test::TemporaryDirectory data_;
    std::vector<std::shared_ptr<VexaChildProcess>> running_;
};

TEST_F(VexaSuiteQuickActionsModelTest, ATappedOffloadRunsTheRAMAppsToolAndReportsItsSummary) {
    // The tool is in place before the strip is built, and it alone puts the RAM app at hand: no
    // desktop entry is written here.
    const fs::path tool = writeTool("rodedoz-cli", R"({"summary": "Offloaded 1.2 GB"})");
    VexaSuiteQuickActionsModel strip;
    strip.refresh();
    QStringList titles;
    for (const auto& chip : strip.chips()) titles << chip.title;
    // Only the RAM app is at hand; no memory summary, so no thaw chip.
    EXPECT_EQ(titles, (QStringList{"Smart RAM Offload", "Virtual Disk Lab"}));

    QSignalSpy feedback(&strip, &VexaSuiteQuickActionsModel::feedback);
    strip.trigger(1);
    // The tool runs in the background, so the result arrives through the event loop and has to be
    // waited for.
    VEXA_TRY_COMPARE(feedback.count(), 1, kGuiWaitMs);
    EXPECT_EQ(feedback.at(0).at(0).toString(), "Offloaded 1.2 GB");
    // The tool echoes its arguments joined by blanks, so this checks the whole command line and
    // its order.
    EXPECT_EQ(vexa_test::readFile(tool.string() + ".args"), "offload --mode gentle --json\n");
    // A run-and-wait chip whose tool was found must not queue the same command as a file too, or
    // the app could carry it out twice.
    EXPECT_FALSE(fs::exists(commands() / "rodedoz-cmd.json"));
}

TEST_F(VexaSuiteQuickActionsModelTest, AStripThatIsGoneDropsItsCommandsResult) {
    // A gate for the tool: it loops until this file exists, which keeps the command unfinished
    // until the strip has been destroyed.
    const fs::path go = data_.path() / "go";
    writeTool("vexakill-cli", R"({"summary": "late"})",
              "while [ ! -e '" + go.string() + "' ]; do sleep 0.05; done\n");
    auto strip = std::make_unique<VexaSuiteQuickActionsModel>();
    strip->setCurrentApp("RodeDOZ");
    bool reported = false;
    QObject::connect(strip.get(), &VexaSuiteQuickActionsModel::feedback,
                     [&reported] { reported = true; });
    // `value(0)` gives a default chip for an empty list instead of reading out of range, and the
    // message then shows the size. Row 4 comes first because the strip belongs to the RAM app and
    // VexaKill's tool is the one at hand.
    ASSERT_EQ(strip->chips().value(0).row, 4) << strip->chips().size();
    strip->trigger(4);
    // Destroying the strip between the tap and the opening of the gate is the point of the test;
    // in the other order the result could arrive while the strip still exists.
    strip.reset();
    vexa_test::writeFile(go, "");
    // The command runs to its end; its result finds no strip and is dropped.
    vexa_suite_commands::waitForCommands();
    // Gives a result that was queued by mistake the chance to arrive before the flag is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(reported);
    // The tool writes this file after the gate, so its presence proves that the command did run
    // and that the silence is not due to a tool that never started.
    EXPECT_TRUE(fs::exists(toolFolder() / "vexakill-cli.args"));
}

TEST_F(VexaSuiteQuickActionsModelTest, DiskLabWritesTheCommandAnnouncesItAndReportsSuccess) {
    VEXA_REQUIRE_SESSION_BUS();
    install(App::rodeDOZ);
    // A running app is what selects the announcement over the bus; an app that is merely installed
    // would be opened instead.
    startRunning(App::rodeDOZ);
    vexa_test::Inbox<std::optional<std::string>> notices;
    // Set up before the tap, because a notice sent before anyone listens would be lost. The name
    // ends in the same "rodedoz" that prefixes the command file.
    const vexa_test::NotificationObservation observation("com.trelvin.suite.command.rodedoz",
                                                         notices);
    VexaSuiteQuickActionsModel strip;
    strip.setLanguage("tr");
    QSignalSpy feedback(&strip, &VexaSuiteQuickActionsModel::feedback);
    strip.trigger(3);
    // No waiting here, unlike for a tool: a queued command is written and reported within
    // `trigger` itself.
    ASSERT_EQ(feedback.count(), 1);
    EXPECT_EQ(feedback.at(0).at(0).toString(), "RodeDOZ Sanal Disk Laboratuvarı açılıyor");
    const auto command = vexa_json::parse(vexa_test::readFile(commands() / "rodedoz-cmd.json"))
                             .get<VexaSuiteCommandEnvelope>();
    EXPECT_EQ(command.kind, VexaSuiteCommandKind::ramOpenDiskLab);
    // No current app was set on the strip, so the sender is the default, VexaLumo.
    EXPECT_EQ(command.sourceApp, App::vexaLumo);
    EXPECT_EQ(command.targetApp, App::rodeDOZ);
    // The notice travels over the session bus and may arrive after the feedback, hence the wait.
    EXPECT_TRUE(notices.waitFor(1));
}

TEST_F(VexaSuiteQuickActionsModelTest, ACommandFileThatCannotBeWrittenIsReportedAsSuch) {
    // The app has to count as installed, otherwise the delivery would end as "not installed"
    // before trying to write.
    install(App::reriDevev);
    // A plain file where the commands folder belongs.
    fs::create_directories(commands().parent_path());
    // With a file at this path the folder can be neither created nor written into, so the write
    // fails whatever the user's permissions are.
    vexa_test::writeFile(commands(), "not a folder");
    VexaSuiteQuickActionsModel strip;
    QSignalSpy feedback(&strip, &VexaSuiteQuickActionsModel::feedback);
    strip.trigger(8);
    ASSERT_EQ(feedback.count(), 1);
    EXPECT_EQ(feedback.at(0).at(0).toString(), "Failed to send command to ReriDevev.");
}

// The strip as drawn: nothing at all without a sibling; chips named by their titles with their
// tooltips, and the label only in the studio bar.
class VexaSuiteQuickActionsStripViewTest : public vexa_test::QmlTest {
protected:
    void TearDown() override {
        // The desktop entry must go, or the next test's strip would find a sibling where it
        // expects none.
        fs::remove_all(vexa_paths::dataHome() / "applications");
        vexa_test::QmlTest::TearDown();
    }
};

TEST_F(VexaSuiteQuickActionsStripViewTest, TheStripTakesNoSpaceWithoutSiblingsAndShowsChipsWith) {
    // Loaded before any desktop entry is written, so this strip finds no sibling.
    auto empty = load<QQuickItem>("VexaSuiteQuickActionsStrip { language: 'en' }");
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(empty->isVisible());
    EXPECT_EQ(empty->implicitHeight(), 0);

    // A desktop entry is enough to bring up VexaKill's chips; no tool and no running process are
    // needed.
    vexa_test::writeFile(vexa_paths::dataHome() / "applications" / "VexaKill.desktop",
                         "[Desktop Entry]\nType=Application\nName=VexaKill\nExec=/bin/true\n");
    auto studio = load<QQuickItem>("VexaSuiteQuickActionsStrip { language: 'tr' }");
    auto compact = load<QQuickItem>("VexaSuiteQuickActionsStrip { compact: true }");
    ASSERT_NE(studio, nullptr);
    ASSERT_NE(compact, nullptr);
    EXPECT_TRUE(studio->isVisible());
    EXPECT_GT(studio->implicitHeight(), 0);
    // Chips are found by "suiteChip-" and their row. Row 7 is one that compact density leaves out,
    // row 4 one that both densities show.
    QQuickItem* chip = vexa_test::findItem(studio.get(), "suiteChip-7");
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->property("text").toString(), "24s Analiz");
    EXPECT_EQ(vexa_test::findItem(compact.get(), "suiteChip-7"), nullptr);
    EXPECT_NE(vexa_test::findItem(compact.get(), "suiteChip-4"), nullptr);
}

}  // namespace
