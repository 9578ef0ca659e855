// Tool servers of `LumoStudio.tools`: the configured servers, adding, switching and deleting
// them, testing one by discovering its tools, calling a tool, running a built-in suite tool,
// the server being tested or called and the last tool result.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LumoStudioAreaContext.hpp"
#include "LumoToolServerRules.hpp"
#include "LumoWorkspaceItems.hpp"
#include "VexaKit/System/VexaSuiteTelemetryBus.hpp"
#include "VexaKit/UI/VexaAsyncTask.hpp"
#include "VexaKit/UI/VexaRecordListModel.hpp"
#include "VexaLumoCore/Engine/MCP/LocalMCPBridgeEngine.hpp"
#include "VexaLumoCore/Engine/MCP/LumoMCPToolResult.hpp"
#include "VexaLumoCore/Engine/MCP/VexaSuiteBuiltInTool.hpp"
#include "VexaLumoCore/Models/LumoMCP.hpp"
#include "VexaLumoCore/Services/LumoToolStore.hpp"
#include "VexaLumoCore/Storage/LumoSecretStore.hpp"

class LumoStudioTools : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the studio view model")
    // Empty while no server is tested or called.
    Q_PROPERTY(QString mcpTestingServerID READ testingServerIDValue NOTIFY testingServerChanged)
    Q_PROPERTY(int serverCount READ serverCount NOTIFY serversChanged)
    // Rows of LumoMCPServerItem, in the order the servers were added.
    Q_PROPERTY(VexaRecordListModel* mcpServers READ serverRows CONSTANT)
    // LumoMCPToolResultItem of the last run, undefined before the first.
    Q_PROPERTY(QVariant lastMCPToolResult READ lastToolResultValue NOTIFY lastToolResultChanged)

public:
    // No servers until takeStored.
    // Tool servers run through `mcpEngine` and are saved in `toolStore`, their environment
    // values in `secrets`; built-in tools report on `telemetryBus`.
    LumoStudioTools(LumoStudioAreaContext context, LumoToolStore& toolStore,
                    LumoSecretStore& secrets, const LocalMCPBridgeEngine& mcpEngine,
                    const VexaSuiteTelemetryBus& telemetryBus);
    // The stored servers, read off the main thread; servers added meanwhile follow them, and
    // are saved with them.
    void takeStored(std::vector<LumoMCPServerConfig> stored);

    const std::vector<LumoMCPServerConfig>& mcpServers() const { return servers_; }
    // Replaces the list and saves it (a failure is logged); before takeStored the save waits,
    // so it cannot write over the stored servers.
    void setServers(std::vector<LumoMCPServerConfig> servers);
    int serverCount() const { return static_cast<int>(servers_.size()); }

    // How the server ended in its last test, when that failed because it did (its exit status
    // and the end of its standard error); empty otherwise, and after the app restarts.
    std::string_view lastTestServerExit(const std::string& id) const;

    const std::optional<std::string>& testingServerID() const { return testingServerID_; }
    void setTestingServerID(std::optional<std::string> id);
    QString testingServerIDValue() const;
    // Null before the first run.
    const LumoMCPToolResult* lastToolResult() const {
        return lastToolResult_ ? &lastToolResult_->result : nullptr;
    }
    const lumo_tool_servers::ShownToolResult* lastShownToolResult() const {
        return lastToolResult_ ? &*lastToolResult_ : nullptr;
    }
    void setLastToolResult(lumo_tool_servers::ShownToolResult result);

    static constexpr double kDiscoveryTimeoutSeconds = 12;
    static constexpr double kToolCallTimeoutSeconds = 20;
    // A tool's error output is the server's and may be long; the log keeps its beginning.
    static constexpr std::size_t kLoggedOutputCharacters = 500;

    // The add form: name and command trimmed and required; arguments split at spaces and line
    // feeds, key names at commas, spaces and line breaks.
    Q_INVOKABLE void addMCPServer(const QString& name, const QString& command,
                                  const QString& rawArguments, const QString& rawEnvKeys);
    // Refused with a toast when a server of that name (any letter case) exists.
    void addMCPPreset(const std::string& name, const std::string& command,
                      std::vector<std::string> arguments, std::vector<std::string> envKeys);
    Q_INVOKABLE void toggleMCPServer(const QString& id);
    // Removes the server and the keychain values of its environment keys.
    Q_INVOKABLE void deleteMCPServer(const QString& id);
    // Discovers the server's tools off the main thread and records the outcome in the server,
    // if it still exists then; a list the bridge cut is said in the toast and the log.
    Q_INVOKABLE void testAndDiscoverMCPServer(const QString& id);
    void invokeMCPTool(const LumoMCPServerConfig& server, const std::string& toolName,
                       const std::string& argumentsJSON);
    Q_INVOKABLE void invokeMCPTool(const QString& serverID, const QString& toolName,
                                   const QString& argumentsJSON);
    // Ends every discovery and tool call under way, and its server, at once; what they would
    // have delivered is dropped. For the app's end.
    void stopServerRuns();
    void runBuiltInSuiteTool(VexaSuiteBuiltInTool tool, const std::string& input);
    Q_INVOKABLE void runBuiltInSuiteTool(const QString& toolID, const QString& input);

    VexaRecordListModel* serverRows() { return &serverRows_; }
    QVariant lastToolResultValue() const {
        return lastToolResult_ ? QVariant::fromValue(LumoMCPToolResultItem(lastToolResult_->result))
                               : QVariant();
    }

signals:
    void serversChanged();
    void testingServerChanged();
    void lastToolResultChanged();

private:
    void save();

    const LumoStudioAreaContext context_;
    LumoToolStore& toolStore_;
    LumoSecretStore& secrets_;
    const LocalMCPBridgeEngine& mcpEngine_;
    const VexaSuiteTelemetryBus& telemetryBus_;
    std::vector<LumoMCPServerConfig> servers_;
    bool holdsStored_ = false;
    bool saveWaits_ = false;
    std::optional<std::string> testingServerID_;
    // By server id: the server's report of its last failed test, kept beside lastStatus.
    std::map<std::string, std::string> lastTestExits_;
    std::optional<lumo_tool_servers::ShownToolResult> lastToolResult_;
    VexaRecordListModel serverRows_{this};

    // Runs overlap freely; the studio cancels them only at its end, and all are joined when it
    // goes: a stop request ends a server's exchange and the server at once.
    VexaAsyncTask runs_{this};
};
