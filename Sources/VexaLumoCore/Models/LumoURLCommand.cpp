/*
 * Turns the text of a URL into a command, or into none when any step refuses it. parse has
 * splitURL cut the text into scheme, host, path and query items, finds the row of kCommandRows
 * that the host or path names, and for ask and index takes the payload from the query items. Text
 * is split at its delimiters first and percent-decoded piece by piece afterwards, so an escaped
 * delimiter stays part of its piece.
 */
#include "VexaLumoCore/Models/LumoURLCommand.hpp"

#include <array>
#include <stdexcept>
#include <vector>

#include "VexaKit/Utilities/VexaASCII.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace {

constexpr std::string_view kScheme = "vexalumo";

struct QueryItem {
    std::string name;
    // Absent for "q", an empty text for "q=".
    std::optional<std::string> value;
};

// The pieces of a URL as a URL-components parser yields them, already percent-decoded.
struct URLParts {
    std::string scheme;
    std::string host;
    std::string path;
    std::vector<QueryItem> queryItems;
};

// The digit's value from 0 to 15, or -1 for any other character, which percentDecoded takes as a
// malformed escape.
int hexValue(char c) {
    if (vexa_ascii::isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "%XX" escapes decoded; "+" stays "+". None for a malformed escape or text that is not UTF-8,
// which makes the whole URL unusable, as it would be for the platform's URL parser.
std::optional<std::string> percentDecoded(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        // Both digits must lie inside the text: "%4" at the end is refused before the reads below.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        // "%41" gives 4 * 16 + 1 = 65, the letter "A".
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // Checked on the whole result, since one character may span several escapes, as in "%C3%A9".
    if (!vexa_unicode::isValidUTF8(decoded)) return std::nullopt;
    return decoded;
}

// The host of an authority: user info and port dropped. None when the port is not a number.
std::optional<std::string_view> hostOfAuthority(std::string_view authority) {
    // The last "@" ends the user info, so "a@b@ask" leaves "ask".
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    std::string_view host = authority;
    std::string_view port;
    // A bracketed IPv6 address holds colons of its own, so the port is looked for only after the
    // bracket: "[::1]:80" gives the host "[::1]" and the port "80".
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = authority.substr(0, close + 1);
        const std::string_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return std::nullopt;
            port = rest.substr(1);
        }
    } else if (const auto colon = authority.find(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    // An empty port passes, so "ask:" is the host "ask".
    for (const char c : port) {
        if (!vexa_ascii::isDigit(c)) return std::nullopt;
    }
    return host;
}

std::optional<URLParts> splitURL(std::string_view url) {
    URLParts parts;
    const auto colon = url.find(':');
    // The order matters: front() is reached only once a colon is known to follow at least one
    // character, so an empty URL never gets there.
    if (colon == std::string_view::npos || colon == 0 || !vexa_ascii::isAlpha(url.front())) {
        return std::nullopt;
    }
    for (const char c : url.substr(0, colon)) {
        if (!vexa_ascii::isAlpha(c) && !vexa_ascii::isDigit(c) && c != '+' && c != '-' &&
            c != '.') {
            return std::nullopt;
        }
    }
    parts.scheme = std::string(url.substr(0, colon));

    std::string_view rest = url.substr(colon + 1);
    // The fragment goes before the query is looked for, so a "?" behind the "#" starts no query.
    if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
        rest = rest.substr(0, hash);
    }
    std::optional<std::string_view> query;
    if (const auto question = rest.find('?'); question != std::string_view::npos) {
        query = rest.substr(question + 1);
        rest = rest.substr(0, question);
    }

    std::string_view path = rest;
    // Without "//" there is no authority: "vexalumo:ask" leaves the host empty and "ask" as the
    // path.
    if (rest.starts_with("//")) {
        const std::string_view afterSlashes = rest.substr(2);
        const auto slash = afterSlashes.find('/');
        const auto authority = afterSlashes.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : afterSlashes.substr(slash);
        const auto host = hostOfAuthority(authority);
        if (!host) return std::nullopt;
        auto decodedHost = percentDecoded(*host);
        if (!decodedHost) return std::nullopt;
        parts.host = std::move(*decodedHost);
    }
    auto decodedPath = percentDecoded(path);
    if (!decodedPath) return std::nullopt;
    parts.path = std::move(*decodedPath);

    if (query) {
        std::string_view remaining = *query;
        while (true) {
            const auto ampersand = remaining.find('&');
            const std::string_view item = remaining.substr(0, ampersand);
            const auto equals = item.find('=');
            // Decoded only after the cuts at "&" and "=", so "q=a%26b" is one item with the value
            // "a&b". Without a "=", substr takes the whole item as the name.
            auto name = percentDecoded(item.substr(0, equals));
            if (!name) return std::nullopt;
            std::optional<std::string> value;
            if (equals != std::string_view::npos) {
                value = percentDecoded(item.substr(equals + 1));
                if (!value) return std::nullopt;
            }
            parts.queryItems.push_back({std::move(*name), std::move(value)});
            if (ampersand == std::string_view::npos) break;
            remaining.remove_prefix(ampersand + 1);
        }
    }
    return parts;
}

// One command with the words that name it and the query keys that may carry its payload, the
// preferred key first. Unused places in both arrays are empty views, which the lookups skip.
struct CommandRow {
    std::array<std::string_view, 3> words;
    LumoURLCommand::Kind kind;
    std::array<std::string_view, 4> queryKeys;
};

constexpr std::array<CommandRow, 5> kCommandRows{{
    {{"ask", "chat", "prompt"}, LumoURLCommand::Kind::ask, {"q", "prompt", "query", "text"}},
    {{"index", "rag"}, LumoURLCommand::Kind::index, {"path", "folder", "dir", "file"}},
    {{"arena", "compare"}, LumoURLCommand::Kind::arena, {}},
    {{"quick", "quickbar", "spotlight"}, LumoURLCommand::Kind::quick, {}},
    {{"gateway", "api"}, LumoURLCommand::Kind::gateway, {}},
}};

// Expects a word already in lower case, as the table's words are. The pointer leads into the
// constant table and stays valid.
const CommandRow* rowForWord(std::string_view word) {
    if (word.empty()) return nullptr;
    for (const CommandRow& row : kCommandRows) {
        for (const std::string_view candidate : row.words) {
            if (!candidate.empty() && candidate == word) return &row;
        }
    }
    return nullptr;
}

// The first usable value among the row's keys: per key only its first item counts.
std::optional<std::string> lookUpValue(const CommandRow& row, const std::vector<QueryItem>& items) {
    // The order of the keys decides, not that of the URL: for ask, "text=a&q=b" gives "b".
    for (const std::string_view key : row.queryKeys) {
        if (key.empty()) continue;
        for (const QueryItem& item : items) {
            if (vexa_unicode::lowercased(item.name) != key) continue;
            if (item.value) {
                const std::string_view trimmed = vexa_unicode::trimmed(*item.value);
                // A path with a NUL byte would name another file once it reaches the system.
                const bool unsafePath = row.kind == LumoURLCommand::Kind::index &&
                                        trimmed.find('\0') != std::string_view::npos;
                if (!trimmed.empty() && !unsafePath) return std::string(trimmed);
            }
            // A later item of the same name is not tried: "q=&q=hi" moves on to the key "prompt"
            // and finds nothing.
            break;
        }
    }
    return std::nullopt;
}

// One lasting object, so that prompt() and path() can return a reference when the kind has no such
// payload.
const std::string& emptyText() {
    static const std::string empty;
    return empty;
}

}  // namespace

LumoURLCommand LumoURLCommand::ask(std::string prompt) {
    // Checked here because the constructor takes an empty payload, as the kinds without one need.
    if (prompt.empty()) throw std::invalid_argument("An ask command needs a prompt");
    return LumoURLCommand(Kind::ask, std::move(prompt));
}

LumoURLCommand LumoURLCommand::index(std::string path) {
    if (path.empty()) throw std::invalid_argument("An index command needs a path");
    return LumoURLCommand(Kind::index, std::move(path));
}

const std::string& LumoURLCommand::prompt() const {
    return kind_ == Kind::ask ? payload_ : emptyText();
}

const std::string& LumoURLCommand::path() const {
    return kind_ == Kind::index ? payload_ : emptyText();
}

std::optional<LumoURLCommand> LumoURLCommand::parse(std::string_view url) {
    const auto parts = splitURL(url);
    if (!parts || vexa_unicode::lowercased(parts->scheme) != kScheme) return std::nullopt;

    const std::string host = vexa_unicode::lowercased(parts->host);
    const std::string word =
        host.empty() ? vexa_unicode::lowercased(vexa_ascii::trimmedOfSlashes(parts->path)) : host;
    const CommandRow* row = rowForWord(word);
    if (row == nullptr) return std::nullopt;

    // These three kinds take no payload, so their query items are ignored.
    switch (row->kind) {
        case Kind::arena:
        case Kind::quick:
        case Kind::gateway:
            return LumoURLCommand(row->kind, {});
        case Kind::ask:
        case Kind::index:
            break;
    }
    // lookUpValue yields no empty text, which keeps the rule that ask and index have a payload
    // without the factories' check.
    auto value = lookUpValue(*row, parts->queryItems);
    if (!value) return std::nullopt;
    return LumoURLCommand(row->kind, std::move(*value));
}
