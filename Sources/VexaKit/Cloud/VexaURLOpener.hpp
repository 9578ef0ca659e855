// Opens a web address in the desktop's default browser: xdg-open started from an argument
// vector (never a shell), for http and https addresses only; links in model output may also be
// mailto addresses.
#pragma once

#include <chrono>
#include <string_view>

namespace vexa_url_opener {

// How long a watched opening waits for xdg-open's verdict: it ends soon after it has handed the
// target on, and at once with a non-zero status when it finds nothing to open it with (3).
inline constexpr std::chrono::seconds kOpenerVerdictWait{5};

// Starts xdg-open (the first on PATH) detached with the address and returns once it runs. False
// when the address is not an absolute http or https URL, or xdg-open could not be started; the
// browser's own outcome is not looked at.
bool open(std::string_view url);

// Like open(), then waits up to kOpenerVerdictWait for xdg-open's verdict: false also when it
// fails within that time. One still running then (it may stay until the window it opened
// closes) counts as opened. Blocks: call it off the interface thread.
bool openAwaitingVerdict(std::string_view url);
// The same for a target open() would not take (a folder's path): it is handed on unchecked.
bool openTargetAwaitingVerdict(std::string_view target);

// A link from model output may be opened: an absolute http or https URL with a host, or a
// mailto address; nothing with blanks or control characters.
bool isOpenableLink(std::string_view url);
// Like open(), for the addresses isOpenableLink() accepts.
bool openLink(std::string_view url);

// An address that came from a server may be opened: https, or http to this machine.
bool isSafeServerURL(std::string_view url);

}  // namespace vexa_url_opener
