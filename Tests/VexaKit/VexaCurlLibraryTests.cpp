/*
 * Checks that VexaCurlLibrary turns a failed load into a VexaHTTPError of the transport kind, with
 * the file name and the loader's reason in its detail, and that the process-wide instance is
 * shared.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "VexaKit/Cloud/VexaCurlLibrary.hpp"
#include "VexaKit/Cloud/VexaHTTPTransport.hpp"
#include "VexaKit/Localization/VexaLanguage.hpp"

namespace {

TEST(VexaCurlLibrary, ALibraryThatCannotServeReportsTheNameAndTheLoadersReason) {
    struct Case {
        std::string_view fileName;
        // Part of the loader's own reason.
        std::string_view reason;
    };
    constexpr Case kCases[] = {
        {"libvexa-no-such-library.so.4", "No such file"},
        // Loads, but holds none of curl's functions.
        {"libm.so.6", "curl_global_init"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.fileName);
        try {
            VexaCurlLibrary library{std::string(c.fileName)};
            // Reached when the constructor does not throw, which would otherwise let the case pass
            // unnoticed.
            ADD_FAILURE() << "the library loaded";
        } catch (const VexaHTTPError& error) {
            EXPECT_EQ(error.kind(), VexaHTTPError::Kind::transport);
            const std::string prefix = std::string(c.fileName) + " could not be loaded: ";
            EXPECT_TRUE(error.detail().starts_with(prefix)) << error.detail();
            EXPECT_NE(error.detail().find(c.reason), std::string::npos) << error.detail();
            // The introduction is translated, while the detail stays in the loader's words in both
            // languages.
            EXPECT_EQ(error.localizedDescription(VexaLanguage::en),
                      "Network error: " + error.detail());
            EXPECT_EQ(error.localizedDescription(VexaLanguage::tr), "Ağ hatası: " + error.detail());
        }
    }
}

TEST(VexaCurlLibrary, TheProcessWideLibraryIsLoadedOnceAndServesEveryCaller) {
    const VexaCurlLibrary& first = VexaCurlLibrary::shared();
    EXPECT_EQ(&first, &VexaCurlLibrary::shared());
    EXPECT_EQ(&first, VexaCurlLibrary::sharedIfLoadable());
    // The call goes through the loaded library, so the right text shows that the function was
    // really found there.
    EXPECT_STREQ(first.easy_strerror(CURLE_OK), "No error");
}

}  // namespace
