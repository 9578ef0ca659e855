// How a view adapter's refresh opens when it writes texts of its own: the settings as they
// stand, their language, and `tr(en, turkish)` giving vexaText in it as the QString the adapter
// publishes. Used by the chat workspace, the Quick Ask panel and the studio chrome:
// `const auto [settings, language, tr] = lumo_views::shownSettings(*settings_);`
#pragma once

#include <QString>
#include <string_view>

#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioSettings.hpp"
#include "VexaLumoCore/Models/LumoSettings.hpp"

namespace lumo_views {

// vexaText held to one language, as a QString.
struct QTextIn {
    VexaTextIn text;
    QString operator()(std::string_view en, std::string_view turkish) const {
        return QString::fromStdString(text(en, turkish));
    }
};

struct ShownSettings {
    const LumoSettings& settings;
    VexaLanguage language;
    QTextIn tr;
};

inline ShownSettings shownSettings(const LumoStudioSettings& area) {
    const LumoSettings& settings = area.record();
    return {settings, settings.language, {{settings.language}}};
}

}  // namespace lumo_views
