#include "LumoStudioGateway.hpp"

#include "LumoStudioItems.hpp"
#include "LumoStudioViewModel.hpp"

LumoStudioGateway::LumoStudioGateway(LumoStudioViewModel& studio)
    : QObject(&studio), studio_(studio), boundPort_(studio.settingsRecord().gatewayPort) {}

void LumoStudioGateway::setGatewayRunning(bool running) {
    if (running == isRunning_) return;
    isRunning_ = running;
    emit isGatewayRunningChanged();
}

void LumoStudioGateway::setGatewayBoundPort(std::uint16_t port) {
    if (port == boundPort_) return;
    boundPort_ = port;
    emit gatewayBoundPortChanged();
}

void LumoStudioGateway::setLastError(std::optional<std::string> error) {
    if (error == lastError_) return;
    lastError_ = std::move(error);
    emit lastErrorChanged();
}

QVariant LumoStudioGateway::lastErrorValue() const { return lumo_qt::optionalText(lastError_); }

void LumoStudioGateway::recordRequest(const LumoGatewayRequestLog& log, std::int64_t count) {
    requestCount_ = count;
    recentLogs_.insert(recentLogs_.begin(), log);
    if (recentLogs_.size() > kMaxRecentLogs)
        recentLogs_.erase(recentLogs_.begin() + kMaxRecentLogs, recentLogs_.end());
    emit requestsChanged();
    studio_.publishLiveSuiteTile();
}

void LumoStudioGateway::configureGatewayCallbacks() {
    // Filled in by the gateway flow.
}

void LumoStudioGateway::startGateway() {
    // Filled in by the gateway flow.
}

void LumoStudioGateway::stopGateway() {
    // Filled in by the gateway flow.
}

void LumoStudioGateway::syncGatewayContext() {
    // Filled in by the gateway flow.
}
