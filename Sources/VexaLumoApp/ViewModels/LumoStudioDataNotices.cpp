/*
 * Keeps two records: the notices on screen, and the pairs of path and kind already told. Raising
 * checks the second before it touches the first, withdrawing clears a file's unreadable entry from
 * both, and dismissing empties the first alone, which is why a repeat stays silent afterwards.
 */
#include "LumoStudioDataNotices.hpp"

#include <algorithm>
#include <utility>

LumoStudioDataNotices::LumoStudioDataNotices(LumoStudioAreaContext context)
    : QObject(&context.owner), context_(std::move(context)) {}

void LumoStudioDataNotices::raise(LumoDataFileNotice notice) {
    // The insertion is also the test: `second` is false when the pair is already in the set, so a
    // repeat ends here without a signal.
    if (!told_.emplace(notice.file.native(), notice.kind).second) return;
    if (notice.kind == LumoDataFileNotice::Kind::movedAside) {
        const auto unreadable =
            std::find_if(shown_.begin(), shown_.end(), [&](const LumoDataFileNotice& shown) {
                return shown.kind == LumoDataFileNotice::Kind::unreadable &&
                       shown.file == notice.file;
            });
        // Overwriting in place keeps the line's position in the list. If the unreadable line was
        // dismissed before, nothing is found and the move is appended as a new line.
        if (unreadable != shown_.end()) {
            *unreadable = std::move(notice);
            emit changed();
            return;
        }
    }
    shown_.push_back(std::move(notice));
    emit changed();
}

void LumoStudioDataNotices::withdrawUnreadable(const std::filesystem::path& file) {
    // Forgotten even when its line was dismissed earlier, in which case nothing on screen changes
    // and no signal goes out.
    told_.erase({file.native(), LumoDataFileNotice::Kind::unreadable});
    const auto taken = std::erase_if(shown_, [&](const LumoDataFileNotice& shown) {
        return shown.kind == LumoDataFileNotice::Kind::unreadable && shown.file == file;
    });
    if (taken > 0) emit changed();
}

QString LumoStudioDataNotices::title() const {
    return QString::fromStdString(lumo_data_file_notices::title(context_.language()));
}

QStringList LumoStudioDataNotices::lines() const {
    QStringList lines;
    for (const LumoDataFileNotice& notice : shown_)
        lines << QString::fromStdString(lumo_data_file_notices::line(notice, context_.language()));
    return lines;
}

QString LumoStudioDataNotices::dismissTitle() const {
    return QString::fromStdString(lumo_data_file_notices::dismissTitle(context_.language()));
}

void LumoStudioDataNotices::dismiss() {
    if (shown_.empty()) return;
    shown_.clear();
    emit changed();
}
