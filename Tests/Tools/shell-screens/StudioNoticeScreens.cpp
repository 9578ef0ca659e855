#include "StudioNoticeScreens.hpp"

#include <QQuickItem>
#include <QUrlQuery>

#include "ScreenItems.hpp"
#include "VexaKit/Utilities/VexaAtomicFile.hpp"
#include "VexaKit/Utilities/VexaPaths.hpp"

namespace studio_notice_screens {

const QStringList& names() {
    static const QStringList all{"studio-index-link", "studio-data-notice"};
    return all;
}

void prepare(LumoStudioViewModel& studio, const QString& screen) {
    if (screen == "studio-index-link") {
        // A folder of the fresh home with a long name, as a web page's link could name it.
        const std::filesystem::path folder =
            vexa_paths::homeDirectory() / ".config" / "shared-credentials-and-tokens-of-apps";
        vexa_files::createFolders(folder);
        QUrl link("vexalumo://index");
        QUrlQuery query;
        query.addQueryItem("path", QString::fromStdString(folder.native()));
        link.setQuery(query);
        studio.openURLs({link});
        return;
    }
    // What the store reports when each file is in the way: a folder, a FIFO, undecodable bytes.
    const std::filesystem::path base = studio.store().baseDirectory();
    using Kind = LumoDataFileNotice::Kind;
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

bool ready(QQuickWindow& window, const QString& screen) {
    const QString shown = screen == "studio-index-link" ? "indexLinkIndex" : "dataFileNoticeLine2";
    QQuickItem* item = shell_screens::findItem(window.contentItem(), shown);
    return item != nullptr && item->isVisible() && item->width() > 0;
}

}  // namespace studio_notice_screens
