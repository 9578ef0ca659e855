#include "VexaKit/Cloud/VexaURLOpener.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <thread>

#include "VexaKit/Cloud/VexaURL.hpp"

extern char** environ;

namespace vexa_url_opener {

bool open(std::string_view url) {
    const auto parsed = VexaURL::parse(url);
    if (!parsed || !parsed->isHTTPOrHTTPS()) return false;
    // "--" is not understood by xdg-open; a parsed absolute URL never starts with "-".
    std::string program = "xdg-open";
    std::string argument(url);
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    if (::posix_spawnp(&child, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
    try {
        std::thread([child] {
            int status = 0;
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // Without a thread the child stays a zombie until the process ends; the page opened.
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
