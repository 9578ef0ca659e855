// Where a catalog row may point a provider that holds the user's saved key, and how a base
// address and a chat path are joined.
#include <gtest/gtest.h>

#include <string>

#include "VexaKit/Cloud/VexaAIEndpointChange.hpp"

namespace {

using Verdict = VexaAIEndpointChange::Verdict;

// Without a saved key any target passes. With one, the clear-text rule is applied before the
// origins are compared, so a refused target is not offered for confirmation.
TEST(VexaAIEndpointChange, ASavedKeyNeverGoesInTheClearAndAskBeforeANewOrigin) {
    struct Case {
        std::string_view name;
        std::string target;
        std::string current;
        bool hasSavedKey;
        // The default value {} means no objection; the other verdicts carry the host for the user
        // to see.
        VexaAIEndpointChange want;
    };
    const std::string openAI = "https://api.openai.com/v1/chat/completions";
    // An origin is scheme, host and port: a written 443 equals the https default and the case of
    // the host is ignored, but 8443 is a new origin. Plain http is accepted for this machine only,
    // and a private network address is still refused. A target that is not http is shown in full,
    // and an empty current address matches nothing, so it leads to confirm.
    const Case cases[] = {
        {"no key, anywhere", "http://203.0.113.9/v1", openAI, false, {}},
        {"same origin", "https://api.openai.com/v2/chat", openAI, true, {}},
        {"same origin, default port written", "https://API.openai.com:443/v1", openAI, true, {}},
        {"another origin",
         "https://api.acme.test/v1",
         openAI,
         true,
         {Verdict::confirm, "api.acme.test"}},
        {"another port",
         "https://api.openai.com:8443/v1",
         openAI,
         true,
         {Verdict::confirm, "api.openai.com"}},
        {"plain http across the network",
         "http://api.acme.test/v1",
         openAI,
         true,
         {Verdict::refuse, "api.acme.test"}},
        {"plain http to a private address",
         "http://192.168.1.20:1234/v1",
         openAI,
         true,
         {Verdict::refuse, "192.168.1.20"}},
        {"plain http to this machine, new origin",
         "http://127.0.0.1:1234/v1",
         openAI,
         true,
         {Verdict::confirm, "127.0.0.1"}},
        {"plain http to this machine, same origin",
         "http://localhost:1234/v1/chat",
         "http://localhost:1234/v1",
         true,
         {}},
        {"not an http address",
         "file:///etc/passwd",
         openAI,
         true,
         {Verdict::refuse, "file:///etc/passwd"}},
        {"current address unreadable",
         "https://api.acme.test/v1",
         "",
         true,
         {Verdict::confirm, "api.acme.test"}},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(vexaJudgeEndpointChange(item.target, item.current, item.hasSavedKey), item.want);
    }
}

TEST(VexaAIEndpointChange, BaseAndPathAreJoinedWithExactlyOneSlash) {
    struct Case {
        std::string base;
        std::string path;
        std::string want;
    };
    // Slashes are cut only where the two parts meet, so the pair after "http:" stays. A path that
    // is empty or just a slash adds nothing, not even a slash at the end.
    const Case cases[] = {
        {"http://h/v1", "/chat/completions", "http://h/v1/chat/completions"},
        {"http://h/v1/", "chat/completions", "http://h/v1/chat/completions"},
        {"http://h/v1///", "//chat", "http://h/v1/chat"},
        {"http://h/v1", "", "http://h/v1"},
        {"http://h/v1", "/", "http://h/v1"},
    };
    for (const Case& item : cases) {
        // Several rows share a base, so the trace needs the path as well.
        SCOPED_TRACE(item.base + " + " + item.path);
        EXPECT_EQ(vexaJoinEndpoint(item.base, item.path), item.want);
    }
}

}  // namespace
