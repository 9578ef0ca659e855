// Maps and sets keyed by text that a string_view looks up without making a string of it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

struct VexaTextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
        return std::hash<std::string_view>{}(text);
    }
};

template <class T>
using VexaTextMap = std::unordered_map<std::string, T, VexaTextHash, std::equal_to<>>;
using VexaTextSet = std::unordered_set<std::string, VexaTextHash, std::equal_to<>>;
