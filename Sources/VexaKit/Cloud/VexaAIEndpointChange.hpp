// Whether a model catalog may point a provider that holds the user's saved API key at a new
// address. The catalog is published from outside, so a row that would send the key over plain
// http across the network is refused, and one that moves it to another origin is asked first.
// Used by the AI settings card and the settings sheet's catalog card when a row is applied.
#pragma once

#include <string>
#include <string_view>

struct VexaAIEndpointChange {
    enum class Verdict {
        // No key goes anywhere new: apply the row.
        proceed,
        // The key would leave this machine in the clear: apply nothing.
        refuse,
        // The key would go to another origin: apply only once the user agrees.
        confirm,
    };
    Verdict verdict = Verdict::proceed;
    // The new address's host, for the question or the refusal; empty for `proceed`.
    std::string host;

    bool operator==(const VexaAIEndpointChange&) const = default;
};

// `target` and `current` are full addresses. Without a saved key every target proceeds. With
// one: a target that is not an http(s) address, or is plain http to a host other than this
// machine, is refused; a target whose scheme, host or port differs from `current` (or whose
// current address does not parse) asks; the same origin proceeds.
VexaAIEndpointChange vexaJudgeEndpointChange(std::string_view target, std::string_view current,
                                             bool hasSavedKey);

// `base` without every "/" at both ends, one "/", then `path` without its leading "/"
// characters: "http://h/v1/" and "chat" give "http://h/v1/chat". An empty path gives the base.
std::string vexaJoinEndpoint(std::string_view base, std::string_view path);
