/*
 * Parses the whole content anew and matches the segments to the rows by position: shared positions
 * are updated in place, then the tail is removed or added. Each prose row owns a nested paragraph
 * model that outlasts changes of its text, while code rows have none. Views learn of each change
 * through the signals of the list model.
 */
#include "VexaLumoApp/Views/Message/LumoMessageSegmentsModel.hpp"

LumoMessageSegmentsModel::LumoMessageSegmentsModel(QObject* parent) : QAbstractListModel(parent) {}

// The paragraphs are filled in before the row is stored, so a view never meets a prose row with an
// unfilled model. This object is also the parent, and so deletes a dropped model whose deferred
// deletion is still due when it goes itself.
LumoMessageSegmentsModel::Row LumoMessageSegmentsModel::makeRow(LumoMessageSegment segment) {
    std::unique_ptr<LumoProseBlocksModel, DeleteLater> blocks;
    if (segment.kind == LumoMessageSegment::Kind::prose) {
        blocks.reset(new LumoProseBlocksModel(this));
        blocks->setText(segment.text);
    }
    return {std::move(segment), std::move(blocks)};
}

// With "Hi" shown, the content "Hi\n```py\nx" parses to prose "Hi" and code "x": row 0 is equal
// and skipped, row 1 is inserted, and countChanged follows.
void LumoMessageSegmentsModel::setContent(std::string_view content) {
    if (content == content_) return;
    content_ = content;
    std::vector<LumoMessageSegment> segments = parseSegments(content);
    const std::size_t kept = std::min(segments.size(), rows_.size());
    for (std::size_t i = 0; i < kept; ++i) {
        Row& row = rows_[i];
        if (row.segment == segments[i]) continue;
        const QModelIndex at = index(static_cast<int>(i));
        if (row.segment.kind == segments[i].kind && row.blocks) {
            // The same prose grown or changed: its paragraphs' views stay, only changed ones
            // are rendered again.
            row.blocks->setText(segments[i].text);
            // Moved only now, since setText() above still reads the text. Kind and paragraph model
            // stay the same, so the text role alone is reported.
            row.segment = std::move(segments[i]);
            emit dataChanged(at, at, {TextRole});
            continue;
        }
        row = makeRow(std::move(segments[i]));
        // No roles are named, which tells views that all of them may have changed.
        emit dataChanged(at, at);
    }
    if (rows_.size() > segments.size()) {
        // Both ends count: going from three rows to one announces rows 1 to 2.
        beginRemoveRows({}, static_cast<int>(segments.size()), static_cast<int>(rows_.size()) - 1);
        rows_.resize(segments.size());
        endRemoveRows();
        emit countChanged();
    } else if (segments.size() > rows_.size()) {
        beginInsertRows({}, static_cast<int>(rows_.size()), static_cast<int>(segments.size()) - 1);
        for (std::size_t i = rows_.size(); i < segments.size(); ++i) {
            rows_.push_back(makeRow(std::move(segments[i])));
        }
        endInsertRows();
        emit countChanged();
    }
}

int LumoMessageSegmentsModel::rowCount(const QModelIndex& parent) const {
    // A flat list: a row has no children of its own.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant LumoMessageSegmentsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    const bool isCode = row.segment.kind == LumoMessageSegment::Kind::code;
    switch (role) {
        case KindRole:
            return isCode ? QStringLiteral("code") : QStringLiteral("prose");
        case LanguageLabelRole:
            return isCode ? QString::fromStdString(codeLanguageLabel(row.segment.language))
                          : QString();
        case TextRole:
            return QString::fromStdString(row.segment.text);
        case BlocksRole:
            return QVariant::fromValue<QObject*>(row.blocks.get());
        default:
            return {};
    }
}

QHash<int, QByteArray> LumoMessageSegmentsModel::roleNames() const {
    return {{KindRole, "kind"},
            {LanguageLabelRole, "languageLabel"},
            {TextRole, "text"},
            {BlocksRole, "blocks"}};
}
