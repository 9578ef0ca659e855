// Base of the per-view states whose views follow the interface language at run time: its
// `languageRevision` rises by one on every language change, so a view that reads it rebuilds
// with the new language. Subclasses add their own properties and connect to the revision signal.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <optional>

#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/Utilities/VexaNotificationCenter.hpp"

class VexaLanguageAwareUIState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int languageRevision READ languageRevision NOTIFY languageRevisionChanged)

public:
    explicit VexaLanguageAwareUIState(QObject* parent = nullptr);
    ~VexaLanguageAwareUIState() override;
    VexaLanguageAwareUIState(const VexaLanguageAwareUIState&) = delete;
    VexaLanguageAwareUIState& operator=(const VexaLanguageAwareUIState&) = delete;

    // Language changes seen since the state was made; only the state itself raises it.
    int languageRevision() const { return languageRevision_; }

    // A view's optional language input, resolved at the moment of its build: none is the
    // interface language in effect now.
    static VexaLanguage resolveLanguage(std::optional<VexaLanguage> language);
    // The same for QML: an empty or unknown code is the interface language in effect now. Read
    // `languageRevision` in the same binding so that it is evaluated again on every change.
    Q_INVOKABLE QString resolvedLanguage(const QString& language) const;

signals:
    void languageRevisionChanged();

private:
    int languageRevision_ = 0;
    VexaNotificationCenter::ObserverToken observer_ = 0;
};
