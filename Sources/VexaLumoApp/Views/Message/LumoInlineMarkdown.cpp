#include "VexaLumoApp/Views/Message/LumoInlineMarkdown.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

#include "VexaKit/Cloud/VexaURLOpener.hpp"
#include "VexaKit/Utilities/VexaHTMLEscaping.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace {

bool isASCIIPunctuation(char c) {
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') ||
           (c >= '{' && c <= '~');
}

// Line breaks become <br/> (a CRLF pair one), the rest is escaped as HTML text.
void appendEscaped(std::string& out, std::string_view text) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        vexaAppendHTMLEscaped(out, text.substr(start, i - start));
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += "<br/>";
        start = i + 1;
    }
    vexaAppendHTMLEscaped(out, text.substr(start));
}

std::string escaped(std::string_view text) {
    std::string out;
    appendEscaped(out, text);
    return out;
}

// One piece of the output. Delimiter runs and brackets stay open to change until emphasis and
// links are settled; everything else is final HTML.
struct Node {
    enum class Kind { html, delimiter, bracket };
    Kind kind = Kind::html;
    std::string html;
    // Delimiter runs of '*' or '_'.
    char delimiter = 0;
    int count = 0;
    int originalCount = 0;
    bool canOpen = false;
    bool canClose = false;
    std::string openTags;
    std::string closeTags;

    std::string render() const {
        if (kind != Kind::delimiter) return html;
        return closeTags + std::string(static_cast<std::size_t>(count), delimiter) + openTags;
    }
};

struct Bracket {
    std::size_t node;
    bool isImage;
    // The delimiter stack's size when the bracket opened: emphasis inside a link is settled
    // above it.
    std::size_t delimiterBottom;
};

struct LinkTail {
    std::string destination;
    std::size_t end;  // just past ')'
};

// Deeper nesting of parentheses in a link destination ends the destination: each scan then
// stops within a bounded number of the link openings after it, so a long run of "](" stays
// linear.
constexpr int kMaxDestinationParenDepth = 32;
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// Line breaks as the rich text shows them: a CRLF pair or a lone CR is one line feed.
void appendPlain(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out += text[i];
        } else if (i + 1 >= text.size() || text[i + 1] != '\n') {
            out += '\n';
        }
    }
}

// What the parser gives: the rich text, or the text it shows without the markup.
enum class InlineOutput { html, plainText };

class InlineParser {
public:
    // `style` is not read for plain text.
    InlineParser(std::string_view text, const LumoInlineMarkdownStyle& style, InlineOutput output)
        : text_(text), style_(style), html_(output == InlineOutput::html) {}

    std::string render() {
        while (pos_ < text_.size()) step();
        flushText();
        processEmphasis(0);
        std::string out;
        for (const Node& node : nodes_) out += node.render();
        return out;
    }

private:
    void step() {
        const char c = text_[pos_];
        switch (c) {
            case '\\':
                return backslash();
            case '`':
                return codeSpan();
            case '*':
            case '_':
                return delimiterRun(c);
            case '[':
                return openBracket(false, 1);
            case '!':
                if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '[') return openBracket(true, 2);
                break;
            case ']':
                return closeBracket();
            case '<':
                if (autolink()) return;
                break;
            default:
                break;
        }
        pending_ += c;
        ++pos_;
    }

    void flushText() {
        if (pending_.empty()) return;
        std::string shown;
        if (html_) {
            appendEscaped(shown, pending_);
        } else {
            appendPlain(shown, pending_);
        }
        nodes_.push_back({.kind = Node::Kind::html, .html = std::move(shown)});
        pending_.clear();
    }

    void addHTML(std::string html) {
        flushText();
        nodes_.push_back({.kind = Node::Kind::html, .html = std::move(html)});
    }

    void backslash() {
        if (pos_ + 1 < text_.size() && isASCIIPunctuation(text_[pos_ + 1])) {
            pending_ += text_[pos_ + 1];
            pos_ += 2;
            return;
        }
        pending_ += '\\';
        ++pos_;
    }

    static std::size_t runLength(std::string_view text, std::size_t at, char c) {
        std::size_t end = at;
        while (end < text.size() && text[end] == c) ++end;
        return end - at;
    }

    void codeSpan() {
        const std::size_t length = runLength(text_, pos_, '`');
        const std::size_t contentStart = pos_ + length;
        // The closing run is the next run of the same length.
        const std::vector<std::size_t>& runs = backtickRuns()[length];
        const auto next = std::lower_bound(runs.begin(), runs.end(), contentStart);
        if (next != runs.end()) {
            addHTML(codeHTML(text_.substr(contentStart, *next - contentStart)));
            pos_ = *next + length;
            return;
        }
        // No closing run of the same length: the backticks are text.
        pending_.append(length, '`');
        pos_ = contentStart;
    }

    // The starts of the text's backtick runs by run length, indexed once: looking for a closing
    // run never scans the text again.
    std::unordered_map<std::size_t, std::vector<std::size_t>>& backtickRuns() {
        if (!backtickRunsIndexed_) {
            backtickRunsIndexed_ = true;
            for (std::size_t at = text_.find('`'); at != std::string_view::npos;) {
                const std::size_t length = runLength(text_, at, '`');
                backtickRuns_[length].push_back(at);
                at = text_.find('`', at + length);
            }
        }
        return backtickRuns_;
    }

    std::string codeHTML(std::string_view raw) const {
        std::string content;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
            content += (raw[i] == '\n' || raw[i] == '\r') ? ' ' : raw[i];
        }
        if (content.size() >= 2 && content.front() == ' ' && content.back() == ' ' &&
            content.find_first_not_of(' ') != std::string::npos) {
            content = content.substr(1, content.size() - 2);
        }
        if (!html_) return content;
        return "<code style=\"background-color:" + escaped(style_.codeBackground) + "\">" +
               escaped(content) + "</code>";
    }

    // The code point before `at` and the one starting at `at`; absent at the text's ends.
    std::optional<UChar32> codePointBefore(std::size_t at) const {
        if (at == 0) return std::nullopt;
        const auto* bytes = reinterpret_cast<const uint8_t*>(text_.data());
        auto index = static_cast<int32_t>(at);
        UChar32 c;
        U8_PREV(bytes, 0, index, c);
        return c;
    }
    std::optional<UChar32> codePointAt(std::size_t at) const {
        if (at >= text_.size()) return std::nullopt;
        const auto* bytes = reinterpret_cast<const uint8_t*>(text_.data());
        auto index = static_cast<int32_t>(at);
        UChar32 c;
        U8_NEXT(bytes, index, static_cast<int32_t>(text_.size()), c);
        return c;
    }
    // The text's ends count as white space.
    static bool isWhitespace(std::optional<UChar32> c) {
        return !c || *c < 0 || u_isUWhiteSpace(*c);
    }
    static bool isPunctuation(std::optional<UChar32> c) {
        return c && *c >= 0 && (U_GET_GC_MASK(*c) & (U_GC_P_MASK | U_GC_S_MASK)) != 0;
    }

    void delimiterRun(char c) {
        const std::size_t length = runLength(text_, pos_, c);
        const auto before = codePointBefore(pos_);
        const auto after = codePointAt(pos_ + length);
        const bool leftFlanking =
            !isWhitespace(after) &&
            (!isPunctuation(after) || isWhitespace(before) || isPunctuation(before));
        const bool rightFlanking =
            !isWhitespace(before) &&
            (!isPunctuation(before) || isWhitespace(after) || isPunctuation(after));
        Node node{.kind = Node::Kind::delimiter,
                  .delimiter = c,
                  .count = static_cast<int>(length),
                  .originalCount = static_cast<int>(length)};
        if (c == '*') {
            node.canOpen = leftFlanking;
            node.canClose = rightFlanking;
        } else {
            // Underscores inside a word never emphasise (snake_case stays as written).
            node.canOpen = leftFlanking && (!rightFlanking || isPunctuation(before));
            node.canClose = rightFlanking && (!leftFlanking || isPunctuation(after));
        }
        flushText();
        nodes_.push_back(std::move(node));
        delimiters_.push_back(nodes_.size() - 1);
        pos_ += length;
    }

    void openBracket(bool isImage, std::size_t length) {
        flushText();
        // Literal text unless a link tail follows the matching "]".
        nodes_.push_back({.kind = Node::Kind::bracket, .html = isImage ? "![" : "["});
        brackets_.push_back({nodes_.size() - 1, isImage, delimiters_.size()});
        pos_ += length;
    }

    void closeBracket() {
        if (brackets_.empty()) {
            pending_ += ']';
            ++pos_;
            return;
        }
        const Bracket bracket = brackets_.back();
        brackets_.pop_back();
        // No link inside a link: brackets below the barrier lost their chance.
        const bool active = bracket.isImage || brackets_.size() >= linkBarrier_;
        linkBarrier_ = std::min(linkBarrier_, brackets_.size());
        std::optional<LinkTail> tail;
        if (active) tail = linkTail(pos_ + 1);
        if (!tail) {
            pending_ += ']';
            ++pos_;
            return;
        }
        flushText();
        processEmphasis(bracket.delimiterBottom);
        Node& opener = nodes_[bracket.node];
        opener.kind = Node::Kind::html;
        std::string closing;
        if (html_ && !bracket.isImage && vexa_url_opener::isOpenableLink(tail->destination)) {
            opener.html = anchorOpen(tail->destination);
            closing = "</a>";
        } else {
            // Images load nothing: their description is shown as text. Other links lose only
            // their target.
            opener.html.clear();
        }
        addHTML(std::move(closing));
        if (!bracket.isImage) linkBarrier_ = brackets_.size();
        pos_ = tail->end;
    }

    std::string anchorOpen(std::string_view destination) const {
        return "<a href=\"" + escaped(destination) +
               "\" style=\"color:" + escaped(style_.linkColor) + "\">";
    }

    std::size_t skipWhitespace(std::size_t at) const {
        while (at < text_.size() &&
               (text_[at] == ' ' || text_[at] == '\t' || text_[at] == '\n' || text_[at] == '\r')) {
            ++at;
        }
        return at;
    }

    // "(destination "title")" after a closing bracket.
    std::optional<LinkTail> linkTail(std::size_t at) {
        if (at >= text_.size() || text_[at] != '(') return std::nullopt;
        at = skipWhitespace(at + 1);
        std::string destination;
        if (at < text_.size() && text_[at] == '<') {
            ++at;
            for (;; ++at) {
                if (at >= text_.size() || text_[at] == '\n' || text_[at] == '<')
                    return std::nullopt;
                if (text_[at] == '>') break;
                if (text_[at] == '\\' && at + 1 < text_.size() && isASCIIPunctuation(text_[at + 1]))
                    ++at;
                destination += text_[at];
            }
            ++at;
        } else {
            int depth = 0;
            for (; at < text_.size(); ++at) {
                const auto c = static_cast<unsigned char>(text_[at]);
                if (c <= ' ' || c == 0x7f) break;
                if (c == '(' && ++depth > kMaxDestinationParenDepth) return std::nullopt;
                if (c == ')') {
                    if (depth == 0) break;
                    --depth;
                }
                if (c == '\\' && at + 1 < text_.size() && isASCIIPunctuation(text_[at + 1])) ++at;
                destination += text_[at];
            }
            if (depth != 0) return std::nullopt;
        }
        const std::size_t afterDestination = at;
        at = skipWhitespace(at);
        if (at < text_.size() && at > afterDestination &&
            (text_[at] == '"' || text_[at] == '\'' || text_[at] == '(')) {
            const char close = text_[at] == '(' ? ')' : text_[at];
            at = titleEnd(close, at + 1);
            if (at == kNone) return std::nullopt;
            at = skipWhitespace(at + 1);
        }
        if (at >= text_.size() || text_[at] != ')') return std::nullopt;
        return LinkTail{std::move(destination), at + 1};
    }

    // The first unescaped `close` from `from` on; kNone when there is none. Title scans only
    // move forward, so a start inside the stretch the last scan for `close` covered has that
    // scan's answer: a run of link openings with titles is not scanned again and again.
    std::size_t titleEnd(char close, std::size_t from) {
        TitleScan& last = titleScans_[close == '"' ? 0 : close == '\'' ? 1 : 2];
        if (last.from != kNone && from >= last.from && from <= last.found) return last.found;
        std::size_t at = from;
        while (at < text_.size() && text_[at] != close) at += text_[at] == '\\' ? 2 : 1;
        last = {from, at < text_.size() ? at : kNone};
        return last.found;
    }

    // "<scheme:...>" or "<name@host>".
    bool autolink() {
        // Stops at the first character an autolink cannot hold: never past the next '<'.
        std::size_t close = pos_ + 1;
        for (; close < text_.size() && text_[close] != '>'; ++close) {
            const auto byte = static_cast<unsigned char>(text_[close]);
            if (byte <= ' ' || byte == 0x7f || byte == '<') return false;
        }
        if (close >= text_.size()) return false;
        const std::string_view inner = text_.substr(pos_ + 1, close - pos_ - 1);
        std::string target;
        if (isURIAutolink(inner)) {
            target = std::string(inner);
        } else if (isEmailAutolink(inner)) {
            target = "mailto:" + std::string(inner);
        } else {
            return false;
        }
        if (vexa_url_opener::isOpenableLink(target)) {
            addHTML(html_ ? anchorOpen(target) + escaped(inner) + "</a>" : std::string(inner));
            // An anchor inside a link's text: the enclosing brackets stay text, as they do
            // around an inner link.
            linkBarrier_ = brackets_.size();
        } else {
            pending_ += inner;
        }
        pos_ = close + 1;
        return true;
    }

    static bool isURIAutolink(std::string_view inner) {
        const std::size_t colon = inner.find(':');
        if (colon == std::string_view::npos || colon < 2 || colon > 32) return false;
        for (std::size_t i = 0; i < colon; ++i) {
            const char c = inner[i];
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            const bool other = (c >= '0' && c <= '9') || c == '+' || c == '.' || c == '-';
            if (!(letter || (i > 0 && other))) return false;
        }
        return true;
    }

    static bool isEmailAutolink(std::string_view inner) {
        const std::size_t at = inner.find('@');
        if (at == 0 || at == std::string_view::npos || at + 1 >= inner.size()) return false;
        constexpr std::string_view kLocalExtras = ".!#$%&'*+/=?^_`{|}~-";
        for (const char c : inner.substr(0, at)) {
            const bool alnum =
                (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            if (!alnum && kLocalExtras.find(c) == std::string_view::npos) return false;
        }
        for (const char c : inner.substr(at + 1)) {
            const bool alnum =
                (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
            if (!alnum && c != '.' && c != '-') return false;
        }
        return true;
    }

    // Matches emphasis among the delimiter runs above `bottom` of the stack, innermost first,
    // then drops those runs from the stack; what is left of them is literal text. The runs are
    // a linked list while matching, so dropping one costs nothing.
    void processEmphasis(std::size_t bottom) {
        bottom = std::min(bottom, delimiters_.size());
        const std::size_t count = delimiters_.size() - bottom;
        std::vector<std::size_t> previous(count), next(count);
        for (std::size_t i = 0; i < count; ++i) {
            previous[i] = i == 0 ? kNone : i - 1;
            next[i] = i + 1 < count ? i + 1 : kNone;
        }
        const auto node = [&](std::size_t i) -> Node& { return nodes_[delimiters_[bottom + i]]; };
        const auto unlink = [&](std::size_t i) {
            if (previous[i] != kNone) next[previous[i]] = next[i];
            if (next[i] != kNone) previous[next[i]] = previous[i];
        };
        // Where the search for an opener stopped before, by delimiter, closer-can-open and
        // length modulo 3: later closers of the same kind need not search further down.
        std::array<std::size_t, 12> openersBottom;
        openersBottom.fill(kNone);
        std::size_t current = count == 0 ? kNone : 0;
        while (current != kNone) {
            Node& closer = node(current);
            if (!closer.canClose) {
                current = next[current];
                continue;
            }
            const std::size_t key = (closer.delimiter == '*' ? 0 : 6) + (closer.canOpen ? 3 : 0) +
                                    static_cast<std::size_t>(closer.originalCount % 3);
            std::size_t opener = previous[current];
            for (; opener != kNone && opener != openersBottom[key]; opener = previous[opener]) {
                const Node& candidate = node(opener);
                if (candidate.delimiter != closer.delimiter || !candidate.canOpen) continue;
                const bool eitherBoth = candidate.canClose || closer.canOpen;
                const int sum = candidate.originalCount + closer.originalCount;
                if (eitherBoth && sum % 3 == 0 &&
                    !(candidate.originalCount % 3 == 0 && closer.originalCount % 3 == 0)) {
                    continue;
                }
                break;
            }
            if (opener == kNone || opener == openersBottom[key]) {
                openersBottom[key] = previous[current];
                const std::size_t after = next[current];
                if (!closer.canOpen) unlink(current);
                current = after;
                continue;
            }
            Node& open = node(opener);
            const int used = (open.count >= 2 && closer.count >= 2) ? 2 : 1;
            open.count -= used;
            closer.count -= used;
            if (html_) {
                open.openTags = (used == 2 ? "<b>" : "<i>") + open.openTags;
                closer.closeTags += used == 2 ? "</b>" : "</i>";
            }
            // Runs between the pair can no longer match anything.
            next[opener] = current;
            previous[current] = opener;
            if (open.count == 0) unlink(opener);
            if (closer.count == 0) {
                const std::size_t after = next[current];
                unlink(current);
                current = after;
            }
        }
        delimiters_.resize(bottom);
    }

    struct TitleScan {
        std::size_t from = kNone;
        std::size_t found = kNone;
    };

    std::string_view text_;
    const LumoInlineMarkdownStyle& style_;
    const bool html_;
    std::size_t pos_ = 0;
    std::string pending_;
    std::vector<Node> nodes_;
    // Indices into nodes_ of the delimiter runs that may still match, in text order.
    std::vector<std::size_t> delimiters_;
    std::vector<Bracket> brackets_;
    // Link brackets below this index of brackets_ can no longer become links.
    std::size_t linkBarrier_ = 0;
    std::array<TitleScan, 3> titleScans_;
    bool backtickRunsIndexed_ = false;
    std::unordered_map<std::size_t, std::vector<std::size_t>> backtickRuns_;
};

}  // namespace

std::vector<std::string_view> splitProseParagraphs(std::string_view markdown) {
    std::vector<std::string_view> paragraphs;
    const auto isBlank = [](std::string_view line) {
        return line.find_first_not_of(" \t\r") == std::string_view::npos;
    };
    std::size_t start = 0;
    std::size_t lineStart = 0;
    for (std::size_t end = markdown.find('\n'); end != std::string_view::npos;
         end = markdown.find('\n', end + 1)) {
        const std::size_t nextEnd = markdown.find('\n', end + 1);
        const std::string_view next =
            markdown.substr(end + 1, nextEnd == std::string_view::npos ? std::string_view::npos
                                                                       : nextEnd - end - 1);
        if (lineStart > 0 && isBlank(markdown.substr(lineStart, end - lineStart)) &&
            !isBlank(next)) {
            // The break left out is the whole "\r\n" where the blank line ends in one.
            const std::size_t breakStart =
                end > lineStart && markdown[end - 1] == '\r' ? end - 1 : end;
            paragraphs.push_back(markdown.substr(start, breakStart - start));
            start = end + 1;
        }
        lineStart = end + 1;
    }
    paragraphs.push_back(markdown.substr(start));
    return paragraphs;
}

namespace {

// The paragraphs' outputs joined by `lineBreak`, each rendered alone.
std::string renderParagraphs(std::string_view markdown, const LumoInlineMarkdownStyle& style,
                             InlineOutput output, std::string_view lineBreak) {
    const std::string valid = vexa_unicode::isValidUTF8(markdown)
                                  ? std::string(markdown)
                                  : vexa_unicode::repairedUTF8(markdown);
    std::string out;
    bool first = true;
    for (const std::string_view paragraph : splitProseParagraphs(valid)) {
        if (!first) out += lineBreak;
        first = false;
        out += InlineParser(paragraph, style, output).render();
    }
    return out;
}

}  // namespace

std::string renderInlineMarkdown(std::string_view markdown, const LumoInlineMarkdownStyle& style) {
    // Blanks and tabs keep their width; line breaks are explicit.
    return "<span style=\"white-space:pre-wrap\">" +
           renderParagraphs(markdown, style, InlineOutput::html, "<br/>") + "</span>";
}

std::string inlineMarkdownPlainText(std::string_view markdown) {
    static const LumoInlineMarkdownStyle kUnstyled;
    return renderParagraphs(markdown, kUnstyled, InlineOutput::plainText, "\n");
}
