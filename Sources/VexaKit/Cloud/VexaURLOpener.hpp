// Opens a web address in the desktop's default browser: xdg-open started from an argument
// vector (never a shell), for http and https addresses only.
#pragma once

#include <string_view>

namespace vexa_url_opener {

// Starts xdg-open (the first on PATH) detached with the address and returns once it runs. False
// when the address is not an absolute http or https URL, or xdg-open could not be started; the
// browser's own outcome is not looked at.
bool open(std::string_view url);

// An address that came from a server may be opened: https, or http to this machine.
bool isSafeServerURL(std::string_view url);

}  // namespace vexa_url_opener
