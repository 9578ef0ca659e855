// Whether this build runs under the address sanitizer, or under the thread sanitizer. Both
// reserve far more address space than any limit of it worth setting: code that would limit it,
// and tests of such limits, go without one there. Each has a SIGBUS handler of its own, which a
// handler installed later finds before it.
#pragma once

#if defined(__has_feature)
#define VEXA_HAS_SANITIZER_FEATURE(name) __has_feature(name)
#else
#define VEXA_HAS_SANITIZER_FEATURE(name) 0
#endif

#if defined(__SANITIZE_ADDRESS__) || VEXA_HAS_SANITIZER_FEATURE(address_sanitizer)
inline constexpr bool kVexaAddressSanitizer = true;
#else
inline constexpr bool kVexaAddressSanitizer = false;
#endif

#if defined(__SANITIZE_THREAD__) || VEXA_HAS_SANITIZER_FEATURE(thread_sanitizer)
inline constexpr bool kVexaThreadSanitizer = true;
#else
inline constexpr bool kVexaThreadSanitizer = false;
#endif
