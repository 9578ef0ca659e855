#include "VexaKit/Cloud/VexaURLOpener.hpp"

#include <stdexcept>
#include <string>

#include "VexaKit/Cloud/VexaURL.hpp"
#include "VexaKit/Localization/VexaSystemError.hpp"
#include "VexaKit/System/VexaChildProcess.hpp"

namespace vexa_url_opener {

bool open(std::string_view url) {
    const auto parsed = VexaURL::parse(url);
    if (!parsed || !parsed->isHTTPOrHTTPS()) return false;
    const auto opener = vexaFindInSearchPath("xdg-open");
    if (!opener) return false;
    // "--" is not understood by xdg-open; a parsed absolute URL never starts with "-".
    try {
        VexaChildProcess::launchDetached(*opener, {std::string(url)});
    } catch (const VexaSystemError&) {
        return false;
    } catch (const std::invalid_argument&) {
        return false;  // a NUL byte cannot be passed as an argument
    }
    return true;
}

bool isSafeServerURL(std::string_view url) {
    const auto parsed = VexaURL::parse(url);
    if (!parsed) return false;
    return parsed->scheme == "https" ||
           (parsed->scheme == "http" && vexaIsLoopbackHost(parsed->host));
}

}  // namespace vexa_url_opener
