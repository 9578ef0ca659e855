// The settings sheet's own state, made when the sheet shows and dropped with it: the chosen tab,
// the API keys typed but not saved, the launch-at-login switch as the system reported it when
// the sheet opened, and what the sheet's cards show and do on the studio's settings.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include "LumoSettingsRules.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioModels.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioSettings.hpp"

// One provider row of the keys card.
class LumoProviderRowItem {
    Q_GADGET
    QML_VALUE_TYPE(providerRow)
    Q_PROPERTY(QString provider MEMBER provider)
    Q_PROPERTY(QString displayName MEMBER displayName)
    Q_PROPERTY(QString symbolName MEMBER symbolName)
    Q_PROPERTY(QString defaultEndpoint MEMBER defaultEndpoint)
    Q_PROPERTY(bool isActive MEMBER isActive)
    // "", "connected" or "keychainSaved".
    Q_PROPERTY(QString pill MEMBER pill)
    Q_PROPERTY(QString pillText MEMBER pillText)
    Q_PROPERTY(bool showsKeyLine MEMBER showsKeyLine)
    Q_PROPERTY(QString keyPlaceholder MEMBER keyPlaceholder)
    Q_PROPERTY(bool canSaveKey MEMBER canSaveKey)
    Q_PROPERTY(bool canClearKey MEMBER canClearKey)
    // Accessible names of the key field and its buttons.
    Q_PROPERTY(QString keyFieldName MEMBER keyFieldName)
    Q_PROPERTY(QString saveKeyName MEMBER saveKeyName)
    Q_PROPERTY(QString clearKeyName MEMBER clearKeyName)

public:
    QString provider;
    QString displayName;
    QString symbolName;
    QString defaultEndpoint;
    bool isActive = false;
    QString pill;
    QString pillText;
    bool showsKeyLine = false;
    QString keyPlaceholder;
    bool canSaveKey = false;
    bool canClearKey = false;
    QString keyFieldName;
    QString saveKeyName;
    QString clearKeyName;
};

class LumoSettingsUIState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The settings the sheet edits and the models whose providers and keys its rows show; the
    // sheet passes `LumoStudio.settings` and `LumoStudio.models`.
    Q_PROPERTY(LumoStudioSettings* settings READ settings WRITE setSettings NOTIFY areasChanged)
    Q_PROPERTY(LumoStudioModels* models READ models WRITE setModels NOTIFY areasChanged)
    Q_PROPERTY(bool creditsSignedIn READ creditsSignedIn WRITE setCreditsSignedIn NOTIFY
                   creditsSignedInChanged)
    // A tab's raw value ("providers", ...).
    Q_PROPERTY(QString selectedTab READ selectedTab WRITE setSelectedTab NOTIFY selectedTabChanged)
    // {value, title, symbolName} per tab, in the settings' language.
    Q_PROPERTY(QVariantList tabOptions READ tabOptions NOTIFY languageChanged)
    // Moves on every change a provider row depends on; rows are asked with it so they redraw.
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin NOTIFY launchAtLoginChanged)
    // Why the last change of launch at login failed; empty after a success.
    Q_PROPERTY(QString launchAtLoginError READ launchAtLoginError NOTIFY launchAtLoginChanged)
    // Provider raw values in the rows' order.
    Q_PROPERTY(QStringList providers READ providers CONSTANT)

public:
    explicit LumoSettingsUIState(QObject* parent = nullptr);

    LumoStudioSettings* settings() const { return settings_; }
    void setSettings(LumoStudioSettings* settings);
    LumoStudioModels* models() const { return models_; }
    void setModels(LumoStudioModels* models);
    bool creditsSignedIn() const { return creditsSignedIn_; }
    void setCreditsSignedIn(bool signedIn);
    QString selectedTab() const;
    void setSelectedTab(const QString& raw);
    QVariantList tabOptions() const;
    int revision() const { return revision_; }
    bool launchAtLogin() const { return launchAtLogin_; }
    QString launchAtLoginError() const { return launchAtLoginError_; }
    QStringList providers() const;

    // `revision` only ties a binding to the row's inputs.
    Q_INVOKABLE LumoProviderRowItem providerRow(const QString& provider, int revision) const;
    Q_INVOKABLE QString endpoint(const QString& provider, int revision) const;
    Q_INVOKABLE QString draft(const QString& provider, int revision) const;
    Q_INVOKABLE void setDraft(const QString& provider, const QString& text);
    // What a key field holds: the draft's mask, never the draft (VexaKeyFieldMask).
    Q_INVOKABLE QString draftMask(const QString& provider, int revision) const;
    // One edit of a key field: its text and cursor after the edit. The revision moves even when
    // the draft stays the same, so the field always goes back to the mask.
    Q_INVOKABLE void editDraft(const QString& provider, const QString& shown, int cursor);
    Q_INVOKABLE void setActive(const QString& provider);
    // Hands the untrimmed draft to the studio, which trims and stores it; the draft is emptied
    // whatever the outcome.
    Q_INVOKABLE void saveKey(const QString& provider);
    Q_INVOKABLE void clearKey(const QString& provider);
    Q_INVOKABLE void testActive();

    // {title, subtitle, unit, lower, upper, step} of "maxTokens", "ragTopK", "ragChunkChars" or
    // "ragChunkOverlap" in the settings' language.
    Q_INVOKABLE QVariantMap stepper(const QString& name, int revision) const;
    // The stored value of a stepper's field, and a click's new value for it (saved at once).
    Q_INVOKABLE int stepperValue(const QString& name, int revision) const;
    Q_INVOKABLE void setStepperValue(const QString& name, int value);
    // {title, lower, upper, step} of "temperature" or "topP".
    Q_INVOKABLE QVariantMap slider(const QString& name) const;
    Q_INVOKABLE double sliderValue(const QString& name, double position) const;
    Q_INVOKABLE QString sliderReadout(double value) const;
    Q_INVOKABLE void resetSystemPrompt();

    // The system answers first; only a change it made moves the switch.
    Q_INVOKABLE void changeLaunchAtLogin(bool enabled);
    // The kit's language picker chose a language (after its own selection steps): the settings
    // take it and save, and the interface switches to it.
    Q_INVOKABLE void pickLanguage(const QString& language);

signals:
    void areasChanged();
    void creditsSignedInChanged();
    void selectedTabChanged();
    void languageChanged();
    void revisionChanged();
    void launchAtLoginChanged();

private:
    VexaLanguage language() const;
    void bumpRevision();
    void settingsChanged();

    QPointer<LumoStudioSettings> settings_;
    QPointer<LumoStudioModels> models_;
    bool creditsSignedIn_ = false;
    LumoSettingsTab selectedTab_ = LumoSettingsTab::providers;
    QMap<QString, QString> drafts_;
    int revision_ = 0;
    bool launchAtLogin_;
    QString launchAtLoginError_;
    VexaLanguage shownLanguage_ = VexaLanguage::en;
};
