// Tool servers of `LumoStudio.tools`: the configured servers, the one being tested or called,
// and the last tool result. The tool flows fill them.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "VexaLumoCore/Engine/LumoMCPToolResult.hpp"
#include "VexaLumoCore/Models/LumoMCP.hpp"

class LumoStudioViewModel;

class LumoStudioTools : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the studio view model")
    // Empty while no server is tested or called.
    Q_PROPERTY(QString mcpTestingServerID READ testingServerIDValue NOTIFY testingServerChanged)
    Q_PROPERTY(int serverCount READ serverCount NOTIFY serversChanged)

public:
    // Loads the configured servers.
    explicit LumoStudioTools(LumoStudioViewModel& studio);

    const std::vector<LumoMCPServerConfig>& mcpServers() const { return servers_; }
    // Replaces the list and saves it (a failure is logged).
    void setServers(std::vector<LumoMCPServerConfig> servers);
    int serverCount() const { return static_cast<int>(servers_.size()); }

    const std::optional<std::string>& testingServerID() const { return testingServerID_; }
    void setTestingServerID(std::optional<std::string> id);
    QString testingServerIDValue() const;
    const std::optional<LumoMCPToolResult>& lastToolResult() const { return lastToolResult_; }
    void setLastToolResult(std::optional<LumoMCPToolResult> result);

signals:
    void serversChanged();
    void testingServerChanged();
    void lastToolResultChanged();

private:
    LumoStudioViewModel& studio_;
    std::vector<LumoMCPServerConfig> servers_;
    std::optional<std::string> testingServerID_;
    std::optional<LumoMCPToolResult> lastToolResult_;
};
