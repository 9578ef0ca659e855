/*
 * Gathers memory figures from the kernel's text files and from mounted disk images, and derives
 * totals, percentages and short display texts. readKernelMemoryAndSwap parses the proc files into
 * one struct, and detectMountedRodeDOZSparseDisks matches bundle names in the pool folders against
 * the mount table; neither keeps anything between calls. The VexaVirtualMemorySummary methods
 * compute from the object's own fields and read no files. Byte arithmetic goes through the
 * saturating helpers, and unreadable input falls back to defaults instead of raising an error.
 */
#include "VexaKit/System/VexaVirtualMemorySummary.hpp"

#include <fmt/format.h>
#include <pwd.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>
#include <sstream>

#include "VexaKit/Utilities/VexaAtomicFile.hpp"
#include "VexaKit/Utilities/VexaByteFormatter.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaKit/Utilities/VexaPaths.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// A sum overflows only when both operands have the same sign, so the sign of b alone tells which
// limit was passed.
std::int64_t add(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? kMax : kMin;
    return sum;
}

// A difference overflows only when the signs differ: subtracting a negative b runs past the
// maximum, a positive b past the minimum.
std::int64_t subtract(std::int64_t a, std::int64_t b) {
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference)) return b < 0 ? kMax : kMin;
    return difference;
}

// Neither factor can be zero when a product overflows, so unlike signs always mean the true result
// lies below the minimum.
std::int64_t multiply(std::int64_t a, std::int64_t b) {
    std::int64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) return (a < 0) != (b < 0) ? kMin : kMax;
    return product;
}

// The clamp matters when part and whole disagree: 3 of 2 gives 100 instead of 150, and a negative
// part gives 0.
double percent(std::int64_t part, std::int64_t whole) {
    if (whole <= 0) return 0;
    const double value = static_cast<double>(part) / static_cast<double>(whole) * 100;
    return std::clamp(value, 0.0, 100.0);
}

// Far above the /proc, /sys and settings files read here.
constexpr std::size_t kLargestSmallFile = 1 << 20;

// A small text file from /proc or /sys; nothing when it cannot be read. A FIFO in a fixture
// folder cannot hang the reader.
std::optional<std::string> readSmallFile(const fs::path& path) {
    return vexa_files::readSmallRegularFile(path, kLargestSmallFile);
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) result.push_back(line);
    return result;
}

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> result;
    std::istringstream stream(line);
    for (std::string field; stream >> field;) result.push_back(field);
    return result;
}

// Accepts digits only, so a sign, blank or decimal point rejects the whole text. "42" builds up as
// 4, then 4 * 10 + 2; a number too long for 64 bits ends at kMax instead of wrapping.
std::optional<std::int64_t> parseWhole(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = add(multiply(value, 10), c - '0');
    }
    return value;
}

std::optional<double> parseDecimal(const std::string& text) {
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The end check rejects leftovers such as "1.5x". strtod also accepts "inf" and "nan", which
    // the finite check drops so that later comparisons see ordinary numbers.
    if (end != text.c_str() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// "Key:   123 kB" lines, as bytes.
std::map<std::string, std::int64_t> readMeminfo(const fs::path& procRoot) {
    std::map<std::string, std::int64_t> values;
    const auto text = readSmallFile(procRoot / "meminfo");
    if (!text) return values;
    for (const auto& line : lines(*text)) {
        const auto parts = fields(line);
        if (parts.size() < 2 || !parts[0].ends_with(':')) continue;
        const auto number = parseWhole(parts[1]);
        if (!number) continue;
        // The kernel's kB means 1024 bytes, so "MemTotal: 16 kB" is stored under MemTotal as
        // 16384. Lines without the unit, such as page counts, keep their plain number.
        const bool inKibibytes = parts.size() >= 3 && parts[2] == "kB";
        values[parts[0].substr(0, parts[0].size() - 1)] =
            inKibibytes ? multiply(*number, 1024) : *number;
    }
    return values;
}

// The kernel writes blanks and backslashes in paths as octal escapes ("\040").
std::string unescapeOctal(std::string_view text) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Three more characters must follow the backslash, otherwise it is copied as it stands.
        // For "\040" the sum is 0 * 64 + 4 * 8 + 0 = 32, a blank.
        if (text[i] == '\\' && i + 3 < text.size()) {
            const auto digits = text.substr(i + 1, 3);
            if (std::all_of(digits.begin(), digits.end(),
                            [](char c) { return c >= '0' && c <= '7'; })) {
                result += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 +
                                            (digits[2] - '0'));
                // Together with the loop's own step this moves past all four characters of the
                // escape.
                i += 3;
                continue;
            }
        }
        result += text[i];
    }
    return result;
}

std::optional<std::string> firstLine(const fs::path& path) {
    const auto text = readSmallFile(path);
    if (!text) return std::nullopt;
    // Without a newline, find returns npos and substr then yields the whole text.
    return text->substr(0, text->find('\n'));
}

// A device-mapper device whose target is dm-crypt: its uuid starts with "CRYPT-".
bool isCryptDevice(const fs::path& sysRoot, const std::string& device) {
    // sysfs lists these devices under their dm-N names. /dev/dm-0 already carries that name, while
    // a /dev/mapper path has to be matched against each device's dm/name file. Other paths leave
    // this empty and the answer is false.
    std::string dmName;
    if (device.starts_with("/dev/dm-")) {
        dmName = device.substr(5);
    } else if (device.starts_with("/dev/mapper/")) {
        const std::string mapperName = device.substr(12);
        std::error_code error;
        for (fs::directory_iterator it(sysRoot / "block", error), end; !error && it != end;
             it.increment(error)) {
            const auto name = it->path().filename().string();
            // An unreadable name file gives an empty optional, which never equals the mapper name.
            if (name.starts_with("dm-") && firstLine(it->path() / "dm" / "name") == mapperName) {
                dmName = name;
                break;
            }
        }
    }
    if (dmName.empty()) return false;
    const auto uuid = firstLine(sysRoot / "block" / dmName / "dm" / "uuid");
    return uuid && uuid->starts_with("CRYPT-");
}

std::optional<double> pressureAverage(const std::string& psi, std::string_view kind) {
    for (const auto& line : lines(psi)) {
        const auto parts = fields(line);
        if (parts.empty() || parts[0] != kind) continue;
        for (const auto& part : parts) {
            if (part.starts_with("avg10=")) return parseDecimal(part.substr(6));
        }
    }
    return std::nullopt;
}

// The effective user's account entry is preferred over the environment. An empty result makes the
// sparse disk scan leave out the per-user mount roots.
std::string userName() {
    if (const passwd* entry = ::getpwuid(::geteuid()); entry && entry->pw_name)
        return entry->pw_name;
    const char* user = std::getenv("USER");
    return user ? user : "";
}

fs::path cachesFolder() {
    // A relative path is ignored, since it would depend on the current directory.
    if (const char* caches = std::getenv("XDG_CACHE_HOME"); caches && caches[0] == '/')
        return caches;
    return vexa_paths::homeDirectory() / ".cache";
}

std::set<std::string> mountPoints(const fs::path& procRoot) {
    std::set<std::string> points;
    const auto text = readSmallFile(procRoot / "self" / "mountinfo");
    if (!text) return points;
    for (const auto& line : lines(*text)) {
        const auto parts = fields(line);
        // The fifth field of a mountinfo line is the mount point. Unescaping has to wait until
        // after the split, or a blank inside a path would break it into two fields.
        if (parts.size() >= 5) points.insert(unescapeOctal(parts[4]));
    }
    return points;
}

std::vector<fs::path> poolFolders(const VexaMemorySources& sources) {
    // The default folder stays first because the scan keeps the first bundle of each name. Any
    // problem with the config file below returns just this folder.
    std::vector<fs::path> folders{(sources.cachesFolder ? *sources.cachesFolder : cachesFolder()) /
                                  "RodeDOZ" / "Pools"};
    const fs::path support = sources.applicationSupportFolder ? *sources.applicationSupportFolder
                                                              : vexa_paths::dataHome();
    const auto config = readSmallFile(support / "RodeDOZ" / "config.json");
    if (!config) return folders;
    const Json parsed = vexa_json::parseOrDiscarded(*config);
    if (!parsed.is_object()) return folders;
    const auto custom = parsed.find("customPoolDirectory");
    if (custom == parsed.end() || !custom->is_string()) return folders;
    const auto trimmed = vexa_unicode::trimmed(custom->get_ref<const std::string&>());
    if (!trimmed.empty()) folders.emplace_back(std::string(trimmed));
    return folders;
}

}  // namespace

std::int64_t VexaVirtualMemorySummary::totalVirtualAllocatedBytes() const {
    // Taking the larger swap figure keeps swap in use from exceeding the swap counted as
    // allocated, for instance when a total of 0 comes with 2 GB used.
    return add(totalRodeDOZVirtualCapacityBytes(), std::max(swapTotalBytes, swapUsedBytes));
}

std::int64_t VexaVirtualMemorySummary::totalVirtualUsedBytes() const {
    return add(add(add(swapUsedBytes, diskPoolActualDiskBytes), sparseDiskActualBytes),
               ramDiskTotalBytes);
}

std::int64_t VexaVirtualMemorySummary::totalRodeDOZVirtualCapacityBytes() const {
    return add(add(diskPoolVirtualBytes, sparseDiskVirtualBytes), ramDiskTotalBytes);
}

std::int64_t VexaVirtualMemorySummary::totalEffectiveMemoryCapacityBytes() const {
    return add(totalVirtualAllocatedBytes(), physicalTotalBytes);
}

std::int64_t VexaVirtualMemorySummary::totalEffectiveUsedBytes() const {
    return add(totalVirtualUsedBytes(), physicalUsedBytes);
}

double VexaVirtualMemorySummary::physicalUsedPercent() const {
    return percent(physicalUsedBytes, physicalTotalBytes);
}

double VexaVirtualMemorySummary::swapUsedPercent() const {
    return percent(swapUsedBytes, swapTotalBytes);
}

double VexaVirtualMemorySummary::virtualUsedPercent() const {
    return percent(totalVirtualUsedBytes(), totalVirtualAllocatedBytes());
}

bool VexaVirtualMemorySummary::isRodeDOZVirtualExpansionActive() const {
    // The counts decide here, not the byte figures, and swap alone does not qualify.
    return activeDiskPoolCount > 0 || mountedSparseDiskCount > 0 || mountedRAMDiskCount > 0;
}

bool VexaVirtualMemorySummary::isAnyVirtualMemoryActive() const {
    return isRodeDOZVirtualExpansionActive() || swapUsedBytes > 0;
}

bool VexaVirtualMemorySummary::isSwapActive() const {
    // Swap that is set up but idle counts as active here, whereas isAnyVirtualMemoryActive asks
    // for swap in use.
    return swapUsedBytes > 0 || swapTotalBytes > 0;
}

std::string VexaVirtualMemorySummary::virtualSpaceUsageText() const {
    const auto allocated = totalVirtualAllocatedBytes();
    if (allocated < 1) return "0 B";
    return VexaByteFormatter::format(totalVirtualUsedBytes()) + " / " +
           VexaByteFormatter::format(allocated);
}

std::string VexaVirtualMemorySummary::compactVirtualUsedToken() const {
    const auto used = totalVirtualUsedBytes();
    if (used > 0) {
        // Units are decimal: 2,500,000,000 bytes divided by 1e9 gives "2.5G". The decimal is
        // dropped from 100G up, and below 1G the token switches to megabytes.
        const double gigabytes = static_cast<double>(used) / 1e9;
        if (gigabytes >= 100) return fmt::format("{:.0f}G", gigabytes);
        if (gigabytes >= 1) return fmt::format("{:.1f}G", gigabytes);
        return fmt::format("{:.0f}M", static_cast<double>(used) / 1e6);
    }
    const auto allocated = totalVirtualAllocatedBytes();
    if (allocated < 1) return "0G";
    const double gigabytes = static_cast<double>(allocated) / 1e9;
    // The allocated size loses its decimal from 10G up, earlier than the used size does, so 20e9
    // bytes shows as "20G" and 5e9 as "5.0G".
    return gigabytes >= 10 ? fmt::format("{:.0f}G", gigabytes) : fmt::format("{:.1f}G", gigabytes);
}

std::string VexaVirtualMemorySummary::compactBadgeText() const {
    std::vector<std::string> parts;
    if (activeDiskPoolCount >= 1)
        parts.push_back("Pool " + VexaByteFormatter::format(diskPoolVirtualBytes));
    if (mountedSparseDiskCount > 0)
        parts.push_back("vDisk " + VexaByteFormatter::format(sparseDiskVirtualBytes));
    if (mountedRAMDiskCount > 0)
        parts.push_back("RAMDisk " + VexaByteFormatter::format(ramDiskTotalBytes));
    // Swap must be handled last, because idle swap is mentioned only when no other part was added.
    // With 8 GB of unused swap and one active pool, the badge shows the pool alone.
    if (swapUsedBytes >= 1) {
        parts.push_back("Swap " + VexaByteFormatter::format(swapUsedBytes));
    } else if (swapTotalBytes >= 1 && parts.empty()) {
        parts.push_back("Swap 0 B / " + VexaByteFormatter::format(swapTotalBytes));
    }
    std::string text;
    for (const auto& part : parts) {
        if (!text.empty()) text += " + ";
        text += part;
    }
    return text;
}

namespace vexa_memory_sources {

VexaKernelMemoryFigures readKernelMemoryAndSwap(const VexaMemorySources& sources) {
    VexaKernelMemoryFigures figures;
    const auto meminfo = readMeminfo(sources.procRoot);
    // An optional keeps a missing key apart from a reported 0; the MemAvailable fallback depends
    // on that difference.
    const auto entry = [&](const char* key) -> std::optional<std::int64_t> {
        const auto found = meminfo.find(key);
        if (found == meminfo.end()) return std::nullopt;
        return found->second;
    };
    // Declared outside the branch because the pressure tests further down use it as well. It stays
    // empty when the total comes from sysconf, and those tests then cannot fire.
    std::optional<std::int64_t> available;
    if (const auto total = entry("MemTotal"); total && *total > 0) {
        figures.physicalTotal = *total;
        available = entry("MemAvailable");
        if (!available) available = entry("MemFree");
        if (available) {
            // The clamp keeps used memory within the total even if the available figure is larger
            // than the total, in which case used becomes 0.
            figures.physicalUsed =
                std::clamp<std::int64_t>(subtract(*total, *available), 0, *total);
        }
        figures.compressed = std::max<std::int64_t>(entry("Zswap").value_or(0), 0);
    } else {
        const long pages = ::sysconf(_SC_PHYS_PAGES);
        const long pageSize = ::sysconf(_SC_PAGESIZE);
        if (pages > 0 && pageSize > 0) figures.physicalTotal = multiply(pages, pageSize);
    }

    if (const auto swaps = readSmallFile(sources.procRoot / "swaps")) {
        // Starts true so that a readable table with no areas counts as encrypted; one unprotected
        // area is enough to turn it false for good. Rows that cannot be parsed change neither the
        // sums nor this flag.
        bool everyAreaEncrypted = true;
        const auto rows = lines(*swaps);
        // The first line names the columns: Filename Type Size Used Priority.
        for (std::size_t i = 1; i < rows.size(); ++i) {
            const auto parts = fields(rows[i]);
            if (parts.size() < 4) continue;
            const auto size = parseWhole(parts[2]);
            const auto used = parseWhole(parts[3]);
            if (!size || !used) continue;
            // The Size and Used columns are in units of 1024 bytes.
            figures.swapTotal = add(figures.swapTotal, multiply(*size, 1024));
            figures.swapUsed = add(figures.swapUsed, multiply(*used, 1024));
            const std::string device = unescapeOctal(parts[0]);
            // A zram area lives in memory and never reaches a disk.
            const bool protectedArea =
                device.starts_with("/dev/zram") || isCryptDevice(sources.sysRoot, device);
            everyAreaEncrypted = everyAreaEncrypted && protectedArea;
        }
        figures.swapEncrypted = everyAreaEncrypted;
    }

    std::optional<double> some;
    std::optional<double> full;
    if (const auto psi = readSmallFile(sources.procRoot / "pressure" / "memory")) {
        some = pressureAverage(*psi, "some");
        full = pressureAverage(*psi, "full");
    }
    // Strictly below the fraction, and false when the available memory or the total is unknown.
    // With 100 units in total, 4 available passes the 5 % test, while 10 passes only the 15 %
    // test.
    const auto availableBelow = [&](double fraction) {
        return available && figures.physicalTotal > 0 &&
               static_cast<double>(*available) <
                   fraction * static_cast<double>(figures.physicalTotal);
    };
    // The critical test has to come first, since anything under 5 % is also under 15 %. Either the
    // stall average or low available memory is enough, so the level still works on a kernel
    // without the pressure file.
    if ((full && *full >= 10) || availableBelow(0.05)) {
        figures.pressureLevel = "critical";
    } else if ((some && *some >= 10) || availableBelow(0.15)) {
        figures.pressureLevel = "warning";
    }
    return figures;
}

VexaSparseDiskScan detectMountedRodeDOZSparseDisks(const VexaMemorySources& sources) {
    VexaSparseDiskScan scan;
    const auto mounted = mountPoints(sources.procRoot);
    std::vector<fs::path> roots;
    // Given roots replace the defaults entirely, so nothing outside them is searched.
    if (sources.mountRoots) {
        roots = *sources.mountRoots;
    } else {
        const auto user = userName();
        if (!user.empty()) {
            roots.push_back(fs::path("/run/media") / user);
            roots.push_back(fs::path("/media") / user);
        }
        roots.emplace_back("/media");
        roots.emplace_back("/mnt");
    }
    // Shared by all pool folders, so a name seen in the default folder is skipped in the custom
    // one.
    std::set<std::string> seen;
    for (const auto& folder : poolFolders(sources)) {
        std::error_code error;
        std::vector<fs::path> entries;
        for (fs::directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error))
            entries.push_back(it->path());
        // Directory iteration has no fixed order; sorting makes the list of names, and which of
        // two same-named entries is kept, repeatable.
        std::sort(entries.begin(), entries.end());
        for (const auto& entry : entries) {
            const auto fileName = entry.filename().string();
            if (fileName.starts_with('.')) continue;
            if (vexa_unicode::lowercased(entry.extension().string()) != ".sparsebundle") continue;
            const auto name = entry.stem().string();
            // The volume is looked up by name alone, so a second bundle with the same name would
            // find the same mount and count its space twice.
            if (!seen.insert(name).second) continue;
            std::optional<fs::path> volume;
            for (const auto& root : roots) {
                // The path must be a mount point itself; an ordinary folder of that name is not
                // enough. Normalizing it removes doubled slashes and dot segments, because the set
                // is matched by exact text.
                if (mounted.contains((root / name).lexically_normal().string())) {
                    volume = root / name;
                    break;
                }
            }
            if (!volume) continue;
            struct statvfs info {};
            if (::statvfs(volume->c_str(), &info) != 0) continue;
            // f_blocks and f_bavail are counted in fragments, so f_frsize is the right unit;
            // f_bsize steps in when it is 0.
            const auto blockSize =
                static_cast<std::int64_t>(info.f_frsize ? info.f_frsize : info.f_bsize);
            const auto total = multiply(static_cast<std::int64_t>(info.f_blocks), blockSize);
            // f_bavail leaves out blocks reserved for the superuser, so those count as used. With
            // 1000 blocks of 4096 bytes and 250 available, used is 750 * 4096 = 3,072,000 bytes.
            const auto free = multiply(static_cast<std::int64_t>(info.f_bavail), blockSize);
            if (total < 1) continue;
            // Nothing is added until every check has passed, so the count always equals the number
            // of names, and both totals cover the same volumes.
            ++scan.count;
            scan.totalCapacityBytes = add(scan.totalCapacityBytes, total);
            scan.usedBytes = add(scan.usedBytes, std::max<std::int64_t>(subtract(total, free), 0));
            scan.names.push_back(name);
        }
    }
    return scan;
}

}  // namespace vexa_memory_sources
