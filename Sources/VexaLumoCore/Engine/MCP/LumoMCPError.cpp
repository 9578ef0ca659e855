/*
 * Builds the bridge's errors and words their texts. Each factory fills only the fields its kind
 * uses and leaves the rest zero or empty; the constructor composes the description once, and the
 * separate parts stay available to callers and to comparison. How a server ended is carried beside
 * the description, and lumoMCPServerExit gets it back from a stored exception of either class.
 */
#include "VexaLumoCore/Engine/MCP/LumoMCPError.hpp"

#include <fmt/format.h>

#include <cmath>
#include <exception>
#include <utility>

namespace {

std::string describe(LumoMCPError::Kind kind, const std::string& text, double seconds,
                     std::int64_t code) {
    using Kind = LumoMCPError::Kind;
    switch (kind) {
        case Kind::executableNotFound:
            return "MCP executable not found: " + text;
        case Kind::processLaunchFailed:
            return "Failed to launch MCP server: " + text;
        // Formatting alone would show 29.9 as 30; cut first, it reads 29s.
        case Kind::timedOut:
            // The fraction is dropped, not rounded.
            return fmt::format("MCP stdio call timed out after {:.0f}s.", std::trunc(seconds));
        case Kind::protocolError:
            return "MCP JSON-RPC protocol error: " + text;
        case Kind::rpcError:
            return fmt::format("MCP RPC error ({}): {}", code, text);
        case Kind::invalidArguments:
            break;
    }
    return "Invalid tool arguments: " + text;
}

}  // namespace

// The base is initialized before the members, so describe reads the text before text_ takes it by
// move.
LumoMCPError::LumoMCPError(Kind kind, std::string text, double seconds, std::int64_t code,
                           std::string serverExit)
    : VexaLocalizedError(describe(kind, text, seconds, code)),
      kind_(kind),
      text_(std::move(text)),
      seconds_(seconds),
      code_(code),
      serverExit_(std::move(serverExit)) {}

LumoMCPError LumoMCPError::executableNotFound(std::string command) {
    return {Kind::executableNotFound, std::move(command), 0, 0};
}

LumoMCPError LumoMCPError::processLaunchFailed(std::string reason) {
    return {Kind::processLaunchFailed, std::move(reason), 0, 0};
}

LumoMCPError LumoMCPError::timedOut(double seconds) { return {Kind::timedOut, {}, seconds, 0}; }

LumoMCPError LumoMCPError::protocolError(std::string detail, std::string serverExit) {
    return {Kind::protocolError, std::move(detail), 0, 0, std::move(serverExit)};
}

LumoMCPError LumoMCPError::rpcError(std::int64_t code, std::string message) {
    return {Kind::rpcError, std::move(message), 0, code};
}

LumoMCPError LumoMCPError::invalidArguments(std::string detail) {
    return {Kind::invalidArguments, std::move(detail), 0, 0};
}

std::string LumoMCPError::localizedDescription(VexaLanguage) const { return what(); }

// The description is not compared, since it follows from these fields. The server's end is not
// part of it and so needs its own comparison.
bool LumoMCPError::operator==(const LumoMCPError& other) const {
    return kind_ == other.kind_ && text_ == other.text_ && seconds_ == other.seconds_ &&
           code_ == other.code_ && serverExit_ == other.serverExit_;
}

LumoMCPWriteError::LumoMCPWriteError(std::error_code code, std::string serverExit)
    : VexaSystemError(code, "Cannot write to the MCP server"), serverExit_(std::move(serverExit)) {}

// Rethrowing is how the stored exception's type is found. A null pointer must be tested first, as
// rethrowing one is undefined; it gives an empty text. The report is returned as a copy, so it
// outlives the exception.
std::string lumoMCPServerExit(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const LumoMCPError& failure) {
        return failure.serverExit();
    } catch (const LumoMCPWriteError& failure) {
        return failure.serverExit();
    } catch (...) {
        // Only its kind matters here: the caller tells the failure itself (vexaUserText).
    }
    return {};
}
