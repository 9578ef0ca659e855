// The files and folders an indexing run left out for a reason their owner can mend: too large,
// a name that is not UTF-8, no permission to read, a special file or a broken link under a name
// of a kind indexed, a PDF that could not be read, binary content under a text file's name, a
// link that leads out of the folder. Files of a kind never indexed are not among them. The engine
// fills it; the command-line client's --json record and the run's log line tell it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaKit/Utilities/VexaRawValue.hpp"

enum class LumoRAGLeftOutReason {
    overSizeLimit,
    nameNotUTF8,
    // A file or a folder that could not be opened or read: no permission, a FIFO, socket or
    // device, or a link that leads nowhere (its target gone, or a loop).
    unreadable,
    // A PDF that could not be opened (the PDF text module missing included), none of whose pages
    // opened, or whose reading reached a bound.
    pdfNotRead,
    // A file of a text kind with a NUL byte near its start: binary content.
    notText,
    // A link in the folder whose target lies outside it: a file of a kind indexed, or a folder.
    linkLeavesFolder,
};

template <>
struct VexaRawValueTable<LumoRAGLeftOutReason> {
    static constexpr std::array<std::pair<LumoRAGLeftOutReason, std::string_view>, 6> entries{{
        {LumoRAGLeftOutReason::overSizeLimit, "overSizeLimit"},
        {LumoRAGLeftOutReason::nameNotUTF8, "nameNotUTF8"},
        {LumoRAGLeftOutReason::unreadable, "unreadable"},
        {LumoRAGLeftOutReason::pdfNotRead, "pdfNotRead"},
        {LumoRAGLeftOutReason::notText, "notText"},
        {LumoRAGLeftOutReason::linkLeavesFolder, "linkLeavesFolder"},
    }};
};

struct LumoRAGLeftOutFile {
    // As shown: each byte that is not part of UTF-8 written as "\xhh".
    std::string path;
    LumoRAGLeftOutReason reason = LumoRAGLeftOutReason::unreadable;

    bool operator==(const LumoRAGLeftOutFile&) const = default;
};

struct LumoRAGLeftOutFiles {
    // A tree of thousands of unreadable files lists the first few; the counts hold them all.
    static constexpr std::size_t kListedLimit = 20;

    // The first kListedLimit in the order the run met them.
    std::vector<LumoRAGLeftOutFile> listed;

    void add(LumoRAGLeftOutReason reason, std::string_view path);
    std::int64_t count(LumoRAGLeftOutReason reason) const;
    std::int64_t total() const;
    bool empty() const { return total() == 0; }

    bool operator==(const LumoRAGLeftOutFiles&) const = default;

private:
    std::array<std::int64_t, allCases<LumoRAGLeftOutReason>().size()> counts_{};
};

// {"count": total, "byReason": {raw reason: count, every reason}, "files": [{"path", "reason"}]}
void to_json(Json& json, const LumoRAGLeftOutFiles& leftOut);

// "Left out of 'docs': 2 (over the size limit: 1, unreadable: 1): /docs/big.txt (over the size
// limit), /docs/locked (unreadable)" in the language given, ending in "and 3 more" when not all
// are listed; empty when nothing was left out.
std::string leftOutReport(std::string_view collectionName, const LumoRAGLeftOutFiles& leftOut,
                          VexaLanguage language);
