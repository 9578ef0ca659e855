#include "VexaKit/Cloud/VexaCreditsAccountStore.hpp"

#include <QMetaObject>
#include <QQmlEngine>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <utility>

#include "VexaKit/Cloud/VexaCreditsError.hpp"
#include "VexaKit/Cloud/VexaFeedbackService.hpp"
#include "VexaKit/Cloud/VexaHTTPTransport.hpp"
#include "VexaKit/Cloud/VexaLiveBillingBalance.hpp"
#include "VexaKit/Cloud/VexaURL.hpp"
#include "VexaKit/Cloud/VexaURLOpener.hpp"
#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/UI/VexaQtJSON.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace {

constexpr std::string_view kFallbackAppName = "Trelvin";
// 2000 credits of 1000 micro-units: below it a balance made from a live reply is low.
constexpr std::int64_t kLowBalanceMicros = 2'000'000;

// The device sign-in loop's own way out when its attempt is cancelled.
struct AttemptCancelled {};

std::string describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const VexaCreditsError& failure) {
        return failure.errorDescription();
    } catch (const VexaLocalizedError& failure) {
        return failure.localizedDescription(VexaLanguage::current());
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        return vexaText("Unknown error.", "Bilinmeyen hata.", VexaLanguage::current());
    }
}

bool isUnauthorized(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const VexaCreditsError& failure) {
        return failure.kind() == VexaCreditsError::Kind::unauthorized;
    } catch (...) {
        return false;
    }
}

// Ends that show nothing: the attempt was cancelled, by the store or inside the manager.
bool isCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const AttemptCancelled&) {
        return true;
    } catch (const VexaCreditsError& failure) {
        return failure.kind() == VexaCreditsError::Kind::signInCancelled;
    } catch (const VexaHTTPError& failure) {
        return failure.kind() == VexaHTTPError::Kind::cancelled;
    } catch (...) {
        return false;
    }
}

std::optional<double> finiteOrAbsent(std::optional<double> value) {
    return value && std::isfinite(*value) ? value : std::nullopt;
}

// `value` × `scale` rounded half away from zero, 0 when negative; absent when out of range.
std::optional<std::int64_t> microUnits(std::optional<double> value, double scale) {
    if (!value) return std::nullopt;
    const double scaled = std::round(*value * scale);
    if (!std::isfinite(scaled) || scaled >= 9.223372036854775808e18) return std::nullopt;
    return scaled <= 0 ? 0 : static_cast<std::int64_t>(scaled);
}

QVariantMap mapFromJSON(const Json& json) { return vexa_qt::variantFromJSON(json).toMap(); }

}  // namespace

// --- Timing ---

VexaCreditsAccountStore::PollTiming VexaCreditsAccountStore::PollTiming::real() {
    return {[] { return Clock::now(); },
            [](std::chrono::seconds interval, std::stop_token stop) {
                std::mutex lock;
                std::condition_variable_any wake;
                std::unique_lock held(lock);
                wake.wait_for(held, stop, interval, [] { return false; });
                return !stop.stop_requested();
            }};
}

// --- Life cycle ---

VexaCreditsAccountStore& VexaCreditsAccountStore::shared() {
    // Never released: views and QML hold it until the process ends.
    static VexaCreditsAccountStore* const store =
        std::make_unique<VexaCreditsAccountStore>(VexaCreditsAccountManager::shared()).release();
    return *store;
}

VexaCreditsAccountStore* VexaCreditsAccountStore::create(QQmlEngine*, QJSEngine*) {
    VexaCreditsAccountStore* store = &shared();
    QJSEngine::setObjectOwnership(store, QJSEngine::CppOwnership);
    return store;
}

void VexaCreditsAccountStore::installLiveBillingHandler() {
    // Created here, on the main thread, so that the store belongs to it.
    VexaCreditsAccountStore& store = shared();
    vexa_live_billing::installHandler(
        [&store](std::optional<double> availableUSD, std::optional<double> creditsAvailable) {
            // Queued rather than waited for: the engine's stream thread never blocks on views.
            QMetaObject::invokeMethod(
                &store,
                [&store, availableUSD, creditsAvailable] {
                    store.applyLiveBillingBalance(availableUSD, creditsAvailable);
                },
                Qt::QueuedConnection);
        });
}

VexaCreditsAccountStore::VexaCreditsAccountStore(VexaCreditsAccountManager& manager,
                                                 PollTiming timing, QObject* parent)
    : QObject(parent), manager_(manager), timing_(std::move(timing)) {}

VexaCreditsAccountStore::~VexaCreditsAccountStore() {
    attemptStop_.request_stop();
    for (auto& worker : workers_) worker.thread.request_stop();
    for (auto& worker : workers_) {
        if (worker.thread.joinable()) worker.thread.join();
    }
}

void VexaCreditsAccountStore::startWorker(std::function<void(std::stop_token)> body) {
    workers_.remove_if([](const Worker& worker) { return worker.done->load(); });
    auto done = std::make_shared<std::atomic<bool>>(false);
    workers_.push_back({std::jthread([body = std::move(body), done](std::stop_token stop) {
                            try {
                                body(std::move(stop));
                            } catch (...) {
                                // Bodies report their own failures; nothing may end the process.
                            }
                            done->store(true);
                        }),
                        done});
}

void VexaCreditsAccountStore::onMainThread(Step step) {
    // Queued calls to this object run in the order posted and are dropped once it is gone.
    QMetaObject::invokeMethod(this, std::move(step), Qt::QueuedConnection);
}

// --- Derived values ---

std::string VexaCreditsAccountStore::currentAppName() const {
    if (profile_ && profile_->currentAppBudget && !profile_->currentAppBudget->app.empty()) {
        return profile_->currentAppBudget->app;
    }
    return VexaFeedbackService::resolvedCurrentAppName(kFallbackAppName);
}

std::optional<VexaAppBudgetStatus> VexaCreditsAccountStore::currentAppBudget() const {
    if (!profile_) return std::nullopt;
    if (profile_->currentAppBudget) return profile_->currentAppBudget;
    if (!profile_->appBudgets) return std::nullopt;
    const std::string name = VexaFeedbackService::resolvedCurrentAppName(kFallbackAppName);
    for (const auto& budget : *profile_->appBudgets) {
        if (vexa_unicode::equalsIgnoringCase(budget.app, name)) return budget;
    }
    return std::nullopt;
}

std::vector<VexaBudgetWarning> VexaCreditsAccountStore::budgetWarnings() const {
    if (!profile_ || !profile_->budgetWarnings) return {};
    return *profile_->budgetWarnings;
}

VexaCreditsHealthStatus VexaCreditsAccountStore::healthStatus() const {
    using Status = VexaCreditsHealthStatus;
    if (!isSignedIn_ || !profile_) return Status::disconnected;
    if (profile_->availableMicros < 1) return Status::critical;
    const auto budget = currentAppBudget();
    if (budget && budget->exceeded) return Status::critical;
    const auto warnings = budgetWarnings();
    if (std::any_of(warnings.begin(), warnings.end(),
                    [](const VexaBudgetWarning& warning) { return warning.isCritical(); })) {
        return Status::critical;
    }
    // A ratio that is not a number compares false and so does not count.
    const auto nearCap = [](std::optional<double> ratio) { return ratio && *ratio >= 0.8; };
    if (budget) {
        if (nearCap(budget->effectiveDailyRatio()) || nearCap(budget->effectiveMonthlyRatio()) ||
            budget->nearLimit || profile_->lowBalance) {
            return Status::warning;
        }
    } else if (profile_->lowBalance) {
        return Status::warning;
    }
    if (!warnings.empty()) return Status::warning;
    return Status::healthy;
}

bool VexaCreditsAccountStore::hasWarningOrAlert() const {
    const auto status = healthStatus();
    return status == VexaCreditsHealthStatus::warning ||
           status == VexaCreditsHealthStatus::critical;
}

// --- QML values ---

QVariantMap VexaCreditsAccountStore::profileValue() const {
    return profile_ ? mapFromJSON(Json(*profile_)) : QVariantMap();
}

QVariantList VexaCreditsAccountStore::activeAIProvidersValue() const {
    return vexa_qt::variantFromJSON(Json(activeAIProviders_)).toList();
}

QString VexaCreditsAccountStore::pendingConnectURLValue() const {
    return pendingConnectURL_ ? vexa_qt::text(*pendingConnectURL_) : QString();
}

QVariantMap VexaCreditsAccountStore::pendingDeviceSignInValue() const {
    return pendingDeviceSignIn_ ? mapFromJSON(Json(*pendingDeviceSignIn_)) : QVariantMap();
}

QDateTime VexaCreditsAccountStore::lastSyncedAtValue() const {
    if (!lastSyncedAt_) return {};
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

QVariantMap VexaCreditsAccountStore::currentAppBudgetValue() const {
    const auto budget = currentAppBudget();
    return budget ? mapFromJSON(Json(*budget)) : QVariantMap();
}

QVariantList VexaCreditsAccountStore::budgetWarningsValue() const {
    return vexa_qt::variantFromJSON(Json(budgetWarnings())).toList();
}

QString VexaCreditsAccountStore::healthStatusValue() const {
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
    return {};
}

// --- Refresh ---

void VexaCreditsAccountStore::refresh() {
    runRefresh([this] { emit refreshFinished(); });
}

void VexaCreditsAccountStore::runRefresh(Step then) {
    // The running refresh is not waited for.
    if (isRefreshing_) {
        then();
        return;
    }
    setRefreshing(true);
    startWorker([this, then = std::move(then)](std::stop_token stop) {
        if (!manager_.savedToken()) {
            onMainThread([this, then] {
                setSignedIn(false);
                setProfile(std::nullopt);
                setActiveAIProviders({});
                setLastSyncedNow();
                setLastError(std::nullopt);
                setRefreshing(false);
                then();
            });
            return;
        }
        try {
            auto profile = manager_.fetchProfile(std::nullopt, stop);
            onMainThread([this, profile = std::move(profile)]() mutable {
                setProfile(std::move(profile));
                setSignedIn(true);
                setLastSyncedNow();
                setLastError(std::nullopt);
            });
        } catch (...) {
            onMainThread([this, then, error = std::current_exception()] {
                // Only a rejected token signs the store out; the token file stays as it is.
                if (isUnauthorized(error)) {
                    setSignedIn(false);
                    setProfile(std::nullopt);
                }
                setLastError(describe(error));
                setRefreshing(false);
                then();
            });
            return;
        }
        try {
            auto answer = manager_.fetchAvailableAIProviders(std::nullopt, stop);
            onMainThread([this, providers = std::move(answer.providers)]() mutable {
                setActiveAIProviders(std::move(providers));
            });
        } catch (...) {
            // The last known list stays.
        }
        onMainThread([this, then] {
            setRefreshing(false);
            then();
        });
    });
}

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
    if (isSavingBudget_) {
        emit appBudgetSaved(false);
        return;
    }
    setSavingBudget(true);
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
    deleteAppBudget(std::optional<std::string>(app.toStdString()));
}

void VexaCreditsAccountStore::runBudgetChange(std::function<void(std::stop_token)> request,
                                              void (VexaCreditsAccountStore::*finished)(bool)) {
    startWorker([this, request = std::move(request), finished](std::stop_token stop) {
        try {
            request(std::move(stop));
        } catch (...) {
            onMainThread([this, finished, error = std::current_exception()] {
                setLastError(describe(error));
                setSavingBudget(false);
                emit(this->*finished)(false);
            });
            return;
        }
        onMainThread([this, finished] {
            setLastError(std::nullopt);
            // Still saving while the refresh runs.
            runRefresh([this, finished] {
                setSavingBudget(false);
                emit(this->*finished)(true);
            });
        });
    });
}

// --- Token and sign-out ---

void VexaCreditsAccountStore::saveManualToken(const std::string& text) {
    const std::string token(vexa_unicode::trimmed(text));
    if (!VexaCreditsAccountManager::isStorableToken(token)) {
        setLastError(vexaText("Please paste a valid Trelvin token.",
                              "Lütfen geçerli bir Trelvin jetonu yapıştırın.",
                              VexaLanguage::current()));
        emit manualTokenSaved(false);
        return;
    }
    cancelPendingSignIn();
    startWorker([this, token](std::stop_token stop) {
        // The token all of the maker's apps share is replaced only by one the gateway accepts;
        // a rejection or a network failure keeps the old one.
        try {
            manager_.fetchProfile(token, stop);
        } catch (...) {
            onMainThread([this, error = std::current_exception()] {
                setLastError(describe(error));
                emit manualTokenSaved(false);
            });
            return;
        }
        const bool saved = manager_.saveToken(token);
        onMainThread([this, saved] {
            if (!saved) {
                setLastError(VexaCreditsAccountManager::tokenNotSavedError().errorDescription());
                emit manualTokenSaved(false);
                return;
            }
            runRefresh([this] { emit manualTokenSaved(isSignedIn_); });
        });
    });
}

void VexaCreditsAccountStore::saveManualToken(const QString& text) {
    saveManualToken(text.toStdString());
}

void VexaCreditsAccountStore::signOut() {
    cancelPendingSignIn();
    startWorker([this](std::stop_token stop) {
        manager_.signOut(std::move(stop));
        onMainThread([this] {
            setSignedIn(false);
            setProfile(std::nullopt);
            setActiveAIProviders({});
            // Not none: a refreshIfStale soon after stays quiet unless a token appears.
            setLastSyncedNow();
            setLastError(std::nullopt);
            emit signedOut();
        });
    });
}

// --- Portal pages ---

void VexaCreditsAccountStore::openPortalPage(std::optional<std::string> (*page)(std::string_view,
                                                                                VexaLanguage),
                                             VexaLanguage language) const {
    const std::string base =
        profile_ ? profile_->portalUrl : std::string(VexaCreditsAccountManager::defaultPortalURL);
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
    availableUSD = finiteOrAbsent(availableUSD);
    creditsAvailable = finiteOrAbsent(creditsAvailable);
    if (!availableUSD && !creditsAvailable) return;

    VexaCreditAccountProfile next;
    if (profile_) {
        next = profile_->updatingBalance(availableUSD, creditsAvailable);
    } else {
        // An amount that does not fit counts as absent, like a value that is not finite.
        std::optional<std::int64_t> amount = microUnits(availableUSD, 1'000'000.0);
        if (!availableUSD) amount = microUnits(creditsAvailable, 1000.0);
        if (!amount) return;
        next.balanceMicros = *amount;
        next.availableMicros = *amount;
        next.heldMicros = 0;
        next.creditUnitMicros = 1000;
        next.lowBalance = *amount < kLowBalanceMicros;
        next.portalUrl = std::string(VexaCreditsAccountManager::defaultPortalURL);
    }
    setProfile(std::move(next));
    setSignedIn(true);
    setLastSyncedNow();
}

// --- Sign-in ---

std::uint64_t VexaCreditsAccountStore::beginSignInAttempt() {
    cancelPendingSignIn();
    setSigningIn(true);
    setLastError(std::nullopt);
    attemptStop_ = std::stop_source();
    activeAttempt_ = ++lastAttempt_;
    return activeAttempt_;
}

void VexaCreditsAccountStore::cancelPendingSignIn() {
    if (activeAttempt_ != 0) {
        // Only asks the attempt to end; its own clean-up finds itself inactive and changes nothing.
        attemptStop_.request_stop();
        activeAttempt_ = 0;
    }
    setSigningIn(false);
    setPendingConnectURL(std::nullopt);
    setPendingDeviceSignIn(std::nullopt);
}

void VexaCreditsAccountStore::finishSignInAttempt(std::uint64_t attempt) {
    if (isActiveAttempt(attempt)) {
        activeAttempt_ = 0;
        setSigningIn(false);
        setPendingConnectURL(std::nullopt);
        setPendingDeviceSignIn(std::nullopt);
    }
    emit signInFinished();
}

void VexaCreditsAccountStore::failSignInAttempt(std::uint64_t attempt,
                                                const std::exception_ptr& error,
                                                const std::stop_token& stop) {
    if (isActiveAttempt(attempt) && !stop.stop_requested() && !isCancellation(error)) {
        setLastError(describe(error));
    }
    finishSignInAttempt(attempt);
}

void VexaCreditsAccountStore::startOneClickSignIn() {
    const std::uint64_t attempt = beginSignInAttempt();
    const std::string portalBase =
        profile_ ? profile_->portalUrl : std::string(VexaCreditsAccountManager::defaultPortalURL);
    startWorker([this, attempt, portalBase,
                 attemptStop = attemptStop_.get_token()](std::stop_token storeStop) {
        // Ends on the attempt's cancellation and on the store's end alike.
        std::stop_source either;
        const std::stop_callback onCancel(attemptStop, [&either] { either.request_stop(); });
        const std::stop_callback onEnd(storeStop, [&either] { either.request_stop(); });
        const std::stop_token stop = either.get_token();
        try {
            manager_.startOneClickSignIn(
                portalBase, browserSignInTimeoutSeconds, true,
                [this, attempt](const std::string& url) {
                    onMainThread([this, attempt, url] {
                        if (isActiveAttempt(attempt)) setPendingConnectURL(url);
                    });
                },
                stop);
        } catch (...) {
            onMainThread([this, attempt, stop, error = std::current_exception()] {
                failSignInAttempt(attempt, error, stop);
            });
            return;
        }
        // The manager has stored the token.
        onMainThread(
            [this, attempt] { runRefresh([this, attempt] { finishSignInAttempt(attempt); }); });
    });
}

void VexaCreditsAccountStore::startDeviceSignIn() {
    const std::uint64_t attempt = beginSignInAttempt();
    startWorker([this, attempt, attemptStop = attemptStop_.get_token()](std::stop_token storeStop) {
        std::stop_source either;
        const std::stop_callback onCancel(attemptStop, [&either] { either.request_stop(); });
        const std::stop_callback onEnd(storeStop, [&either] { either.request_stop(); });
        const std::stop_token stop = either.get_token();
        try {
            runDeviceSignIn(attempt, stop);
        } catch (...) {
            onMainThread([this, attempt, stop, error = std::current_exception()] {
                failSignInAttempt(attempt, error, stop);
            });
        }
    });
}

// On the attempt's worker thread; every change of state goes through the main thread.
void VexaCreditsAccountStore::runDeviceSignIn(std::uint64_t attempt, std::stop_token stop) {
    const auto endWithText = [this, attempt](std::string_view en, std::string_view tr) {
        onMainThread([this, attempt, en, tr] {
            if (isActiveAttempt(attempt)) setLastError(vexaText(en, tr, VexaLanguage::current()));
            finishSignInAttempt(attempt);
        });
    };
    const auto endExpired = [&endWithText] {
        endWithText("Device approval code expired.", "Onay kodunun süresi doldu.");
    };

    const std::string clientName = VexaFeedbackService::resolvedCurrentAppName(kFallbackAppName);
    const VexaDeviceSignInStart start = manager_.startDeviceSignIn(clientName, stop);
    onMainThread([this, attempt, start] {
        if (isActiveAttempt(attempt)) setPendingDeviceSignIn(start);
    });

    // The complete address (with the code filled in) when it is a URL, else the plain one. It
    // comes from the server: only https, or http to this machine, is opened.
    std::string page;
    if (VexaURL::parse(start.verificationURIComplete)) {
        page = start.verificationURIComplete;
    } else if (VexaURL::parse(start.verificationURI)) {
        page = start.verificationURI;
    }
    if (!page.empty() && !stop.stop_requested() && vexa_url_opener::isSafeServerURL(page)) {
        vexa_url_opener::open(page);
    }

    const std::int64_t window =
        std::clamp(start.expiresIn, minimumApprovalSeconds, maximumWaitSeconds);
    std::int64_t interval =
        std::clamp(start.interval, minimumPollIntervalSeconds, maximumWaitSeconds);
    const Clock::time_point deadline = timing_.now() + std::chrono::seconds(window);
    while (timing_.now() < deadline) {
        if (stop.stop_requested()) throw AttemptCancelled{};
        if (!timing_.sleep(std::chrono::seconds(interval), stop)) throw AttemptCancelled{};
        if (stop.stop_requested()) throw AttemptCancelled{};
        const VexaDevicePollResult poll = manager_.pollDeviceSignIn(start.deviceCode, stop);
        switch (poll.kind) {
            case VexaDevicePollResult::Kind::pending:
                break;
            case VexaDevicePollResult::Kind::slowDown:
                // Also lowers an interval above the ceiling to it.
                interval = std::min(interval + slowDownStepSeconds, slowDownCeilingSeconds);
                break;
            case VexaDevicePollResult::Kind::denied:
                endWithText("Device connection was denied.", "Cihaz bağlantısı reddedildi.");
                return;
            case VexaDevicePollResult::Kind::expired:
                endExpired();
                return;
            case VexaDevicePollResult::Kind::approved:
                // The manager has stored the token.
                onMainThread([this, attempt] {
                    if (isActiveAttempt(attempt)) setPendingDeviceSignIn(std::nullopt);
                    runRefresh([this, attempt] { finishSignInAttempt(attempt); });
                });
                return;
        }
    }
    endExpired();
}

// --- Published properties: each assignment is announced. ---

void VexaCreditsAccountStore::setSignedIn(bool value) {
    isSignedIn_ = value;
    emit isSignedInChanged();
    emit accountStateChanged();
}

void VexaCreditsAccountStore::setProfile(std::optional<VexaCreditAccountProfile> value) {
    profile_ = std::move(value);
    emit profileChanged();
    emit accountStateChanged();
}

void VexaCreditsAccountStore::setActiveAIProviders(std::vector<VexaGatewayAIProvider> value) {
    activeAIProviders_ = std::move(value);
    emit activeAIProvidersChanged();
}

void VexaCreditsAccountStore::setRefreshing(bool value) {
    isRefreshing_ = value;
    emit isRefreshingChanged();
}

void VexaCreditsAccountStore::setSigningIn(bool value) {
    isSigningIn_ = value;
    emit isSigningInChanged();
}

void VexaCreditsAccountStore::setSavingBudget(bool value) {
    isSavingBudget_ = value;
    emit isSavingBudgetChanged();
}

void VexaCreditsAccountStore::setPendingConnectURL(std::optional<std::string> value) {
    pendingConnectURL_ = std::move(value);
    emit pendingConnectURLChanged();
}

void VexaCreditsAccountStore::setPendingDeviceSignIn(std::optional<VexaDeviceSignInStart> value) {
    pendingDeviceSignIn_ = std::move(value);
    emit pendingDeviceSignInChanged();
}

void VexaCreditsAccountStore::setLastSyncedNow() {
    lastSyncedAt_ = std::chrono::system_clock::now();
    emit lastSyncedAtChanged();
}

void VexaCreditsAccountStore::setLastError(std::optional<std::string> value) {
    lastError_ = std::move(value);
    emit lastErrorChanged();
}
