// The gateway's connection threads outlive whatever a request's handler throws: that request is
// answered 500 with the reason, and the thread goes on to answer the next.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>

#include "Support/VexaLoopbackTestSupport.hpp"
#include "VexaLumoCore/Engine/Gateway/GatewayConnectionPool.hpp"

namespace {

TEST(GatewayConnectionPool, AHandlerThatThrowsCostsOnlyItsOwnRequest) {
    std::atomic<int> calls = 0;
    SuiteAIGatewayLimits limits;
    // One worker: the second request is answered by the thread the first one's fault met.
    limits.maxConnections = 1;
    GatewayConnectionPool pool(
        limits, [](const GatewayHTTPRequest&, std::size_t) { return GatewayHeadVerdict{}; },
        [&](const GatewayHTTPRequest&) -> std::string {
            if (calls++ == 0) throw std::logic_error("a fault of the program's");
            return GatewayHTTPParser::buildResponse(200, "OK", "text/plain", "fine");
        });
    const int port = pool.listen(0);
    const std::string request = "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

    const std::string failed = vexa_test::exchangeWithLoopback(port, request);
    EXPECT_TRUE(failed.starts_with("HTTP/1.1 500 ")) << failed;
    EXPECT_NE(failed.find("a fault of the program's"), std::string::npos) << failed;

    const std::string answered = vexa_test::exchangeWithLoopback(port, request);
    EXPECT_TRUE(answered.starts_with("HTTP/1.1 200 ")) << answered;
    EXPECT_TRUE(answered.ends_with("fine")) << answered;
    EXPECT_EQ(calls.load(), 2);
}

}  // namespace
