/*
 * Wraps nlohmann's JSON reader and writer in stricter checks, and makes and checks the date and
 * UUID texts that records carry. Parsed values are taken apart by the header's decodeValue and
 * required, which call wholeNumber, parseISO8601 and the require functions; a value that does not
 * fit ends in a VexaDecodingError. On the way out the dump functions walk the value with
 * requireFinite before any text is made. The only mutable state is behind makeUUID: a buffer of
 * random bytes per thread and a fork count that the threads share.
 */
#include "VexaKit/Utilities/VexaJSON.hpp"

#include <fmt/format.h>
#include <pthread.h>
#include <sys/random.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <span>

#include "VexaKit/Localization/VexaPlainError.hpp"
#include "VexaKit/Utilities/VexaASCII.hpp"

// These definitions pair with the extern template declarations in the header. Dropping one can
// leave the files that include the header with unresolved symbols at link time.
template class nlohmann::detail::serializer<Json>;
template class nlohmann::detail::lexer<Json, nlohmann::detail::iterator_input_adapter<const char*>>;
template class nlohmann::detail::parser<Json,
                                        nlohmann::detail::iterator_input_adapter<const char*>>;
template class nlohmann::detail::lexer<
    Json, nlohmann::detail::iterator_input_adapter<std::string::const_iterator>>;
template class nlohmann::detail::parser<
    Json, nlohmann::detail::iterator_input_adapter<std::string::const_iterator>>;
template class nlohmann::detail::lexer<Json, nlohmann::detail::input_stream_adapter>;
template class nlohmann::detail::parser<Json, nlohmann::detail::input_stream_adapter>;

namespace vexa_json {

void failDecoding(std::string_view what, std::string_view problem) {
    throw VexaDecodingError(fmt::format("Value for key '{}' {}", what, problem));
}

Json parse(std::string_view text) {
    // The reported position counts from one: a NUL at index 0 is byte 1.
    if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
        throw Json::parse_error::create(101, nul + 1, "syntax error: a NUL byte is not JSON",
                                        nullptr);
    }
    try {
        return Json::parse(text);
    } catch (const Json::out_of_range& error) {
        // A number beyond a double's range (3e400) is nlohmann's one reading failure that is not
        // a parse_error; the text is no JSON this reader can take, like any other syntax error.
        throw Json::parse_error::create(101, 0, error.what(), nullptr);
    }
}

// Takes no catch for a number such as 3e400: with exceptions turned off, nlohmann gives a
// discarded value for that failure too.
Json parseOrDiscarded(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return Json(Json::value_t::discarded);
    return Json::parse(text, nullptr, false);
}

const Json& requireObject(const Json& value, std::string_view what) {
    if (!value.is_object()) failDecoding(what, "is not an object");
    return value;
}

// The result refers into the object, so it must not outlive it. A member that is present but null
// is returned as it is; refusing it is left to the decoding of its type.
const Json& requireMember(const Json& object, std::string_view key) {
    // nlohmann's find gives end() on anything but an object, so without this check a list or a
    // number would be reported as a missing key.
    if (!object.is_object()) failDecoding(key, "cannot be read: the container is not an object");
    const auto found = object.find(key);
    if (found == object.end()) throw VexaDecodingError(fmt::format("Missing key '{}'", key));
    return *found;
}

std::optional<std::int64_t> exactWholeNumber(const Json& value) {
    // Unsigned comes first because is_number_integer is true for unsigned values as well, and
    // reading 9223372036854775808 as int64 there would wrap to a negative number.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) {
        // 3.0 gives 3 and 3.5 gives nothing. The range has to be checked before the cast, as
        // converting a double outside int64's range is undefined behaviour.
        const double number = value.get<double>();
        // 2^63 is the first double above int64's range; -2^63 itself fits.
        if (!std::isfinite(number) || std::trunc(number) != number ||
            number < -9.223372036854775808e18 || number >= 9.223372036854775808e18) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

std::int64_t wholeNumber(const Json& value, std::string_view what) {
    if (!value.is_number()) failDecoding(what, "is not a number");
    if (const auto number = exactWholeNumber(value)) return *number;
    // An unsigned value gets here only by exceeding int64's maximum.
    failDecoding(what, value.is_number_unsigned() ? "is out of range" : "is not a whole number");
}

std::optional<SysSeconds> parseISO8601(std::string_view text) {
    // Exactly YYYY-MM-DDTHH:MM:SSZ.
    if (text.size() != 20) return std::nullopt;
    // A "d" stands for one digit; every other character must appear exactly as written.
    constexpr std::string_view shape = "dddd-dd-ddTdd:dd:ddZ";
    for (std::size_t i = 0; i < shape.size(); ++i) {
        const bool wantDigit = shape[i] == 'd';
        const bool isDigit = vexa_ascii::isDigit(text[i]);
        if (wantDigit != isDigit || (!wantDigit && text[i] != shape[i])) return std::nullopt;
    }
    // Relies on the shape check above: each place it reads is known to hold a digit.
    const auto number = [&](std::size_t at, std::size_t length) {
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i) value = value * 10 + (text[i] - '0');
        return value;
    };
    const std::chrono::year_month_day date{std::chrono::year{number(0, 4)},
                                           std::chrono::month{static_cast<unsigned>(number(5, 2))},
                                           std::chrono::day{static_cast<unsigned>(number(8, 2))}};
    const int hours = number(11, 2), minutes = number(14, 2), seconds = number(17, 2);
    // Digits alone do not make a date: ok() refuses month 13 and 30 February. A leap second
    // written as 60 is refused too.
    if (!date.ok() || hours > 23 || minutes > 59 || seconds > 59) return std::nullopt;
    return std::chrono::sys_days{date} + std::chrono::hours{hours} + std::chrono::minutes{minutes} +
           std::chrono::seconds{seconds};
}

std::string formatISO8601(SysSeconds time) {
    // Floor, not truncation, keeps times before 1970 right: one second before the epoch falls on
    // day -1 with a clock of 23:59:59, giving 1969-12-31T23:59:59Z.
    const auto days = std::chrono::floor<std::chrono::days>(time);
    const std::chrono::year_month_day date{days};
    const std::chrono::hh_mm_ss clock{time - days};
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}Z", static_cast<int>(date.year()),
                       static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                       clock.hours().count(), clock.minutes().count(), clock.seconds().count());
}

SysSeconds nowSeconds() {
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}

namespace {

// Random bytes are drawn a few dozen UUIDs at a time: one draw costs as much as the rest of
// making many of them. A forked child draws afresh, so it never repeats its parent's ids.
std::atomic<unsigned> forkCount{0};

// A buffer for one thread, with no locking of its own. It starts as fully used, so the first take
// draws. A request must not exceed the 512 bytes, which serve 32 UUIDs of 16 bytes.
struct RandomBytes {
    std::array<unsigned char, 512> bytes{};
    std::size_t used = bytes.size();
    unsigned drawnAfterForks = 0;

    void take(std::span<unsigned char> into) {
        const std::size_t count = into.size();
        // Registered once per process, before the first draw. If registration fails, a fork would
        // go unnoticed, so every take then draws afresh.
        static const bool watchesForks = [] {
            return pthread_atfork(nullptr, nullptr, [] { forkCount.fetch_add(1); }) == 0;
        }();
        const unsigned forks = forkCount.load();
        if (used + count > bytes.size() || forks != drawnAfterForks || !watchesForks) {
            // The kernel's generator: the library's own would first have to set itself up.
            for (std::size_t filled = 0; filled < bytes.size();) {
                // getrandom may be interrupted or give fewer bytes than asked, hence the loop. The
                // bookkeeping below changes only once the buffer is full, so a take repeated after
                // a throw draws again.
                const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) throw VexaPlainError("secure random bytes unavailable");
                filled += static_cast<std::size_t>(got);
            }
            used = 0;
            drawnAfterForks = forks;
        }
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(used), count, into.begin());
        used += count;
    }
};

}  // namespace

std::string makeUUID() {
    thread_local RandomBytes random;
    std::array<unsigned char, 16> bytes{};
    random.take(bytes);
    // The high four bits become the version, 4, and the top two bits of byte 8 become the variant,
    // binary 10: 0xFF turns into 0x4F and 0xBF. The other 122 bits stay random.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    static constexpr std::string_view kDigits = "0123456789ABCDEF";
    // Written in place and made a text once: every chunk of an index run takes one.
    std::array<char, 36> text;
    std::size_t at = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before bytes 4, 6, 8 and 10 land at places 8, 13, 18 and 23, which
        // kUUIDPlaceKinds expects; 32 digits and 4 dashes fill the 36 characters.
        if (i == 4 || i == 6 || i == 8 || i == 10) text[at++] = '-';
        text[at++] = kDigits[bytes[i] >> 4];
        text[at++] = kDigits[bytes[i] & 0x0F];
    }
    return std::string(text.data(), text.size());
}

namespace {

// Per byte: 1 for a hex digit, 2 for a dash.
constexpr std::array<unsigned char, 256> kUUIDByteKinds = [] {
    std::array<unsigned char, 256> kinds{};
    for (std::size_t byte = 0; byte < kinds.size(); ++byte) {
        if (vexa_ascii::isHexDigit(static_cast<char>(byte))) kinds[byte] = 1;
    }
    // Every other byte keeps kind 0, which matches no place of a UUID.
    kinds['-'] = 2;
    return kinds;
}();

// Per place of a UUID's text: the kind of byte it holds.
constexpr std::array<unsigned char, 36> kUUIDPlaceKinds = [] {
    std::array<unsigned char, 36> kinds{};
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        kinds[i] = i == 8 || i == 13 || i == 18 || i == 23 ? 2 : 1;
    }
    return kinds;
}();

}  // namespace

bool isUUID(std::string_view text) {
    if (text.size() != kUUIDPlaceKinds.size()) return false;
    // Every place is looked at, without a branch per byte: most texts asked about are UUIDs (the
    // ids of every chunk of an index run).
    unsigned char wrong = 0;
    for (std::size_t i = 0; i < kUUIDPlaceKinds.size(); ++i) {
        // Equal kinds give 0 and unequal ones a nonzero value, which the OR keeps: a dash where a
        // digit belongs gives 2 ^ 1 = 3.
        wrong |= kUUIDByteKinds[static_cast<unsigned char>(text[i])] ^ kUUIDPlaceKinds[i];
    }
    return wrong == 0;
}

// Only the case changes. Version and variant bits are not checked, so a UUID of another version
// passes as well.
std::optional<std::string> canonicalUUID(std::string_view text) {
    if (!isUUID(text)) return std::nullopt;
    std::string canonical(text);
    for (char& c : canonical) c = vexa_ascii::uppercased(c);
    return canonical;
}

void requireFinite(const Json& value) {
    if (value.is_number_float()) {
        if (!std::isfinite(value.get<double>()))
            throw VexaEncodingError("Cannot encode a non-finite number");
    } else if (value.is_structured()) {
        // Goes through list elements and object values alike, one call deeper for each level of
        // nesting.
        for (const auto& element : value) requireFinite(element);
    }
}

std::string dumpPretty(const Json& value) {
    requireFinite(value);
    // Text beyond ASCII is written as it is, and ill-formed UTF-8 becomes the replacement
    // character instead of making dump throw.
    return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

std::string dumpCompact(const Json& value) {
    requireFinite(value);
    // An indent of -1 puts the whole value on one line.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string dumpCompactEscapingSlashes(const Json& value) {
    // A "/" can only occur inside JSON strings and is never part of another escape, so
    // replacing every one of them is exact.
    const std::string compact = dumpCompact(value);
    std::string escaped;
    escaped.reserve(compact.size() + compact.size() / 8);
    for (const char c : compact) {
        if (c == '/') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

}  // namespace vexa_json
