// Ways a data file is found damaged on disk (emptied, cut short, a few bad bytes), for tests
// that check what a program then does with it and with the files beside it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace vexa_test {

struct FileDamage {
    const char* name;
    // The damaged bytes made from the whole file's.
    std::function<std::string(std::string_view)> damage;
};

inline const FileDamage kFileDamages[] = {
    {"emptied", [](std::string_view) { return std::string(); }},
    {"cut short",
     [](std::string_view text) { return std::string(text.substr(0, text.size() / 2)); }},
    // A key's closing quote and what follows it, past the middle, become bytes no JSON reader
    // takes: invalid UTF-8 and a control character inside a string that no longer ends there.
    {"bad bytes",
     [](std::string_view text) {
         std::string damaged(text);
         const std::size_t at = damaged.find("\": ", damaged.size() / 2);
         damaged.replace(at == std::string::npos ? damaged.size() / 2 : at, 3, "\xFF\xFE\x01");
         return damaged;
     }},
};

}  // namespace vexa_test
