// The loopback gateway's side of `LumoStudio.gateway`: whether it listens and where, the
// requests it counted, the newest 40 of them and the last start failure; handing the server a
// snapshot of the app state after each change, starting, stopping and the texts to copy.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "LumoGatewayLogInbox.hpp"
#include "LumoStudioAreaContext.hpp"
#include "LumoWorkspaceItems.hpp"
#include "VexaKit/UI/VexaAsyncTask.hpp"
#include "VexaKit/UI/VexaRecordListModel.hpp"
#include "VexaLumoCore/Engine/Gateway/LumoGatewayRuntimeContext.hpp"
#include "VexaLumoCore/Engine/Gateway/SuiteAIGatewayServer.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGQueryIndex.hpp"
#include "VexaLumoCore/Models/LumoConversation.hpp"
#include "VexaLumoCore/Models/LumoGatewayRequestLog.hpp"
#include "VexaLumoCore/Models/LumoModelInfo.hpp"
#include "VexaLumoCore/Models/LumoRAG.hpp"

class LumoStudioGateway : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the studio view model")
    Q_PROPERTY(bool isGatewayRunning READ isGatewayRunning NOTIFY isGatewayRunningChanged)
    Q_PROPERTY(int gatewayBoundPort READ gatewayBoundPort NOTIFY gatewayBoundPortChanged)
    Q_PROPERTY(qint64 gatewayRequestCount READ gatewayRequestCount NOTIFY requestsChanged)
    // Undefined when the last start did not fail.
    Q_PROPERTY(QVariant gatewayLastError READ lastErrorValue NOTIFY lastErrorChanged)
    Q_PROPERTY(QString gatewayBaseURLString READ baseURLValue NOTIFY gatewayBoundPortChanged)
    // Rows of LumoGatewayRequestLogItem, newest first.
    Q_PROPERTY(VexaRecordListModel* gatewayRecentLogs READ recentLogRows CONSTANT)

public:
    static constexpr std::size_t kMaxRecentLogs = 40;
    // Requests from the gateway reach the studio at most this often: about a frame of a 60 Hz
    // display, so the tab looks live while a burst of them costs the main thread one update per
    // frame.
    static constexpr std::chrono::milliseconds kRequestsPace{16};
    // And the live tile follows them at most this often: each one is a synced file write and a
    // notice to the sibling apps and the tray.
    static constexpr std::chrono::milliseconds kTilePace{1000};

    // What the context takes from the other areas; the studio wires each to its area.
    struct AreaReaders {
        std::function<const std::vector<LumoRAGCollection>&()> collections;
        std::function<std::shared_ptr<const LumoRAGQueryIndex>()> searchIndex;
        std::function<const std::vector<LumoModelInfo>&()> discoveredModels;
        // Null when no conversation is selected.
        std::function<const LumoConversation*()> selectedConversation;
    };

    // Serves through `server`; the port shown before the gateway ever starts is the settings'
    // port; `publishLiveSuiteTile` runs as requests and starts change it.
    LumoStudioGateway(LumoStudioAreaContext context, SuiteAIGatewayServer& server,
                      AreaReaders readers, std::function<void()> publishLiveSuiteTile);
    // The studio calls this when the settings change: until the first start the address
    // shown is where a start would listen.
    void takeSettingsChange();

    bool isGatewayRunning() const { return isRunning_; }
    void setGatewayRunning(bool running);
    int gatewayBoundPort() const { return boundPort_; }
    void setGatewayBoundPort(std::uint16_t port);
    std::int64_t gatewayRequestCount() const { return requestCount_; }
    const std::vector<LumoGatewayRequestLog>& recentLogs() const { return recentLogs_; }
    const std::optional<std::string>& lastError() const { return lastError_; }
    void setLastError(std::optional<std::string> error);
    QVariant lastErrorValue() const;
    VexaRecordListModel* recentLogRows() { return &recentLogRows_; }

    // One request the gateway recorded, with the count it reports: goes first, the oldest beyond
    // 40 drop off, and the live tile is republished at once.
    void recordRequest(const LumoGatewayRequestLog& log, std::int64_t count);

    // The snapshot of the app state the server serves requests from, with the provider's key as
    // last read from the keyring (none before the first read comes back).
    LumoGatewayRuntimeContext buildGatewayContext() const;
    // Hands the server a fresh snapshot; requests routed afterwards use it. The key is read again
    // on a worker, and a changed one is handed over with the snapshot once it is in.
    void syncGatewayContext();
    // Hands over the first snapshot and the log callback. Its records reach the studio on the
    // main thread gathered, as recordRequest would take them one by one: at once after a quiet
    // while, then at most once per kRequestsPace and the tile once per kTilePace (dropped once
    // this object is gone).
    void configureGatewayCallbacks();
    // Listens on the settings' port (0: a free one) and records the choice in the settings; a
    // failure is logged, shown and kept in gatewayLastError, and leaves the settings alone.
    // Start and stop only bind or close the listening socket, so they run here directly and
    // the state shown always matches the server's.
    Q_INVOKABLE void startGateway();
    Q_INVOKABLE void stopGateway();
    Q_INVOKABLE void toggleGateway();
    std::string gatewayBaseURLString() const;
    QString baseURLValue() const { return QString::fromStdString(gatewayBaseURLString()); }
    // Put the base address or a sample command-line request on the clipboard, with a toast.
    Q_INVOKABLE void copyGatewayEndpoint();
    Q_INVOKABLE void copyGatewayCurlSnippet();

signals:
    void isGatewayRunningChanged();
    void gatewayBoundPortChanged();
    void requestsChanged();
    void lastErrorChanged();

private:
    // Takes what the gateway recorded since the last take, and comes back after kRequestsPace
    // while requests keep arriving.
    void takeRecordedRequests();
    // Requests given newest first, reported with `count`: the list and the count as
    // recordRequest with each in turn would leave them, the tile aside.
    void showRequests(std::vector<LumoGatewayRequestLog> newestFirst, std::int64_t count);
    // Republishes the tile now, or once kTilePace has passed since it last was.
    void publishTileWithinPace();

    const LumoStudioAreaContext context_;
    SuiteAIGatewayServer& gatewayServer_;
    const AreaReaders readers_;
    const std::function<void()> publishLiveSuiteTile_;
    bool isRunning_ = false;
    bool hasStarted_ = false;
    int boundPort_ = 0;
    std::int64_t requestCount_ = 0;
    std::vector<LumoGatewayRequestLog> recentLogs_;
    std::optional<std::string> lastError_;
    VexaRecordListModel recentLogRows_{this};
    // Shared with the log callback, which may still run on a gateway thread after this is gone.
    const std::shared_ptr<LumoGatewayLogInbox> recorded_ =
        std::make_shared<LumoGatewayLogInbox>(kMaxRecentLogs);
    QTimer requestsPace_;
    QTimer tilePace_;
    bool tileOwed_ = false;
    // The provider's key as last read, for that provider.
    std::optional<std::pair<LumoProviderKind, std::optional<std::string>>> readKey_;
    // After the state its deliveries touch. Only the newest read hands its key over.
    VexaAsyncTask keyRead_{this};
};
