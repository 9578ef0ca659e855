#include <gtest/gtest.h>

#include <string>

#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaLumoCore/Engine/Retrieval/LumoRAGLeftOutFiles.hpp"

namespace {

using enum LumoRAGLeftOutReason;

LumoRAGLeftOutFiles twoLeftOut() {
    LumoRAGLeftOutFiles leftOut;
    leftOut.add(overSizeLimit, "/docs/big.txt");
    leftOut.add(nameNotUTF8, "/docs/caf\xe9.md");
    return leftOut;
}

TEST(LumoRAGLeftOutFiles, JSONCountsEveryReasonAndListsThePathsAsValidText) {
    const Json json = twoLeftOut();
    EXPECT_EQ(json, Json::parse(R"({"count": 2,
        "byReason": {"overSizeLimit": 1, "nameNotUTF8": 1, "unreadable": 0, "pdfNotRead": 0,
                     "notText": 0, "linkLeavesFolder": 0},
        "files": [{"path": "/docs/big.txt", "reason": "overSizeLimit"},
                  {"path": "/docs/caf\\xe9.md", "reason": "nameNotUTF8"}]})"));
    EXPECT_NO_THROW((void)json.dump());
}

TEST(LumoRAGLeftOutFiles, ReportNamesTheCountsAndPathsAndWhatWasNotListed) {
    EXPECT_EQ(leftOutReport("docs", twoLeftOut(), VexaLanguage::en),
              "Left out of 'docs': 2 (over the size limit: 1, name not valid UTF-8: 1): "
              "/docs/big.txt (over the size limit), /docs/caf\\xe9.md (name not valid UTF-8)");
    EXPECT_EQ(leftOutReport("docs", twoLeftOut(), VexaLanguage::tr),
              "'docs' indeksinin dışında kalanlar: 2 (boyut sınırını aşıyor: 1, adı geçerli UTF-8 "
              "değil: 1): /docs/big.txt (boyut sınırını aşıyor), /docs/caf\\xe9.md (adı geçerli "
              "UTF-8 değil)");
    EXPECT_EQ(leftOutReport("docs", {}, VexaLanguage::en), "");

    // Past the bound only the counts grow, and the report says how many it did not list.
    LumoRAGLeftOutFiles many = twoLeftOut();
    for (std::size_t n = 0; n < LumoRAGLeftOutFiles::kListedLimit; ++n) {
        many.add(unreadable, "/docs/locked");
    }
    EXPECT_EQ(many.listed.size(), LumoRAGLeftOutFiles::kListedLimit);
    const std::string report = leftOutReport("docs", many, VexaLanguage::en);
    EXPECT_TRUE(
        report.starts_with("Left out of 'docs': 22 (over the size limit: 1, name not valid UTF-8: "
                           "1, unreadable: 20): "))
        << report;
    EXPECT_TRUE(report.ends_with("/docs/locked (unreadable) and 2 more")) << report;
    EXPECT_TRUE(leftOutReport("docs", many, VexaLanguage::tr).ends_with("ve 2 tane daha"));
}

}  // namespace
