/*
 * Splits prose into paragraphs and keeps each one's source text beside its rendered html. A new
 * text is compared with the kept sources by position, so rendering is spent only on paragraphs
 * that differ, and rows are then removed or added at the end. Reading the html role costs no
 * rendering, while the plain text is worked out at each request.
 */
#include "VexaLumoApp/Views/Message/LumoProseBlocksModel.hpp"

#include <fmt/format.h>

#include "VexaLumoApp/Views/Message/LumoInlineMarkdown.hpp"
#include "VexaLumoApp/Views/Message/LumoMessageColors.hpp"

namespace {

// Gives "#rrggbb": the mask drops the top byte and the padding keeps leading zeros, so 0xFF0A0B0C
// becomes "#0a0b0c".
std::string cssColor(const VexaColor& color) {
    return fmt::format("#{:06x}", color.argb32() & 0xFFFFFFu);
}

// Built at the first use and shared by all the models from then on.
const LumoInlineMarkdownStyle& proseStyle() {
    static const LumoInlineMarkdownStyle style{cssColor(LumoMessageColors::inlineCodeFill),
                                               cssColor(LumoMessageColors::linkText)};
    return style;
}

}  // namespace

LumoProseBlocksModel::LumoProseBlocksModel(QObject* parent) : QAbstractListModel(parent) {}

// Copies the paragraph, so the block does not depend on the text it was cut from.
LumoProseBlocksModel::Block LumoProseBlocksModel::makeBlock(std::string_view text) {
    return {std::string(text), QString::fromStdString(renderInlineMarkdown(text, proseStyle()))};
}

void LumoProseBlocksModel::setText(std::string_view prose) {
    const std::vector<std::string_view> paragraphs = splitProseParagraphs(prose);
    const std::size_t kept = std::min(paragraphs.size(), blocks_.size());
    for (std::size_t i = 0; i < kept; ++i) {
        // The source decides, not the html: an equal paragraph keeps its rendering and reports
        // nothing.
        if (blocks_[i].text == paragraphs[i]) continue;
        blocks_[i] = makeBlock(paragraphs[i]);
        const QModelIndex at = index(static_cast<int>(i));
        emit dataChanged(at, at);
    }
    if (blocks_.size() > paragraphs.size()) {
        // With three blocks and one paragraph left, rows 1 to 2 go.
        beginRemoveRows({}, static_cast<int>(paragraphs.size()),
                        static_cast<int>(blocks_.size()) - 1);
        blocks_.resize(paragraphs.size());
        endRemoveRows();
    } else if (paragraphs.size() > blocks_.size()) {
        beginInsertRows({}, static_cast<int>(blocks_.size()),
                        static_cast<int>(paragraphs.size()) - 1);
        for (std::size_t i = blocks_.size(); i < paragraphs.size(); ++i)
            blocks_.push_back(makeBlock(paragraphs[i]));
        endInsertRows();
    }
}

int LumoProseBlocksModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(blocks_.size());
}

QVariant LumoProseBlocksModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(blocks_.size())) return {};
    const Block& block = blocks_[static_cast<std::size_t>(index.row())];
    switch (role) {
        case HtmlRole:
            return block.html;
        case TextRole: {
            // Read out as shown: the symbols that style the text are not spoken. The blank lines
            // that end a paragraph are spacing, not text to read out.
            const std::string shown = inlineMarkdownPlainText(block.text);
            const std::size_t end = shown.find_last_not_of('\n');
            // For "Hello\n\n" the last other character is at 4, so five characters stay; a text of
            // nothing but line breaks becomes empty.
            return QString::fromStdString(shown.substr(0, end == std::string::npos ? 0 : end + 1));
        }
        default:
            return {};
    }
}

QHash<int, QByteArray> LumoProseBlocksModel::roleNames() const {
    return {{HtmlRole, "html"}, {TextRole, "plainText"}};
}
