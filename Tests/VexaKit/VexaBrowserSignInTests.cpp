/*
 * Checks the browser sign-in from the connect URL to the stored token, and the rules for which
 * addresses may be opened. SignIn runs startOneClickSignIn on a second thread against a fake peer
 * that answers the token request. Meanwhile the test thread plays the browser: it takes the port
 * and state from the connect URL and calls back on the loopback address. The outcome arrives
 * through a future, as a token or as a VexaCreditsError. A StubOpener has to exist before SignIn
 * is built, because the address is already opened during construction.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>
#include <regex>
#include <thread>

#include "Support/VexaFakePeer.hpp"
#include "Support/VexaLoopbackTestSupport.hpp"
#include "Support/VexaStubOpener.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Cloud/VexaBrowserSignIn.hpp"
#include "VexaKit/Cloud/VexaCreditsAccountManager.hpp"
#include "VexaKit/Cloud/VexaCreditsError.hpp"
#include "VexaKit/Cloud/VexaURLOpener.hpp"

using vexa_test::FakePeer;
using vexa_test::StubOpener;
using vexa_test::TemporaryDirectory;

namespace {

// A browser asking for `target`.
std::string browse(int port, const std::string& target) {
    return vexa_test::exchangeWithLoopback(
        port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
}

// Returns the raw text up to the next "&", without percent-decoding, or an empty string when the
// key is missing. The leading "?" or "&" keeps a key from matching the tail of a longer one, and
// the "=" keeps "code" from matching "code_challenge".
std::string queryValue(const std::string& url, const std::string& name) {
    const std::regex pattern("[?&]" + name + "=([^&]*)");
    std::smatch match;
    return std::regex_search(url, match, pattern) ? match[1].str() : std::string();
}

// Once constructed, the sign-in has announced its URL and url and port are filled in. Members are
// initialised in declaration order, so folder and peer must stay above manager, whose initialiser
// uses both.
struct SignIn {
    explicit SignIn(Json connectAnswers)
        : peer(FakePeer::runtime(
              Json{{"routes", Json{{"POST /v1/connect/token", std::move(connectAnswers)}}}})),
          manager(folder.path() / "Trelvin", std::nullopt, peer->baseURL()) {
        // A deferred task would start only when result is asked for, and the wait for the URL
        // below would then never end.
        result = std::async(std::launch::async, [this] {
            return manager.startOneClickSignIn(
                "https://portal.example//", 30, true,
                [this](const std::string& url) { connect.set_value(url); }, stop.get_token());
        });
        // Blocks until the callback hands over the URL. The callback may run once per sign-in,
        // since a second set_value on the same promise throws.
        url = connect.get_future().get();
        const auto redirect = queryValue(url, "redirect_uri");
        EXPECT_TRUE(redirect.starts_with("http://127.0.0.1:")) << redirect;
        port = std::stoi(redirect.substr(redirect.rfind(':') + 1));
    }
    // The task uses this object's members, so it must finish before they are destroyed; the stop
    // request keeps a sign-in that no browser answered from holding that up. After a test has
    // called get() the future is no longer valid and must not be waited on.
    ~SignIn() {
        stop.request_stop();
        if (result.valid()) result.wait();
    }

    TemporaryDirectory folder;
    std::unique_ptr<FakePeer> peer;
    VexaCreditsAccountManager manager;
    std::promise<std::string> connect;
    std::stop_source stop;
    std::future<std::string> result;
    std::string url;
    int port = 0;
};

}  // namespace

TEST(VexaBrowserSignIn, PKCEStrings) {
    const std::regex alphabet("[A-Za-z0-9_-]+");
    for (int i = 0; i < 20; ++i) {
        const auto verifier = VexaPKCECrypto::randomBase64URL(32);
        const auto state = VexaPKCECrypto::randomBase64URL(16);
        // Each character holds 6 bits and no "=" padding is added: 32 bytes are 256 bits, hence 43
        // characters, and 16 bytes are 128 bits, hence 22.
        EXPECT_EQ(verifier.size(), 43u);
        EXPECT_EQ(state.size(), 22u);
        EXPECT_TRUE(std::regex_match(verifier, alphabet) && std::regex_match(state, alphabet));
    }
    // The example of RFC 7636, appendix B.
    EXPECT_EQ(VexaPKCECrypto::sha256Base64URL("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
              "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

TEST(VexaBrowserSignIn, ConnectURLKeysAndPortalRules) {
    const auto url =
        VexaCreditsAccountManager::connectURL("https://portal.example//", 4567, "CH", "ST");
    ASSERT_TRUE(url);
    // Trailing slashes of the portal address make no difference to the result.
    EXPECT_EQ(*url,
              VexaCreditsAccountManager::connectURL("https://portal.example", 4567, "CH", "ST"));
    EXPECT_EQ(*url,
              "https://portal.example/baglan?redirect_uri=http://127.0.0.1:4567&code_challenge=CH"
              "&code_challenge_method=S256&state=ST&client=" +
                  std::regex_replace(VexaCreditsAccountManager::currentAppHeader(), std::regex(" "),
                                     "%20"));
    // Cuts each value from its "=" to the next "&", so what remains shows the keys and their
    // order.
    const auto keys = std::regex_replace(*url, std::regex("=[^&]*"), "");
    EXPECT_EQ(keys.substr(keys.find('?')),
              "?redirect_uri&code_challenge&code_challenge_method&state&client");
    // Plain http is accepted for the loopback address, while the list below shows it refused for a
    // named host, along with another scheme, an empty base and a base that already has a query.
    EXPECT_TRUE(VexaCreditsAccountManager::connectURL("http://127.0.0.1:9", 1, "c", "s"));
    for (const char* base :
         {"http://portal.example", "javascript:alert(1)", "", "https://p.example/?x=1"}) {
        EXPECT_FALSE(VexaCreditsAccountManager::connectURL(base, 1, "c", "s")) << base;
    }
}

TEST(VexaBrowserSignIn, TheRightStateStoresTheTokenAndShowsSuccess) {
    // The page text compared below is English, so the language is fixed before the sign-in starts.
    VexaLanguage::setCurrent(VexaLanguage::en);
    StubOpener opener;
    SignIn signIn(Json::array({Json{{"status", 200}, {"body", Json{{"access_token", "tok-9"}}}}}));
    EXPECT_EQ(opener.opened(), signIn.url + "\n");
    const auto page = browse(signIn.port, "/?code=C1&state=" + queryValue(signIn.url, "state"));
    EXPECT_TRUE(page.starts_with("HTTP/1.1 200 OK\r\n"));
    EXPECT_NE(page.find("✓ Trelvin Account Connected"), std::string::npos);
    EXPECT_EQ(signIn.result.get(), "tok-9");
    EXPECT_EQ(signIn.manager.savedToken(), "tok-9");

    const auto requests = signIn.peer->requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto body = Json::parse(requests[0].at("body").get<std::string>());
    EXPECT_EQ(body.at("code"), "C1");
    // Hashing the verifier sent to the peer must give the challenge that went out in the connect
    // URL; this ties the two halves of the exchange together.
    EXPECT_EQ(VexaPKCECrypto::sha256Base64URL(body.at("code_verifier").get<std::string>()),
              queryValue(signIn.url, "code_challenge"));
    EXPECT_FALSE(FakePeer::header(requests[0], "Authorization"));
}

TEST(VexaBrowserSignIn, AWrongStateStoresNothing) {
    StubOpener opener;
    // The peer stands ready to hand out a good token, so the empty request list below shows that
    // the state is checked before the code is redeemed.
    SignIn signIn(Json::array({Json{{"status", 200}, {"body", Json{{"access_token", "tok"}}}}}));
    browse(signIn.port, "/?code=C1&state=forged");
    try {
        signIn.result.get();
        ADD_FAILURE();
    } catch (const VexaCreditsError& error) {
        EXPECT_EQ(error.kind(), VexaCreditsError::Kind::signInFailed);
    }
    EXPECT_TRUE(signIn.peer->requests().empty());
    EXPECT_EQ(signIn.manager.savedToken(), std::nullopt);
}

TEST(VexaBrowserSignIn, AFailedRedemptionShowsTheCodeExpiredPage) {
    VexaLanguage::setCurrent(VexaLanguage::en);
    StubOpener opener;
    // A refused request, an empty token and a token with a line feed in it must all end the same
    // way, although the last two arrive with status 200.
    for (const Json& answer : {Json{{"status", 400}, {"body", "bad code"}},
                               Json{{"status", 200}, {"body", Json{{"access_token", ""}}}},
                               Json{{"status", 200}, {"body", Json{{"access_token", "a\nb"}}}}}) {
        SignIn signIn(Json::array({answer}));
        const auto page = browse(signIn.port, "/?code=C&state=" + queryValue(signIn.url, "state"));
        EXPECT_NE(page.find("Connection code expired or invalid"), std::string::npos);
        EXPECT_EQ(page.find("Connected"), std::string::npos);
        try {
            signIn.result.get();
            ADD_FAILURE();
        } catch (const VexaCreditsError& error) {
            // The peer's status and body are expected in the error just for the refused request;
            // for the other two answers it is enough that a VexaCreditsError is thrown.
            if (answer.at("status") == 400) {
                EXPECT_EQ(error.status(), 400);
                EXPECT_EQ(error.message(), "bad code");
            }
        }
        EXPECT_EQ(signIn.manager.savedToken(), std::nullopt);
    }
}

TEST(VexaBrowserSignIn, AStopEndsTheWaitAsCancelled) {
    StubOpener opener;
    // No answers are prepared and no browser calls back, so the stop request is what ends the
    // wait, and its error kind differs from that of a failed sign-in.
    SignIn signIn(Json::array());
    signIn.stop.request_stop();
    try {
        signIn.result.get();
        ADD_FAILURE();
    } catch (const VexaCreditsError& error) {
        EXPECT_EQ(error.kind(), VexaCreditsError::Kind::signInCancelled);
    }
}

TEST(VexaURLOpener, OpensOnlyWebAddresses) {
    StubOpener opener;
    EXPECT_FALSE(vexa_url_opener::open("file:///etc/passwd"));
    EXPECT_FALSE(vexa_url_opener::open("-x https://a.example"));
    EXPECT_TRUE(vexa_url_opener::open("https://a.example/x?y=1"));
    // The record holds one line per opened address, so this also proves that the two refused ones
    // never reached the opener.
    EXPECT_EQ(opener.opened(), "https://a.example/x?y=1\n");
    EXPECT_TRUE(vexa_url_opener::isSafeServerURL("http://127.0.0.1:8/p"));
    EXPECT_FALSE(vexa_url_opener::isSafeServerURL("http://verify.example/p"));
}

TEST(VexaURLOpener, LinksFromModelOutputOpenOnlyForWebAndMailAddresses) {
    struct Case {
        std::string_view url;
        bool openable;
    };
    constexpr Case kCases[] = {
        {"https://a.example/x?y=1", true},
        {"HTTP://a.example", true},
        {"mailto:someone@a.example", true},
        {"MailTo:someone@a.example?subject=hi", true},
        {"mailto:", false},
        {"vexalumo://ask?prompt=x", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"https://", false},
        {"https://a.example/with space", false},
        {"https://a.example/\x01", false},
        {"relative/path", false},
        {"", false},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(vexa_url_opener::isOpenableLink(c.url), c.openable) << c.url;
    }

    StubOpener opener;
    EXPECT_FALSE(vexa_url_opener::openLink("vexalumo://ask?prompt=x"));
    EXPECT_TRUE(vexa_url_opener::openLink("mailto:someone@a.example"));
    // The refused link left no line behind, so openLink applies the rule before it hands anything
    // over.
    EXPECT_EQ(opener.opened(), "mailto:someone@a.example\n");
}
