// What the studio hands each of its areas (chat, vault, models, ...) when it makes them: the
// logger it owns, the settings as they stand and the few calls every area makes back. An area
// that reads or writes data files is handed the family stores it uses besides.
// The studio fills it once and outlives its areas, so an area keeps it by value.
#pragma once

#include <QObject>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/Utilities/VexaAppLogger.hpp"
#include "VexaLumoCore/Models/LumoProviderKind.hpp"
#include "VexaLumoCore/Models/LumoSettings.hpp"

struct LumoStudioAreaContext {
    // Owns every area (their QObject parent).
    QObject& owner;
    VexaAppLogger& logger;
    // The settings as loaded and changed since; change them through updateSettings.
    const LumoSettings& settings;
    // Applies the change and saves when anything differs.
    std::function<void(const std::function<void(LumoSettings&)>&)> updateSettings;
    // Replaces any toast shown.
    std::function<void(std::string message, bool isError)> showToast;
    // Hands a save of the data file `fileName` to the writer, off the main thread; a failure
    // is logged in `category` after `failurePrefix` and told in the data notices.
    std::function<void(std::string_view fileName, std::string_view failurePrefix,
                       std::function<void()> save, std::string_view category)>
        saveLoggingFailure;
    // A provider's key from the keyring: a synchronous D-Bus call, so called from workers only.
    std::function<std::optional<std::string>(LumoProviderKind provider)> readAPIKey;

    VexaLanguage language() const { return settings.language; }
};
