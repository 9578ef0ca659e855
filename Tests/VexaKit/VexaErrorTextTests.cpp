/*
 * Checks which text vexaUserText shows for an exception: the kit's own errors are translated,
 * others keep their message, and a thrown value that is no exception gets a general text.
 */
#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>
#include <string>
#include <system_error>

#include "VexaKit/Localization/VexaErrorText.hpp"
#include "VexaKit/Localization/VexaSystemError.hpp"
#include "VexaKit/System/VexaProcessRunner.hpp"

TEST(VexaErrorText, KitErrorsSpeakTheLanguageOthersTheirOwnMessage) {
    const VexaLanguage tr = VexaLanguage::tr;
    const auto cancelled = VexaProcessError::cancelled();
    EXPECT_EQ(vexaUserText(cancelled, tr), "İşlem iptal edildi.");
    EXPECT_EQ(vexaUserText(cancelled, VexaLanguage::en), "Operation cancelled.");
    EXPECT_EQ(vexaUserText(std::runtime_error("plain"), tr), "plain");
    // A system failure keeps the system's wording in every language.
    const VexaSystemError system(std::make_error_code(std::errc::permission_denied), "open x");
    // The expected text is built at run time because its wording belongs to the system library.
    EXPECT_EQ(vexaUserText(system, tr), std::system_error(system.code(), "open x").what());

    // An exception pointer must give the same text as the object it holds.
    EXPECT_EQ(vexaUserText(std::make_exception_ptr(cancelled), tr), "İşlem iptal edildi.");
    EXPECT_EQ(vexaUserText(std::make_exception_ptr(42), tr), "Bilinmeyen hata.");
    EXPECT_EQ(vexaUserText(std::make_exception_ptr(42), VexaLanguage::en), "Unknown error.");
}
