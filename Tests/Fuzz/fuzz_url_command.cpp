// Bytes through the "vexalumo:" URL command parser, as a whole URL and as the text of a command
// built the way a sender builds one. It must never crash; a command it gives carries a payload
// that is valid UTF-8, trimmed and never empty, and an index path holds no NUL; a command written
// back as a URL (in either letter case) parses to the same command; and any text sent as an ask
// prompt or an index path comes back as that text, trimmed, or as nothing when it is unusable.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzSupport.hpp"
#include "VexaKit/Utilities/VexaASCII.hpp"
#include "VexaKit/Utilities/VexaPercentEncoding.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"
#include "VexaLumoCore/Models/LumoURLCommand.hpp"

namespace {

using Kind = LumoURLCommand::Kind;

std::string urlOf(const LumoURLCommand& command) {
    switch (command.kind()) {
        case Kind::ask:
            return "vexalumo://ask?q=" + vexaPercentEncodedQueryValue(command.prompt());
        case Kind::index:
            return "vexalumo://index?path=" + vexaPercentEncodedQueryValue(command.path());
        case Kind::arena:
            return "vexalumo://arena";
        case Kind::quick:
            return "vexalumo://quick";
        case Kind::gateway:
            return "vexalumo://gateway";
    }
    return {};
}

// The URL with its scheme, command and key in capitals; the encoded value keeps its case.
std::string shouted(std::string url) {
    const std::size_t value = url.find('=');
    for (std::size_t i = 0; i < std::min(value, url.size()); ++i) {
        url[i] = vexa_ascii::uppercased(url[i]);
    }
    return url;
}

void checkCommand(const LumoURLCommand& command, std::size_t size) {
    const std::string& payload = command.kind() == Kind::ask ? command.prompt() : command.path();
    if (command.kind() == Kind::ask || command.kind() == Kind::index) {
        vexa_fuzz::require(!payload.empty(), "a command without its text", size);
        vexa_fuzz::require(vexa_unicode::isValidUTF8(payload), "a payload that is not UTF-8", size);
        vexa_fuzz::require(vexa_unicode::trimmed(payload) == payload, "an untrimmed payload", size);
    } else {
        vexa_fuzz::require(command.prompt().empty() && command.path().empty(),
                           "a command with a payload it does not take", size);
    }
    vexa_fuzz::require(command.kind() != Kind::index || payload.find('\0') == std::string::npos,
                       "an index path with a NUL byte", size);
    for (const std::string& url : {urlOf(command), shouted(urlOf(command))}) {
        vexa_fuzz::require(LumoURLCommand::parse(url) == command,
                           "a command written as a URL parses to another", size);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = vexa_fuzz::asText(data, size);
    if (const auto command = LumoURLCommand::parse(input)) checkCommand(*command, size);

    const std::string_view text = vexa_unicode::trimmed(input);
    const bool usable = vexa_unicode::isValidUTF8(input) && !text.empty();
    const std::optional<LumoURLCommand> ask =
        usable ? std::optional(LumoURLCommand::ask(std::string(text))) : std::nullopt;
    const std::optional<LumoURLCommand> index =
        usable && text.find('\0') == std::string_view::npos
            ? std::optional(LumoURLCommand::index(std::string(text)))
            : std::nullopt;
    const std::string encoded = vexaPercentEncodedQueryValue(input);
    vexa_fuzz::require(LumoURLCommand::parse("vexalumo://ask?q=" + encoded) == ask,
                       "a prompt sent in a URL comes back changed", size);
    vexa_fuzz::require(LumoURLCommand::parse("vexalumo:index?path=" + encoded) == index,
                       "a path sent in a URL comes back changed", size);
    return 0;
}
