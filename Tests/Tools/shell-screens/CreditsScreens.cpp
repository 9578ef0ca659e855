/*
 * Prepares the account behind each credits screen and steers the view into the state that the
 * screen's name asks for. The Fixture constructor starts a local scripted gateway where the screen
 * needs one, points an account manager at it and gives the store to QML; for signed-in screens it
 * also saves a token and waits for one refresh. ready() then presses on through the view and
 * returns false until the wanted state shows, so it is meant to be called repeatedly. QML gets
 * only a raw pointer to the store, which the Fixture owns and withdraws when it is destroyed.
 */
#include "CreditsScreens.hpp"

#include <poll.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ScreenItems.hpp"
#include "Support/VexaTestPaths.hpp"
#include "VexaKit/System/VexaBinaryLocator.hpp"
#include "VexaKit/UI/VexaQmlSingleton.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaKit/Utilities/VexaPaths.hpp"

namespace credits_screens {

namespace {

using shell_screens::findItem;

// A QObject of `className` below `root` (a view's state object).
QObject* findState(QObject* root, const char* className) {
    // Depth first, starting with the root itself. The walk follows QObject children rather than
    // visual child items, since a state object is not an item; inherits() also accepts classes
    // derived from the named one.
    if (root->inherits(className)) return root;
    for (QObject* child : root->children()) {
        if (QObject* found = findState(child, className)) return found;
    }
    return nullptr;
}

Json answer(Json body, int status = 200) { return Json{{"status", status}, {"body", body}}; }

// The account of the signed-in screens: a balance with a hold, this app's caps near the daily
// one, and one warning of the gateway.
Json fixtureProfile(bool turkish) {
    // Amounts in micros are divided by credit_unit_micros, so the balance is 12.5 credits with 0.5
    // held. The 8.2 spent of a daily 10 is the 82% in the warning text; change them together.
    return Json{
        {"email", "deniz.yilmaz@example.com"},
        {"available_micros", 12'500'000},
        {"held_micros", 500'000},
        {"credit_unit_micros", 1'000'000},
        {"portal_url", "https://trelvin.example"},
        {"current_app_budget",
         {{"app", "VexaLumo"},
          {"daily_limit_credits", 10},
          {"spent_today_credits", 8.2},
          {"monthly_limit_credits", 150},
          {"spent_month_credits", 41.5},
          {"near_limit", true}}},
        {"budget_warnings",
         Json::array({{{"kind", "daily_near_limit"},
                       {"severity", "warning"},
                       {"app", "VexaLumo"},
                       {"message", turkish ? "VexaLumo günlük limitinin %82'sini kullandı."
                                           : "VexaLumo has used 82% of its daily cap."}}})}};
}

// Maps "METHOD path" to a list of answers. Every screen starts with a working profile and an empty
// model list, and the branches below add or replace entries.
Json routes(const QString& screen, bool turkish) {
    Json routes{{"GET /v1/me", {answer(fixtureProfile(turkish))}},
                {"GET /v1/ai/models",
                 {answer(Json{{"credit_unit_micros", 1'000'000}, {"providers", Json::array()}})}}};
    if (screen == "credits-card-device") {
        routes["POST /v1/device/code"] = {
            answer(Json{{"device_code", "dev"},
                        {"user_code", "WXYZ-4821"},
                        {"verification_uri", "https://trelvin.example/cihaz"},
                        {"verification_uri_complete", "https://trelvin.example/cihaz?c=WXYZ-4821"},
                        {"expires_in", 900},
                        {"interval", 30}})};
        // The pending error is the device flow's reply while the user has not yet approved, so the
        // sign-in does not complete and the code stays up for the picture.
        routes["POST /v1/device/token"] = {answer(Json{{"error", "authorization_pending"}}, 400)};
    }
    // Replaces the good profile, so the token that ready() enters is refused.
    if (screen == "credits-card-token")
        routes["GET /v1/me"] = {answer(Json{{"error", "invalid token"}}, 401)};
    return routes;
}

bool signedIn(const QString& screen) {
    // The editor screen lacks the suffix but needs an account too, since ready() works on the caps
    // editor in the wallet.
    return screen.endsWith("signed-in") || screen == "credits-editor-error";
}

// Reads the port a scripted fake prints first.
int readPort(VexaChildProcess& child) {
    // Collects until a newline, because a pipe may deliver the number in pieces. Each wait may
    // last 15 seconds; a timeout, an error, a closed pipe or text without a number all give 0,
    // which the caller takes as no gateway.
    std::string text;
    while (text.find('\n') == std::string::npos) {
        pollfd entry{child.standardOutput().get(), POLLIN, 0};
        if (::poll(&entry, 1, 15'000) <= 0) return 0;
        char buffer[64];
        const ssize_t count = ::read(entry.fd, buffer, sizeof buffer);
        if (count <= 0) return 0;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return std::atoi(text.c_str());
}

}  // namespace

const QStringList& names() {
    // The prefix and suffix of a name carry meaning: the tests below and signedIn() choose the
    // view and the account from them, so a new name must fit these patterns.
    static const QStringList all{"credits-popover",      "credits-popover-signed-in",
                                 "credits-editor-error", "credits-card-signed-in",
                                 "credits-card-device",  "credits-card-token",
                                 "credits-section",      "credits-section-signed-in"};
    return all;
}

bool isSettingsScreen(const QString& screen) { return screen.startsWith("credits-card"); }
bool isSectionScreen(const QString& screen) { return screen.startsWith("credits-section"); }

Fixture::Fixture(const QString& screen, VexaLanguage language)
    : screen_(screen), language_(language) {
    const std::filesystem::path folder = vexa_paths::dataHome() / "credits-screens";
    std::filesystem::create_directories(folder);
    // What the views open goes nowhere: no browser starts while the screens are taken.
    const std::filesystem::path opener = folder / "xdg-open";
    // The temporary stream closes at the end of the statement, so the script is complete before it
    // is made executable. Its folder then goes first in PATH, ahead of the real opener.
    std::ofstream(opener) << "#!/bin/sh\nexit 0\n";
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    ::setenv("PATH", (folder.string() + ":" + std::getenv("PATH")).c_str(), 1);

    // Stays empty when the screen needs no gateway, python3 is not found or no port arrives.
    std::optional<std::string> gatewayURL;
    const bool needsGateway =
        signedIn(screen) || screen == "credits-card-device" || screen == "credits-card-token";
    const auto python = VexaBinaryLocator::locate("python3", std::nullopt);
    if (needsGateway && python) {
        const auto script = folder / "gateway.json";
        std::ofstream(script)
            << Json{{"routes", routes(screen, language == VexaLanguage::tr)}}.dump();
        gateway_ = VexaChildProcess::launch(
            *python, {(vexa_test::fakesDirectory() / "fake_runtime.py").string(), "--log",
                      (folder / "gateway.log").string(), "--script", script.string()});
        // Reading the port also waits for the fake to start, so no request is made before it has
        // reported one.
        if (const int port = readPort(*gateway_); port > 0)
            gatewayURL = "http://127.0.0.1:" + std::to_string(port);
    }
    manager_ =
        std::make_unique<VexaCreditsAccountManager>(folder / "Trelvin", std::nullopt, gatewayURL);
    // The token has to be saved before the refresh below, which loads the account with it.
    if (signedIn(screen)) manager_->saveToken("fixture-token");
    store_ = std::make_unique<VexaCreditsAccountStore>(*manager_);
    VexaQmlSingleton<VexaCreditsAccountStore>::provide(store_.get());
    if (signedIn(screen)) {
        bool loaded = false;
        // Only this first refresh: the views refresh again later, when `loaded` is gone.
        const QMetaObject::Connection refreshed = QObject::connect(
            store_.get(), &VexaCreditsAccountStore::refreshFinished, [&loaded] { loaded = true; });
        // The connection is made before this call so that an early finish is not missed. Running
        // the event loop here lets the reply be handled while the constructor waits.
        store_->refresh();
        while (!loaded) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QObject::disconnect(refreshed);
        if (!store_->isSignedIn())
            std::fprintf(stderr, "shell-screens: the fixture account did not load\n");
    }
}

// The destructor body runs before the members are destroyed, so QML's pointer is cleared while the
// store still exists.
Fixture::~Fixture() { VexaQmlSingleton<VexaCreditsAccountStore>::provide(nullptr); }

std::unique_ptr<QQuickWindow> Fixture::showSection(QQmlEngine& engine) {
    const std::string_view language = language_.rawValue();
    // The card is 32 taller than its section and 32 narrower than its parent, which leaves 16 at
    // each side.
    return shell_screens::showOnGround(
        engine,
        QString("VexaGlassCard { x: 16; y: 16; width: parent.width - 32\n"
                "implicitHeight: section.implicitHeight + 32\n"
                "VexaAICreditsBudgetSection { id: section; width: parent.width\n"
                "language: \"%1\" } }")
            .arg(QString::fromUtf8(language.data(), static_cast<qsizetype>(language.size()))),
        QSize(640, 400));
}

// Looks everything up afresh on each call, as items may not exist yet; a missing one means "not
// yet", not a failure.
bool Fixture::ready(QQuickWindow& window) {
    QQuickItem* root = window.contentItem();
    if (isSectionScreen(screen_)) return findItem(root, "creditsSectionTitle") != nullptr;
    if (isSettingsScreen(screen_)) {
        QQuickItem* card = findItem(root, "sharedCreditsWalletCard");
        if (card == nullptr) return false;
        QObject* state = findState(card, "LumoWalletSectionUIState");
        if (state == nullptr) return false;
        // Later calls only check for the result; without the flag each one would start another
        // sign-in or toggle the token field again.
        if (!started_) {
            started_ = true;
            if (screen_ == "credits-card-device")
                QMetaObject::invokeMethod(state, "startDeviceSignIn");
            if (screen_ == "credits-card-token") {
                // Order matters: the field is opened and filled before saveToken reads it.
                QMetaObject::invokeMethod(state, "toggleManualToken");
                state->setProperty("manualTokenInput", "tvk_expired_0b7f");
                QMetaObject::invokeMethod(state, "saveToken");
            }
        }
        // The item can exist before the gateway's code has arrived, so its text must be filled as
        // well.
        if (screen_ == "credits-card-device")
            return findItem(root, "walletCardUserCode") != nullptr &&
                   findItem(root, "walletCardUserCode")->property("text").toString() != "";
        if (screen_ == "credits-card-token") return !store_->lastErrorValue().isEmpty();
        return true;
    }
    // The popover screens: the pill opens its wallet, signed-in ones with the caps editor.
    QQuickItem* pill = findItem(root, "creditsPill");
    if (pill == nullptr) return false;
    if (!started_) {
        started_ = true;
        // The popover is opened through the pill's state object, with no simulated click.
        pill->property("uiState").value<QObject*>()->setProperty("isPopoverPresented", true);
    }
    QQuickItem* panel = findItem(root, "creditsWalletPopover");
    if (panel == nullptr || !panel->isVisible()) return false;
    if (screen_ != "credits-editor-error") return true;
    QObject* editor = findState(panel, "VexaBudgetEditorUIState");
    if (editor == nullptr) return false;
    // Works as the once-only guard here, since a second toggle would close the editor again. The
    // limit of -3 is entered to bring up the editor's message, and the screen is ready once that
    // text is not empty.
    if (!editor->property("isExpanded").toBool()) {
        QMetaObject::invokeMethod(editor, "toggle");
        editor->setProperty("dailyLimitText", "-3");
        QMetaObject::invokeMethod(editor, "saveCaps");
    }
    return !editor->property("messageText").toString().isEmpty();
}

}  // namespace credits_screens
