#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "VexaKit/Cloud/VexaSecretLibrary.hpp"
#include "VexaKit/Localization/VexaPlainError.hpp"
#include "VexaKit/Utilities/VexaGLibLibrary.hpp"

namespace {

struct Case {
    std::string_view fileName;
    std::string_view reason;  // part of the loader's own reason
};

template <class Library>
void expectRefused(const Case& c) {
    SCOPED_TRACE(c.fileName);
    try {
        Library library{std::string(c.fileName)};
        ADD_FAILURE() << "the library loaded";
    } catch (const VexaPlainError& error) {
        const std::string message = error.what();
        EXPECT_TRUE(message.starts_with(std::string(c.fileName) + " could not be loaded: "))
            << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    }
}

TEST(VexaGLibLibrary, ALibraryThatCannotServeNamesItselfAndTheLoadersReason) {
    constexpr Case kGLib[] = {
        {"libvexa-no-such-library.so.0", "No such file"},
        // Loads, but holds none of the functions.
        {"libm.so.6", "g_free"},
    };
    for (const Case& c : kGLib) expectRefused<VexaGLibLibrary>(c);
    constexpr Case kSecret[] = {
        {"libvexa-no-such-library.so.0", "No such file"},
        // GLib itself, without libsecret's functions.
        {"libglib-2.0.so.0", "secret_value_new"},
    };
    for (const Case& c : kSecret) expectRefused<VexaSecretLibrary>(c);
}

TEST(VexaGLibLibrary, TheProcessWideLibrariesAreLoadedOnceAndWork) {
    const VexaGLibLibrary& glib = VexaGLibLibrary::shared();
    EXPECT_EQ(&glib, VexaGLibLibrary::sharedIfLoadable());
    GVariant* pair = glib.variant_new("(ss)", "name", "object");
    EXPECT_TRUE(glib.variant_is_of_type(pair, vexaVariantType("(ss)")));
    const gchar* first = nullptr;
    const gchar* second = nullptr;
    glib.variant_get(pair, "(&s&s)", &first, &second);
    EXPECT_STREQ(first, "name");
    EXPECT_STREQ(second, "object");
    glib.variant_unref(pair);

    const VexaSecretLibrary* secret = VexaSecretLibrary::sharedIfLoadable();
    ASSERT_NE(secret, nullptr);
    EXPECT_EQ(secret, VexaSecretLibrary::sharedIfLoadable());
    SecretValue* value = secret->value_new("abc", 3, "text/plain");
    gsize length = 0;
    EXPECT_EQ(std::string_view(secret->value_get(value, &length), 3), "abc");
    EXPECT_EQ(length, 3U);
    secret->value_unref(value);
}

}  // namespace
