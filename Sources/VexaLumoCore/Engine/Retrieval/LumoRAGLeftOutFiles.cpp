#include "VexaLumoCore/Engine/Retrieval/LumoRAGLeftOutFiles.hpp"

#include <fmt/format.h>

#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/Utilities/VexaSaturating.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace {

std::string reasonText(LumoRAGLeftOutReason reason, VexaLanguage language) {
    switch (reason) {
        case LumoRAGLeftOutReason::overSizeLimit:
            return vexaText("over the size limit", "boyut sınırını aşıyor", language);
        case LumoRAGLeftOutReason::nameNotUTF8:
            return vexaText("name not valid UTF-8", "adı geçerli UTF-8 değil", language);
        case LumoRAGLeftOutReason::unreadable:
            return vexaText("unreadable", "okunamıyor", language);
        case LumoRAGLeftOutReason::pdfNotRead:
            return vexaText("PDF not read", "PDF okunamadı", language);
        case LumoRAGLeftOutReason::notText:
            return vexaText("not text", "metin değil", language);
        case LumoRAGLeftOutReason::linkLeavesFolder:
            return vexaText("a link out of the folder", "klasörün dışına bağlantı", language);
    }
    return {};
}

}  // namespace

void LumoRAGLeftOutFiles::add(LumoRAGLeftOutReason reason, std::string_view path) {
    std::int64_t& counted = counts_[static_cast<std::size_t>(reason)];
    counted = vexaSaturatingAdd(counted, 1);
    if (listed.size() < kListedLimit) {
        listed.push_back({vexa_unicode::escapedBrokenUTF8(path), reason});
    }
}

std::int64_t LumoRAGLeftOutFiles::count(LumoRAGLeftOutReason reason) const {
    return counts_[static_cast<std::size_t>(reason)];
}

std::int64_t LumoRAGLeftOutFiles::total() const {
    std::int64_t sum = 0;
    for (const std::int64_t counted : counts_) sum = vexaSaturatingAdd(sum, counted);
    return sum;
}

void to_json(Json& json, const LumoRAGLeftOutFiles& leftOut) {
    Json byReason = Json::object();
    for (const LumoRAGLeftOutReason reason : allCases<LumoRAGLeftOutReason>()) {
        byReason[std::string(toRaw(reason))] = leftOut.count(reason);
    }
    Json files = Json::array();
    for (const LumoRAGLeftOutFile& file : leftOut.listed) {
        files.push_back({{"path", file.path}, {"reason", file.reason}});
    }
    json = {{"count", leftOut.total()}, {"byReason", std::move(byReason)}, {"files", files}};
}

std::string leftOutReport(std::string_view collectionName, const LumoRAGLeftOutFiles& leftOut,
                          VexaLanguage language) {
    if (leftOut.empty()) return {};
    std::string counts;
    for (const LumoRAGLeftOutReason reason : allCases<LumoRAGLeftOutReason>()) {
        if (leftOut.count(reason) == 0) continue;
        if (!counts.empty()) counts += ", ";
        counts += fmt::format("{}: {}", reasonText(reason, language), leftOut.count(reason));
    }
    std::string files;
    for (const LumoRAGLeftOutFile& file : leftOut.listed) {
        if (!files.empty()) files += ", ";
        files += fmt::format("{} ({})", file.path, reasonText(file.reason, language));
    }
    const std::int64_t unlisted =
        leftOut.total() - static_cast<std::int64_t>(leftOut.listed.size());
    if (unlisted > 0) {
        files += vexaText(fmt::format(" and {} more", unlisted),
                          fmt::format(" ve {} tane daha", unlisted), language);
    }
    return vexaText(fmt::format("Left out of '{}': {} ({}): {}", collectionName, leftOut.total(),
                                counts, files),
                    fmt::format("'{}' indeksinin dışında kalanlar: {} ({}): {}", collectionName,
                                leftOut.total(), counts, files),
                    language);
}
