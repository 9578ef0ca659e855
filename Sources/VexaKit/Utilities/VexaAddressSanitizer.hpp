// Whether this build runs under the address sanitizer, which reserves far more address space
// than any limit of it worth setting: code that would limit it, and tests of such limits, go
// without one there.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kVexaAddressSanitizer = true;
#elif defined(__has_feature)
inline constexpr bool kVexaAddressSanitizer = __has_feature(address_sanitizer);
#else
inline constexpr bool kVexaAddressSanitizer = false;
#endif
