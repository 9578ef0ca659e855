/*
 * Pins how an HTTP status and response body turn into a VexaAIClientError, and what text that
 * error then shows. A table of bodies goes through parseHTTPError and each result is compared
 * whole with the expected error; a further test checks the length cut. The remaining tests build
 * errors directly through the factories and check their wording in English and Turkish. The tests
 * share only the constant table, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "VexaKit/Cloud/VexaAIClient.hpp"
#include "VexaKit/Cloud/VexaAIClientError.hpp"

namespace {

using Error = VexaAIClientError;

// The views own nothing, so a row has to point at text that outlives the table, as the string
// literals here do.
struct ParseCase {
    std::string_view name;
    int status;
    std::string_view body;
    Error want;
};

// With status 402, app_budget_exceeded in any letter case, even inside the message or plain text,
// selects the budget error; other 402 bodies mean insufficient credits. For the HTTP errors the
// text is the message, else a string code, else the trimmed body: {"code": 17} has neither, so the
// body itself is expected. The 402 rows without a message expect nullopt instead of such a
// fallback.
const ParseCase kParseCases[] = {
    {"nested budget code with app and message", 402,
     R"({"error":{"code":"app_budget_exceeded","message":"Daily cap","app":"VexaLumo"}})",
     Error::appBudgetExceeded("VexaLumo", "Daily cap")},
    {"flat code in capitals", 402, R"({"error":"APP_BUDGET_EXCEEDED"})",
     Error::appBudgetExceeded(std::nullopt, std::nullopt)},
    {"type alone", 402, R"({"error":{"type":"app_budget_exceeded"}})",
     Error::appBudgetExceeded(std::nullopt, std::nullopt)},
    {"plain text mentioning the code", 402, "Refused: App_Budget_Exceeded for today",
     Error::appBudgetExceeded(std::nullopt, std::nullopt)},
    {"other code but the text mentions the budget", 402,
     R"({"error":{"code":"limit","message":"app_budget_exceeded soon"}})",
     Error::appBudgetExceeded(std::nullopt, "app_budget_exceeded soon")},
    {"top-level message and app win", 402,
     R"({"error":{"code":"app_budget_exceeded","message":"inner","app":"Inner"},"message":"outer","app":"Outer"})",
     Error::appBudgetExceeded("Outer", "outer")},
    {"other code", 402, R"({"error":{"code":"no_funds","message":"Balance too low"}})",
     Error::insufficientCredits("Balance too low")},
    {"empty body", 402, "", Error::insufficientCredits(std::nullopt)},
    {"message before code", 500, R"({"error":{"message":"boom","code":"internal"}})",
     Error::httpError(500, "boom")},
    {"error given as text", 429, R"({"error":"rate_limited"})",
     Error::httpError(429, "rate_limited")},
    {"top-level code", 400, R"({"code":"bad_request"})", Error::httpError(400, "bad_request")},
    {"numeric code is ignored", 503, R"({"code": 17})", Error::httpError(503, R"({"code": 17})")},
    {"blank message counts as present", 500, R"({"message":"  ","code":"x"})",
     Error::httpError(500, "  ")},
    {"empty body", 404, "", Error::httpError(404, "")},
    {"trimmed plain body", 502, "  \n Bad gateway \n", Error::httpError(502, "Bad gateway")},
    {"an array is no object", 500, R"(["message"])", Error::httpError(500, R"(["message"])")},
    {"invalid UTF-8 body", 500, "\xff\xfe", Error::httpError(500, "")},
};

TEST(VexaAIClientParseHTTPError, ClassifiesBodiesByStatusCodeAndMessage) {
    for (const ParseCase& item : kParseCases) {
        // The row name goes into the failure output, since every row fails at the same source
        // line.
        SCOPED_TRACE(item.name);
        EXPECT_EQ(VexaAIClient::parseHTTPError(item.status, item.body), item.want);
    }
}

// The letter takes two bytes in UTF-8, so 310 of them make 620 bytes. A cut at 300 bytes would
// leave just 150 letters and fail here. Nothing is appended to mark the cut.
TEST(VexaAIClientParseHTTPError, CutsLongMessagesToThreeHundredCharacters) {
    std::string body;
    for (int i = 0; i < 310; ++i) body += "ğ";
    const Error error = VexaAIClient::parseHTTPError(500, body);
    std::string want;
    for (int i = 0; i < 300; ++i) want += "ğ";
    EXPECT_EQ(error.message(), want);
}

TEST(VexaAIClientError, WordsCreditErrorsInBothLanguages) {
    // The padding shows that app and message are trimmed when the sentence is built, with the
    // message added in parentheses at the end.
    const Error named = Error::appBudgetExceeded("  VexaLumo \n", " Daily cap ");
    EXPECT_EQ(named.localizedDescription(VexaLanguage::en),
              "VexaLumo reached its Trelvin credit spending limit. Increase or remove the limit "
              "from the Credits menu or trelvin.example/en/usage, or switch to your own API key "
              "/ local Ollama. (Daily cap)");
    EXPECT_EQ(named.localizedDescription(VexaLanguage::tr),
              "VexaLumo için belirlediğiniz Trelvin kredi harcama limitine ulaşıldı. Üst "
              "çubuktaki Kredi menüsünden veya trelvin.example/kullanim sayfasından limiti "
              "artırabilir ya da kendi API anahtarınıza / yerel Ollama'ya geçebilirsiniz. (Daily "
              "cap)");
    // The stored app keeps its padding; trimming affects the wording alone.
    EXPECT_EQ(named.app(), "  VexaLumo \n");

    // Blank values are worded like absent ones: a generic app name steps in and the parentheses
    // disappear.
    const Error unnamed = Error::appBudgetExceeded("   ", "  ");
    EXPECT_EQ(unnamed.localizedDescription(VexaLanguage::en),
              "This app reached its Trelvin credit spending limit. Increase or remove the limit "
              "from the Credits menu or trelvin.example/en/usage, or switch to your own API key "
              "/ local Ollama.");
    EXPECT_TRUE(unnamed.localizedDescription(VexaLanguage::tr)
                    .starts_with("Bu uygulama için belirlediğiniz Trelvin kredi harcama"));

    const Error credits = Error::insufficientCredits(std::nullopt);
    EXPECT_EQ(credits.localizedDescription(VexaLanguage::en),
              "Insufficient Trelvin Credits. Top up at trelvin.example/en/credits or switch to "
              "your own API key / local Ollama.");
    EXPECT_EQ(credits.localizedDescription(VexaLanguage::tr),
              "Trelvin Krediniz yetersiz. trelvin.example/kredi üzerinden kredi yükleyebilir "
              "veya kendi API anahtarınıza / yerel Ollama'ya geçebilirsiniz.");
    // what() carries the English text. The temporary string lives until the end of the full
    // expression, so its c_str() stays valid during the comparison.
    EXPECT_STREQ(credits.what(), credits.localizedDescription(VexaLanguage::en).c_str());
}

TEST(VexaAIClientError, FixedTextsAndTheHTTPTextInEveryLanguage) {
    // The HTTP text is the same in both languages and inserts the message untouched: an empty one
    // leaves the trailing space, and " boom" gives two spaces after the colon.
    EXPECT_EQ(Error::httpError(404, "").localizedDescription(VexaLanguage::tr), "HTTP 404: ");
    EXPECT_EQ(Error::httpError(500, " boom").localizedDescription(VexaLanguage::en),
              "HTTP 500:  boom");
    EXPECT_EQ(Error::invalidEndpoint().localizedDescription(VexaLanguage::tr),
              "Geçersiz AI uç noktası adresi.");
    EXPECT_EQ(Error::missingAPIKey().localizedDescription(VexaLanguage::en),
              "API key or Trelvin credit token is required for this provider.");
    EXPECT_EQ(Error::emptyResponse().localizedDescription(VexaLanguage::tr),
              "Sağlayıcı boş yanıt döndürdü.");
    // Equality must look at the message as well as the kind of error, or the table comparison
    // would accept wrong messages.
    EXPECT_FALSE(Error::insufficientCredits("a") == Error::insufficientCredits("b"));
}

}  // namespace
