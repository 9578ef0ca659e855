// The loopback gateway's state of `LumoStudio.gateway`: whether it listens and where, the
// requests it counted, the newest 40 of them and the last start failure, with the entry points
// the gateway flow fills in (hand-over of the context and the log callback, start and stop).
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "VexaLumoCore/Models/LumoGatewayRequestLog.hpp"

class LumoStudioViewModel;

class LumoStudioGateway : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the studio view model")
    Q_PROPERTY(bool isGatewayRunning READ isGatewayRunning NOTIFY isGatewayRunningChanged)
    Q_PROPERTY(int gatewayBoundPort READ gatewayBoundPort NOTIFY gatewayBoundPortChanged)
    Q_PROPERTY(qint64 gatewayRequestCount READ gatewayRequestCount NOTIFY requestsChanged)
    // Undefined when the last start did not fail.
    Q_PROPERTY(QVariant gatewayLastError READ lastErrorValue NOTIFY lastErrorChanged)

public:
    static constexpr std::size_t kMaxRecentLogs = 40;

    // The port shown before the gateway ever starts is the settings' port.
    explicit LumoStudioGateway(LumoStudioViewModel& studio);

    bool isGatewayRunning() const { return isRunning_; }
    void setGatewayRunning(bool running);
    int gatewayBoundPort() const { return boundPort_; }
    void setGatewayBoundPort(std::uint16_t port);
    std::int64_t gatewayRequestCount() const { return requestCount_; }
    const std::vector<LumoGatewayRequestLog>& recentLogs() const { return recentLogs_; }
    const std::optional<std::string>& lastError() const { return lastError_; }
    void setLastError(std::optional<std::string> error);
    QVariant lastErrorValue() const;

    // One request the gateway recorded, with the count it reports: goes first, the oldest beyond
    // 40 drop off, and the live tile is republished.
    void recordRequest(const LumoGatewayRequestLog& log, std::int64_t count);

    // Entry points of the gateway flow, which fills them in: hand the server its context
    // provider and log callback; start listening on the settings' port; stop; hand over a fresh
    // context snapshot.
    void configureGatewayCallbacks();
    Q_INVOKABLE void startGateway();
    Q_INVOKABLE void stopGateway();
    void syncGatewayContext();

signals:
    void isGatewayRunningChanged();
    void gatewayBoundPortChanged();
    void requestsChanged();
    void lastErrorChanged();

private:
    LumoStudioViewModel& studio_;
    bool isRunning_ = false;
    int boundPort_ = 0;
    std::int64_t requestCount_ = 0;
    std::vector<LumoGatewayRequestLog> recentLogs_;
    std::optional<std::string> lastError_;
};
