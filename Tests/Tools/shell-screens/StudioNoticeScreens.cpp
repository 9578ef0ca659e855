/*
 * Puts the studio into states where it asks or reports something, and tells when the result is
 * fully laid out. prepare() either shows a toast, opens an index link or raises three data file
 * notices, depending on the screen's name. The toast screens share showToast(), which ready()
 * calls again when the message has gone before the picture could be taken. For that reason the
 * one-time parts, the cut-off chat and the Arena's prompt, are set up in prepare() and not in
 * showToast().
 */
#include "StudioNoticeScreens.hpp"

#include <QQuickItem>
#include <QUrlQuery>

#include "ScreenItems.hpp"
#include "Support/LumoStudioTestAccess.hpp"
#include "VexaKit/Cloud/VexaFeedbackService.hpp"
#include "VexaKit/Cloud/VexaHTTPTransport.hpp"
#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/Utilities/VexaAtomicFile.hpp"
#include "VexaKit/Utilities/VexaPaths.hpp"

namespace studio_notice_screens {

const QStringList& names() {
    static const QStringList all{
        "studio-index-link",  "studio-data-notice",   "studio-toast-template", "studio-toast-error",
        "studio-toast-arena", "studio-toast-cut-off", "studio-toast-left-out"};
    return all;
}

namespace {

// The prefix decides the path in both prepare() and ready(), so a new toast screen must start with
// it.
bool isToastScreen(const QString& screen) { return screen.startsWith("studio-toast"); }

// What the toast screens show; the template one comes from applying a starter template.
void showToast(LumoStudioViewModel& studio, const QString& screen) {
    const VexaLanguage language = studio.language();
    if (screen == "studio-toast-template") {
        // front() needs the list of starter templates to hold at least one.
        studio.conversations()->applyPromptTemplate(LumoPromptTemplate::starterTemplates().front());
    } else if (screen == "studio-toast-cut-off") {
        // The text comes from the error type itself, so the toast carries its localized wording
        // around the transport detail.
        studio.showToast(VexaHTTPError(VexaHTTPError::Kind::transport,
                                       "transfer closed with outstanding read data remaining")
                             .localizedDescription(language),
                         true);
    } else if (screen == "studio-toast-error") {
        // The dereference takes it that a feedback URL can be built from these values.
        studio.showToast(VexaFeedbackService::noBrowserMessage(
                             *VexaFeedbackService::webFeedbackURL(
                                 "VexaLumo", {"1.4.0", "140"}, VexaFeedbackKind::feature, language),
                             language),
                         true);
    } else if (screen == "studio-toast-left-out") {
        // A launch that names a folder of notes and a folder that is not there: the run's
        // report and the notice of what was left out.
        const std::filesystem::path home = vexa_paths::homeDirectory();
        // Written before openURLs() so that the notes folder has a document to find. A repeat from
        // ready() writes the same text again.
        vexa_files::atomicWriteFile(home / "notes" / "plan.md", "# Plan\n\nShip the release.\n");
        // Nothing here creates Documents/old-notes; it is the path that gets left out.
        studio.openURLs({QUrl::fromLocalFile(QString::fromStdString((home / "notes").native())),
                         QUrl::fromLocalFile(
                             QString::fromStdString((home / "Documents" / "old-notes").native()))});
    } else {
        // Also the branch for studio-toast-arena, which has no text of its own and differs by the
        // tab and prompt set in prepare().
        studio.showToast(
            vexaText("Found 3 model(s) on Ollama", "Ollama üzerinde 3 model bulundu", language),
            false);
    }
}

}  // namespace

// A chat whose answer the provider cut off after its first words, marked as the chat marks it.
void addCutOffAnswer(LumoStudioViewModel& studio) {
    const bool turkish = studio.language() == VexaLanguage::tr;
    LumoStudioConversations& conversations = *studio.conversations();
    const std::string id = conversations.createNewConversation(std::nullopt, std::nullopt).id;
    // Made ahead of the update so that the same id can be stored in the message and then passed to
    // markUnfinished().
    const std::string answerID = vexa_json::makeUUID();
    // Assigning messages replaces the new chat's whole list, leaving exactly one question and one
    // answer.
    conversations.update(id, [&](LumoConversation& chat) {
        const auto now = vexa_json::nowSeconds();
        chat.title = turkish ? "Rust ödünç alma" : "Rust borrowing";
        chat.messages = {
            {.id = vexa_json::makeUUID(),
             .role = LumoMessageRole::user,
             .content = turkish ? "Rust'ta ödünç alma kuralları nelerdir?"
                                : "What are the borrowing rules in Rust?",
             .createdAt = now},
            {.id = answerID,
             .role = LumoMessageRole::assistant,
             .content = turkish ? "Aynı anda ya tek bir değiştirilebilir ödünç (&mut) ya da "
                                  "istediğiniz kadar değiştirilemez ödünç (&) olabilir. Ödünçler"
                                : "At any time you can have either one mutable borrow (&mut) or "
                                  "any number of immutable borrows (&). Borrows must",
             .createdAt = now}};
    });
    // Comes after the update, since the message with this id must exist before it can be marked.
    conversations.markUnfinished(answerID);
}

void prepare(LumoStudioViewModel& studio, const QString& screen) {
    // Added before the toast is shown, so the chat under it already holds the marked answer. Being
    // outside showToast(), it is not added a second time when the toast is repeated.
    if (screen == "studio-toast-cut-off") addCutOffAnswer(studio);
    if (isToastScreen(screen)) {
        if (screen == "studio-toast-arena") {
            studio.setSelectedTab(LumoStudioTab::arena);
            studio.arena()->setPrompt(QString::fromStdString(
                vexaText("Compare two haiku about autumn rain",
                         "Sonbahar yağmuru üzerine iki haiku karşılaştır", studio.language())));
        }
        showToast(studio, screen);
        return;
    }
    if (screen == "studio-index-link") {
        // A folder of the fresh home with a long name, as a web page's link could name it.
        const std::filesystem::path folder =
            vexa_paths::homeDirectory() / ".config" / "shared-credentials-and-tokens-of-apps";
        // The folder is created before the link is opened, so the link names one that exists.
        vexa_files::createFolders(folder);
        QUrl link("vexalumo://index");
        QUrlQuery query;
        query.addQueryItem("path", QString::fromStdString(folder.native()));
        link.setQuery(query);
        studio.openURLs({link});
        return;
    }
    // What the store reports when each file is in the way: a folder, a FIFO, undecodable bytes.
    const std::filesystem::path base = LumoStudioTestAccess::store(studio).baseDirectory();
    using Kind = LumoDataFileNotice::Kind;
    // The notices are raised directly, with paths and reasons composed here, so none of these
    // files has to exist or be damaged. The moved file carries its new place, the other two a
    // reason.
    studio.dataNotices()->raise(
        {.kind = Kind::movedAside,
         .file = base / "conversations.json",
         .movedTo = base / "conversations.json.unreadable-2026-01-31T083000Z"});
    studio.dataNotices()->raise(
        {.kind = Kind::unsaved,
         .file = base / "settings.json",
         .reason = "Cannot read " + (base / "settings.json").native() +
                   ": not a regular file; it was left as it is and nothing was saved over it"});
    studio.dataNotices()->raise({.kind = Kind::unreadable,
                                 .file = base / "mcp-servers.json",
                                 .reason = "Cannot read " + (base / "mcp-servers.json").native() +
                                           ": Too many levels of symbolic links"});
}

bool ready(LumoStudioViewModel& studio, QQuickWindow& window, const QString& screen) {
    if (isToastScreen(screen)) {
        const bool leftOut = screen == "studio-toast-left-out";
        // For the left-out screen a repeat needs both the toast and the notice to be gone. With
        // the notice up and the report still to come, the paths are not opened a second time.
        if (!studio.toastMessage() && (!leftOut || !studio.leftOutNotice()->message()))
            showToast(studio, screen);
        QQuickItem* toast = shell_screens::findItem(window.contentItem(), "studioToast");
        QQuickItem* notice = shell_screens::findItem(window.contentItem(), "studioLeftOutNotice");
        QQuickItem* workspace = shell_screens::findItem(window.contentItem(), "activeWorkspace");
        // Waits for full opacity, so no picture is taken in the middle of a fade, and for the
        // workspace behind the toast to have loaded.
        return toast != nullptr && toast->opacity() == 1 &&
               (!leftOut || (notice != nullptr && notice->opacity() == 1)) &&
               workspace != nullptr && workspace->property("item").value<QQuickItem*>() != nullptr;
    }
    // Three notices were raised; the wait is for the line with index 2.
    const QString shown = screen == "studio-index-link" ? "indexLinkIndex" : "dataFileNoticeLine2";
    QQuickItem* item = shell_screens::findItem(window.contentItem(), shown);
    // An item can be found before it has a size, so its visibility and width are checked too.
    return item != nullptr && item->isVisible() && item->width() > 0;
}

}  // namespace studio_notice_screens
