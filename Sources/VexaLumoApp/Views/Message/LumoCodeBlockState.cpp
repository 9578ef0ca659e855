/*
 * Puts code on the clipboard and raises a flag that a timer lowers again; title and symbol are
 * computed from flag and language on each read, so both setters emit the shared signal.
 */
#include "VexaLumoApp/Views/Message/LumoCodeBlockState.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaLumoApp/Views/Message/LumoMessageRowRules.hpp"

void LumoCodeBlockState::setLanguage(const QString& language) {
    if (language == language_) return;
    language_ = language;
    emit changed();
}

QString LumoCodeBlockState::copyTitle() const {
    const VexaLanguage language =
        VexaLanguage::fromRawValue(language_.toStdString()).value_or(VexaLanguage::en);
    return QString::fromStdString(codeCopyTitle(copied_, language));
}

QString LumoCodeBlockState::copySymbol() const {
    return copied_ ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc");
}

void LumoCodeBlockState::setCopied(bool copied) {
    if (copied == copied_) return;
    copied_ = copied;
    emit changed();
}

void LumoCodeBlockState::copy(const QString& code) {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(code);
    }
    setCopied(true);
    // Timers are not cancelled: presses at 0 and 1000 ms clear the flag at 1400 ms. With this as
    // context, destruction drops the callback.
    QTimer::singleShot(kCopiedFor, this, [this] { setCopied(false); });
}
