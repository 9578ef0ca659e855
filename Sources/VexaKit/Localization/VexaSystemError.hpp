// A failure the operating system reported (a start, a descriptor, a file-system call), carried
// out of the kit as one of its own errors with the platform's code kept for callers that branch
// on it. The kit's system-facing services throw it in place of std::system_error.
#pragma once

#include <string>
#include <system_error>
#include <utility>

#include "VexaKit/Localization/VexaPlainError.hpp"

class VexaSystemError : public VexaPlainError {
public:
    // what() reads as std::system_error's would: "<context>: <the system's reason>".
    VexaSystemError(std::error_code code, const std::string& context);
    // Keeps the message of the error it replaces, word for word.
    explicit VexaSystemError(const std::system_error& error);

    const std::error_code& code() const noexcept { return code_; }

private:
    std::error_code code_;
};

// Runs `body` and rethrows a std::system_error it throws (a std::filesystem error included) as a
// VexaSystemError; everything else passes unchanged.
template <class Body>
decltype(auto) vexaTranslatingSystemErrors(Body&& body) {
    try {
        return std::forward<Body>(body)();
    } catch (const std::system_error& error) {
        throw VexaSystemError(error);
    }
}
