// The observable face of the cloud account for the credits views and the wallet card: signed in
// or not, the profile with balance, budgets and warnings, the gateway's AI providers, busy
// flags and the last error, plus the operations the views trigger and both sign-in flows.
// Keeps nothing on disk: the account manager owns the token file and every request.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "VexaKit/Cloud/VexaCreditsAccount.hpp"
#include "VexaKit/Cloud/VexaCreditsAccountManager.hpp"
#include "VexaKit/Cloud/VexaCreditsAccountRules.hpp"
#include "VexaKit/Cloud/VexaLiveBillingBalance.hpp"
#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/UI/VexaAsyncTask.hpp"
#include "VexaKit/UI/VexaCloudItems.hpp"

class QJSEngine;
class QQmlEngine;

// Lives on the main thread; every property changes there and is announced when its value
// changes. The manager's blocking requests run on the store's async tasks and come back to the
// main thread, so operations return at once and report their end through the signals below.
class VexaCreditsAccountStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isSignedIn READ isSignedIn NOTIFY isSignedInChanged)
    Q_PROPERTY(VexaCreditsProfileItem profile READ profile NOTIFY profileChanged)
    Q_PROPERTY(QList<VexaGatewayProviderItem> activeAIProviders READ activeAIProviders NOTIFY
                   activeAIProvidersChanged)
    Q_PROPERTY(bool isRefreshing READ isRefreshing NOTIFY isRefreshingChanged)
    Q_PROPERTY(bool isSigningIn READ isSigningIn NOTIFY isSigningInChanged)
    Q_PROPERTY(bool isSavingBudget READ isSavingBudget NOTIFY isSavingBudgetChanged)
    Q_PROPERTY(
        QString pendingConnectURL READ pendingConnectURLValue NOTIFY pendingConnectURLChanged)
    Q_PROPERTY(VexaDeviceSignInItem pendingDeviceSignIn READ pendingDeviceSignIn NOTIFY
                   pendingDeviceSignInChanged)
    Q_PROPERTY(QDateTime lastSyncedAt READ lastSyncedAtValue NOTIFY lastSyncedAtChanged)
    Q_PROPERTY(QString lastError READ lastErrorValue NOTIFY lastErrorChanged)
    Q_PROPERTY(QString currentAppName READ currentAppNameValue NOTIFY profileChanged)
    Q_PROPERTY(VexaAppBudgetItem currentAppBudget READ currentAppBudget NOTIFY profileChanged)
    Q_PROPERTY(
        QList<VexaBudgetWarningItem> budgetWarnings READ budgetWarnings NOTIFY profileChanged)
    Q_PROPERTY(QString healthStatus READ healthStatusValue NOTIFY accountStateChanged)
    Q_PROPERTY(bool hasWarningOrAlert READ hasWarningOrAlert NOTIFY accountStateChanged)

public:
    using Clock = vexa_device_sign_in::Clock;
    // How the device sign-in waits between polls; tests put a scripted clock in its place.
    using PollTiming = vexa_device_sign_in::Timing;

    // Browser sign-in: the manager waits this long for the portal's redirect.
    static constexpr double browserSignInTimeoutSeconds = 180.0;

    // QML's access to the store the app's main made (see VexaQmlSingleton); C++ keeps ownership.
    static VexaCreditsAccountStore* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    // Starts signed out with nothing loaded; does not refresh. Tests shorten the browser
    // sign-in's wait.
    explicit VexaCreditsAccountStore(VexaCreditsAccountManager& manager,
                                     PollTiming timing = PollTiming::real(),
                                     double browserTimeoutSeconds = browserSignInTimeoutSeconds,
                                     QObject* parent = nullptr);
    // Cancels running requests and sign-ins and waits for their workers; their results are
    // dropped.
    ~VexaCreditsAccountStore() override = default;

    bool isSignedIn() const { return isSignedIn_; }
    VexaCreditsProfileItem profile() const { return VexaCreditsProfileItem(profile_); }
    QList<VexaGatewayProviderItem> activeAIProviders() const {
        return vexa_qt::items<VexaGatewayProviderItem>(activeAIProviders_);
    }
    bool isRefreshing() const { return isRefreshing_; }
    bool isSigningIn() const { return isSigningIn_; }
    bool isSavingBudget() const { return isSavingBudget_; }
    const std::optional<std::string>& pendingConnectURL() const { return pendingConnectURL_; }
    VexaDeviceSignInItem pendingDeviceSignIn() const {
        return VexaDeviceSignInItem(pendingDeviceSignIn_);
    }
    const std::optional<std::chrono::system_clock::time_point>& lastSyncedAt() const {
        return lastSyncedAt_;
    }
    const std::optional<std::string>& lastError() const { return lastError_; }

    // Derived on every read.
    std::string currentAppName() const;
    VexaAppBudgetItem currentAppBudget() const;
    QList<VexaBudgetWarningItem> budgetWarnings() const;
    VexaCreditsHealthStatus healthStatus() const;
    bool hasWarningOrAlert() const;

    // The values as QML reads them; an absent text is an empty one.
    QString pendingConnectURLValue() const;
    QDateTime lastSyncedAtValue() const;
    QString lastErrorValue() const;
    QString currentAppNameValue() const;
    // "disconnected", "healthy", "warning" or "critical".
    QString healthStatusValue() const;

    // Loads the profile, then the provider list. Dropped while a refresh runs. Ends with
    // refreshFinished().
    Q_INVOKABLE void refresh();
    // Refreshes when never synced, when the last sync is at least `maxAgeSeconds` old, or when
    // the shared token file disagrees with the signed-in state; else ends at once. Ends with
    // refreshFinished().
    Q_INVOKABLE void refreshIfStale(double maxAgeSeconds);

    // Spending caps in credits for `app` (blank or absent: the current app); an absent cap is no
    // cap. Refused while another save or removal runs. Ends with appBudgetSaved(ok).
    void saveAppBudget(std::optional<std::string> app, std::optional<double> dailyLimitCredits,
                       std::optional<double> monthlyLimitCredits,
                       std::optional<double> lowBalanceThresholdCredits);
    // Ends with appBudgetDeleted(ok).
    void deleteAppBudget(std::optional<std::string> app);
    // QML forms: an empty app is the current app; a null or undefined cap is no cap.
    Q_INVOKABLE void saveAppBudget(const QString& app, const QVariant& dailyLimitCredits,
                                   const QVariant& monthlyLimitCredits,
                                   const QVariant& lowBalanceThresholdCredits);
    Q_INVOKABLE void deleteAppBudget(const QString& app);

    // Checks a pasted token with the gateway before it replaces the token all of the maker's
    // apps share. Ends with manualTokenSaved(signedIn).
    void saveManualToken(const std::string& text);
    Q_INVOKABLE void saveManualToken(const QString& text);
    // Tells the gateway, removes the local token and shows signed out. Ends with signedOut().
    Q_INVOKABLE void signOut();

    void openBudgetsPage(VexaLanguage language);
    void openTopUpPage(VexaLanguage language);
    // In the current interface language.
    Q_INVOKABLE void openBudgetsPage();
    Q_INVOKABLE void openTopUpPage();

    // The balance a cloud reply reported; a value that is not finite counts as absent.
    void applyLiveBillingBalance(std::optional<double> availableUSD,
                                 std::optional<double> creditsAvailable);
    // For the clients and engines that receive replies: callable on any thread, returns at once
    // and applies the balance on the main thread (through the main queue) while the store exists.
    vexa_live_billing::Sink liveBillingSink();

    // Each cancels a running attempt first; the attempt ends with signInFinished().
    Q_INVOKABLE void startOneClickSignIn();
    Q_INVOKABLE void startDeviceSignIn();
    // Ends the running attempt and clears the sign-in state; lastError stays.
    Q_INVOKABLE void cancelPendingSignIn();

signals:
    void isSignedInChanged();
    void profileChanged();
    void activeAIProvidersChanged();
    void isRefreshingChanged();
    void isSigningInChanged();
    void isSavingBudgetChanged();
    void pendingConnectURLChanged();
    void pendingDeviceSignInChanged();
    void lastSyncedAtChanged();
    void lastErrorChanged();
    // isSignedIn or profile was assigned: the health status may differ.
    void accountStateChanged();

    void refreshFinished();
    void appBudgetSaved(bool ok);
    void appBudgetDeleted(bool ok);
    void manualTokenSaved(bool signedIn);
    void signedOut();
    // A sign-in attempt has ended, cancelled ones included.
    void signInFinished();

private:
    using Step = std::function<void()>;

    void runRefresh(Step then);
    void runBudgetChange(std::function<void(std::stop_token)> request,
                         void (VexaCreditsAccountStore::*finished)(bool));
    std::string resolvedBudgetApp(const std::optional<std::string>& app) const;
    void openPortalPage(std::optional<std::string> (*page)(std::string_view, VexaLanguage),
                        VexaLanguage language) const;
    // Every failure of a worker is shown the same way: its text becomes lastError.
    void showFailure(const std::exception_ptr& error);

    // At most one sign-in attempt is active. Starting or cancelling one moves signIn_ to a new
    // generation, so nothing of an older attempt reaches the store afterwards.
    void beginSignInAttempt();
    void finishSignInAttempt();
    void failSignInAttempt(const std::exception_ptr& error);
    void endDeviceSignIn(vexa_device_sign_in::Outcome outcome);
    // After the manager stored a token: refreshes, then ends the attempt if it is still active.
    void refreshThenFinishSignIn();

    void setSignedIn(bool value);
    void setProfile(std::optional<VexaCreditAccountProfile> value);
    void setActiveAIProviders(std::vector<VexaGatewayAIProvider> value);
    void setRefreshing(bool value);
    void setSigningIn(bool value);
    void setSavingBudget(bool value);
    void setPendingConnectURL(std::optional<std::string> value);
    void setPendingDeviceSignIn(std::optional<VexaDeviceSignInStart> value);
    void setLastSyncedNow();
    void setLastError(std::optional<std::string> value);

    VexaCreditsAccountManager& manager_;
    const PollTiming timing_;
    const double browserTimeoutSeconds_;

    bool isSignedIn_ = false;
    std::optional<VexaCreditAccountProfile> profile_;
    std::vector<VexaGatewayAIProvider> activeAIProviders_;
    bool isRefreshing_ = false;
    bool isSigningIn_ = false;
    bool isSavingBudget_ = false;
    std::optional<std::string> pendingConnectURL_;
    std::optional<VexaDeviceSignInStart> pendingDeviceSignIn_;
    std::optional<std::chrono::system_clock::time_point> lastSyncedAt_;
    std::optional<std::string> lastError_;
    bool hasActiveSignIn_ = false;

    // Last members: stopped and joined before the state above goes away. Account requests
    // (refresh, budgets, token, sign-out) are never cancelled while the store lives.
    VexaAsyncTask account_{this};
    VexaAsyncTask signIn_{this};
};
