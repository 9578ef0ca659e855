// The tool-server bridge's error: a local tool server that cannot be found or started, an
// exchange that timed out or broke the protocol, an error reply, or tool arguments that are not
// a JSON object. English texts only; the tools screen and the view model show them as they are.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/Localization/VexaLocalizedError.hpp"
#include "VexaKit/Localization/VexaSystemError.hpp"

class LumoMCPError : public VexaLocalizedError {
public:
    enum class Kind {
        executableNotFound,
        processLaunchFailed,
        timedOut,
        protocolError,
        rpcError,
        invalidArguments,
    };

    // The trimmed command, or "(empty command)".
    static LumoMCPError executableNotFound(std::string command);
    // The launch failure's own description.
    static LumoMCPError processLaunchFailed(std::string reason);
    // The exchange's time limit, shown as whole seconds.
    static LumoMCPError timedOut(double seconds);
    // `serverExit`: how a server that ended on its own went (see serverExit()).
    static LumoMCPError protocolError(std::string detail, std::string serverExit = {});
    static LumoMCPError rpcError(std::int64_t code, std::string message);
    static LumoMCPError invalidArguments(std::string detail);

    Kind kind() const { return kind_; }
    // The text payload of every case but timedOut (rpcError: the message).
    const std::string& text() const { return text_; }
    double seconds() const { return seconds_; }
    // For an exchange that failed because the server ended: its exit status and the last lines
    // of its standard error, control characters escaped, as lumo_mcp_session::describeServerExit
    // words them; empty otherwise. Not part of the description, which stays as it is.
    const std::string& serverExit() const { return serverExit_; }
    std::int64_t code() const { return code_; }

    std::string errorDescription() const { return what(); }
    // The same English text in every language.
    std::string localizedDescription(VexaLanguage language) const override;

    bool operator==(const LumoMCPError& other) const;

private:
    LumoMCPError(Kind kind, std::string text, double seconds, std::int64_t code,
                 std::string serverExit = {});

    Kind kind_;
    std::string text_;
    double seconds_ = 0;
    std::int64_t code_ = 0;
    std::string serverExit_;
};

// A write that broke the pipe to a server which closed its input: the write's own error, its text
// and code unchanged, with the report of how the server ended (as LumoMCPError::serverExit()).
class LumoMCPWriteError : public VexaSystemError {
public:
    LumoMCPWriteError(std::error_code code, std::string serverExit);

    const std::string& serverExit() const { return serverExit_; }

private:
    std::string serverExit_;
};

// The serverExit() of a stored failure that is a LumoMCPError or a LumoMCPWriteError; empty for
// any other.
std::string lumoMCPServerExit(const std::exception_ptr& error);
