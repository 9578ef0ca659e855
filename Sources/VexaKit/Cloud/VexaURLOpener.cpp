/*
 * Checks whether an address may be handed to the desktop and starts xdg-open with it. The opening
 * functions differ in the check made before launchOpener and in whether an exit watch is set.
 * Their false covers a refused address as well as a failed start, so callers cannot tell the two
 * apart.
 */
#include "VexaKit/Cloud/VexaURLOpener.hpp"

#include <cctype>
#include <stdexcept>
#include <string>

#include "VexaKit/Cloud/VexaURL.hpp"
#include "VexaKit/Localization/VexaSystemError.hpp"
#include "VexaKit/System/VexaChildProcess.hpp"

namespace vexa_url_opener {

namespace {

// Nothing waited for without a watch; with one, a program that ended in it must have succeeded.
bool launchOpener(std::string_view target, const VexaDetachedLaunchOptions& options = {}) {
    const auto opener = vexaFindInSearchPath("xdg-open");
    if (!opener) return false;
    // "--" is not understood by xdg-open; a parsed absolute URL never starts with "-".
    try {
        const auto status =
            VexaChildProcess::launchDetached(*opener, {std::string(target)}, options);
        // An absent status means that no verdict came in, which counts as opened; a status of 3
        // gives false.
        return !status || *status == 0;
    } catch (const VexaSystemError&) {
        return false;
    } catch (const std::invalid_argument&) {
        return false;  // a NUL byte cannot be passed as an argument
    }
}

bool isAbsoluteWebAddress(std::string_view url) {
    const auto parsed = VexaURL::parse(url);
    return parsed && parsed->isHTTPOrHTTPS();
}

}  // namespace

bool open(std::string_view url) { return isAbsoluteWebAddress(url) && launchOpener(url); }

bool openAwaitingVerdict(std::string_view url) {
    return isAbsoluteWebAddress(url) && openTargetAwaitingVerdict(url);
}

bool openTargetAwaitingVerdict(std::string_view target) {
    return launchOpener(target, {.exitWatch = kOpenerVerdictWait});
}

bool isOpenableLink(std::string_view url) {
    for (const char c : url) {
        // As a signed char, the bytes of non-ASCII UTF-8 text would be negative and be refused as
        // control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= ' ' || byte == 0x7f) return false;
    }
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos) return false;
    std::string scheme(url.substr(0, colon));
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // mailto is settled before parsing, since VexaURL::parse demands a host and a mail link has
    // none. A bare "mailto:" is refused: its colon is at 6 and its size is 7, so nothing follows.
    if (scheme == "mailto") return colon + 1 < url.size();
    const auto parsed = VexaURL::parse(url);
    return parsed && parsed->isHTTPOrHTTPS() && !parsed->host.empty();
}

bool openLink(std::string_view url) { return isOpenableLink(url) && launchOpener(url); }

bool isSafeServerURL(std::string_view url) {
    const auto parsed = VexaURL::parse(url);
    if (!parsed) return false;
    return parsed->scheme == "https" ||
           (parsed->scheme == "http" && vexaIsLoopbackHost(parsed->host));
}

}  // namespace vexa_url_opener
