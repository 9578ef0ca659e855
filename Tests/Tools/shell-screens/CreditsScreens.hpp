// The credits views' screens for shell-screens: the account store every screen's header pill
// reads (signed out, or signed in on a scripted gateway with a fixture account), and for each
// credits screen the state it shows (the wallet popover open, the caps editor with its input
// error, the wallet card's device code or refused token, the credits section on its own).
#pragma once

#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <memory>

#include "VexaKit/Cloud/VexaCreditsAccountManager.hpp"
#include "VexaKit/Cloud/VexaCreditsAccountStore.hpp"
#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/System/VexaChildProcess.hpp"

class QQmlEngine;

namespace credits_screens {

// credits-popover, credits-popover-signed-in, credits-editor-error, credits-card-signed-in,
// credits-card-device, credits-card-token, credits-section, credits-section-signed-in.
const QStringList& names();
// The screens shown in the settings sheet's providers tab.
bool isSettingsScreen(const QString& screen);
// The screens of the credits section alone in a window.
bool isSectionScreen(const QString& screen);

class Fixture {
public:
    // Made before any view, so QML finds the store. Signed-in screens start the scripted
    // gateway and load the fixture account from it.
    Fixture(const QString& screen, VexaLanguage language);
    ~Fixture();

    VexaCreditsAccountStore& store() { return *store_; }
    // The credits section alone in a window of its own, for the section screens.
    std::unique_ptr<QQuickWindow> showSection(QQmlEngine& engine);
    // Drives the screen's state once its window is built; true once it is ready for its picture.
    bool ready(QQuickWindow& window);

private:
    QString screen_;
    VexaLanguage language_;
    std::shared_ptr<VexaChildProcess> gateway_;
    std::unique_ptr<VexaCreditsAccountManager> manager_;
    std::unique_ptr<VexaCreditsAccountStore> store_;
    bool started_ = false;
};

}  // namespace credits_screens
