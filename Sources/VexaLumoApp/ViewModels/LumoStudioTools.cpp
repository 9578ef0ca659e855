#include "LumoStudioTools.hpp"

#include "LumoStudioViewModel.hpp"

LumoStudioTools::LumoStudioTools(LumoStudioViewModel& studio)
    : QObject(&studio), studio_(studio), servers_(studio.store().loadMCPServers()) {}

void LumoStudioTools::setServers(std::vector<LumoMCPServerConfig> servers) {
    servers_ = std::move(servers);
    studio_.saveLoggingFailure("Failed to save tool servers: ",
                               [&] { studio_.store().saveMCPServers(servers_); });
    emit serversChanged();
}

void LumoStudioTools::setTestingServerID(std::optional<std::string> id) {
    if (id == testingServerID_) return;
    testingServerID_ = std::move(id);
    emit testingServerChanged();
}

QString LumoStudioTools::testingServerIDValue() const {
    return testingServerID_ ? QString::fromStdString(*testingServerID_) : QString();
}

void LumoStudioTools::setLastToolResult(std::optional<LumoMCPToolResult> result) {
    lastToolResult_ = std::move(result);
    emit lastToolResultChanged();
}
