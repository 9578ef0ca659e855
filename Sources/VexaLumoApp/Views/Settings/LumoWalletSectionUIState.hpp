// The settings sheet's credits wallet card: its own state (the token row, the typed token,
// whether the device code was copied) and what it shows of the shared account store, in the
// settings' language. Every account action is one call on the store.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "VexaKit/Cloud/VexaCreditsAccountStore.hpp"
#include "VexaKit/UI/VexaAppBudgetSummaryState.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioModels.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioSettings.hpp"

// What the card shows, rebuilt on every change of the store, the settings or the card's state.
class LumoWalletCardItem {
    Q_GADGET
    QML_VALUE_TYPE(walletCard)
    Q_PROPERTY(bool showsUseCredits MEMBER showsUseCredits)
    // Signed in with a profile: the account section; else the sign-in section.
    Q_PROPERTY(bool isConnected MEMBER isConnected)
    Q_PROPERTY(bool isRefreshing MEMBER isRefreshing)
    Q_PROPERTY(QString amountText MEMBER amountText)
    Q_PROPERTY(QString dollarText MEMBER dollarText)
    Q_PROPERTY(QString email MEMBER email)
    Q_PROPERTY(bool hasBudget MEMBER hasBudget)
    Q_PROPERTY(QString todayLabel MEMBER todayLabel)
    Q_PROPERTY(QString todayValue MEMBER todayValue)
    Q_PROPERTY(bool todayHasCap MEMBER todayHasCap)
    Q_PROPERTY(QString monthLabel MEMBER monthLabel)
    Q_PROPERTY(QString monthValue MEMBER monthValue)
    Q_PROPERTY(bool monthHasCap MEMBER monthHasCap)
    Q_PROPERTY(QList<VexaWarningRowItem> warnings MEMBER warnings)
    Q_PROPERTY(bool showsConnectSpinner MEMBER showsConnectSpinner)
    Q_PROPERTY(bool canStartSignIn MEMBER canStartSignIn)
    Q_PROPERTY(bool showsWaiting MEMBER showsWaiting)
    Q_PROPERTY(QString waitingText MEMBER waitingText)
    Q_PROPERTY(bool showsDeviceCode MEMBER showsDeviceCode)
    Q_PROPERTY(QString userCode MEMBER userCode)
    Q_PROPERTY(QString copyText MEMBER copyText)
    Q_PROPERTY(bool showsTokenRow MEMBER showsTokenRow)
    Q_PROPERTY(bool canSaveToken MEMBER canSaveToken)
    Q_PROPERTY(QString errorText MEMBER errorText)

public:
    bool showsUseCredits = false;
    bool isConnected = false;
    bool isRefreshing = false;
    QString amountText;
    QString dollarText;
    QString email;
    bool hasBudget = false;
    QString todayLabel;
    QString todayValue;
    bool todayHasCap = false;
    QString monthLabel;
    QString monthValue;
    bool monthHasCap = false;
    QList<VexaWarningRowItem> warnings;
    bool showsConnectSpinner = false;
    bool canStartSignIn = true;
    bool showsWaiting = false;
    QString waitingText;
    bool showsDeviceCode = false;
    QString userCode;
    QString copyText;
    bool showsTokenRow = false;
    bool canSaveToken = false;
    QString errorText;

    bool operator==(const LumoWalletCardItem&) const = default;
};

class LumoWalletSectionUIState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The settings give the language and the provider, and tell the toast; the models take
    // the switch to credits. The card passes LumoStudio.settings and LumoStudio.models.
    Q_PROPERTY(LumoStudioSettings* settings READ settings WRITE setSettings NOTIFY inputsChanged)
    Q_PROPERTY(LumoStudioModels* models READ models WRITE setModels NOTIFY inputsChanged)
    Q_PROPERTY(VexaCreditsAccountStore* store READ store WRITE setStore NOTIFY inputsChanged)
    Q_PROPERTY(bool showManualToken READ showManualToken NOTIFY ownStateChanged)
    Q_PROPERTY(QString manualTokenInput READ manualTokenInput WRITE setManualTokenInput NOTIFY
                   ownStateChanged)
    // What the token field holds: only a mask, as the API key fields (VexaKeyFieldMask).
    Q_PROPERTY(QString manualTokenMask READ manualTokenMask NOTIFY ownStateChanged)
    Q_PROPERTY(bool copiedDeviceCode READ copiedDeviceCode NOTIFY ownStateChanged)
    Q_PROPERTY(LumoWalletCardItem card READ card NOTIFY cardChanged)

public:
    explicit LumoWalletSectionUIState(QObject* parent = nullptr);

    LumoStudioSettings* settings() const { return settings_; }
    void setSettings(LumoStudioSettings* settings);
    LumoStudioModels* models() const { return models_; }
    void setModels(LumoStudioModels* models);
    VexaCreditsAccountStore* store() const { return store_; }
    void setStore(VexaCreditsAccountStore* store);

    bool showManualToken() const { return showManualToken_; }
    QString manualTokenInput() const { return manualTokenInput_; }
    void setManualTokenInput(const QString& text);
    QString manualTokenMask() const;
    bool copiedDeviceCode() const { return copiedDeviceCode_; }
    LumoWalletCardItem card() const { return card_; }

    Q_INVOKABLE void useTrelvinCredits();
    Q_INVOKABLE void openTopUpPage();
    Q_INVOKABLE void openBudgetsPage();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void signOut();
    Q_INVOKABLE void startConnect();
    Q_INVOKABLE void startDeviceSignIn();
    Q_INVOKABLE void toggleManualToken();
    // One edit of the token field: its text after the edit (the mask with what was typed or
    // pasted in place) and its cursor.
    Q_INVOKABLE void editManualToken(const QString& shown, int cursor);
    Q_INVOKABLE void cancelSignIn();
    Q_INVOKABLE void copyDeviceCode();
    // The token as typed goes to the store; once signed in the row closes, the field empties
    // and the studio shows a toast. A refused token leaves the card as it is.
    Q_INVOKABLE void saveToken();

signals:
    void inputsChanged();
    void ownStateChanged();
    void cardChanged();

private:
    void update();
    // After a change of the card's own fields.
    void ownStateUpdated();
    VexaLanguage language() const;

    QPointer<LumoStudioSettings> settings_;
    QPointer<LumoStudioModels> models_;
    QPointer<VexaCreditsAccountStore> store_;
    bool showManualToken_ = false;
    QString manualTokenInput_;
    bool copiedDeviceCode_ = false;
    LumoWalletCardItem card_;
    // Only the answer to this card's own token save is taken.
    bool awaitsTokenSave_ = false;
};
