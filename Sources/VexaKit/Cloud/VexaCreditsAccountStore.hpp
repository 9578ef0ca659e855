// The observable face of the cloud account for the credits views and the wallet card: signed in
// or not, the profile with balance, budgets and warnings, the gateway's AI providers, busy
// flags and the last error, plus the operations the views trigger and both sign-in flows.
// Keeps nothing on disk: the account manager owns the token file and every request.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "VexaKit/Cloud/VexaCreditsAccount.hpp"
#include "VexaKit/Cloud/VexaCreditsAccountManager.hpp"
#include "VexaKit/Localization/VexaLanguage.hpp"

class QJSEngine;
class QQmlEngine;

// Lives on the main thread; every property changes there and announces each assignment. The
// manager's blocking requests run on worker threads of the store and come back through queued
// calls, so operations return at once and report their end through the signals below.
class VexaCreditsAccountStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isSignedIn READ isSignedIn NOTIFY isSignedInChanged)
    Q_PROPERTY(QVariantMap profile READ profileValue NOTIFY profileChanged)
    Q_PROPERTY(
        QVariantList activeAIProviders READ activeAIProvidersValue NOTIFY activeAIProvidersChanged)
    Q_PROPERTY(bool isRefreshing READ isRefreshing NOTIFY isRefreshingChanged)
    Q_PROPERTY(bool isSigningIn READ isSigningIn NOTIFY isSigningInChanged)
    Q_PROPERTY(bool isSavingBudget READ isSavingBudget NOTIFY isSavingBudgetChanged)
    Q_PROPERTY(
        QString pendingConnectURL READ pendingConnectURLValue NOTIFY pendingConnectURLChanged)
    Q_PROPERTY(QVariantMap pendingDeviceSignIn READ pendingDeviceSignInValue NOTIFY
                   pendingDeviceSignInChanged)
    Q_PROPERTY(QDateTime lastSyncedAt READ lastSyncedAtValue NOTIFY lastSyncedAtChanged)
    Q_PROPERTY(QString lastError READ lastErrorValue NOTIFY lastErrorChanged)
    Q_PROPERTY(QString currentAppName READ currentAppNameValue NOTIFY profileChanged)
    Q_PROPERTY(QVariantMap currentAppBudget READ currentAppBudgetValue NOTIFY profileChanged)
    Q_PROPERTY(QVariantList budgetWarnings READ budgetWarningsValue NOTIFY profileChanged)
    Q_PROPERTY(QString healthStatus READ healthStatusValue NOTIFY accountStateChanged)
    Q_PROPERTY(bool hasWarningOrAlert READ hasWarningOrAlert NOTIFY accountStateChanged)

public:
    using Clock = std::chrono::steady_clock;
    // How the device sign-in waits between polls; tests put a scripted clock in its place.
    struct PollTiming {
        std::function<Clock::time_point()> now;
        // Sleeps `interval`; false when `stop` fired first.
        std::function<bool(std::chrono::seconds interval, std::stop_token stop)> sleep;

        static PollTiming real();
    };

    // Browser sign-in: the manager waits this long for the portal's redirect.
    static constexpr double browserSignInTimeoutSeconds = 180.0;
    // Device sign-in bounds: the poll interval and the approval window.
    static constexpr std::int64_t minimumPollIntervalSeconds = 3;
    static constexpr std::int64_t slowDownStepSeconds = 3;
    static constexpr std::int64_t slowDownCeilingSeconds = 20;
    static constexpr std::int64_t minimumApprovalSeconds = 60;
    // Far beyond any real answer; keeps absurd ones from overflowing the clock.
    static constexpr std::int64_t maximumWaitSeconds = 86'400;

    // The store over the shared manager, created on first use (on the main thread) and never
    // released.
    static VexaCreditsAccountStore& shared();
    // QML's access to the shared store; C++ keeps ownership.
    static VexaCreditsAccountStore* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);
    // Routes the balance that cloud chat replies report to the shared store's
    // applyLiveBillingBalance on the main thread. The desktop app calls it once at start-up.
    static void installLiveBillingHandler();

    // Starts signed out with nothing loaded; does not refresh.
    explicit VexaCreditsAccountStore(VexaCreditsAccountManager& manager,
                                     PollTiming timing = PollTiming::real(),
                                     QObject* parent = nullptr);
    // Cancels running requests and sign-ins and waits for their workers; their results are
    // dropped.
    ~VexaCreditsAccountStore() override;

    bool isSignedIn() const { return isSignedIn_; }
    const std::optional<VexaCreditAccountProfile>& profile() const { return profile_; }
    const std::vector<VexaGatewayAIProvider>& activeAIProviders() const {
        return activeAIProviders_;
    }
    bool isRefreshing() const { return isRefreshing_; }
    bool isSigningIn() const { return isSigningIn_; }
    bool isSavingBudget() const { return isSavingBudget_; }
    const std::optional<std::string>& pendingConnectURL() const { return pendingConnectURL_; }
    const std::optional<VexaDeviceSignInStart>& pendingDeviceSignIn() const {
        return pendingDeviceSignIn_;
    }
    const std::optional<std::chrono::system_clock::time_point>& lastSyncedAt() const {
        return lastSyncedAt_;
    }
    const std::optional<std::string>& lastError() const { return lastError_; }

    // Derived on every read.
    std::string currentAppName() const;
    std::optional<VexaAppBudgetStatus> currentAppBudget() const;
    std::vector<VexaBudgetWarning> budgetWarnings() const;
    VexaCreditsHealthStatus healthStatus() const;
    bool hasWarningOrAlert() const;

    // The values as QML reads them; an absent record is an empty map or text.
    QVariantMap profileValue() const;
    QVariantList activeAIProvidersValue() const;
    QString pendingConnectURLValue() const;
    QVariantMap pendingDeviceSignInValue() const;
    QDateTime lastSyncedAtValue() const;
    QString lastErrorValue() const;
    QString currentAppNameValue() const;
    QVariantMap currentAppBudgetValue() const;
    QVariantList budgetWarningsValue() const;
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

    // Runs `body` on a worker thread of the store; its stop token fires when the store goes.
    void startWorker(std::function<void(std::stop_token)> body);
    // Queues `step` for the main thread; dropped when the store is gone by then.
    void onMainThread(Step step);
    void runRefresh(Step then);
    void runBudgetChange(std::function<void(std::stop_token)> request,
                         void (VexaCreditsAccountStore::*finished)(bool));
    std::string resolvedBudgetApp(const std::optional<std::string>& app) const;
    void openPortalPage(std::optional<std::string> (*page)(std::string_view, VexaLanguage),
                        VexaLanguage language) const;

    // Sign-in attempts: the active one's id, 0 when none. Steps of an attempt that is no longer
    // the active one change nothing, so an older attempt never disturbs a newer one.
    std::uint64_t beginSignInAttempt();
    bool isActiveAttempt(std::uint64_t attempt) const { return attempt == activeAttempt_; }
    void finishSignInAttempt(std::uint64_t attempt);
    void failSignInAttempt(std::uint64_t attempt, const std::exception_ptr& error,
                           const std::stop_token& stop);
    void runDeviceSignIn(std::uint64_t attempt, std::stop_token stop);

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

    std::uint64_t activeAttempt_ = 0;
    std::uint64_t lastAttempt_ = 0;
    std::stop_source attemptStop_;

    struct Worker {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    // Last member: stopped and joined before the state above goes away.
    std::list<Worker> workers_;
};
