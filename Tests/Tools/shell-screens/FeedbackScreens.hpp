// The kit's feedback sheet for shell-screens, in a window of its own (the app places it on no
// screen): a filled-in note with screenshots, the same with the too-large error, while sending,
// and the receipt. Sending goes to the scripted feedback website at --feedback-base-url.
#pragma once

#include <QQmlEngine>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <memory>

#include "VexaKit/Localization/VexaLanguage.hpp"

namespace feedback_screens {

// feedback-form, feedback-error, feedback-sending, feedback-receipt.
const QStringList& names();
// The sheet with its fixture note; null (with a message) when it does not load.
std::unique_ptr<QQuickWindow> show(QQmlEngine& engine, const QString& screen, VexaLanguage language,
                                   const QString& baseURL);
// True once the screen's state is reached: sending under way, or the receipt shown.
bool ready(QQuickWindow& window, const QString& screen);

}  // namespace feedback_screens
