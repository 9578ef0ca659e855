/*
 * Writes six log lines at four levels through the studio's logger, then opens the version badge's
 * sheet and reports when its log has entries. prepare must run before ready is polled, since ready
 * waits for at least one entry.
 */
#include "VersionLogsScreens.hpp"

#include <QQuickItem>

#include "ScreenItems.hpp"
#include "VexaKit/Design/VexaVersionLogsViewState.hpp"

namespace version_logs_screens {

const QStringList& names() {
    static const QStringList all{"version-sheet"};
    return all;
}

void prepare(LumoStudioViewModel& studio) {
    VexaAppLogger& logger = studio.logger();
    logger.debug("Refreshed 3 Ollama models in 41 ms", "models");
    logger.info("Indexed 12 files into \"Router manuals\" (148 chunks)", "rag");
    logger.info("Loopback Suite AI Gateway listening on http://127.0.0.1:11439", "gateway");
    logger.warn("Model qwen3:32b needs 21.4 GB; 18.0 GB are free for models", "models");
    logger.error(
        "Chat inference failed (network): Could not connect to http://127.0.0.1:11434 — is the "
        "Ollama server running?",
        "chat");
    logger.info("Exported conversation markdown to Rust ownership.md", "export");
}

bool ready(QQuickWindow& window) {
    QQuickItem* badge = shell_screens::findItem(window.contentItem(), "headerVersionBadge");
    if (badge == nullptr) return false;
    // Set on each poll, because the sheet's view may only turn up on a later one.
    badge->setProperty("isPresented", true);
    QQuickItem* view = shell_screens::findItem(window.contentItem(), "VexaVersionAndLogsView");
    if (view == nullptr) return false;
    auto* state = view->property("viewState").value<VexaVersionLogsViewState*>();
    // A view without its state, or with an empty list, counts as not ready, so no picture shows a
    // blank log.
    return state != nullptr && state->entries()->count() > 0;
}

}  // namespace version_logs_screens
