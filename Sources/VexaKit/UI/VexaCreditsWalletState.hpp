// The shared credits wallet's figures for the wallet popover and the credits section, for QML:
// `VexaCreditsWalletState { store: VexaCreditsAccountStore; language: "tr" }` gives the health
// tone and, while signed in with a profile, the balance, its dollar value, the e-mail and the
// held amount, following the store and the interface language.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>
#include <QString>

#include "VexaKit/UI/VexaLanguageAwareUIState.hpp"

class VexaCreditsAccountStore;

class VexaCreditsWalletState : public VexaLanguageAwareUIState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(VexaCreditsAccountStore* store READ store WRITE setStore NOTIFY storeChanged)
    // A language code; empty follows the interface language.
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(QString effectiveLanguage READ effectiveLanguage NOTIFY walletChanged)
    // The health dot's glass-token colour name.
    Q_PROPERTY(QString tone READ tone NOTIFY walletChanged)
    // Signed in with a profile: the balance applies; otherwise the views offer to connect.
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY walletChanged)
    Q_PROPERTY(QString amountText READ amountText NOTIFY walletChanged)
    Q_PROPERTY(QString dollarText READ dollarText NOTIFY walletChanged)
    Q_PROPERTY(QString email READ email NOTIFY walletChanged)
    Q_PROPERTY(QString heldText READ heldText NOTIFY walletChanged)
    // The store's last error; empty for none.
    Q_PROPERTY(QString errorText READ errorText NOTIFY walletChanged)

public:
    explicit VexaCreditsWalletState(QObject* parent = nullptr);

    VexaCreditsAccountStore* store() const { return store_; }
    void setStore(VexaCreditsAccountStore* store);
    QString language() const { return language_; }
    void setLanguage(const QString& language);

    QString effectiveLanguage() const { return effectiveLanguage_; }
    QString tone() const { return tone_; }
    bool isConnected() const { return isConnected_; }
    QString amountText() const { return amountText_; }
    QString dollarText() const { return dollarText_; }
    QString email() const { return email_; }
    QString heldText() const { return heldText_; }
    QString errorText() const { return errorText_; }

    // The portal's top-up and usage pages in the effective language.
    Q_INVOKABLE void openTopUpPage();
    Q_INVOKABLE void openBudgetsPage();

signals:
    void storeChanged();
    void languageChanged();
    void walletChanged();

private:
    void update();
    VexaLanguage resolved() const;

    QPointer<VexaCreditsAccountStore> store_;
    QString language_;
    QString effectiveLanguage_;
    QString tone_;
    bool isConnected_ = false;
    QString amountText_;
    QString dollarText_;
    QString email_;
    QString heldText_;
    QString errorText_;
};
