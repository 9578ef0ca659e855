/*
 * Checks the HTTP side of the credits account manager against a scripted peer: what the calls
 * send, how answers become values or errors, and what ends up in the account file. Gateway ties a
 * temporary folder, a peer and a manager together, so a test calls the manager and then reads back
 * the recorded requests or the file. Answers listed for a route are used in order, so the calls in
 * a test must follow the order of its script. creditsErrorOf catches a failure and hands it back
 * for closer checks.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Support/VexaFakePeer.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Cloud/VexaCreditsAccountManager.hpp"
#include "VexaKit/Cloud/VexaCreditsError.hpp"

using vexa_test::FakePeer;
using vexa_test::TemporaryDirectory;

namespace {

Json answer(int status, Json body) { return Json{{"status", status}, {"body", std::move(body)}}; }

// A manager on a temporary account folder, talking to a scripted gateway.
struct Gateway {
    // Members are built in declaration order, not in the order written here: folder, then peer,
    // then manager, whose arguments read both. Moving manager above either one would make it use
    // an object that does not exist yet.
    explicit Gateway(Json routes)
        : peer(FakePeer::runtime(Json{{"routes", std::move(routes)}})),
          manager(folder.path() / "Trelvin", std::nullopt, peer->baseURL()) {}

    // Name of the token's entry in the account file. It contains the gateway address, so tokens
    // for different gateways sit under different keys.
    std::string key() const { return "account-token " + peer->baseURL(); }

    TemporaryDirectory folder;
    std::unique_ptr<FakePeer> peer;
    VexaCreditsAccountManager manager;
};

// Returns the VexaCreditsError that the call throws; other exception types pass through to the
// test. When nothing is thrown the test is marked failed but goes on, and the cancelled error is
// just a filler to return.
template <class Call>
VexaCreditsError creditsErrorOf(Call&& call) {
    try {
        call();
    } catch (const VexaCreditsError& error) {
        return error;
    }
    ADD_FAILURE() << "no VexaCreditsError";
    return VexaCreditsError::signInCancelled();
}

}  // namespace

TEST(VexaCreditsRequests, ProfileSendsTheTokenAndAppHeader) {
    Gateway gateway(
        Json{{"GET /v1/me", {answer(200, Json{{"email", "a@b.c"}, {"available_micros", 5}})}}});
    EXPECT_EQ(creditsErrorOf([&] { gateway.manager.fetchProfile(); }).kind(),
              VexaCreditsError::Kind::notSignedIn);
    // Without a token the call must fail before it reaches the network.
    EXPECT_TRUE(gateway.peer->requests().empty());

    ASSERT_TRUE(gateway.manager.saveToken("saved"));
    EXPECT_EQ(gateway.manager.fetchProfile().email, "a@b.c");
    // A token passed as argument wins over the saved one. The route lists a single answer, and
    // both fetches rely on it.
    EXPECT_EQ(gateway.manager.fetchProfile("override").availableMicros, 5);
    const auto requests = gateway.peer->requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(FakePeer::header(requests[0], "Authorization"), "Bearer saved");
    EXPECT_EQ(FakePeer::header(requests[1], "Authorization"), "Bearer override");
    EXPECT_EQ(FakePeer::header(requests[0], "X-Trelvin-App"),
              VexaCreditsAccountManager::currentAppHeader());
}

TEST(VexaCreditsRequests, StatusCodesMapToErrors) {
    Gateway gateway(Json{{"GET /v1/me", {answer(401, "no"), answer(500, "boom")}},
                         {"GET /v1/ai/models", {answer(200, "not json")}}});
    gateway.manager.saveToken("tok");
    // Kept to show that a 401 reports unauthorized without touching the saved token.
    const auto fileBefore = vexa_test::readFile(gateway.manager.primaryAccountFile());
    EXPECT_EQ(creditsErrorOf([&] { gateway.manager.fetchProfile(); }).kind(),
              VexaCreditsError::Kind::unauthorized);
    EXPECT_EQ(vexa_test::readFile(gateway.manager.primaryAccountFile()), fileBefore);
    const auto server = creditsErrorOf([&] { gateway.manager.fetchProfile(); });
    EXPECT_EQ(server.kind(), VexaCreditsError::Kind::serverError);
    EXPECT_EQ(server.status(), 500);
    EXPECT_EQ(server.message(), "boom");
    EXPECT_THROW(gateway.manager.fetchAvailableAIProviders(), VexaDecodingError);
}

TEST(VexaCreditsRequests, BudgetSaveBodyAndAnswers) {
    // The same record is accepted bare, under budget or under app_budget. An empty body, a number
    // or an unrelated object gives no value rather than an error.
    const Json status{{"app", "Lumo"}, {"daily_limit_credits", 10}};
    Gateway gateway(Json{{"PUT /v1/app-budgets",
                          {answer(200, status), answer(200, Json{{"budget", status}}),
                           answer(200, Json{{"app_budget", status}}), answer(200, ""),
                           answer(200, 3), answer(200, Json{{"other", 1}})}},
                         {"DELETE /v1/app-budgets/My%20App%2FX", {answer(204, "")}}});
    gateway.manager.saveToken("tok");
    EXPECT_EQ(gateway.manager.saveAppBudget(" Lumo ", 0, std::nullopt, std::nullopt)->app, "Lumo");
    EXPECT_EQ(gateway.manager.saveAppBudget("Lumo", 5, -1, 0)->app, "Lumo");
    EXPECT_EQ(gateway.manager.saveAppBudget("Lumo", 5, 7, 3)->app, "Lumo");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(gateway.manager.saveAppBudget("Lumo", 1, 1, std::nullopt), std::nullopt);
    }
    const auto requests = gateway.peer->requests();
    // The name is trimmed. A zero daily limit and an absent monthly limit are both sent as null,
    // while an absent threshold leaves its key out altogether.
    EXPECT_EQ(Json::parse(requests[0].at("body").get<std::string>()),
              (Json{{"app", "Lumo"},
                    {"daily_limit_credits", nullptr},
                    {"monthly_limit_credits", nullptr}}));
    // Here -1 for the month and 0 for the threshold become null, so a threshold given as 0 still
    // sends its key.
    EXPECT_EQ(Json::parse(requests[1].at("body").get<std::string>()),
              (Json{{"app", "Lumo"},
                    {"daily_limit_credits", 5},
                    {"monthly_limit_credits", nullptr},
                    {"low_balance_threshold_credits", nullptr}}));
    EXPECT_EQ(FakePeer::header(requests[0], "Content-Type"), "application/json");

    // A name that is blank after trimming is refused with a 400 made by the manager itself: the
    // seven requests counted below are six saves and one delete. std::function gives the two
    // lambdas one type for the list.
    for (const auto& call :
         {std::function<void()>([&] { gateway.manager.saveAppBudget("  ", 1, 1, 1); }),
          std::function<void()>([&] { gateway.manager.deleteAppBudget(" \n"); })}) {
        const auto error = creditsErrorOf(call);
        EXPECT_EQ(error.status(), 400);
        EXPECT_EQ(error.message(), "Missing app identifier.");
    }
    gateway.manager.deleteAppBudget("My App/X");
    const auto all = gateway.peer->requests();
    EXPECT_EQ(all.size(), 7u);
    // The slash has to be escaped, or My App/X would become two path segments.
    EXPECT_EQ(all.back().at("path"), "/v1/app-budgets/My%20App%2FX");
}

TEST(VexaCreditsRequests, SignOutClearsTheTokenWhateverTheAnswer) {
    Gateway gateway(Json{{"POST /v1/logout", {answer(401, "")}}});
    gateway.manager.saveToken("tok");
    // The token is needed for the Authorization header before it is erased, and a 401 answer must
    // not stop the erasing.
    gateway.manager.signOut();
    EXPECT_EQ(gateway.manager.savedToken(), std::nullopt);
    ASSERT_EQ(gateway.peer->requests().size(), 1u);
    EXPECT_EQ(FakePeer::header(gateway.peer->requests()[0], "Authorization"), "Bearer tok");

    // Offline: the failure is passed over.
    VexaCreditsAccountManager offline(gateway.folder.path() / "Offline", std::nullopt,
                                      "http://127.0.0.1:1");
    offline.saveToken("tok");
    offline.signOut();
    EXPECT_EQ(offline.savedToken(), std::nullopt);
}

TEST(VexaCreditsRequests, TheTokenNeverTravelsInTheClearToAnotherMachine) {
    const TemporaryDirectory folder;
    for (const char* address : {"http://gateway.example", "not a url", "ftp://x.example"}) {
        VexaCreditsAccountManager manager(folder.path(), std::nullopt, address);
        // The token is passed in so that the call cannot end at notSignedIn and has to fail on the
        // address.
        EXPECT_EQ(creditsErrorOf([&] { manager.fetchProfile("tok"); }).kind(),
                  VexaCreditsError::Kind::invalidGatewayURL)
            << address;
    }
}

TEST(VexaCreditsDeviceSignIn, StartAndPollAnswers) {
    const Json start{{"device_code", "dev"},
                     {"user_code", "ABCD"},
                     {"verification_uri", "https://p"},
                     {"verification_uri_complete", "https://p?c"},
                     {"expires_in", 600},
                     {"interval", 5}};
    // The eleven token answers are used up one per poll: six that map to a result, four that raise
    // an error, then the approval. Adding or moving one shifts the later expectations.
    Gateway gateway(Json{
        {"POST /v1/device/code", {answer(200, start), answer(401, "who")}},
        {"POST /v1/device/token",
         {answer(400, Json{{"error", "authorization_pending"}}),
          answer(200, Json{{"error", "authorization_pending"}}),
          answer(400, Json{{"error", "slow_down"}}), answer(400, Json{{"error", "access_denied"}}),
          answer(400, Json{{"error", "expired_token"}}),
          answer(400, Json{{"error", "invalid_grant"}}),
          answer(400, Json{{"error", "Authorization_pending"}}),
          answer(400, Json{{"error", Json{{"code", "x"}}}}), answer(502, "<html>bad</html>"),
          answer(200, Json{{"access_token", ""}}),
          answer(200, Json{{"access_token", " tok-1 "}})}}});
    // Another app of the suite signed in before: its folder is private, its file readable.
    std::filesystem::create_directories(gateway.manager.primaryAccountFile().parent_path());
    ::chmod(gateway.manager.primaryAccountFile().parent_path().c_str(), 0700);
    vexa_test::writeFile(gateway.manager.primaryAccountFile(), R"({"other": "kept", "n": 3})");
    ::chmod(gateway.manager.primaryAccountFile().c_str(), 0644);

    EXPECT_EQ(gateway.manager.startDeviceSignIn("Lumo macOS").deviceCode, "dev");
    // A 401 at this step is a server error, not unauthorized as for fetchProfile.
    const auto refused = creditsErrorOf([&] { gateway.manager.startDeviceSignIn("Lumo"); });
    EXPECT_EQ(refused.kind(), VexaCreditsError::Kind::serverError);
    EXPECT_EQ(refused.status(), 401);

    using Result = VexaDevicePollResult;
    // The error field decides, not the status: the pending answer comes once with 400 and once
    // with 200. invalid_grant counts as expired.
    for (const auto& expected : {Result::pending(), Result::pending(), Result::slowDown(),
                                 Result::denied(), Result::expired(), Result::expired()}) {
        EXPECT_EQ(gateway.manager.pollDeviceSignIn("dev"), expected);
    }
    EXPECT_EQ(gateway.manager.savedToken(), std::nullopt);
    // Error names must be text and match in case, and an empty access token is no approval. The
    // error raised keeps the HTTP status and the body.
    for (const auto& [status, body] :
         std::vector<std::pair<int, std::string>>{{400, R"({"error": "Authorization_pending"})"},
                                                  {400, R"({"error": {"code": "x"}})"},
                                                  {502, "<html>bad</html>"},
                                                  {200, R"({"access_token": ""})"}}) {
        const auto error = creditsErrorOf([&] { gateway.manager.pollDeviceSignIn("dev"); });
        EXPECT_EQ(error.status(), status);
        // Bodies that parse as JSON are compared after parsing and dumping, so spacing does not
        // matter; others are compared as raw text. The false argument makes parse return a
        // discarded value instead of throwing.
        EXPECT_EQ(
            Json::parse(error.message(), nullptr, false).is_discarded()
                ? error.message()
                : Json::parse(error.message()).dump(),
            Json::parse(body, nullptr, false).is_discarded() ? body : Json::parse(body).dump());
    }
    // The result carries the token as sent, while the file below holds it trimmed, next to the
    // entries that were there before.
    EXPECT_EQ(gateway.manager.pollDeviceSignIn("dev"), Result::approved(" tok-1 "));

    const auto file = gateway.manager.primaryAccountFile();
    EXPECT_EQ(Json::parse(vexa_test::readFile(file)),
              (Json{{"other", "kept"}, {"n", 3}, {gateway.key(), "tok-1"}}));
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The file was set to 0644 above, so saving has to narrow it to its owner. The mask drops the
    // file-type bits of st_mode.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(file.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    const auto requests = gateway.peer->requests();
    // Requests 0 and 1 are the two starts and 2 is the first poll. The system name is appended to
    // the client name given.
    EXPECT_EQ(Json::parse(requests[0].at("body").get<std::string>()),
              (Json{{"client", "Lumo macOS Linux"}}));
    EXPECT_EQ(Json::parse(requests[2].at("body").get<std::string>()),
              (Json{{"device_code", "dev"}}));
    EXPECT_FALSE(FakePeer::header(requests[2], "Authorization").has_value());
    EXPECT_FALSE(FakePeer::header(requests[2], "X-Trelvin-App").has_value());
}
