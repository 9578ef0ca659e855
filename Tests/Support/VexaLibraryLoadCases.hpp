// Library files a loader of a library opened on first use cannot take, shared by the tests of
// those loaders: each must fail naming the file and the dynamic loader's own reason.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "VexaKit/Localization/VexaPlainError.hpp"

namespace vexa_test {

struct LibraryRefusalCase {
    std::string_view fileName;
    std::string_view reason;  // part of the loader's own reason
};

// Making a `Library` from the case's file throws VexaPlainError "<file> could not be loaded:
// <reason>".
template <class Library>
void expectLibraryRefused(const LibraryRefusalCase& c) {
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

}  // namespace vexa_test
