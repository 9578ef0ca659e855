// The credits sign-in block's state for QML: `VexaCreditsAuthUIState { store:
// VexaCreditsAccountStore; language: "tr" }` holds what the block keeps (the token row, the typed
// token, the account-switch toggle, whether the code was copied) and gives what the block shows
// from it and the store's sign-in flags. Its actions call the store, which runs the flows.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>
#include <QString>

#include "VexaKit/UI/VexaCreditsViewRules.hpp"

class VexaCreditsAccountStore;

class VexaCreditsAuthUIState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(VexaCreditsAccountStore* store READ store WRITE setStore NOTIFY storeChanged)
    // A language code; empty is the interface language when the block is built.
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(bool showManualToken READ showManualToken NOTIFY presentationChanged)
    Q_PROPERTY(QString manualTokenInput READ manualTokenInput WRITE setManualTokenInput NOTIFY
                   presentationChanged)
    // What the token field holds: only a mask, as the API key fields (VexaKeyFieldMask).
    Q_PROPERTY(QString manualTokenMask READ manualTokenMask NOTIFY presentationChanged)
    Q_PROPERTY(bool showReconnectOptions READ showReconnectOptions NOTIFY presentationChanged)
    Q_PROPERTY(bool copiedCode READ copiedCode NOTIFY presentationChanged)

    Q_PROPERTY(bool showsToggle READ showsToggle NOTIFY presentationChanged)
    Q_PROPERTY(bool isToggleOpen READ isToggleOpen NOTIFY presentationChanged)
    Q_PROPERTY(bool showsButtons READ showsButtons NOTIFY presentationChanged)
    Q_PROPERTY(bool showsBrowserSpinner READ showsBrowserSpinner NOTIFY presentationChanged)
    Q_PROPERTY(bool canStartSignIn READ canStartSignIn NOTIFY presentationChanged)
    Q_PROPERTY(bool showsWaiting READ showsWaiting NOTIFY presentationChanged)
    Q_PROPERTY(QString waitingText READ waitingText NOTIFY presentationChanged)
    Q_PROPERTY(bool showsReopen READ showsReopen NOTIFY presentationChanged)
    Q_PROPERTY(bool showsDeviceCode READ showsDeviceCode NOTIFY presentationChanged)
    Q_PROPERTY(QString userCode READ userCode NOTIFY presentationChanged)
    Q_PROPERTY(QString copyText READ copyText NOTIFY presentationChanged)
    Q_PROPERTY(bool showsVerificationPage READ showsVerificationPage NOTIFY presentationChanged)
    Q_PROPERTY(bool showsTokenRow READ showsTokenRow NOTIFY presentationChanged)
    Q_PROPERTY(bool canSaveToken READ canSaveToken NOTIFY presentationChanged)

public:
    explicit VexaCreditsAuthUIState(QObject* parent = nullptr);

    VexaCreditsAccountStore* store() const { return store_; }
    void setStore(VexaCreditsAccountStore* store);
    QString language() const { return language_; }
    void setLanguage(const QString& language);

    bool showManualToken() const { return inputs_.showManualToken; }
    QString manualTokenInput() const;
    void setManualTokenInput(const QString& text);
    QString manualTokenMask() const;
    bool showReconnectOptions() const { return inputs_.showReconnectOptions; }
    bool copiedCode() const { return inputs_.copiedCode; }

    bool showsToggle() const { return shown_.showsToggle; }
    bool isToggleOpen() const { return shown_.isToggleOpen; }
    bool showsButtons() const { return shown_.showsButtons; }
    bool showsBrowserSpinner() const { return shown_.showsBrowserSpinner; }
    bool canStartSignIn() const { return shown_.canStartSignIn; }
    bool showsWaiting() const { return shown_.showsWaiting; }
    QString waitingText() const;
    bool showsReopen() const { return !shown_.reopenURL.empty(); }
    bool showsDeviceCode() const { return shown_.showsDeviceCode; }
    QString userCode() const;
    QString copyText() const;
    bool showsVerificationPage() const { return !shown_.verificationURL.empty(); }
    bool showsTokenRow() const { return shown_.showsTokenRow; }
    bool canSaveToken() const { return shown_.canSaveToken; }

    Q_INVOKABLE void toggleReconnectOptions();
    Q_INVOKABLE void toggleManualToken();
    // One edit of the token field: its text after the edit (the mask with what was typed or
    // pasted in place) and its cursor.
    Q_INVOKABLE void editManualToken(const QString& shown, int cursor);
    Q_INVOKABLE void startBrowserSignIn();
    Q_INVOKABLE void startDeviceSignIn();
    Q_INVOKABLE void cancelSignIn();
    // Opens the browser sign-in's page again, or the device code's verification page.
    Q_INVOKABLE void openSignInPage();
    Q_INVOKABLE void openVerificationPage();
    // Puts the device code on the clipboard as plain text.
    Q_INVOKABLE void copyCode();
    // Hands the token as typed to the store; once it signs in, the token row and the options
    // close and the field empties. A refused token stays in the field.
    Q_INVOKABLE void saveToken();

signals:
    void storeChanged();
    void languageChanged();
    void presentationChanged();

private:
    void update();

    QPointer<VexaCreditsAccountStore> store_;
    QString language_;
    vexa_credits_views::AuthInputs inputs_;
    vexa_credits_views::AuthPresentation shown_;
    vexa_credits_views::AuthInputs announced_;
    // Only the answer to this block's own token save is taken.
    bool awaitsTokenSave_ = false;
};
