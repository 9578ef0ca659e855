/*
 * Checks how an app's name is turned into a VexaAppIdentity. Free-form names go through resolve,
 * which normalises them first, while raw ids and JSON go through an exact match. The tables pin
 * the normalising rules and the order in which current tries the running application's names.
 * Loops over the enum's cases and the suite apps then tie raw ids, JSON and command bus ids
 * together. The last test changes the process-wide desktop file name and puts it back.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <set>
#include <string>

#include "VexaKit/Design/Emblems/VexaAppIdentity.hpp"
#include "VexaKit/System/VexaSuiteApp.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"
#include "VexaKitUI/VexaDesignTestSupport.hpp"

namespace {

using enum VexaAppIdentity;

TEST(VexaAppIdentity, ResolvesNamesByTheirLastPieceLowerCasedAndStrippedToAlphanumerics) {
    struct Case {
        const char* name;
        std::optional<VexaAppIdentity> want;
    };
    // "com.trelvin.vexalumo" is cut at its dots to "vexalumo", and "Vexa-PDF" loses its hyphen and
    // becomes "vexapdf". "Vexa.RAM" is cut to "ram", so it fails for another reason than "Vexa
    // RAM" does.
    const Case cases[] = {
        {"com.trelvin.vexalumo", vexaLumo},
        {"RodeDOZ", rodeDOZ},
        {"Vexa-PDF", vexaPDF},
        {"VexaNotePlus", vexaNotePlus},
        {"VEXA SMART", vexaSMART},
        {"vexa_db", vexaDB},
        {"com.trelvin.zadazoredezodori", zadaZoredEzodori},
        // A trailing dot leaves an empty last piece, which is dropped.
        {"com.trelvin.vexalumo.", vexaLumo},
        // Aliases apply to the normalised text.
        {"Vexa Note", vexaNotePlus},
        {"Vexa Browser", zadaZoredEzodori},
        {"VexaLens and Scrub", vexaMeta},
        {"VexaLens & Scrub", std::nullopt},
        {"vexa-lens", vexaMeta},
        {"VexaShift Lite", vexaShift},
        // "Vexa RAM" normalises to "vexaram", which is neither a raw id nor an alias.
        {"Vexa RAM", std::nullopt},
        {"Vexa.RAM", std::nullopt},
        {"com.example.", std::nullopt},
        {"", std::nullopt},
        {"...", std::nullopt},
        {"#@!  -_", std::nullopt},
        // Letters outside ASCII are kept, so this is "vexacafé", not "vexacaf".
        {"Vexa Café", std::nullopt},
        // Ill-formed bytes are dropped like symbols.
        {"vexa\xFFlumo", vexaLumo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vexa_app_identity::resolve(c.name), c.want);
    }
}

TEST(VexaAppIdentity, RawIdsAreTheLowerCasedCaseNamesMatchedExactly) {
    // fromRaw compares the text as it is, so mixed case fails here and succeeds through resolve
    // two lines below.
    EXPECT_EQ(fromRaw<VexaAppIdentity>("rodedoz"), rodeDOZ);
    EXPECT_EQ(fromRaw<VexaAppIdentity>("RodeDOZ"), std::nullopt);
    EXPECT_EQ(vexa_app_identity::resolve("RodeDOZ"), rodeDOZ);
    // Both names denote one enumerator, so there is a single raw id for them, the one spelled
    // after zadaZoredEzodori.
    EXPECT_EQ(vexaBrowser, zadaZoredEzodori);
    EXPECT_EQ(toRaw(vexaBrowser), "zadazoredezodori");

    std::set<std::string_view> raws;
    for (const VexaAppIdentity identity : allCases<VexaAppIdentity>()) {
        const std::string_view raw = toRaw(identity);
        SCOPED_TRACE(std::string(raw));
        EXPECT_TRUE(raws.insert(raw).second) << "raw id used twice";
        EXPECT_EQ(vexa_unicode::lowercased(raw), raw);
        // A raw id must survive normalising unchanged, or an app could not be found by its own id.
        EXPECT_EQ(vexa_app_identity::resolve(raw), identity);
        EXPECT_EQ(Json(identity), Json(std::string(raw)));
        EXPECT_EQ(Json(std::string(raw)).get<VexaAppIdentity>(), identity);
    }
    // Adding or removing an identity changes this count, so the number has to be updated along
    // with the enum.
    EXPECT_EQ(raws.size(), 75u);
    // Decoding is as strict as fromRaw: the capitals that resolve would accept throw here.
    EXPECT_THROW(Json("VexaLumo").get<VexaAppIdentity>(), VexaDecodingError);
}

TEST(VexaAppIdentity, EverySuiteAppOfTheCommandBusHasTheIdentityOfItsAppId) {
    for (const VexaSuiteApp app : allCases<VexaSuiteApp>()) {
        SCOPED_TRACE(std::string(id(app)));
        const auto identity = fromRaw<VexaAppIdentity>(appID(app));
        // Without this stop, two empty results would compare equal below and hide a suite app that
        // has no identity.
        ASSERT_TRUE(identity.has_value());
        EXPECT_EQ(vexa_app_identity::resolve(id(app)), identity);
    }
}

TEST(VexaAppIdentity, CurrentTakesTheFirstOfTheRunningNamesThatResolves) {
    struct Case {
        const char* name;
        VexaRunningAppNames names;
        std::optional<VexaAppIdentity> want;
    };
    // A name that is present but unknown does not end the search: "com.example.studio" is passed
    // over and the display name "VexaLumo" wins.
    const Case cases[] = {
        {"bundle identifier",
         {"com.trelvin.vexalumo", "VexaDesk", "VexaDesk", "vexadesk"},
         vexaLumo},
        {"display name when the identifier does not resolve",
         {"com.example.studio", "VexaLumo", "VexaDesk", "vexadesk"},
         vexaLumo},
        {"application name", {std::nullopt, std::nullopt, "Vexa PDF", "other"}, vexaPDF},
        {"process name last", {"com.example.x", "Studio", "Studio", "vexalumo"}, vexaLumo},
        {"absent names are skipped",
         {std::nullopt, std::nullopt, std::nullopt, "vexa-term"},
         vexaTerm},
        {"nothing resolves", {"com.example.x", "Studio", "Studio", "studio"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vexa_app_identity::current(c.names), c.want);
    }
}

TEST(VexaAppIdentity, CurrentReadsTheApplicationAnewOnEveryCall) {
    VEXA_REQUIRE_GUI_APPLICATION();
    // The name belongs to the whole process, so it is kept and restored for the tests that run
    // afterwards.
    const QString before = QGuiApplication::desktopFileName();
    QGuiApplication::setDesktopFileName(QStringLiteral("com.trelvin.vexadesk"));
    EXPECT_EQ(vexa_app_identity::current(), vexaDesk);
    QGuiApplication::setDesktopFileName(QStringLiteral("vexalumo"));
    // A result remembered from the first call would still be vexaDesk here.
    EXPECT_EQ(vexa_app_identity::current(), vexaLumo);
    // The test program's own names ("VexaKitUITests") name no suite app.
    QGuiApplication::setDesktopFileName(QString());
    EXPECT_EQ(vexa_app_identity::current(), std::nullopt);
    QGuiApplication::setDesktopFileName(before);
}

}  // namespace
