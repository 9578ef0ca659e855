// Answer prose through the inline-Markdown renderer: it must never crash, and what it gives must
// be its own markup alone. Every tag is one it writes (line break, code, bold, italic, anchor),
// tags nest properly, no anchor opens inside another, each anchor's target is a link the app
// would open, and the text between tags holds no markup character but entities it writes. The
// plain text assistive technology reads is that shown text, word for word.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FuzzSupport.hpp"
#include "VexaKit/Cloud/VexaURLOpener.hpp"
#include "VexaLumoApp/Views/Message/LumoInlineMarkdown.hpp"

namespace {

const LumoInlineMarkdownStyle kStyle{.codeBackground = "#2b2640", .linkColor = "#7aa2ff"};
constexpr std::string_view kOpening = "<span style=\"white-space:pre-wrap\">";
constexpr std::string_view kClosing = "</span>";

struct Checker {
    std::string_view html;
    std::size_t inputSize;
    std::size_t at = 0;
    std::vector<std::string_view> open;
    // The text between the tags, entities read back and line breaks as line feeds.
    std::string shown;

    void require(bool condition, const char* what) const {
        if (!condition) {
            std::fprintf(stderr, "output: %.*s\n", static_cast<int>(html.size()), html.data());
        }
        vexa_fuzz::require(condition, what, inputSize);
    }

    bool take(std::string_view literal) {
        if (!html.substr(at).starts_with(literal)) return false;
        at += literal.size();
        return true;
    }

    // An attribute value up to its closing quote, with the entities the renderer writes.
    std::string attributeValue() {
        std::string value;
        while (true) {
            require(at < html.size(), "an attribute is not closed");
            const char c = html[at];
            if (c == '"') break;
            require(c != '<' && c != '>', "a raw angle bracket in an attribute");
            if (c == '&') {
                value += entity();
            } else {
                value += c;
                ++at;
            }
        }
        ++at;
        return value;
    }

    char entity() {
        constexpr std::pair<std::string_view, char> kEntities[] = {
            {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
        for (const auto& [text, character] : kEntities) {
            if (take(text)) return character;
        }
        require(false, "an ampersand that starts no entity the renderer writes");
        return 0;
    }

    void openTag(std::string_view name) {
        if (name == "a") {
            for (const auto element : open) require(element != "a", "a link inside a link");
        }
        open.push_back(name);
    }

    void closeTag(std::string_view name) {
        require(!open.empty() && open.back() == name, "tags do not nest");
        open.pop_back();
    }

    void tag() {
        if (take("<br/>")) {
            shown += '\n';
            return;
        }
        for (const std::string_view name : {"b", "i"}) {
            if (take("<" + std::string(name) + ">")) return openTag(name);
            if (take("</" + std::string(name) + ">")) return closeTag(name);
        }
        if (take("<code style=\"background-color:")) {
            require(attributeValue() == kStyle.codeBackground, "code has another colour");
            require(take(">"), "code tag not closed");
            return openTag("code");
        }
        if (take("</code>")) return closeTag("code");
        if (take("<a href=\"")) {
            const std::string target = attributeValue();
            require(vexa_url_opener::isOpenableLink(target), "an anchor to a link not opened");
            require(take(" style=\"color:"), "anchor without its style");
            require(attributeValue() == kStyle.linkColor, "an anchor has another colour");
            require(take(">"), "anchor tag not closed");
            return openTag("a");
        }
        if (take("</a>")) return closeTag("a");
        require(false, "a tag the renderer does not write");
    }

    void run() {
        require(html.starts_with(kOpening) && html.ends_with(kClosing), "not one pre-wrap span");
        html = html.substr(kOpening.size(), html.size() - kOpening.size() - kClosing.size());
        while (at < html.size()) {
            const char c = html[at];
            if (c == '<') {
                tag();
            } else if (c == '&') {
                shown += entity();
            } else {
                require(c != '>' && c != '"', "a raw markup character in text");
                shown += c;
                ++at;
            }
        }
        require(open.empty(), "a tag is left open");
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view markdown = vexa_fuzz::asText(data, size);
    const std::string html = renderInlineMarkdown(markdown, kStyle);
    Checker checker{html, size};
    checker.run();
    checker.require(inlineMarkdownPlainText(markdown) == checker.shown,
                    "the plain text is not the text shown");
    return 0;
}
