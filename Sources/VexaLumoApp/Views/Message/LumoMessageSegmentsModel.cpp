#include "VexaLumoApp/Views/Message/LumoMessageSegmentsModel.hpp"

#include <fmt/format.h>

#include "VexaLumoApp/Views/Message/LumoInlineMarkdown.hpp"
#include "VexaLumoApp/Views/Message/LumoMessageColors.hpp"

namespace {

std::string cssColor(const VexaColor& color) {
    return fmt::format("#{:06x}", color.argb32() & 0xFFFFFFu);
}

const LumoInlineMarkdownStyle& proseStyle() {
    static const LumoInlineMarkdownStyle style{cssColor(LumoMessageColors::inlineCodeFill),
                                               cssColor(LumoMessageColors::linkText)};
    return style;
}

}  // namespace

LumoMessageSegmentsModel::LumoMessageSegmentsModel(QObject* parent) : QAbstractListModel(parent) {}

LumoMessageSegmentsModel::Row LumoMessageSegmentsModel::makeRow(LumoMessageSegment segment) {
    QString html;
    if (segment.kind == LumoMessageSegment::Kind::prose) {
        html = QString::fromStdString(renderInlineMarkdown(segment.text, proseStyle()));
    }
    return {std::move(segment), std::move(html)};
}

void LumoMessageSegmentsModel::setContent(const QString& content) {
    if (content == content_) return;
    content_ = content;
    std::vector<LumoMessageSegment> segments = parseSegments(content.toStdString());
    const std::size_t kept = std::min(segments.size(), rows_.size());
    for (std::size_t i = 0; i < kept; ++i) {
        if (rows_[i].segment == segments[i]) continue;
        rows_[i] = makeRow(std::move(segments[i]));
        const QModelIndex at = index(static_cast<int>(i));
        emit dataChanged(at, at);
    }
    if (rows_.size() > segments.size()) {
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
        case HtmlRole:
            return row.html;
        default:
            return {};
    }
}

QHash<int, QByteArray> LumoMessageSegmentsModel::roleNames() const {
    return {{KindRole, "kind"},
            {LanguageLabelRole, "languageLabel"},
            {TextRole, "text"},
            {HtmlRole, "html"}};
}
