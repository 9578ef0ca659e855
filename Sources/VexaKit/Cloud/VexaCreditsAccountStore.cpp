/*
 * Runs the account's blocking requests on two async tasks and brings the results back to the main
 * thread, where the setters at the end store them and emit a change signal when a value differs.
 * account_ carries refreshes, budget changes, tokens and sign-out; signIn_ carries the two sign-in
 * flows. Budget changes, an accepted token and an approved sign-in go on to runRefresh before they
 * announce success, so the views show what the gateway says. A sign-in starts in
 * beginSignInAttempt, and hasActiveSignIn_ with the generation of signIn_ decides whether a late
 * step still counts. Values such as the health status are worked out from profile_ and isSignedIn_
 * on every read.
 */
#include "VexaKit/Cloud/VexaCreditsAccountStore.hpp"

#include <QMetaObject>
#include <QQmlEngine>
#include <utility>

#include "VexaKit/Cloud/VexaCreditsError.hpp"
#include "VexaKit/Cloud/VexaFeedbackService.hpp"
#include "VexaKit/Cloud/VexaHTTPTransport.hpp"
#include "VexaKit/Cloud/VexaURL.hpp"
#include "VexaKit/Cloud/VexaURLOpener.hpp"
#include "VexaKit/Localization/VexaErrorText.hpp"
#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/UI/VexaQmlSingleton.hpp"
#include "VexaKit/UI/VexaQtJSON.hpp"
#include "VexaKit/Utilities/VexaMainQueue.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace {

constexpr std::string_view kFallbackAppName = "Trelvin";

using Run = VexaAsyncTask::Run;

// An exception_ptr can't be inspected directly, so the error is thrown again and sorted by type.
// `error` must hold an exception; rethrowing an empty one is undefined.
bool isUnauthorized(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const VexaCreditsError& failure) {
        return failure.kind() == VexaCreditsError::Kind::unauthorized;
    } catch (...) {
        // Any other type, such as a transport failure, is no rejection, so runRefresh leaves the
        // sign-in state and the profile as they were.
        return false;
    }
}

// Ends that show nothing: the attempt was cancelled inside the manager.
bool isCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const VexaCreditsError& failure) {
        return failure.kind() == VexaCreditsError::Kind::signInCancelled;
    } catch (const VexaHTTPError& failure) {
        // The transport reports a stopped request with its own type, so both types are checked;
        // otherwise a cancelled sign-in could show an error.
        return failure.kind() == VexaHTTPError::Kind::cancelled;
    } catch (...) {
        return false;
    }
}

// Called from the main thread for the derived values and from the sign-in worker, so it must not
// read the store's fields.
std::string processAppName() {
    return VexaFeedbackService::resolvedCurrentAppName(kFallbackAppName);
}

}  // namespace

// --- Life cycle ---

VexaCreditsAccountStore* VexaCreditsAccountStore::create(QQmlEngine*, QJSEngine*) {
    return VexaQmlSingleton<VexaCreditsAccountStore>::instance();
}

// Holds `manager` by reference and hands it to workers, so the manager must outlive the store.
VexaCreditsAccountStore::VexaCreditsAccountStore(VexaCreditsAccountManager& manager,
                                                 PollTiming timing, double browserTimeoutSeconds,
                                                 QObject* parent)
    : QObject(parent),
      manager_(manager),
      timing_(std::move(timing)),
      browserTimeoutSeconds_(browserTimeoutSeconds) {}

void VexaCreditsAccountStore::showFailure(const std::exception_ptr& error) {
    setLastError(vexaUserText(error));
}

// --- Derived values ---

std::string VexaCreditsAccountStore::currentAppName() const {
    return vexa_credits_rules::currentAppName(profile_, processAppName());
}

// An absent budget is wrapped too, so QML gets an item in either case.
VexaAppBudgetItem VexaCreditsAccountStore::currentAppBudget() const {
    return VexaAppBudgetItem(vexa_credits_rules::currentAppBudget(profile_, processAppName()));
}

QList<VexaBudgetWarningItem> VexaCreditsAccountStore::budgetWarnings() const {
    return vexa_qt::items<VexaBudgetWarningItem>(vexa_credits_rules::budgetWarnings(profile_));
}

VexaCreditsHealthStatus VexaCreditsAccountStore::healthStatus() const {
    return vexa_credits_rules::healthStatus(isSignedIn_, profile_, processAppName());
}

// Disconnected is neither warning nor critical, so a signed-out store without a profile raises no
// alert.
bool VexaCreditsAccountStore::hasWarningOrAlert() const {
    const auto status = healthStatus();
    return status == VexaCreditsHealthStatus::warning ||
           status == VexaCreditsHealthStatus::critical;
}

// --- QML values ---

QString VexaCreditsAccountStore::pendingConnectURLValue() const {
    return pendingConnectURL_ ? vexa_qt::text(*pendingConnectURL_) : QString();
}

QDateTime VexaCreditsAccountStore::lastSyncedAtValue() const {
    // An invalid date tells QML that no sync has happened yet.
    if (!lastSyncedAt_) return {};
    // QDateTime counts whole milliseconds, so the finer part is cut off: 1.2349 s after the epoch
    // becomes 1234 ms.
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(lastSyncedAt_->time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(milliseconds.count(), Qt::UTC);
}

QString VexaCreditsAccountStore::lastErrorValue() const {
    return lastError_ ? vexa_qt::text(*lastError_) : QString();
}

QString VexaCreditsAccountStore::currentAppNameValue() const {
    return vexa_qt::text(currentAppName());
}

QString VexaCreditsAccountStore::healthStatusValue() const {
    // No default case, so the compiler can warn when the enum gains a value that has no text here.
    switch (healthStatus()) {
        case VexaCreditsHealthStatus::disconnected:
            return QStringLiteral("disconnected");
        case VexaCreditsHealthStatus::healthy:
            return QStringLiteral("healthy");
        case VexaCreditsHealthStatus::warning:
            return QStringLiteral("warning");
        case VexaCreditsHealthStatus::critical:
            return QStringLiteral("critical");
    }
    // Reached only with a value outside the enum.
    return {};
}

// --- Refresh ---

void VexaCreditsAccountStore::refresh() {
    // When a refresh is already running, the signal comes before this call returns and marks the
    // end of this call, not of that refresh.
    runRefresh([this] { emit refreshFinished(); });
}

// `then` carries no result: it runs after success, without a token and after a failure alike, so a
// caller that cares reads the fields, as saveManualToken does with isSignedIn_.
void VexaCreditsAccountStore::runRefresh(Step then) {
    // The running refresh is not waited for.
    if (isRefreshing_) {
        then();
        return;
    }
    // Set before the worker starts, so that a second call in the meantime meets the check above.
    setRefreshing(true);
    account_.start(
        // Whether a token was there to ask with.
        [this](const Run& run) {
            // No token is an ordinary signed-out state, not an error, so it is returned rather
            // than thrown and clears the store without a message.
            if (!manager_.savedToken()) return false;
            auto profile = manager_.fetchProfile(std::nullopt, run.stopToken());
            // The worker must not touch the store's fields, so it posts a copy of the profile.
            // This is posted before the provider request, so the balance need not wait for the
            // second answer.
            run.post([this, profile] {
                setProfile(profile);
                setSignedIn(true);
                setLastSyncedNow();
                setLastError(std::nullopt);
            });
            // Without this inner try, a failed provider list would reach the failure handler
            // below, which shows an error and, on a rejection, signs the store out although the
            // profile has just loaded.
            try {
                auto answer = manager_.fetchAvailableAIProviders(std::nullopt, run.stopToken());
                run.post([this, providers = std::move(answer.providers)] {
                    setActiveAIProviders(providers);
                });
            } catch (const std::exception&) {
                // The last known list stays.
            }
            return true;
        },
        [this, then](bool hadToken) {
            // With a token the worker's posts carry the results, and there is nothing to clear.
            if (!hadToken) {
                setSignedIn(false);
                setProfile(std::nullopt);
                setActiveAIProviders({});
                setLastSyncedNow();
                setLastError(std::nullopt);
            }
            // Cleared before `then`, so a step that asks for another refresh is not turned away as
            // a duplicate.
            setRefreshing(false);
            then();
        },
        [this, then](const std::exception_ptr& error) {
            // Only a rejected token signs the store out; the token file stays as it is.
            if (isUnauthorized(error)) {
                setSignedIn(false);
                setProfile(std::nullopt);
            }
            // The sync time is left alone on failure: if the first refresh fails, it stays absent
            // and the next refreshIfStale tries again.
            showFailure(error);
            setRefreshing(false);
            then();
        });
}

// The checks run from cheap to costly: the token file is looked at last, once the age alone gives
// no reason to refresh.
void VexaCreditsAccountStore::refreshIfStale(double maxAgeSeconds) {
    if (isRefreshing_) {
        emit refreshFinished();
        return;
    }
    if (!lastSyncedAt_) {
        refresh();
        return;
    }
    const double age =
        std::chrono::duration<double>(std::chrono::system_clock::now() - *lastSyncedAt_).count();
    // Written so that an age or limit that is not a number refreshes.
    if (!(age < maxAgeSeconds)) {
        refresh();
        return;
    }
    // Another app of the suite may have signed in or out through the shared token file.
    if (manager_.savedToken().has_value() != isSignedIn_) {
        refresh();
        return;
    }
    emit refreshFinished();
}

// --- Budgets ---

std::string VexaCreditsAccountStore::resolvedBudgetApp(
    const std::optional<std::string>& app) const {
    // " Notes " gives "Notes"; a text of blanks falls through to the current app. The result is
    // copied because the trimmed view points into `app`.
    if (app) {
        const std::string_view trimmed = vexa_unicode::trimmed(*app);
        if (!trimmed.empty()) return std::string(trimmed);
    }
    return currentAppName();
}

void VexaCreditsAccountStore::saveAppBudget(std::optional<std::string> app,
                                            std::optional<double> dailyLimitCredits,
                                            std::optional<double> monthlyLimitCredits,
                                            std::optional<double> lowBalanceThresholdCredits) {
    // Saving and removing share this flag, so each refuses the other. A refusal is signalled
    // before the call returns and leaves lastError as it was.
    if (isSavingBudget_) {
        emit appBudgetSaved(false);
        return;
    }
    setSavingBudget(true);
    // The target is resolved while the lambda is built, on the main thread, because it may read
    // profile_, which the worker must not do.
    runBudgetChange(
        [this, target = resolvedBudgetApp(app), dailyLimitCredits, monthlyLimitCredits,
         lowBalanceThresholdCredits](std::stop_token stop) {
            manager_.saveAppBudget(target, dailyLimitCredits, monthlyLimitCredits,
                                   lowBalanceThresholdCredits, std::nullopt, std::move(stop));
        },
        &VexaCreditsAccountStore::appBudgetSaved);
}

void VexaCreditsAccountStore::deleteAppBudget(std::optional<std::string> app) {
    if (isSavingBudget_) {
        emit appBudgetDeleted(false);
        return;
    }
    setSavingBudget(true);
    runBudgetChange(
        [this, target = resolvedBudgetApp(app)](std::stop_token stop) {
            manager_.deleteAppBudget(target, std::nullopt, std::move(stop));
        },
        &VexaCreditsAccountStore::appBudgetDeleted);
}

// Undefined arrives as an invalid variant and null as a null one; both mean no cap. The text "250"
// becomes 250, and 0 stays a cap of 0 rather than turning into none.
void VexaCreditsAccountStore::saveAppBudget(const QString& app, const QVariant& dailyLimitCredits,
                                            const QVariant& monthlyLimitCredits,
                                            const QVariant& lowBalanceThresholdCredits) {
    const auto number = [](const QVariant& value) -> std::optional<double> {
        bool ok = false;
        const double result = value.toDouble(&ok);
        return value.isNull() || !value.isValid() || !ok ? std::nullopt
                                                         : std::optional<double>(result);
    };
    saveAppBudget(app.toStdString(), number(dailyLimitCredits), number(monthlyLimitCredits),
                  number(lowBalanceThresholdCredits));
}

void VexaCreditsAccountStore::deleteAppBudget(const QString& app) {
    // Picks the std::string overload; an empty name becomes the current app in resolvedBudgetApp.
    deleteAppBudget(std::optional<std::string>(app.toStdString()));
}

// `finished` points to the signal to emit, which lets saving and removing share this path. True
// speaks for the budget request alone: if the refresh after it fails, the signal is still true and
// lastError holds the refresh's message.
void VexaCreditsAccountStore::runBudgetChange(std::function<void(std::stop_token)> request,
                                              void (VexaCreditsAccountStore::*finished)(bool)) {
    account_.start([request = std::move(request)](const Run& run) { request(run.stopToken()); },
                   [this, finished] {
                       setLastError(std::nullopt);
                       // Still saving while the refresh runs.
                       runRefresh([this, finished] {
                           setSavingBudget(false);
                           emit(this->*finished)(true);
                       });
                   },
                   [this, finished](const std::exception_ptr& error) {
                       showFailure(error);
                       // The flag drops before the signal, so a handler may start the next budget
                       // change at once.
                       setSavingBudget(false);
                       emit(this->*finished)(false);
                   });
}

// --- Token and sign-out ---

void VexaCreditsAccountStore::saveManualToken(const std::string& text) {
    const std::string token(vexa_unicode::trimmed(text));
    // Checked before anything is cancelled, so an unusable paste leaves a running sign-in alone.
    if (!VexaCreditsAccountManager::isStorableToken(token)) {
        setLastError(vexaText("Please paste a valid Trelvin token.",
                              "Lütfen geçerli bir Trelvin jetonu yapıştırın.",
                              VexaLanguage::current()));
        emit manualTokenSaved(false);
        return;
    }
    // Ends a running sign-in, so that its outcome can't show up over that of the pasted token.
    cancelPendingSignIn();
    account_.start(
        // The token all of the maker's apps share is replaced only by one the gateway accepts;
        // a rejection or a network failure keeps the old one.
        [this, token](const Run& run) {
            // The profile itself is dropped: this call matters because it throws when the token is
            // refused, and then saveToken is not reached.
            manager_.fetchProfile(token, run.stopToken());
            return manager_.saveToken(token);
        },
        [this](bool saved) {
            if (!saved) {
                setLastError(VexaCreditsAccountManager::tokenNotSavedError().errorDescription());
                emit manualTokenSaved(false);
                return;
            }
            // isSignedIn_ is read when the refresh step runs, not here, so the signal reports the
            // state the refresh left.
            runRefresh([this] { emit manualTokenSaved(isSignedIn_); });
        },
        [this](const std::exception_ptr& error) {
            showFailure(error);
            emit manualTokenSaved(false);
        });
}

void VexaCreditsAccountStore::saveManualToken(const QString& text) {
    saveManualToken(text.toStdString());
}

// signedOut() marks the end of the operation, not its success: after a failure the profile and
// sign-in state stay and lastError says why.
void VexaCreditsAccountStore::signOut() {
    cancelPendingSignIn();
    const auto signedOutNow = [this] {
        setSignedIn(false);
        setProfile(std::nullopt);
        setActiveAIProviders({});
        // Not none: a refreshIfStale soon after stays quiet unless a token appears.
        setLastSyncedNow();
        setLastError(std::nullopt);
        emit signedOut();
    };
    account_.start([this](const Run& run) { manager_.signOut(run.stopToken()); }, signedOutNow,
                   [this](const std::exception_ptr& error) {
                       showFailure(error);
                       emit signedOut();
                   });
}

// --- Portal pages ---

void VexaCreditsAccountStore::openPortalPage(std::optional<std::string> (*page)(std::string_view,
                                                                                VexaLanguage),
                                             VexaLanguage language) const {
    // Before a profile is loaded the built-in portal address serves, so the pages open while
    // signed out too.
    const std::string base =
        profile_ ? profile_->portalUrl : std::string(VexaCreditsAccountManager::defaultPortalURL);
    // `page` builds the address for one portal page; when it returns none, nothing opens and no
    // error is set.
    const auto url = page(base, language);
    // The profile's portal address comes from the server.
    if (url && vexa_url_opener::isSafeServerURL(*url)) vexa_url_opener::open(*url);
}

void VexaCreditsAccountStore::openBudgetsPage(VexaLanguage language) {
    openPortalPage(&VexaCreditsAccountManager::budgetsURL, language);
}

void VexaCreditsAccountStore::openTopUpPage(VexaLanguage language) {
    openPortalPage(&VexaCreditsAccountManager::topUpURL, language);
}

void VexaCreditsAccountStore::openBudgetsPage() { openBudgetsPage(VexaLanguage::current()); }

void VexaCreditsAccountStore::openTopUpPage() { openTopUpPage(VexaLanguage::current()); }

// --- Live balance ---

void VexaCreditsAccountStore::applyLiveBillingBalance(std::optional<double> availableUSD,
                                                      std::optional<double> creditsAvailable) {
    auto next = vexa_credits_rules::profileWithLiveBalance(
        profile_, availableUSD, creditsAvailable, VexaCreditsAccountManager::defaultPortalURL);
    // Without a usable amount nothing changes, the sync time included.
    if (!next) return;
    setProfile(std::move(next));
    // With no profile loaded, a reply of 1500 credits yields a minimal profile marked low, being
    // below 2000, and the store counts as signed in from here.
    setSignedIn(true);
    // Counts as a sync, so refreshIfStale measures its age from this reply.
    setLastSyncedNow();
}

vexa_live_billing::Sink VexaCreditsAccountStore::liveBillingSink() {
    // The sink may outlive the store, so it holds a QPointer. That is tested inside the queued
    // step, on the thread the store lives on, so the store can't go away between the test and the
    // call.
    return [store = QPointer<VexaCreditsAccountStore>(this)](
               std::optional<double> availableUSD, std::optional<double> creditsAvailable) {
        // Queued, never waited for: the thread that read the reply goes on at once.
        vexa_main_queue::post([store, availableUSD, creditsAvailable] {
            if (store) store->applyLiveBillingBalance(availableUSD, creditsAvailable);
        });
    };
}

// --- Sign-in ---

void VexaCreditsAccountStore::beginSignInAttempt() {
    // Must come first: cancelling resets the flags and pending values, and would wipe the new
    // attempt's state if it ran later.
    cancelPendingSignIn();
    setSigningIn(true);
    setLastError(std::nullopt);
    hasActiveSignIn_ = true;
}

// With no attempt running this just resets the fields and announces no end. When a new attempt
// replaces a running one, the old one's queued signInFinished() arrives after the new one has
// begun, so listeners should read isSigningIn before treating it as the end.
void VexaCreditsAccountStore::cancelPendingSignIn() {
    if (hasActiveSignIn_) {
        // Nothing of the attempt reaches the store any more; its worker ends on its own.
        signIn_.cancel();
        hasActiveSignIn_ = false;
        // Its end is announced after this call returns, as an end of its own would be.
        QMetaObject::invokeMethod(
            this, [this] { emit signInFinished(); }, Qt::QueuedConnection);
    }
    setSigningIn(false);
    setPendingConnectURL(std::nullopt);
    setPendingDeviceSignIn(std::nullopt);
}

// The state is cleared before the signal, so a handler sees an idle store and may start another
// attempt. With hasActiveSignIn_ false, a later cancel does not announce the same end twice.
void VexaCreditsAccountStore::finishSignInAttempt() {
    hasActiveSignIn_ = false;
    setSigningIn(false);
    setPendingConnectURL(std::nullopt);
    setPendingDeviceSignIn(std::nullopt);
    emit signInFinished();
}

// A cancelled attempt leaves no message but still ends like the others, so the busy flag and
// pending values are cleared.
void VexaCreditsAccountStore::failSignInAttempt(const std::exception_ptr& error) {
    if (!isCancellation(error)) showFailure(error);
    finishSignInAttempt();
}

void VexaCreditsAccountStore::refreshThenFinishSignIn() {
    // The manager has stored the token.
    runRefresh([this, generation = signIn_.generation()] {
        if (signIn_.isCurrent(generation) && hasActiveSignIn_) finishSignInAttempt();
    });
}

void VexaCreditsAccountStore::startOneClickSignIn() {
    beginSignInAttempt();
    // Read on the main thread before the worker starts, since profile_ may change while it runs.
    const std::string portalBase =
        profile_ ? profile_->portalUrl : std::string(VexaCreditsAccountManager::defaultPortalURL);
    signIn_.start(
        [this, portalBase](const Run& run) {
            // Blocks the worker until the browser flow ends. The callback holds `run` by
            // reference, so it must not be called after this returns.
            manager_.startOneClickSignIn(
                portalBase, browserTimeoutSeconds_, true,
                [this, &run](const std::string& url) {
                    run.post([this, url] { setPendingConnectURL(url); });
                },
                run.stopToken());
        },
        [this] { refreshThenFinishSignIn(); },
        [this](const std::exception_ptr& error) { failSignInAttempt(error); });
}

void VexaCreditsAccountStore::startDeviceSignIn() {
    beginSignInAttempt();
    signIn_.start(
        [this](const Run& run) {
            const VexaDeviceSignInStart start =
                manager_.startDeviceSignIn(processAppName(), run.stopToken());
            // Posted before the wait, so the views can show the code while the worker polls.
            run.post([this, start] { setPendingDeviceSignIn(start); });

            // The complete address (with the code filled in) when it is a URL, else the plain
            // one. It comes from the server: only https, or http to this machine, is opened.
            std::string page;
            if (VexaURL::parse(start.verificationURIComplete)) {
                page = start.verificationURIComplete;
            } else if (VexaURL::parse(start.verificationURI)) {
                page = start.verificationURI;
            }
            // The stop check keeps a browser page from opening after the user cancelled during the
            // request. If no page can be opened, the wait goes on all the same, as the code is
            // already on its way to the views.
            if (!page.empty() && !run.stopToken().stop_requested() &&
                vexa_url_opener::isSafeServerURL(page)) {
                vexa_url_opener::open(page);
            }
            // Blocks the worker until the outcome is known. By the constants in the rules header,
            // an interval of 5 s grows with repeated slow-downs to 8, 11, 14, 17 and then 20 s,
            // where it stays. `start` is held by reference, which works because it lives on this
            // stack for the whole wait.
            return vexa_device_sign_in::waitForApproval(
                start,
                [this, &start](std::stop_token stop) {
                    return manager_.pollDeviceSignIn(start.deviceCode, std::move(stop));
                },
                timing_, run.stopToken());
        },
        [this](vexa_device_sign_in::Outcome outcome) { endDeviceSignIn(outcome); },
        [this](const std::exception_ptr& error) { failSignInAttempt(error); });
}

void VexaCreditsAccountStore::endDeviceSignIn(vexa_device_sign_in::Outcome outcome) {
    using Outcome = vexa_device_sign_in::Outcome;
    // The message is set before the attempt finishes, so a handler of signInFinished() can already
    // read it.
    const auto endWithText = [this](std::string_view en, std::string_view tr) {
        setLastError(vexaText(en, tr, VexaLanguage::current()));
        finishSignInAttempt();
    };
    switch (outcome) {
        case Outcome::approved:
            // The used code disappears at once, while isSigningIn stays true until the refresh is
            // done.
            setPendingDeviceSignIn(std::nullopt);
            refreshThenFinishSignIn();
            return;
        case Outcome::denied:
            endWithText("Device connection was denied.", "Cihaz bağlantısı reddedildi.");
            return;
        case Outcome::expired:
            endWithText("Device approval code expired.", "Onay kodunun süresi doldu.");
            return;
        case Outcome::cancelled:
            // Ends without a message and leaves lastError as it is.
            finishSignInAttempt();
            return;
    }
}

// --- Published properties: each is announced when its value changes. ---

void VexaCreditsAccountStore::setSignedIn(bool value) {
    // The setters emit at once, one field at a time: when a sign-out clears this first, a handler
    // still sees the old profile.
    if (isSignedIn_ == value) return;
    isSignedIn_ = value;
    emit isSignedInChanged();
    emit accountStateChanged();
}

void VexaCreditsAccountStore::setProfile(std::optional<VexaCreditAccountProfile> value) {
    if (profile_ == value) return;
    profile_ = std::move(value);
    // Also the notification for currentAppName, currentAppBudget and budgetWarnings, which are
    // derived from the profile.
    emit profileChanged();
    emit accountStateChanged();
}

void VexaCreditsAccountStore::setActiveAIProviders(std::vector<VexaGatewayAIProvider> value) {
    // Compares element by element, so the same providers in another order count as a change.
    if (activeAIProviders_ == value) return;
    activeAIProviders_ = std::move(value);
    emit activeAIProvidersChanged();
}

void VexaCreditsAccountStore::setRefreshing(bool value) {
    if (isRefreshing_ == value) return;
    isRefreshing_ = value;
    emit isRefreshingChanged();
}

void VexaCreditsAccountStore::setSigningIn(bool value) {
    if (isSigningIn_ == value) return;
    isSigningIn_ = value;
    emit isSigningInChanged();
}

void VexaCreditsAccountStore::setSavingBudget(bool value) {
    if (isSavingBudget_ == value) return;
    isSavingBudget_ = value;
    emit isSavingBudgetChanged();
}

void VexaCreditsAccountStore::setPendingConnectURL(std::optional<std::string> value) {
    if (pendingConnectURL_ == value) return;
    pendingConnectURL_ = std::move(value);
    emit pendingConnectURLChanged();
}

void VexaCreditsAccountStore::setPendingDeviceSignIn(std::optional<VexaDeviceSignInStart> value) {
    if (pendingDeviceSignIn_ == value) return;
    pendingDeviceSignIn_ = std::move(value);
    emit pendingDeviceSignInChanged();
}

void VexaCreditsAccountStore::setLastSyncedNow() {
    const auto now = std::chrono::system_clock::now();
    // Each sync moves the time, so this is announced even when the profile came back unchanged.
    if (lastSyncedAt_ == now) return;
    lastSyncedAt_ = now;
    emit lastSyncedAtChanged();
}

void VexaCreditsAccountStore::setLastError(std::optional<std::string> value) {
    // The same message twice in a row gives no second signal; a listener that needs to notice each
    // failure should use the operation's end signal.
    if (lastError_ == value) return;
    lastError_ = std::move(value);
    emit lastErrorChanged();
}
