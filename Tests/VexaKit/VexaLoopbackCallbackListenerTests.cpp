/*
 * Exercises the loopback sign-in listener over socket connections, with the test playing the
 * browser. A Wait binds a port and runs the blocking accept loop on a second thread; the test
 * sends requests to that port and then takes the loop's outcome from the future. The outcome is
 * either a hit, which carries the code and a connection still to be answered, or a
 * VexaCreditsError. The page texts depend on a process-wide language, so tests that compare them
 * set it first.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <thread>

#include "Support/VexaLoopbackTestSupport.hpp"
#include "VexaKit/Cloud/VexaLoopbackCallbackListener.hpp"
#include "VexaKit/Utilities/VexaHTMLEscaping.hpp"

namespace {

// A browser: sends the request and reads the answer to its end.
const auto browse = &vexa_test::exchangeWithLoopback;

std::string get(const std::string& target) {
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

// The loop's thread uses the listener and the signal through this object, so both must be declared
// before the future that starts it. The captured pointer also means a Wait must stay where it was
// built.
struct Wait {
    Wait(double timeout = 30, std::string state = "S1")
        : listener(VexaLoopbackHTTP::bindEphemeralLoopback()),
          result(std::async(std::launch::async, [this, timeout, state] {
              return VexaLoopbackHTTP::blockingAcceptLoop(listener.fd, state, timeout, signal);
          })) {}
    // Cancel first, then wait, then close: the descriptor must not go away while the loop may
    // still accept on it. After a test has called get() the future is no longer valid and there is
    // nothing to wait for.
    ~Wait() {
        signal.cancel();
        if (result.valid()) result.wait();
        ::close(listener.fd);
    }

    VexaLoopbackHTTP::Listener listener;
    VexaLoopbackCancelSignal signal;
    std::future<VexaLoopbackHTTP::LoopOutcome> result;
};

// The expectation records a failure but does not stop; with a hit instead of an error, std::get
// then throws and ends the test.
VexaCreditsError errorOf(VexaLoopbackHTTP::LoopOutcome outcome) {
    EXPECT_TRUE(std::holds_alternative<VexaCreditsError>(outcome));
    return std::get<VexaCreditsError>(std::move(outcome));
}

}  // namespace

TEST(VexaLoopbackCallback, ServesPagesUntilACodeWithTheStateArrives) {
    VexaLanguage::setCurrent(VexaLanguage::en);
    Wait wait;
    const auto port = wait.listener.port;
    // The path decides before the query does: this request has a valid code and state, yet it gets
    // an empty 204 and the wait goes on.
    EXPECT_EQ(browse(port, get("/favicon.ico?code=abc&state=S1")),
              "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
    const auto missing = browse(port, get("/"));
    EXPECT_TRUE(missing.starts_with("HTTP/1.1 400 Bad Request\r\n"));
    EXPECT_NE(missing.find("#ffb84d"), std::string::npos);
    EXPECT_NE(missing.find("Missing authorization code"), std::string::npos);
    // %zz is not a percent escape, which gives a different page from a missing code.
    EXPECT_NE(browse(port, get("/a%zz")).find("Invalid request"), std::string::npos);
    EXPECT_EQ(browse(port, "\xff\xfe garbage\r\n\r\n"), "");
    // An empty error counts as no error and an empty code as no code.
    EXPECT_NE(browse(port, get("/?error=&code=")).find("Missing authorization code"),
              std::string::npos);

    std::string hitAnswer;
    // A hit is not answered by the loop, so this exchange blocks until the test writes to the
    // connection and needs its own thread. The code arrives as " abc\n" and comes back trimmed,
    // and the repeated state passes although its first value is x.
    std::thread browser(
        [&] { hitAnswer = browse(port, get("/callback?code=%20abc%0A&state=x&state=S1")); });
    auto outcome = wait.result.get();
    ASSERT_TRUE(std::holds_alternative<VexaLoopbackCallbackHit>(outcome));
    const auto hit = std::get<VexaLoopbackCallbackHit>(outcome);
    EXPECT_EQ(hit.code, "abc");
    // The hit's connection is still open and unanswered: the owner answers it.
    VexaLoopbackHTTP::writeRawResponse(hit.clientFD, "owner");
    ::close(hit.clientFD);
    browser.join();
    EXPECT_EQ(hitAnswer, "owner");
}

TEST(VexaLoopbackCallback, AMissingOrWrongStateEndsTheWait) {
    VexaLanguage::setCurrent(VexaLanguage::tr);
    // State absent, blank once decoded, and different from the expected S1.
    for (const char* target : {"/?code=abc", "/?code=abc&state=%20", "/?code=abc&state=S2"}) {
        Wait wait;
        const auto page = browse(wait.listener.port, get(target));
        EXPECT_NE(page.find("Bağlantı doğrulanamadı"), std::string::npos) << target;
        const auto error = errorOf(wait.result.get());
        EXPECT_EQ(error.kind(), VexaCreditsError::Kind::signInFailed);
        EXPECT_EQ(error.message(), "Geri çağrı güvenlik doğrulaması başarısız oldu.");
    }
    VexaLanguage::setCurrent(VexaLanguage::en);
}

TEST(VexaLoopbackCallback, ThePortalsErrorIsShownAndReturned) {
    VexaLanguage::setCurrent(VexaLanguage::en);
    Wait wait;
    // %3C and %3E decode to angle brackets: the page must show them escaped, while the returned
    // error keeps them raw.
    const auto page = browse(wait.listener.port,
                             get("/?error=access_denied&error_description=User%20%3Ccancelled%3E"));
    EXPECT_NE(page.find("Connection declined"), std::string::npos);
    EXPECT_NE(page.find("User &lt;cancelled&gt;"), std::string::npos);
    const auto error = errorOf(wait.result.get());
    EXPECT_EQ(error.message(), "User <cancelled>");
}

TEST(VexaLoopbackCallback, ASilentClientIsDroppedAndTheWaitGoesOn) {
    Wait wait;
    const auto port = wait.listener.port;
    EXPECT_EQ(browse(port, ""), "");
    // The exchange reads until the connection ends, so the hit's descriptor has to be closed
    // before the join or the join would never return.
    std::thread browser([&] { browse(port, get("/?code=c&state=S1")); });
    auto outcome = wait.result.get();
    ASSERT_TRUE(std::holds_alternative<VexaLoopbackCallbackHit>(outcome));
    ::close(std::get<VexaLoopbackCallbackHit>(outcome).clientFD);
    browser.join();
}

TEST(VexaLoopbackCallback, TimeOutAndCancellation) {
    {
        Wait wait(0);
        EXPECT_EQ(errorOf(wait.result.get()).kind(), VexaCreditsError::Kind::signInTimedOut);
    }
    // Unlike the accept loop used by Wait, awaitCallback reports its failure by throwing, and the
    // future carries that exception to get().
    const auto listener = VexaLoopbackHTTP::bindEphemeralLoopback();
    VexaLoopbackCancelSignal signal;
    std::stop_source stop;
    auto waiting = std::async(std::launch::async, [&] {
        VexaLoopbackHTTP::awaitCallback(listener.fd, "S", 180, signal, stop.get_token());
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop.request_stop();
    try {
        waiting.get();
        ADD_FAILURE() << "the wait did not end with an error";
    } catch (const VexaCreditsError& error) {
        EXPECT_EQ(error.kind(), VexaCreditsError::Kind::signInCancelled);
    }
    // The waiting thread has ended by now, since get() returned, so nothing uses these descriptors
    // any more.
    signal.closeDescriptors();
    ::close(listener.fd);
}

TEST(VexaLoopbackCallback, PagesEscapeTextAndCountBytes) {
    const auto answer = htmlResponse(200, "OK", "#3ee6a8", "✓ A&B", "x \"y\"");
    const auto bodyStart = answer.find("\r\n\r\n") + 4;
    const auto body = answer.substr(bodyStart);
    // The check mark takes three bytes in UTF-8, so a length counted in characters would fall
    // short of the body's size.
    EXPECT_NE(answer.find("Content-Length: " + std::to_string(body.size()) + "\r\n"),
              std::string::npos);
    EXPECT_NE(body.find("<title>✓ A&amp;B</title>"), std::string::npos);
    EXPECT_NE(body.find("x &quot;y&quot;"), std::string::npos);
    EXPECT_TRUE(
        answer.starts_with("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n"));
    EXPECT_EQ(vexaHTMLEscaped("<a href=\"x\">&</a>"),
              "&lt;a href=&quot;x&quot;&gt;&amp;&lt;/a&gt;");
}
