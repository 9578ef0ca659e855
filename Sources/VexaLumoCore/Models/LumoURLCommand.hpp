// A command that another program or a link sends the desktop app as a "vexalumo:" URL: ask a
// question, index a folder or file, or open the arena, Quick Ask or the gateway screen. The app
// delegate parses each URL it is handed; the view model acts on the result.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class LumoURLCommand {
public:
    enum class Kind : std::uint8_t { ask, index, arena, quick, gateway };

    // The payloads are never empty; an empty one throws std::invalid_argument.
    static LumoURLCommand ask(std::string prompt);
    static LumoURLCommand index(std::string path);
    static LumoURLCommand arena() { return LumoURLCommand(Kind::arena, {}); }
    static LumoURLCommand quick() { return LumoURLCommand(Kind::quick, {}); }
    static LumoURLCommand gateway() { return LumoURLCommand(Kind::gateway, {}); }

    // The command a URL names, or none for anything it cannot use. Reads only the text: it
    // touches no file and does not expand a leading "~".
    static std::optional<LumoURLCommand> parse(std::string_view url);

    Kind kind() const { return kind_; }
    // The prompt of ask and the path of index; the empty text for the other kinds.
    const std::string& prompt() const;
    const std::string& path() const;

    bool operator==(const LumoURLCommand&) const = default;

private:
    LumoURLCommand(Kind kind, std::string payload) : kind_(kind), payload_(std::move(payload)) {}

    Kind kind_;
    std::string payload_;
};
