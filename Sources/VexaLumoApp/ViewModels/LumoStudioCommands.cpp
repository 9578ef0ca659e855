// The studio's entry points for the outside world (URLs, items opened with the app, the suite
// command bus) and its shutdown.
#include <pwd.h>
#include <unistd.h>

#include <cmath>

#include "LumoOpenedItemRules.hpp"
#include "LumoStudioViewModel.hpp"
#include "VexaKit/System/VexaSuiteCommandBus.hpp"
#include "VexaKit/Utilities/VexaPaths.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace {

// The shell's tilde expansion: "~" and "~/..." name the home folder, "~user/..." that user's.
std::filesystem::path expandingTilde(const std::string& path) {
    if (!path.starts_with('~')) return path;
    const std::size_t slash = path.find('/');
    const std::string user =
        path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    const std::string rest = slash == std::string::npos ? std::string() : path.substr(slash);
    if (user.empty()) return vexa_paths::homeDirectory().string() + rest;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr)
        return path;
    return std::string(found->pw_dir) + rest;
}

}  // namespace

void LumoStudioViewModel::openWorkspace(LumoStudioTab tab) {
    setSelectedTab(tab);
    emit openStudioRequested();
}

void LumoStudioViewModel::openURLs(const QList<QUrl>& urls) {
    // Commands act on the stored chats and collections, as if they had come after the start.
    if (!dataLoadEnded_) {
        whenDataLoaded([this, urls] { openURLs(urls); });
        return;
    }
    std::vector<std::filesystem::path> files;
    for (const QUrl& url : urls) {
        if (url.scheme().toLower() == "vexalumo") {
            if (const auto command = LumoURLCommand::parse(url.toString().toStdString()))
                handleURLCommand(*command);
            else
                logIgnoredLink(url);
        } else if (url.isLocalFile()) {
            files.emplace_back(url.toLocalFile().toStdString());
        } else {
            logIgnoredLink(url);
        }
    }
    if (files.empty()) return;
    openWorkspace(LumoStudioTab::ragVault);
    indexHandedOverItems(std::move(files), "url");
}

void LumoStudioViewModel::logIgnoredLink(const QUrl& url) {
    // Nothing on screen: any web page can send a link. Cut, since it may be long, and with its
    // control characters made visible.
    constexpr std::size_t kShownCharacters = 300;
    const std::string text = url.toString().toStdString();
    const std::string_view shown = vexa_unicode::graphemePrefix(text, kShownCharacters);
    logger_.warn(
        "Ignored a link VexaLumo cannot use: " + vexa_unicode::visibleControls(shown, false) +
            (shown.size() < text.size() ? "…" : ""),
        "url");
}

void LumoStudioViewModel::indexHandedOverItems(std::vector<std::filesystem::path> items,
                                               std::string_view logCategory) {
    auto [indexed, refused] = lumo_opened_items::sortOpenedItems(std::move(items));
    if (!refused.empty()) {
        for (const std::filesystem::path& path : refused) {
            logger_.warn(lumo_opened_items::refusalText(std::span(&path, 1), VexaLanguage::en),
                         logCategory);
        }
        // Beside the toast: the report of the run on the rest follows at once.
        leftOutNotice_.show(lumo_opened_items::refusalText(refused, language()));
    }
    if (!indexed.empty()) vault_.indexFolderOrFiles(std::move(indexed));
}

void LumoStudioViewModel::handleURLCommand(const LumoURLCommand& command) {
    switch (command.kind()) {
        case LumoURLCommand::Kind::ask:
            openWorkspace(LumoStudioTab::chat);
            chat_.sendPrompt(command.prompt());
            break;
        case LumoURLCommand::Kind::index:
            // Any web page can send the link: the user decides, in the vault's workspace.
            openWorkspace(LumoStudioTab::ragVault);
            indexLinkPrompt_.ask(expandingTilde(command.path()));
            break;
        case LumoURLCommand::Kind::arena:
            openWorkspace(LumoStudioTab::arena);
            break;
        case LumoURLCommand::Kind::quick:
            emit toggleQuickAskRequested();
            break;
        case LumoURLCommand::Kind::gateway:
            openWorkspace(LumoStudioTab::mcpAndGateway);
            break;
    }
}

void LumoStudioViewModel::handleSuiteCommand(const VexaSuiteCommandEnvelope& envelope) {
    // The same acceptance as the bus's own listener: a command for another app, or one stamped
    // too far from now, is never acted on.
    const double age =
        std::chrono::duration<double>(vexa_json::nowSeconds() - envelope.timestamp).count();
    if (envelope.targetApp != VexaSuiteApp::vexaLumo ||
        std::abs(age) > VexaSuiteCommandBus::kListenerMaxAgeSeconds) {
        logger_.warn("Ignored suite command " + std::string(toRaw(envelope.kind)) + " from " +
                         std::string(toRaw(envelope.sourceApp)),
                     "suite-bus");
        return;
    }
    logger_.info("Received suite command " + std::string(toRaw(envelope.kind)) + " from " +
                     std::string(toRaw(envelope.sourceApp)),
                 "suite-bus");
    const std::string payload(vexa_unicode::trimmed(envelope.payload.value_or(std::string())));
    // Accepted on arrival; carried out once the stored data is in, like the URL commands.
    whenDataLoaded([this, kind = envelope.kind, payload] {
        switch (kind) {
            case VexaSuiteCommandKind::lumoToggleQuickBar:
                emit toggleQuickAskRequested();
                break;
            case VexaSuiteCommandKind::lumoIndexFolder:
                openWorkspace(LumoStudioTab::ragVault);
                if (payload.empty()) {
                    vault_.openFolderPickerForRAG();
                } else {
                    indexHandedOverItems({expandingTilde(payload)}, "suite-bus");
                }
                break;
            case VexaSuiteCommandKind::lumoAskPrompt:
                openWorkspace(LumoStudioTab::chat);
                if (!payload.empty()) chat_.sendPrompt(payload);
                break;
            default:
                break;
        }
    });
}

void LumoStudioViewModel::prepareForTermination() {
    terminating_ = true;
    // Stopping (rather than only cancelling) keeps the partial answer, as a stopped task would.
    chat_.stopStreaming();
    quickAsk_.stopQuickAsk();
    models_.cancelOllamaPull();
    arena_.stopArenaRace();
    // A tool server's exchange would otherwise hold the app's end for up to its time-out.
    tools_.stopServerRuns();
    refreshTimer_.stop();
    toastTimer_.stop();
    // Quit while the data files are read: the saves of what was made meanwhile wait for them,
    // and would be lost with the read. The start-up and the commands that waited are not run.
    if (!dataLoadEnded_) {
        dataLoad_.cancel();
        dataLoadEnded_ = true;
        afterDataLoaded_.clear();
        try {
            takeStoredData(readStoredData(store_));
        } catch (...) {
            logLoadFailure(std::current_exception());
        }
    }
    // The setting stays, so a gateway that runs now runs again at the next launch.
    gatewayServer_->stop();
    telemetryBus_.clearLiveTile(VexaSuiteApp::vexaLumo);
    logger_.info("VexaLumo cleanly shut down", "lifecycle");
    // The last saves reach the disk before the app ends.
    writer_.waitUntilWritten();
}
