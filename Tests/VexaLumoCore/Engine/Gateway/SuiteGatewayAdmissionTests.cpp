/*
 * Checks that requests are admitted against a memory budget and a cap on concurrent completions,
 * and that ending a request gives its share back. An admitted request yields a ticket that holds
 * its share until the ticket is destroyed or overwritten; a refused one yields the limit it ran
 * into. The tests hold tickets to build up load, drop them to free it, and read the in-flight
 * totals through GatewayTestAccess.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "Support/GatewayTestAccess.hpp"
#include "VexaLumoCore/Engine/Gateway/GatewayAdmission.hpp"

namespace {

using Refusal = GatewayAdmission::Refusal;
constexpr std::size_t kMiB = 1 << 20;

// Each step admits a request (body size, whether it is a completion) or gives back the ticket
// of an earlier step; the verdict is absent for an admitted request.
TEST(SuiteGatewayAdmission, RefusesWhatWouldPassTheMemoryBudgetOrTheCompletionCap) {
    struct Step {
        std::string_view name;
        std::optional<std::size_t> bodyBytes;  // absent: release the ticket of step `release`
        bool completion = false;
        std::optional<Refusal> want;
        std::size_t release = 0;
    };
    // Room for two 1 MiB bodies, and two completions at once.
    const GatewayAdmission::Limits limits{2 * GatewayAdmission::expectedMemory(kMiB), 2};
    // Order matters, since `release` is an index into this table: 0 is the first large body, 5 the
    // first completion admitted. The small body refused at index 3 is a completion too, yet two
    // more completions fit after it, so a refusal must not take a completion slot.
    const Step steps[] = {
        {"a first large body", kMiB, false, std::nullopt},
        {"a second one fits", kMiB, false, std::nullopt},
        {"a third is over the budget", kMiB, false, Refusal::memory},
        {"a small body is over it too", 10, true, Refusal::memory},
        {"a request without a body always passes", 0, false, std::nullopt},
        {"a completion without a body", 0, true, std::nullopt},
        {"a second completion", 0, true, std::nullopt},
        {"a third completion is over the cap", 0, true, Refusal::completions},
        {"ending the first large body", std::nullopt, false, std::nullopt, 0},
        {"makes room for another", kMiB, false, std::nullopt},
        {"ending a completion", std::nullopt, false, std::nullopt, 5},
        {"makes room for another completion", 0, true, std::nullopt},
    };
    GatewayAdmission admission(limits);
    std::vector<GatewayAdmission::Ticket> tickets;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (!step.bodyBytes) {
            // Overwriting a held ticket with an empty one ends that request. The empty ticket
            // appended next, as after a refusal, keeps one entry per step so that later indexes
            // still match.
            tickets.at(step.release) = {};
            tickets.emplace_back();
            continue;
        }
        auto verdict = admission.admit(*step.bodyBytes, step.completion);
        if (step.want) {
            ASSERT_TRUE(std::holds_alternative<Refusal>(verdict));
            EXPECT_EQ(std::get<Refusal>(verdict), *step.want);
            tickets.emplace_back();
        } else {
            ASSERT_TRUE(std::holds_alternative<GatewayAdmission::Ticket>(verdict));
            tickets.push_back(std::move(std::get<GatewayAdmission::Ticket>(verdict)));
        }
    }
    // The completions from indexes 6 and 11 are still held; the one from 5 has ended.
    EXPECT_EQ(GatewayTestAccess::completionsInFlight(admission), 2u);
    tickets.clear();
    EXPECT_EQ(GatewayTestAccess::memoryInFlight(admission), 0u);
    EXPECT_EQ(GatewayTestAccess::completionsInFlight(admission), 0u);
}

TEST(SuiteGatewayAdmission, LetsInABodyLargerThanTheBudgetWhenNothingElseIsInFlight) {
    GatewayAdmission admission({GatewayAdmission::expectedMemory(kMiB), 1});
    auto alone = admission.admit(4 * kMiB, false);
    ASSERT_TRUE(std::holds_alternative<GatewayAdmission::Ticket>(alone));
    EXPECT_TRUE(std::holds_alternative<Refusal>(admission.admit(1, false)));

    // A moved ticket is given back once, by its new holder.
    GatewayAdmission::Ticket moved = std::move(std::get<GatewayAdmission::Ticket>(alone));
    // Replacing the verdict destroys the moved-from ticket, which must give nothing back.
    alone = Refusal::memory;
    EXPECT_EQ(GatewayTestAccess::memoryInFlight(admission),
              GatewayAdmission::expectedMemory(4 * kMiB));
    moved = {};
    EXPECT_EQ(GatewayTestAccess::memoryInFlight(admission), 0u);
}

}  // namespace
