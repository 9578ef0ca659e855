/*
 * Checks the wrappers that load GLib and libsecret at run time. Libraries that are missing or lack
 * the needed functions must be refused with a telling message, and the shared instances must be
 * loaded once and carry real calls through their function pointers.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "Support/VexaLibraryLoadCases.hpp"
#include "VexaKit/Cloud/VexaSecretLibrary.hpp"
#include "VexaKit/Utilities/VexaGLibLibrary.hpp"

namespace {

TEST(VexaGLibLibrary, ALibraryThatCannotServeNamesItselfAndTheLoadersReason) {
    constexpr vexa_test::LibraryRefusalCase kGLib[] = {
        {"libvexa-no-such-library.so.0", "No such file"},
        // Loads, but holds none of the functions.
        {"libm.so.6", "g_free"},
    };
    for (const auto& c : kGLib) vexa_test::expectLibraryRefused<VexaGLibLibrary>(c);
    constexpr vexa_test::LibraryRefusalCase kSecret[] = {
        {"libvexa-no-such-library.so.0", "No such file"},
        // GLib itself, without libsecret's functions.
        {"libglib-2.0.so.0", "secret_value_new"},
    };
    for (const auto& c : kSecret) vexa_test::expectLibraryRefused<VexaSecretLibrary>(c);
}

TEST(VexaGLibLibrary, TheProcessWideLibrariesAreLoadedOnceAndWork) {
    const VexaGLibLibrary& glib = VexaGLibLibrary::shared();
    // Both accessors must give the same object, not merely equal ones.
    EXPECT_EQ(&glib, VexaGLibLibrary::sharedIfLoadable());
    GVariant* pair = glib.variant_new("(ss)", "name", "object");
    EXPECT_TRUE(glib.variant_is_of_type(pair, vexaVariantType("(ss)")));
    const gchar* first = nullptr;
    const gchar* second = nullptr;
    // The & in the format borrows the strings from the variant, so they must be compared before
    // variant_unref frees it.
    glib.variant_get(pair, "(&s&s)", &first, &second);
    EXPECT_STREQ(first, "name");
    EXPECT_STREQ(second, "object");
    glib.variant_unref(pair);

    const VexaSecretLibrary* secret = VexaSecretLibrary::sharedIfLoadable();
    // Fatal, because the calls below go through this pointer.
    ASSERT_NE(secret, nullptr);
    EXPECT_EQ(secret, VexaSecretLibrary::sharedIfLoadable());
    SecretValue* value = secret->value_new("abc", 3, "text/plain");
    gsize length = 0;
    // The view is cut to 3 bytes explicitly, and the reported length is checked separately.
    EXPECT_EQ(std::string_view(secret->value_get(value, &length), 3), "abc");
    EXPECT_EQ(length, 3U);
    secret->value_unref(value);
}

}  // namespace
