/*
 * Runs the credits account store against a scripted HTTP peer and a temporary account folder,
 * covering refresh, health, budgets, pasted tokens, live balances and both ways of signing in. A
 * test scripts the answers for each route, starts an operation and turns the event loop until the
 * store's finishing signal arrives. It then compares the store's state with the token file and the
 * requests the peer received. Answers to a route are used in order and the last one repeats, so
 * the number and order of calls in a test matter. Device sign-in runs on a scripted clock, so
 * minutes of polling take no real time.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "Support/VexaFakePeer.hpp"
#include "Support/VexaQtTestSupport.hpp"
#include "Support/VexaStubOpener.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Cloud/VexaCreditsAccountManager.hpp"
#include "VexaKit/Cloud/VexaCreditsAccountStore.hpp"
#include "VexaKit/Cloud/VexaFeedbackService.hpp"
#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/System/VexaProcessRunner.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

using vexa_test::FakePeer;
using vexa_test::StubOpener;
using vexa_test::TemporaryDirectory;
using Store = VexaCreditsAccountStore;

namespace {

// Builds one scripted reply for the peer. The body may be an object or plain text, and the delay
// is written only when positive, which keeps a request in flight long enough to test what happens
// meanwhile.
Json answer(int status, Json body, int delayMilliseconds = 0) {
    Json result{{"status", status}, {"body", std::move(body)}};
    if (delayMilliseconds > 0) result["delay_ms"] = delayMilliseconds;
    return result;
}

Json profileBody(std::int64_t availableMicros, Json extra = Json::object()) {
    Json body{{"email", "ada@example.com"}, {"available_micros", availableMicros}};
    // Fields in extra are merged last, so they add to the two defaults or replace them.
    body.update(extra);
    return body;
}

// One active provider is enough to tell a loaded list from an empty one. The unit of 1000 micros
// per credit is the same rate the live balance test expects.
const Json kModels{{"credit_unit_micros", 1000},
                   {"providers", Json::array({{{"id", "acme"},
                                               {"name", "Acme"},
                                               {"description", ""},
                                               {"status", "active"},
                                               {"price_multiplier", 1.0},
                                               {"hold_usd", 0.01},
                                               {"models", {"a"}}}})},
                   {"aliases", Json::array()}};

// The device sign-in's clock: sleeps are recorded and pass at once, unless `blocking`, when
// they last until the attempt is cancelled.
struct ScriptedTiming {
    // Both functions keep a pointer to this object, so it has to outlive the store that uses them.
    // The tests declare the clock before the Account for that reason.
    Store::PollTiming timing() {
        return {[this] {
                    const std::lock_guard guard(lock);
                    return now;
                },
                [this](std::chrono::seconds interval, std::stop_token stop) {
                    std::unique_lock held(lock);
                    // Recorded before any blocking, so a sleep that is later cancelled still shows
                    // up in the list.
                    sleeps.push_back(interval.count());
                    // The predicate is never true, so a notification alone cannot end this wait;
                    // it takes a stop request.
                    if (blocking) wake.wait(held, stop, [] { return false; });
                    // Moving the clock by the full interval is what lets a sign-in reach its
                    // deadline: twenty sleeps of 3 seconds add up to 60 without waiting.
                    now += interval;
                    // False tells the poller that its attempt was cancelled during the sleep.
                    return !stop.stop_requested();
                }};
    }
    std::vector<std::int64_t> recordedSleeps() {
        // Returns a copy made under the lock, since sleeps may be recorded on another thread.
        const std::lock_guard guard(lock);
        return sleeps;
    }

    std::mutex lock;
    std::condition_variable_any wake;
    Store::Clock::time_point now = Store::Clock::time_point() + std::chrono::hours(1);
    std::vector<std::int64_t> sleeps;
    bool blocking = false;
};

// A store over a manager on a temporary account folder and a scripted gateway.
struct Account {
    // The manager needs the peer's address and the store needs the manager, so this relies on the
    // members being declared in that order. Timing defaults to the real clock and is replaced only
    // where device sign-in is polled.
    explicit Account(Json routes, Store::PollTiming timing = Store::PollTiming::real())
        : peer(FakePeer::runtime(Json{{"routes", std::move(routes)}})),
          manager(folder.path() / "Trelvin", std::nullopt, peer->baseURL()),
          store(std::make_unique<Store>(manager, std::move(timing))) {}

    // "METHOD /path" of every request, oldest first.
    std::vector<std::string> requested() const {
        std::vector<std::string> found;
        for (const auto& request : peer->requests()) {
            found.push_back(request.at("method").get<std::string>() + " " +
                            request.at("path").get<std::string>());
        }
        return found;
    }

    // Members are destroyed in reverse order: the store goes first, while the manager it was built
    // on, the peer and the folder still exist.
    TemporaryDirectory folder;
    std::unique_ptr<FakePeer> peer;
    VexaCreditsAccountManager manager;
    std::unique_ptr<Store> store;
};

class VexaCreditsAccountStoreTest : public testing::Test {
protected:
    // Signals delivered through the event loop and QSignalSpy::wait need an application object.
    static void SetUpTestSuite() { vexa_test::ensureCoreApplication(); }

    // Runs `action` and the event loop until `signal` fired; its arguments.
    template <class Signal, class Action>
    static QList<QVariant> await(Store& store, Signal signal, Action action) {
        // Connected before the action runs, because some calls, such as a refused budget change,
        // emit their signal before they return.
        QSignalSpy spy(&store, signal);
        action();
        // QSignalSpy::wait waits for a further emission, so calling it after the signal has
        // already come would run into the timeout.
        if (spy.isEmpty()) {
            EXPECT_TRUE(spy.wait(20000)) << "the store never finished";
        }
        return spy.isEmpty() ? QList<QVariant>() : spy.takeFirst();
    }
    static void refresh(Store& store) {
        await(store, &Store::refreshFinished, [&] { store.refresh(); });
    }

    // Error texts are compared in English, and one test switches to Turkish, so the language is
    // set again before each test.
    void SetUp() override { VexaLanguage::setCurrent(VexaLanguage::en); }
};

}  // namespace

TEST_F(VexaCreditsAccountStoreTest, WithoutATokenARefreshShowsSignedOutAndSendsNothing) {
    Account account(Json::object());
    Store& store = *account.store;
    // Whitespace alone counts as no token. The error it leaves behind also gives the refresh below
    // something to clear.
    await(store, &Store::manualTokenSaved, [&] { store.saveManualToken(std::string("  \n")); });
    EXPECT_EQ(store.lastError(), "Please paste a valid Trelvin token.");

    refresh(store);
    EXPECT_FALSE(store.isSignedIn());
    EXPECT_FALSE(store.profile().record());
    // Finding no token counts as a completed sync, although no request was sent.
    EXPECT_TRUE(store.lastSyncedAt());
    EXPECT_FALSE(store.lastError());
    EXPECT_FALSE(store.isRefreshing());
    EXPECT_EQ(store.healthStatus(), VexaCreditsHealthStatus::disconnected);
    EXPECT_EQ(store.healthStatusValue(), "disconnected");
    EXPECT_TRUE(account.requested().empty());
}

TEST_F(VexaCreditsAccountStoreTest, RefreshLoadsTheProfileThenTheProvidersAndKeepsWhatFails) {
    // Four refreshes use up the four profile answers: 5'000'000, 4'000'000, a server error and a
    // rejected token. The provider list is asked for only after a profile has loaded, so its two
    // answers belong to the first two refreshes.
    Account account(Json{{"GET /v1/me",
                          {answer(200, profileBody(5'000'000)), answer(200, profileBody(4'000'000)),
                           answer(500, "maintenance"), answer(401, Json{{"error", "expired"}})}},
                         {"GET /v1/ai/models", {answer(200, kModels), answer(503, "down")}}});
    Store& store = *account.store;
    // Written through the manager, not the store, so the store learns of the token only when it
    // refreshes.
    ASSERT_TRUE(account.manager.saveToken("tok"));

    refresh(store);
    EXPECT_TRUE(store.isSignedIn());
    EXPECT_EQ(store.profile().record()->availableMicros, 5'000'000);
    ASSERT_EQ(store.activeAIProviders().size(), 1);
    EXPECT_EQ(store.activeAIProviders().front().id(), "acme");
    EXPECT_EQ(store.healthStatus(), VexaCreditsHealthStatus::healthy);

    // A failed provider list leaves the last one; the new profile is shown.
    refresh(store);
    EXPECT_EQ(store.profile().record()->availableMicros, 4'000'000);
    EXPECT_EQ(store.activeAIProviders().size(), 1);
    // The 503 from the provider list is not reported, because the profile itself did load.
    EXPECT_FALSE(store.lastError());

    // Any other failure keeps the account as it was and shows the error.
    const auto synced = store.lastSyncedAt();
    refresh(store);
    EXPECT_TRUE(store.isSignedIn());
    EXPECT_EQ(store.profile().record()->availableMicros, 4'000'000);
    EXPECT_TRUE(store.lastError() && store.lastError()->find("maintenance") != std::string::npos)
        << store.lastError().value_or("");
    // A failed refresh must not move the sync time, or refreshIfStale would take the old data for
    // fresh.
    EXPECT_EQ(store.lastSyncedAt(), synced);

    // A rejected token signs the store out; the providers and the token file stay.
    refresh(store);
    // Unlike the 500 before it, a 401 clears the sign-in state and the profile.
    EXPECT_FALSE(store.isSignedIn());
    EXPECT_FALSE(store.profile().record());
    EXPECT_EQ(store.lastError(),
              VexaCreditsError::unauthorized().localizedDescription(VexaLanguage::en));
    EXPECT_EQ(store.activeAIProviders().size(), 1);
    // The token file is shared with other apps, so a rejection seen here does not delete it.
    EXPECT_EQ(account.manager.savedToken(), "tok");
}

TEST_F(VexaCreditsAccountStoreTest, ASecondRefreshWhileOneRunsIsDropped) {
    // The 400 ms delay keeps the first refresh running while the second one is asked for.
    Account account(Json{{"GET /v1/me", {answer(200, profileBody(1), 400)}},
                         {"GET /v1/ai/models", {answer(200, kModels)}}});
    Store& store = *account.store;
    ASSERT_TRUE(account.manager.saveToken("tok"));
    QSignalSpy finished(&store, &Store::refreshFinished);
    store.refresh();
    EXPECT_TRUE(store.isRefreshing());
    store.refresh();
    // The dropped call reports its end at once, so a caller waiting for the signal is not left
    // hanging. The next emission belongs to the refresh that is really running.
    EXPECT_EQ(finished.count(), 1);
    ASSERT_TRUE(finished.wait(20000));
    // Two full refreshes would have left four requests here.
    EXPECT_EQ(account.requested(), (std::vector<std::string>{"GET /v1/me", "GET /v1/ai/models"}));
}

TEST_F(VexaCreditsAccountStoreTest, RefreshIfStaleAsksOnlyWhenOldOrTheTokenFileDisagrees) {
    Account account(Json{{"GET /v1/me", {answer(200, profileBody(7))}},
                         {"GET /v1/ai/models", {answer(200, kModels)}},
                         {"POST /v1/logout", {answer(200, Json::object())}}});
    Store& store = *account.store;
    ASSERT_TRUE(account.manager.saveToken("tok"));
    // Returns the running total of requests, where a full refresh adds two. The helper also
    // depends on refreshIfStale emitting refreshFinished when it decides that nothing needs
    // loading.
    const auto stale = [&](double maxAge) {
        await(store, &Store::refreshFinished, [&] { store.refreshIfStale(maxAge); });
        return account.requested().size();
    };

    EXPECT_EQ(stale(300), 2u);  // never synced
    EXPECT_EQ(stale(300), 2u);  // fresh
    EXPECT_EQ(stale(0), 4u);    // as old as the limit
    // A limit that is not a number compares false with any age, and the store has to treat that as
    // stale.
    EXPECT_EQ(stale(std::nan("")), 6u);

    await(store, &Store::signedOut, [&] { store.signOut(); });
    // The logout is the seventh request, after three refreshes of two each.
    EXPECT_EQ(account.requested().back(), "POST /v1/logout");
    EXPECT_FALSE(account.manager.savedToken());
    // Signing out sets a sync time as well, so the signed-out state counts as fresh.
    EXPECT_TRUE(store.lastSyncedAt());
    EXPECT_FALSE(store.isSignedIn() || store.profile().record() ||
                 !store.activeAIProviders().empty());
    // Still seven: the store is signed out, the file holds no token and the state is fresh, so
    // there is nothing to ask.
    EXPECT_EQ(stale(300), 7u);

    // Another app of the suite signed in through the shared token file.
    VexaCreditsAccountManager otherApp(account.folder.path() / "Trelvin", std::nullopt,
                                       account.peer->baseURL());
    ASSERT_TRUE(otherApp.saveToken("other"));
    // The age is well under 300 seconds. The refresh happens because the file now holds a token
    // while the store believes it is signed out.
    EXPECT_EQ(stale(300), 9u);
    EXPECT_TRUE(store.isSignedIn());
}

TEST_F(VexaCreditsAccountStoreTest, HealthFollowsBalanceBudgetsAndWarnings) {
    // Worked out with the same call the store is expected to use, so the test does not depend on
    // what the test program is called.
    const std::string app = VexaFeedbackService::resolvedCurrentAppName("Trelvin");
    // The app is "Other" unless the fields say otherwise. Given as current_app_budget it still
    // counts, because that entry is used without comparing its name.
    const auto budget = [](Json fields) {
        Json value{{"app", "Other"}};
        value.update(fields);
        return value;
    };
    const auto warning = [](const char* severity) {
        return Json::array({{{"kind", "daily"}, {"severity", severity}, {"message", "m"}}});
    };
    struct Case {
        const char* name;
        Json profile;
        VexaCreditsHealthStatus want;
    };
    using Status = VexaCreditsHealthStatus;
    // A balance of 9 micros is above zero and raises no alarm by itself, so the remaining fields
    // decide the status. The ratio limit is inclusive: 80 of 100 credits gives 0.8 and warns,
    // while 0.79 stays healthy.
    const std::vector<Case> cases = {
        {"no balance", profileBody(0), Status::critical},
        {"ratio at 0.8", profileBody(9, {{"current_app_budget", budget({{"daily_ratio", 0.8}})}}),
         Status::warning},
        {"ratio below 0.8",
         profileBody(9, {{"current_app_budget", budget({{"monthly_ratio", 0.79}})}}),
         Status::healthy},
        {"80 of 100 spent",
         profileBody(9, {{"current_app_budget",
                          budget({{"daily_limit_credits", 100}, {"spent_today_credits", 80}})}}),
         Status::warning},
        {"budget exceeded", profileBody(9, {{"current_app_budget", budget({{"exceeded", true}})}}),
         Status::critical},
        {"Critical warning", profileBody(9, {{"budget_warnings", warning("Critical")}}),
         Status::critical},
        {"other warning", profileBody(9, {{"budget_warnings", warning("info")}}), Status::warning},
        {"low balance", profileBody(9, {{"low_balance", true}}), Status::warning},
        // Without a current-app budget, this app's entry is found whatever its letter case.
        {"app entry near its limit",
         profileBody(9,
                     {{"app_budgets", Json::array({budget({{"near_limit", true}}),
                                                   budget({{"app", vexa_unicode::uppercased(app)},
                                                           {"near_limit", true}})})}}),
         Status::warning},
        {"other app's entry",
         profileBody(9, {{"app_budgets", Json::array({budget({{"near_limit", true}})})}}),
         Status::healthy},
    };
    Json answers = Json::array();
    // The answers stand in the order of the cases, so the loop below must refresh exactly once per
    // case or the later ones would be judged by the wrong profile.
    for (const Case& item : cases) answers.push_back(answer(200, item.profile));
    Account account(Json{{"GET /v1/me", answers}, {"GET /v1/ai/models", {answer(200, kModels)}}});
    Store& store = *account.store;
    ASSERT_TRUE(account.manager.saveToken("tok"));
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        refresh(store);
        EXPECT_EQ(store.healthStatus(), item.want);
        EXPECT_EQ(store.hasWarningOrAlert(), item.want != Status::healthy);
        if (std::string_view(item.name) == "app entry near its limit") {
            // Checked inside the loop, because the next refresh replaces the profile. Of the two
            // entries, the one for "Other" comes first and must be passed over.
            ASSERT_TRUE(store.currentAppBudget().record());
            EXPECT_EQ(store.currentAppBudget().record()->app, vexa_unicode::uppercased(app));
        }
    }
    // The last case has an entry for "Other" alone, so no budget belongs to this app.
    EXPECT_FALSE(store.currentAppBudget().record());
    EXPECT_EQ(store.currentAppName(), app);
}

TEST_F(VexaCreditsAccountStoreTest, BudgetChangesNameTheCurrentAppAndRunOneAtATime) {
    // The first save is held for 300 ms so that a second one can overlap it, and the next save
    // gets a server error. The DELETE route carries the current app's name in its path.
    Account account(
        Json{{"PUT /v1/app-budgets", {answer(200, Json::object(), 300), answer(500, "no")}},
             {"DELETE /v1/app-budgets/" + VexaFeedbackService::resolvedCurrentAppName("Trelvin"),
              {answer(204, "")}},
             {"GET /v1/me", {answer(200, profileBody(9))}},
             {"GET /v1/ai/models", {answer(200, kModels)}}});
    Store& store = *account.store;
    ASSERT_TRUE(account.manager.saveToken("tok"));

    QSignalSpy saved(&store, &Store::appBudgetSaved);
    // A name of only whitespace stands for the current app, as the request body checked below
    // shows.
    store.saveAppBudget(std::string(" \t"), 10.0, std::nullopt, 2.5);
    EXPECT_TRUE(store.isSavingBudget());
    store.saveAppBudget(std::string("Other"), 1.0, 1.0, 1.0);
    // The overlapping save is refused at once with false. Taking that emission out of the spy
    // leaves the next one to be the result of the first save.
    ASSERT_EQ(saved.count(), 1);
    EXPECT_FALSE(saved.takeFirst().front().toBool());
    ASSERT_TRUE(saved.wait(20000));
    EXPECT_TRUE(saved.takeFirst().front().toBool());
    EXPECT_FALSE(store.isSavingBudget());
    // The save is followed by a refresh.
    EXPECT_TRUE(store.isSignedIn());
    const auto requests = account.peer->requests();
    // One PUT plus the profile and provider requests of the refresh; the refused save for "Other"
    // sent nothing.
    ASSERT_EQ(requests.size(), 3u);
    const Json body = Json::parse(requests[0].at("body").get<std::string>());
    EXPECT_EQ(body.at("app"), store.currentAppName());
    EXPECT_EQ(body.at("daily_limit_credits"), 10.0);
    // A missing limit is sent as an explicit null; the key is not left out.
    EXPECT_TRUE(body.at("monthly_limit_credits").is_null());

    const auto failed = await(store, &Store::appBudgetSaved,
                              [&] { store.saveAppBudget(std::nullopt, 1.0, {}, {}); });
    EXPECT_FALSE(failed.front().toBool());
    EXPECT_TRUE(store.lastError());
    // The flag has to fall after a failure too, or later budget changes would be refused.
    EXPECT_FALSE(store.isSavingBudget());

    // An empty name means the current app here as well; the scripted route exists only under that
    // name.
    const auto deleted =
        await(store, &Store::appBudgetDeleted, [&] { store.deleteAppBudget(QString()); });
    EXPECT_TRUE(deleted.front().toBool());
    // The error left by the failed save is cleared by the change that succeeds.
    EXPECT_FALSE(store.lastError());
}

TEST_F(VexaCreditsAccountStoreTest, APastedTokenReplacesTheSharedOneOnlyOnceTheGatewayAcceptsIt) {
    Account account(
        Json{{"GET /v1/me", {answer(401, Json{{"error", "bad"}}), answer(200, profileBody(9))}},
             {"GET /v1/ai/models", {answer(200, kModels)}}});
    Store& store = *account.store;
    ASSERT_TRUE(account.manager.saveToken("old"));
    // Hands back the success flag that manualTokenSaved carries as its first argument.
    const auto paste = [&](const std::string& text) {
        return await(store, &Store::manualTokenSaved, [&] { store.saveManualToken(text); })
            .front()
            .toBool();
    };

    // A control character inside the text makes it invalid before anything is sent, so it leaves
    // no trace in the request list checked below.
    EXPECT_FALSE(paste("new\x01token"));
    EXPECT_EQ(store.lastError(), "Please paste a valid Trelvin token.");
    EXPECT_FALSE(paste(" rejected "));
    EXPECT_EQ(store.lastError(),
              VexaCreditsError::unauthorized().localizedDescription(VexaLanguage::en));
    // The candidate was tried against the gateway without first being written to the file.
    EXPECT_EQ(account.manager.savedToken(), "old");

    EXPECT_TRUE(paste(" accepted\n"));
    EXPECT_EQ(account.manager.savedToken(), "accepted");
    EXPECT_TRUE(store.isSignedIn());
    const auto requests = account.peer->requests();
    ASSERT_GE(requests.size(), 3u);
    // The pasted text was " rejected ", so the outer spaces are trimmed before the token is used.
    // The same holds for the line break after "accepted".
    EXPECT_EQ(FakePeer::header(requests[0], "Authorization"), "Bearer rejected");
    EXPECT_EQ(FakePeer::header(requests[1], "Authorization"), "Bearer accepted");
    EXPECT_EQ(FakePeer::header(requests[2], "Authorization"), "Bearer accepted");

    // A gateway that cannot be reached keeps the old token too.
    VexaCreditsAccountManager offline(account.folder.path() / "Trelvin", std::nullopt,
                                      "http://127.0.0.1:9");
    Store offlineStore(offline);
    // This manager works on the same folder as the first, so "kept" replaces "accepted" in the
    // token file.
    ASSERT_TRUE(offline.saveToken("kept"));
    EXPECT_FALSE(await(offlineStore, &Store::manualTokenSaved,
                       [&] { offlineStore.saveManualToken(std::string("other")); })
                     .front()
                     .toBool());
    EXPECT_TRUE(offlineStore.lastError());
    EXPECT_EQ(offline.savedToken(), "kept");
}

TEST_F(VexaCreditsAccountStoreTest, ALiveBalanceMarksTheStoreSignedInAndFresh) {
    struct Case {
        std::optional<double> usd;
        std::optional<double> credits;
        std::optional<std::int64_t> micros;
        bool lowBalance;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Dollars win when they are finite, otherwise credits are used: 1.25 dollars is 1'250'000
    // micros and 3.5 credits are 3'500. A negative amount becomes 0 and does not fall back to the
    // 9 credits. 1e300 dollars does not fit a 64-bit count of micros, so it is ignored. 1'250'000
    // micros counts as low and 2'000'000 does not.
    const Case cases[] = {
        {1.25, std::nullopt, 1'250'000, true},
        {2.0, std::nullopt, 2'000'000, false},
        {std::nullopt, 2000.0, 2'000'000, false},
        {nan, 3.5, 3'500, true},
        {-1.0, 9.0, 0, true},
        {std::nullopt, std::nullopt, std::nullopt, false},
        {nan, infinity, std::nullopt, false},
        {1e300, std::nullopt, std::nullopt, false},
    };
    for (const Case& item : cases) {
        // In the trace, -99 marks an amount that was not given.
        SCOPED_TRACE(testing::Message()
                     << item.usd.value_or(-99) << " / " << item.credits.value_or(-99));
        // A live balance needs neither a token file nor a gateway, so the folder does not have to
        // exist.
        VexaCreditsAccountManager manager(std::filesystem::path("/nonexistent"));
        Store store(manager);
        QSignalSpy synced(&store, &Store::lastSyncedAtChanged);
        store.applyLiveBillingBalance(item.usd, item.credits);
        if (!item.micros) {
            EXPECT_FALSE(store.profile().record() || store.isSignedIn() || store.lastSyncedAt());
            // An unusable balance must not count as a sync either, or it would put off the next
            // real refresh.
            EXPECT_EQ(synced.count(), 0);
            continue;
        }
        ASSERT_TRUE(store.profile().record());
        EXPECT_EQ(store.profile().record()->availableMicros, *item.micros);
        EXPECT_EQ(store.profile().record()->balanceMicros, *item.micros);
        EXPECT_EQ(store.profile().record()->lowBalance, item.lowBalance);
        // With no loaded profile to take it from, the new one gets the default portal address.
        EXPECT_EQ(store.profile().record()->portalUrl, VexaCreditsAccountManager::defaultPortalURL);
        EXPECT_TRUE(store.isSignedIn() && store.lastSyncedAt());
    }

    // A loaded profile keeps everything but the balance.
    Account account(Json{{"GET /v1/me", {answer(200, profileBody(9, {{"name", "Ada"}}))}},
                         {"GET /v1/ai/models", {answer(200, kModels)}}});
    ASSERT_TRUE(account.manager.saveToken("tok"));
    refresh(*account.store);
    account.store->applyLiveBillingBalance(std::nullopt, 4.0);
    EXPECT_EQ(account.store->profile().record()->name, "Ada");
    // 4 credits at 1000 micros each replace the 9 micros the gateway reported.
    EXPECT_EQ(account.store->profile().record()->availableMicros, 4'000);
}

TEST_F(VexaCreditsAccountStoreTest, DeviceSignInPollsUntilApprovalSlowingDownWhenAsked) {
    ScriptedTiming clock;
    StubOpener opener;
    Json polls = Json::array({answer(400, Json{{"error", "authorization_pending"}})});
    // Seven requests to slow down are enough to reach the upper limit of the interval and stay
    // there for one more round.
    for (int i = 0; i < 7; ++i) polls.push_back(answer(400, Json{{"error", "slow_down"}}));
    polls.push_back(answer(200, Json{{"access_token", "device-token"}}));
    Account account(
        Json{{"POST /v1/device/code",
              {answer(200, Json{{"device_code", "dev"},
                                {"user_code", "ABCD"},
                                {"verification_uri", "https://portal.example/device"},
                                {"verification_uri_complete", "https://portal.example/device?c=1"},
                                {"expires_in", 600},
                                {"interval", 1}})}},
             {"POST /v1/device/token", polls},
             {"GET /v1/me", {answer(200, profileBody(9))}},
             {"GET /v1/ai/models", {answer(200, kModels)}}},
        clock.timing());
    Store& store = *account.store;
    QSignalSpy device(&store, &Store::pendingDeviceSignInChanged);

    await(store, &Store::signInFinished, [&] { store.startDeviceSignIn(); });
    // The offered interval of 1 second is raised to 3, and a sleep comes before each poll. A
    // pending answer keeps the interval; slow_down adds 3, giving 6, 9, 12, 15 and 18. The next
    // step would be 21 and is held at 20.
    EXPECT_EQ(clock.recordedSleeps(), (std::vector<std::int64_t>{3, 3, 6, 9, 12, 15, 18, 20, 20}));
    // The complete address is preferred when there is one, because it differs from the plain one
    // by carrying a parameter.
    EXPECT_EQ(opener.opened(), "https://portal.example/device?c=1\n");
    EXPECT_EQ(account.manager.savedToken(), "device-token");
    EXPECT_TRUE(store.isSignedIn());
    EXPECT_FALSE(store.isSigningIn() || store.pendingDeviceSignIn().record() || store.lastError());
    // Published once with the start answer, cleared on approval and again at the end.
    ASSERT_GE(device.count(), 2);
    const auto requests = account.peer->requests();
    // The first request starts the sign-in and tells the gateway which app and platform are
    // asking.
    EXPECT_EQ(Json::parse(requests[0].at("body").get<std::string>()).at("client"),
              VexaFeedbackService::resolvedCurrentAppName("Trelvin") + " Linux");
}

TEST_F(VexaCreditsAccountStoreTest, DeviceSignInEndsWithTheDenialOrExpiryText) {
    // The complete address is empty, which leaves the plain one as the candidate for opening.
    const Json start{{"device_code", "dev"},
                     {"user_code", "ABCD"},
                     {"verification_uri", "http://portal.example/device"},
                     {"verification_uri_complete", ""},
                     {"expires_in", 30},
                     {"interval", 3}};
    struct Case {
        const char* name;
        Json polls;
        std::string text;
        std::size_t sleeps;
    };
    const Json pending = answer(400, Json{{"error", "authorization_pending"}});
    // The sleeps count the polls made: a pending answer followed by a denial takes two. In the
    // deadline case the single pending answer repeats, and 60 seconds at 3 seconds each make 20.
    const std::vector<Case> cases = {
        {"denied", Json::array({pending, answer(400, Json{{"error", "access_denied"}})}),
         "Device connection was denied.", 2},
        {"expired", Json::array({answer(400, Json{{"error", "expired_token"}})}),
         "Device approval code expired.", 1},
        // An expiry of 30 seconds still polls for 60.
        {"deadline", Json::array({pending}), "Device approval code expired.", 20},
        {"failed request", Json::array({answer(502, "bad gateway")}), "", 1},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        ScriptedTiming clock;
        StubOpener opener;
        Account account(Json{{"POST /v1/device/code", {answer(200, start)}},
                             {"POST /v1/device/token", item.polls}},
                        clock.timing());
        Store& store = *account.store;
        await(store, &Store::signInFinished, [&] { store.startDeviceSignIn(); });
        EXPECT_EQ(clock.recordedSleeps().size(), item.sleeps);
        // An empty text marks the case whose error comes from the gateway's answer, so only the
        // part sent by the server is looked for.
        if (item.text.empty()) {
            EXPECT_TRUE(store.lastError() &&
                        store.lastError()->find("bad gateway") != std::string::npos);
        } else {
            EXPECT_EQ(store.lastError(), item.text);
        }
        EXPECT_FALSE(store.isSigningIn() || store.pendingDeviceSignIn().record() ||
                     store.isSignedIn());
        // The plain verification address is http to another machine: never opened.
        EXPECT_EQ(opener.opened(std::chrono::milliseconds(100)), "");
    }

    // Repeats the denied case in Turkish, to show that the text follows the language in use and is
    // not fixed English.
    VexaLanguage::setCurrent(VexaLanguage::tr);
    ScriptedTiming clock;
    Account account(Json{{"POST /v1/device/code", {answer(200, start)}},
                         {"POST /v1/device/token", cases[0].polls}},
                    clock.timing());
    await(*account.store, &Store::signInFinished, [&] { account.store->startDeviceSignIn(); });
    EXPECT_EQ(account.store->lastError(), "Cihaz bağlantısı reddedildi.");
}

TEST_F(VexaCreditsAccountStoreTest, BrowserSignInStoresTheTokenFromTheCallback) {
    StubOpener opener;
    Account account(
        Json{{"POST /v1/connect/token", {answer(200, Json{{"access_token", "browser"}})}},
             {"GET /v1/me", {answer(200, profileBody(9))}},
             {"GET /v1/ai/models", {answer(200, kModels)}}});
    Store& store = *account.store;
    // A loaded profile names the portal the connect page comes from.
    store.applyLiveBillingBalance(5.0, std::nullopt);
    QSignalSpy finished(&store, &Store::signInFinished);
    store.startOneClickSignIn();
    EXPECT_TRUE(store.isSigningIn());
    // The flag rises at once, but the address appears only later, so the event loop has to run
    // until it does.
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.pendingConnectURL().has_value(); }, 10000));
    // Copied now, because the store clears its pending address when the sign-in ends.
    const std::string url = *store.pendingConnectURL();
    EXPECT_TRUE(
        url.starts_with(std::string(VexaCreditsAccountManager::defaultPortalURL) + "/baglan?"))
        << url;
    EXPECT_EQ(opener.opened(), url + "\n");

    std::smatch port, state;
    // The redirect address inside the URL tells which local port the store listens on.
    ASSERT_TRUE(std::regex_search(url, port, std::regex("127\\.0\\.0\\.1:([0-9]+)")));
    // The state value has to come back with the code, so the simulated browser takes it from the
    // same URL.
    ASSERT_TRUE(std::regex_search(url, state, std::regex("[?&]state=([^&]*)")));
    VexaProcessResult browser;
    // curl plays the browser on a thread of its own, since this thread must keep the event loop
    // turning for the store while the request is answered.
    std::thread curl([&] {
        browser = VexaProcessRunner::run("/usr/bin/curl",
                                         {"-s", "http://127.0.0.1:" + port[1].str() +
                                                    "/?code=the-code&state=" + state[1].str()});
    });
    ASSERT_TRUE(finished.wait(20000));
    // Joined before the result is read, because the other thread writes it.
    curl.join();
    EXPECT_NE(browser.stdout.find("✓ Trelvin Account Connected"), std::string::npos)
        << browser.stdout;
    // The token comes from exchanging the callback's code at the gateway; the callback itself
    // carries none.
    EXPECT_EQ(account.manager.savedToken(), "browser");
    EXPECT_TRUE(store.isSignedIn());
    EXPECT_FALSE(store.isSigningIn() || store.pendingConnectURL() || store.lastError());
}

TEST_F(VexaCreditsAccountStoreTest, ANewAttemptCancelsTheOldOneWhoseEndLeavesItAlone) {
    StubOpener opener;
    ScriptedTiming clock;
    // Keeps the device attempt inside its first sleep, so it is still running when the test looks
    // at it and cancels it.
    clock.blocking = true;
    Account account(
        Json{{"POST /v1/device/code",
              {answer(200, Json{{"device_code", "dev"},
                                {"user_code", "ABCD"},
                                {"verification_uri", "https://portal.example/device"},
                                {"verification_uri_complete", "https://portal.example/device?c"},
                                {"expires_in", 600},
                                {"interval", 5}})}}},
        clock.timing());
    Store& store = *account.store;
    QSignalSpy finished(&store, &Store::signInFinished);

    store.startOneClickSignIn();
    ASSERT_TRUE(QTest::qWaitFor([&] { return store.pendingConnectURL().has_value(); }, 10000));
    store.startDeviceSignIn();
    // Starting the second attempt clears the first one's address immediately, before the old
    // attempt has reported its end.
    EXPECT_FALSE(store.pendingConnectURL());
    // The browser attempt ends; the device attempt goes on untouched.
    ASSERT_TRUE(finished.wait(10000));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return store.pendingDeviceSignIn().record().has_value(); }, 10000));
    // The finished signal above came from the browser attempt. Had its end reset the shared
    // sign-in state, this flag would be down.
    EXPECT_TRUE(store.isSigningIn());
    EXPECT_FALSE(store.lastError());

    // Cancelling while it sleeps ends it without a text and keeps an earlier text.
    store.saveManualToken(std::string(""));
    store.cancelPendingSignIn();
    // Cancelling clears the visible state at once; the worker's own end follows later through the
    // event loop.
    EXPECT_FALSE(store.isSigningIn() || store.pendingDeviceSignIn().record());
    // Both attempts report their end, the replaced one and the cancelled one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 2; }, 10000));
    EXPECT_EQ(store.lastError(), "Please paste a valid Trelvin token.");
    EXPECT_FALSE(store.isSigningIn());
    // The device attempt was stopped in its sleep before the first poll, and the browser attempt
    // never got a code to exchange.
    EXPECT_TRUE(account.requested() == std::vector<std::string>{"POST /v1/device/code"});
}
