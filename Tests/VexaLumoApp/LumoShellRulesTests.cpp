// The shell's plain rules: what the tray item and its menu show, where its popover opens, the
// four main menus in the start-up language and where their commands go, where the studio window
// opens, and which renderer draws.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Support/VexaTestSupport.hpp"
#include "VexaLumoApp/App/LumoMainMenu.hpp"
#include "VexaLumoApp/App/LumoRenderBackend.hpp"
#include "VexaLumoApp/Controllers/LumoPopoverPlacement.hpp"
#include "VexaLumoApp/Controllers/LumoStatusItemPresentation.hpp"
#include "VexaLumoApp/Controllers/LumoStudioWindowFrame.hpp"
#include "VexaLumoApp/Controllers/LumoTrayActivationPoint.hpp"

// Checks the shell's decision functions by value: tests build plain inputs, call a function and
// compare its result with a literal, with no window, tray or event loop set up here. Many tests
// keep their rows in a local `Case` table, so a new rule usually means a new row. The menu tests
// go one step further: `MenuCalls` supplies recording callbacks, `itemTitled` finds an item in the
// built menus, and running its action shows where the command went. `PrintTo` stands outside the
// unnamed namespace so that GoogleTest finds it by argument-dependent lookup and prints a failed
// frame as numbers rather than raw bytes.
void PrintTo(const LumoWindowRect& rect, std::ostream* out) {
    *out << '{' << rect.x << ", " << rect.y << ", " << rect.width << ", " << rect.height << '}';
}

namespace {

// The popover (320 by 452) opens at the clicked point, not at one place whatever the point: below
// a tray at the top, above one at the bottom, whole on the screen that holds the point.
TEST(LumoTrayPopover, OpensAtTheClickOnTheScreenThatHoldsIt) {
    const QSize size(320, 452);
    const QRect left(0, 0, 1600, 1000);      // a panel of 24 at the top: area from y 24
    const QRect right(1600, 0, 1280, 1024);  // a second screen to its right, no panel
    // `adjusted` moves just the top edge, so the first available area spans y 24 to 999, while x
    // still starts at 0 and the width stays 1600.
    const QList<QRect> screens{left.adjusted(0, 24, 0, 0), right};
    struct Case {
        const char* tag;
        QRect anchor;
        QPoint want;
    };
    // The expected points follow from a gap of 4 and Qt's inclusive edges. The icon spans x 1000
    // to 1023, so its centre is 1011 and x is 1011 - 160 = 851; its bottom is 23, so y is 27. At
    // the bottom left, y is 950 - 452 - 4 = 494, and x would be 100 - 160 = -60, so it is held at
    // 0. At the top right, 1340 is pulled back to 1600 - 320 = 1280.
    const Case cases[] = {
        {"top tray, centred under the point", QRect(800, 10, 1, 1), {640, 24}},
        {"top right corner, kept on the screen", QRect(1500, 10, 1, 1), {1280, 24}},
        {"bottom left corner: above, kept on the screen", QRect(100, 950, 1, 1), {0, 494}},
        {"the second screen's bottom: above, on that screen", QRect(1700, 1010, 1, 1), {1600, 554}},
        {"an X11 tray icon's geometry: under its bottom edge", QRect(1000, 0, 24, 24), {851, 27}},
        {"off every screen: the nearest one", QRect(3000, 500, 1, 1), {2560, 504}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lumoPopoverPosition(c.anchor, size, screens), c.want) << c.tag;
    }
    // With no screens there is nothing to fit into, so the anchor's own corner comes back
    // unshifted: neither centring nor the gap applies.
    EXPECT_EQ(lumoPopoverPosition(QRect(5, 5, 1, 1), size, {}), QPoint(5, 5));
}

// A point is exactly two integers, and negative ones count, since a screen can lie left of the
// origin. Other text, a lone number, three numbers or an empty string must give no value rather
// than a partly read point.
TEST(LumoTrayPopover, ReadsTheActivationPointAsQtLogsIt) {
    EXPECT_EQ(LumoTrayActivationPoint::parseLoggedPoint("1500 10"), QPoint(1500, 10));
    EXPECT_EQ(LumoTrayActivationPoint::parseLoggedPoint("-20 950"), QPoint(-20, 950));
    for (const char* other : {"1 \"up\"", "registering", "1500", "1 2 3", ""}) {
        EXPECT_EQ(LumoTrayActivationPoint::parseLoggedPoint(other), std::nullopt) << other;
    }
}

TEST(LumoStatusItem, FollowsTheStreamTheGatewayTheSelectedModelAndTheLanguage) {
    struct Case {
        LumoStatusItemState state;
        VexaLanguage language;
        LumoStatusItemPresentation want;
    };
    // Fields a row leaves out keep the defaults of `LumoStatusItemState`, so each row names just
    // what matters to it. The second row gives the two ports different values on purpose: the
    // tooltip must show 11439, the bound one, and would pass unnoticed with the configured one if
    // both were equal.
    const Case cases[] = {
        {{.selectedModel = "qwen3:8b"},
         VexaLanguage::en,
         {"brain.head.profile", "", "VexaLumo • qwen3:8b • Gateway Off"}},
        {{.isGatewayRunning = true,
          .gatewayBoundPort = 11439,
          .configuredGatewayPort = 11435,
          .selectedModel = "qwen3:8b"},
         VexaLanguage::en,
         {"brain.head.profile", " API", "VexaLumo • qwen3:8b • Gateway :11439"}},
        // A streaming answer wins over the gateway in the symbol and the title.
        {{.isStreaming = true,
          .isGatewayRunning = true,
          .gatewayBoundPort = 8080,
          .selectedModel = "llama3"},
         VexaLanguage::en,
         {"brain.head.profile.fill", " •", "VexaLumo • llama3 • Gateway :8080"}},
        // No model selected: the middle part is empty, not dropped.
        {{.isStreaming = true},
         VexaLanguage::en,
         {"brain.head.profile.fill", " •", "VexaLumo •  • Gateway Off"}},
        // In Turkish the gateway part is Turkish; the product and the model name stay.
        {{.isGatewayRunning = true, .gatewayBoundPort = 18439, .selectedModel = "gemma3:27b"},
         VexaLanguage::tr,
         {"brain.head.profile", " API", "VexaLumo • gemma3:27b • Geçit :18439"}},
        {{.selectedModel = "gemma3:27b"},
         VexaLanguage::tr,
         {"brain.head.profile", "", "VexaLumo • gemma3:27b • Geçit Kapalı"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(presentStatusItem(c.state, c.language), c.want) << c.want.tooltip;
}

// Flattens the entries to one string each, so a single comparison checks wording, order and
// separator places together. A separator is recognised by its action and shown as "-", whatever
// title it carries.
std::vector<std::string> titles(const std::vector<LumoStatusMenuEntry>& entries) {
    std::vector<std::string> result;
    for (const auto& entry : entries)
        result.push_back(entry.action == LumoStatusMenuAction::separator ? "-" : entry.title);
    return result;
}

TEST(LumoStatusItem, ContextMenuNamesTheConfiguredPortWhenStoppedAndTheBoundPortWhenRunning) {
    // A stopped gateway can still hold a bound port in its state. The 9999 here must not reach the
    // menu, which has to offer the configured 11435 as the port to start on.
    const LumoStatusItemState stopped{.gatewayBoundPort = 9999, .configuredGatewayPort = 11435};
    EXPECT_EQ(titles(statusMenuEntries(stopped, VexaLanguage::en)),
              (std::vector<std::string>{
                  "Quick Ask Capsule (Ctrl+Alt+M)", "New Chat", "Open VexaLumo Studio", "-",
                  "Start Loopback AI Gateway (:11435)", "Index Local Folder (Offline RAG)…",
                  "Refresh Local Models", "-", "Quit VexaLumo"}));
    // Once running, the two ports swap roles: the stop entry names 11439, where the gateway really
    // listens, even though 11435 is configured.
    const LumoStatusItemState running{
        .isGatewayRunning = true, .gatewayBoundPort = 11439, .configuredGatewayPort = 11435};
    EXPECT_EQ(titles(statusMenuEntries(running, VexaLanguage::tr)),
              (std::vector<std::string>{
                  "Hızlı Sor Kapsülü (Ctrl+Alt+M)", "Yeni Sohbet", "VexaLumo Stüdyo'yu Aç", "-",
                  "Yerel AI Geçidini Durdur (:11439)", "Yerel Klasör İndeksle (Çevrimdışı RAG)…",
                  "Yerel Modelleri Yenile", "-", "VexaLumo'dan Çık"}));
}

// Records which command an action reached, by name in `calls` for the shell's own commands and by
// value in `performed` for the standard ones. Two logs let a test show that a command went to one
// side and not to the other.
struct MenuCalls {
    std::vector<std::string> calls;
    std::vector<VexaStandardMenuAction> performed;

    // The returned callbacks hold a pointer to this object, so it must stay alive and in place for
    // as long as a menu built from them may run. The tests declare it before the menus, which
    // therefore are destroyed first.
    LumoMainMenuCommands commands() {
        const auto record = [this](std::string name) {
            // The inner lambda copies `name` and the object pointer and takes nothing by reference
            // from `record`, which is gone once `commands` returns.
            return [this, name] { calls.push_back(name); };
        };
        return {.openSettings = record("settings"),
                .newChat = record("newChat"),
                .toggleQuickAsk = record("quickAsk"),
                .indexFolder = record("indexFolder"),
                .toggleTemplates = record("templates"),
                .refreshModels = record("refreshModels"),
                .toggleGateway = record("gateway"),
                .openStudio = record("openStudio"),
                .perform = [this](VexaStandardMenuAction action) { performed.push_back(action); }};
    }
};

// Returns the first element of kind `item` with exactly this title, or null when there is none.
// The pointer leads into `menus`, so it is valid just while that vector lives unchanged; pass a
// named vector, not a temporary.
const VexaMenuElement* itemTitled(const std::vector<VexaCustomMenu>& menus,
                                  const std::string& title) {
    for (const auto& menu : menus)
        for (const auto& element : menu.elements)
            if (element.kind == VexaMenuElement::Kind::item && element.title() == title)
                return &element;
    return nullptr;
}

TEST(LumoMainMenu, TitlesComeInTheStartUpLanguageWithOnlyEditAndWindowTranslated) {
    struct Case {
        VexaLanguage language;
        std::vector<std::string> menuTitles;
        std::string lastAppItem;
        std::string firstAppItem;
    };
    // Each row gives the four menu titles in order, then the last and the first item of the first
    // menu. Those two items show that the language reaches the entries and not just the titles,
    // and they pin the settings item to the top and the quit item to the bottom.
    const Case cases[] = {
        {VexaLanguage::en,
         {"File", "Edit", "Studio", "Window"},
         "Quit VexaLumo",
         "Settings & API Keys…"},
        {VexaLanguage::tr,
         {"Dosya", "Düzen", "Stüdyo", "Pencere"},
         "VexaLumo'dan Çık",
         "Ayarlar & API Anahtarları…"},
        // A language without a pack falls back to English.
        {VexaLanguage::fi,
         {"File", "Edit", "Studio", "Window"},
         "Quit VexaLumo",
         "Settings & API Keys…"},
    };
    for (const Case& c : cases) {
        MenuCalls calls;
        const auto menus = lumoMainMenus(c.language, calls.commands());
        std::vector<std::string> menuTitles;
        for (const auto& menu : menus) menuTitles.push_back(menu.title());
        EXPECT_EQ(menuTitles, c.menuTitles) << c.language.rawValue();
        EXPECT_EQ(menus.front().elements.back().title(), c.lastAppItem);
        EXPECT_EQ(menus.front().elements.front().title(), c.firstAppItem);
        EXPECT_EQ(menus.size(), 4u);
    }
}

TEST(LumoMainMenu, ItemsCarryTheirShortcutsAndReachTheirTargets) {
    struct Case {
        std::string title;
        std::string shortcut;
        std::string call;  // empty: a standard action
        // Read just when `call` is empty. In the other rows the default is a filler and is not
        // compared with anything.
        VexaStandardMenuAction standard = VexaStandardMenuAction::quit;
    };
    const Case cases[] = {
        {"Settings & API Keys…", "Ctrl+,", "settings"},
        {"Hide VexaLumo", "Ctrl+H", "", VexaStandardMenuAction::hide},
        {"Redo", "Ctrl+Shift+Z", "", VexaStandardMenuAction::redo},
        {"New Chat", "Ctrl+N", "newChat"},
        {"Toggle Quick Ask Capsule (Ctrl+Alt+M)", "", "quickAsk"},
        {"Index Folder (Offline RAG)…", "Ctrl+I", "indexFolder"},
        {"Prompt Templates", "Ctrl+K", "templates"},
        {"Refresh Local Models", "Ctrl+R", "refreshModels"},
        {"Toggle Loopback AI Gateway", "", "gateway"},
        {"Open VexaLumo Studio", "Ctrl+0", "openStudio"},
        {"Close Window", "Ctrl+W", "", VexaStandardMenuAction::closeWindow},
        {"Bring All to Front", "", "", VexaStandardMenuAction::bringAllToFront},
    };
    // Every row gets a fresh recorder and fresh menus, so the logs hold the outcome of this one
    // action and nothing left from an earlier row.
    for (const Case& c : cases) {
        MenuCalls calls;
        const auto menus = lumoMainMenus(VexaLanguage::en, calls.commands());
        const VexaMenuElement* item = itemTitled(menus, c.title);
        // `ASSERT_NE` rather than `EXPECT_NE`: the lines below dereference the pointer, so a
        // missing title has to end the test here.
        ASSERT_NE(item, nullptr) << c.title;
        EXPECT_EQ(vexaShortcutText(item->keyEquivalent, item->modifiers), c.shortcut) << c.title;
        item->action();
        // Both branches check the two logs: the expected one holds exactly one entry, the other
        // none. An action that fired twice, or reached both a shell command and a standard action,
        // would fail.
        if (c.call.empty()) {
            EXPECT_TRUE(calls.calls.empty()) << c.title;
            EXPECT_EQ(calls.performed, std::vector<VexaStandardMenuAction>{c.standard}) << c.title;
        } else {
            EXPECT_EQ(calls.calls, std::vector<std::string>{c.call}) << c.title;
            EXPECT_TRUE(calls.performed.empty()) << c.title;
        }
    }
}

// A Linux desktop gives no program a say over other programs' windows.
TEST(LumoMainMenu, LeavesOutItemsAboutOtherProgramsWindows) {
    MenuCalls calls;
    for (const VexaLanguage language : {VexaLanguage::en, VexaLanguage::tr}) {
        const auto menus = lumoMainMenus(language, calls.commands());
        // The English and the Turkish titles are both looked up in both languages, so an item that
        // is present but left untranslated is caught too.
        for (const std::string title :
             {"Hide Others", "Show All", "Diğerlerini Gizle", "Tümünü Göster"})
            EXPECT_EQ(itemTitled(menus, title), nullptr) << title;
    }
}

TEST(LumoStudioWindowFrame, SavedFramesDecodeOnlyWhenWhole) {
    // The round trip uses a negative y because a screen may lie above the primary one; a frame
    // there is as valid as any other.
    EXPECT_EQ(lumo_studio_frame::decode(lumo_studio_frame::encode({10, -20, 1300, 900})),
              (LumoWindowRect{10, -20, 1300, 900}));
    // Each entry spoils one thing: not an object, no height, a fractional width, a number stored
    // as text, a zero width, a height of 1e12. One bad field discards the whole frame, so a caller
    // gets either four usable numbers or none.
    const Json broken[] = {
        Json::array(),
        Json{{"x", 1}, {"y", 2}, {"width", 1300}},
        Json{{"x", 1}, {"y", 2}, {"width", 1300.5}, {"height", 900}},
        Json{{"x", "1"}, {"y", 2}, {"width", 1300}, {"height", 900}},
        Json{{"x", 1}, {"y", 2}, {"width", 0}, {"height", 900}},
        Json{{"x", 1}, {"y", 2}, {"width", 1300}, {"height", 1e12}},
    };
    for (const Json& json : broken)
        EXPECT_EQ(lumo_studio_frame::decode(json), std::nullopt) << json.dump();
}

TEST(LumoStudioWindowFrame, RestoresAFrameThatStillReachesAScreenElseCentres) {
    const LumoWindowRect primary{0, 0, 1920, 1080};
    const LumoWindowRect second{1920, 0, 1280, 1024};
    const std::vector<LumoWindowRect> screens{primary, second};
    // The first-launch size of 1260 by 800 in the middle of the primary screen: (1920 - 1260) / 2
    // = 330 and (1080 - 800) / 2 = 140. The second screen plays no part in it.
    const LumoWindowRect centred{330, 140, 1260, 800};
    struct Case {
        std::optional<LumoWindowRect> saved;
        LumoWindowRect want;
    };
    const Case cases[] = {
        {std::nullopt, centred},
        {LumoWindowRect{100, 50, 1400, 900}, {100, 50, 1400, 900}},
        {LumoWindowRect{2000, 100, 1100, 700}, {2000, 100, 1100, 700}},
        // Smaller than the minimum: grown, not moved.
        {LumoWindowRect{100, 50, 600, 400}, {100, 50, 1020, 680}},
        // Its title strip is off every screen (the display it was on is gone).
        {LumoWindowRect{4000, 100, 1260, 800}, centred},
        {LumoWindowRect{100, -900, 1260, 800}, centred},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lumo_studio_frame::placedFrame({c.saved, screens, primary}), c.want);
}

// A screen smaller than the window, at a scale factor of 2 or with a panel: the window and its
// window manager's frame fit the available area, never below the minimum size.
TEST(LumoStudioWindowFrame, FitsTheAvailableAreaFrameAndAllNeverBelowTheMinimum) {
    const LumoWindowRect scaled{0, 0, 1200, 750};  // 2400 by 1500 at scale 2
    const LumoWindowRect underPanel{0, 30, 1280, 770};
    const LumoWindowRect logical{0, 0, 1280, 800};  // 2560 by 1600 at scale 2
    const LumoWindowRect tiny{0, 0, 640, 400};
    const LumoWindowRect wide{0, 0, 1920, 1080};
    const LumoWindowRect right{1200, 0, 1920, 1080};
    const LumoWindowMargins none{};
    // The order is left, top, right, bottom. This frame takes 2 from the width and 21 from the
    // height that the window's content may use.
    const LumoWindowMargins framed{1, 20, 1, 1};
    struct Case {
        const char* name;
        std::vector<LumoWindowRect> screens;  // the first is the primary
        std::optional<LumoWindowRect> saved;
        LumoWindowMargins margins;
        LumoWindowRect want;
    };
    // Margins come off the area before the window is fitted and centred. On the 1920 by 1080
    // screen 1918 by 1059 remain, so x is 1 + (1918 - 1260) / 2 = 330 and y is 20 + (1059 - 800) /
    // 2 = 149, rounded down. On the 1280 by 800 one, 779 of height remain, so the window shrinks
    // to that and starts at y 20. A saved frame shrinks and moves per axis: 1500 wide becomes 1200
    // at x 0, while y 40 and height 700 still fit.
    const Case cases[] = {
        {"first launch fills a smaller screen", {scaled}, std::nullopt, none, {0, 0, 1200, 750}},
        {"only the side that does not fit", {underPanel}, std::nullopt, none, {10, 30, 1260, 770}},
        {"the frame counts", {logical}, std::nullopt, framed, {10, 20, 1260, 779}},
        {"a framed window that fits is centred frame and all",
         {wide},
         std::nullopt,
         framed,
         {330, 149, 1260, 800}},
        {"below the minimum: from the area's corner",
         {tiny},
         std::nullopt,
         none,
         {0, 0, 1020, 680}},
        {"a saved frame larger than the screen",
         {scaled},
         LumoWindowRect{100, 20, 3000, 2000},
         none,
         {0, 0, 1200, 750}},
        {"a saved frame too wide keeps its height and place",
         {scaled},
         LumoWindowRect{50, 40, 1500, 700},
         none,
         {0, 40, 1200, 700}},
        {"on the screen its title strip is on",
         {scaled, right},
         LumoWindowRect{1300, 100, 2400, 1200},
         none,
         {1200, 0, 1920, 1080}},
        {"a saved frame that fits its second screen",
         {scaled, right},
         LumoWindowRect{1300, 100, 1600, 900},
         none,
         {1300, 100, 1600, 900}},
        {"a saved frame that fits only without the frame",
         {scaled},
         LumoWindowRect{0, 20, 1200, 730},
         framed,
         {1, 20, 1198, 729}},
        {"a saved frame below the minimum on a tiny screen",
         {tiny},
         LumoWindowRect{0, 0, 600, 400},
         none,
         {0, 0, 1020, 680}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fields are filled by position and the margins come last, so the two size constants
        // have to be spelled out here to reach them.
        EXPECT_EQ(lumo_studio_frame::placedFrame({c.saved, c.screens, c.screens.front(),
                                                  lumo_studio_frame::kMinimumSize,
                                                  lumo_studio_frame::kFirstLaunchSize, c.margins}),
                  c.want);
    }
}

// Qt Quick's software renderer only where no GPU would draw anyway, and never over a renderer
// the user chose through Qt's own variables.
TEST(LumoRenderBackend, SoftwareOnlyWithoutAGPUAndUnlessTheUserChoseARenderer) {
    const vexa_test::TemporaryDirectory folder;
    const std::filesystem::path withGPU = folder.path() / "gpu";
    const std::filesystem::path cardOnly = folder.path() / "card";
    const std::filesystem::path empty = folder.path() / "empty";
    for (const auto& made : {withGPU, cardOnly, empty}) std::filesystem::create_directories(made);
    vexa_test::writeFile(withGPU / "renderD128", "");
    vexa_test::writeFile(withGPU / "card0", "");
    vexa_test::writeFile(cardOnly / "card0", "");
    struct Case {
        std::map<std::string, std::string> variables;
        std::filesystem::path dri;
        LumoRenderBackend want;
    };
    // The user-choice rows with the `empty` folder carry the proof: without the variable that
    // folder gives the software renderer, so `qtDefault` shows the variable won. A variable set to
    // an empty string counts as not set, and `LIBGL_ALWAYS_SOFTWARE` works by value: "1" forces
    // software despite the render node, "0" does not.
    const Case cases[] = {
        {{}, withGPU, LumoRenderBackend::qtDefault},
        {{}, empty, LumoRenderBackend::softwareThreaded},
        {{}, cardOnly, LumoRenderBackend::softwareThreaded},
        {{}, folder.path() / "missing", LumoRenderBackend::softwareThreaded},
        {{{"LIBGL_ALWAYS_SOFTWARE", "1"}}, withGPU, LumoRenderBackend::softwareThreaded},
        {{{"LIBGL_ALWAYS_SOFTWARE", "0"}}, withGPU, LumoRenderBackend::qtDefault},
        {{{"QT_QUICK_BACKEND", "software"}}, withGPU, LumoRenderBackend::qtDefault},
        {{{"QSG_RHI_BACKEND", "opengl"}}, empty, LumoRenderBackend::qtDefault},
        {{{"QSG_RENDER_LOOP", "basic"}}, empty, LumoRenderBackend::qtDefault},
        {{{"QSG_RENDER_LOOP", ""}}, empty, LumoRenderBackend::softwareThreaded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dri.filename().string() + " " + std::to_string(c.variables.size()));
        // Looks names up in the row's map instead of the process environment, so variables set on
        // the machine running the test can't change the result. A missing name gives no value,
        // while a present but empty one gives an empty string; the last row needs that difference.
        const auto variable = [&](std::string_view name) -> std::optional<std::string> {
            const auto found = c.variables.find(std::string(name));
            if (found == c.variables.end()) return std::nullopt;
            return found->second;
        };
        EXPECT_EQ(lumoChooseRenderBackend(variable, c.dri), c.want);
    }
}

}  // namespace
