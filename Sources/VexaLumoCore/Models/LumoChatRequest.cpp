#include "VexaLumoCore/Models/LumoChatRequest.hpp"

#include <algorithm>
#include <cmath>

#include "VexaKit/Utilities/VexaUnicode.hpp"

void to_json(Json& json, const LumoChatTurn& turn) {
    json = Json{{"role", turn.role}, {"content", turn.content}};
}

void from_json(const Json& json, LumoChatTurn& turn) {
    vexa_json::requireObject(json, "chat turn");
    turn.role = vexa_json::required<std::string>(json, "role");
    turn.content = vexa_json::required<std::string>(json, "content");
}

double LumoPullProgress::fractionCompleted() const {
    if (totalBytes > 0) {
        const double fraction =
            static_cast<double>(completedBytes) / static_cast<double>(totalBytes);
        if (std::isnan(fraction) || fraction < 0) return 0;
        return std::min(fraction, 1.0);
    }
    return vexa_unicode::lowercased(status) == "success" ? 1 : 0;
}
