// Opens a web address in the desktop's default browser: xdg-open started from an argument
// vector (never a shell), for http and https addresses only; links in model output may also be
// mailto addresses.
#pragma once

#include <string_view>

namespace vexa_url_opener {

// Starts xdg-open (the first on PATH) detached with the address and returns once it runs. False
// when the address is not an absolute http or https URL, or xdg-open could not be started; the
// browser's own outcome is not looked at.
bool open(std::string_view url);

// A link from model output may be opened: an absolute http or https URL with a host, or a
// mailto address; nothing with blanks or control characters.
bool isOpenableLink(std::string_view url);
// Like open(), for the addresses isOpenableLink() accepts.
bool openLink(std::string_view url);

// An address that came from a server may be opened: https, or http to this machine.
bool isSafeServerURL(std::string_view url);

}  // namespace vexa_url_opener
