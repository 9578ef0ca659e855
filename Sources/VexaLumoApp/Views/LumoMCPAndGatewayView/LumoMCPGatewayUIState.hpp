// The tools and gateway workspace's own state, made when the workspace shows and dropped with
// it: what the user edits or selects on the screen (tool choice and input, the add-server form,
// the shared arguments JSON, the port field, the Copied mark), and what the three cards show from
// the studio's gateway and tools, in the settings' language. Actions go through the studio.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <map>
#include <string>
#include <vector>

#include "LumoMCPGatewayRules.hpp"
#include "VexaKit/UI/VexaRecordListModel.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioGateway.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioSettings.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioTools.hpp"
#include "VexaLumoApp/ViewModels/LumoWorkspaceItems.hpp"
#include "VexaLumoCore/Engine/MCP/VexaSuiteBuiltInTool.hpp"

// One row of the recent requests.
class LumoMCPRequestRowItem {
    Q_GADGET
    QML_VALUE_TYPE(mcpRequestRow)
    Q_PROPERTY(QString statusText MEMBER statusText)
    Q_PROPERTY(QString statusTone MEMBER statusTone)
    Q_PROPERTY(QString requestText MEMBER requestText)
    Q_PROPERTY(QString model MEMBER model)
    Q_PROPERTY(bool usedRAG MEMBER usedRAG)
    Q_PROPERTY(QString latencyText MEMBER latencyText)

public:
    LumoMCPRequestRowItem() = default;
    explicit LumoMCPRequestRowItem(const LumoGatewayRequestLog& log);

    QString statusText, statusTone, requestText, model;
    bool usedRAG = false;
    QString latencyText;
    bool operator==(const LumoMCPRequestRowItem&) const = default;
};

// One chip of the built-in suite tools.
class LumoMCPSuiteToolChipItem {
    Q_GADGET
    QML_VALUE_TYPE(mcpSuiteToolChip)
    Q_PROPERTY(QString toolID MEMBER toolID)
    Q_PROPERTY(QString symbolName MEMBER symbolName)
    Q_PROPERTY(bool isSelected MEMBER isSelected)

public:
    struct Input {
        std::string id;
        VexaSuiteBuiltInTool tool;
        bool isSelected;
    };
    LumoMCPSuiteToolChipItem() = default;
    explicit LumoMCPSuiteToolChipItem(const Input& input);

    QString toolID, symbolName;
    bool isSelected = false;
    bool operator==(const LumoMCPSuiteToolChipItem&) const = default;
};

// One quick preset chip.
class LumoMCPPresetChipItem {
    Q_GADGET
    QML_VALUE_TYPE(mcpPresetChip)
    Q_PROPERTY(QString presetID MEMBER presetID)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString symbolName MEMBER symbolName)
    Q_PROPERTY(bool isAdded MEMBER isAdded)
    Q_PROPERTY(QString toolTip MEMBER toolTip)

public:
    struct Input {
        std::string id;
        const lumo_mcp_gateway::Preset* preset;
        bool isAdded;
        VexaLanguage language;
    };
    LumoMCPPresetChipItem() = default;
    explicit LumoMCPPresetChipItem(const Input& input);

    QString presetID, name, symbolName;
    bool isAdded = false;
    QString toolTip;
    bool operator==(const LumoMCPPresetChipItem&) const = default;
};

// One configured tool server as its row shows it. Its tools are rows of a list model of the
// workspace state's, so a long list costs only the rows on screen.
class LumoMCPServerRowItem {
    Q_GADGET
    QML_VALUE_TYPE(mcpServerRow)
    Q_PROPERTY(QString serverID MEMBER serverID)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString commandLine MEMBER commandLine)
    Q_PROPERTY(bool isEnabled MEMBER isEnabled)
    Q_PROPERTY(QString lastStatus MEMBER lastStatus)
    Q_PROPERTY(QString statusTone MEMBER statusTone)
    // Empty when the status says it all.
    Q_PROPERTY(QString statusToolTip MEMBER statusToolTip)
    Q_PROPERTY(bool showsSpinner MEMBER showsSpinner)
    Q_PROPERTY(bool canDiscover MEMBER canDiscover)
    Q_PROPERTY(int toolCount MEMBER toolCount)
    // Rows of LumoMCPToolItem, in the server's order.
    Q_PROPERTY(VexaRecordListModel* toolRows MEMBER toolRows)
    // The widest tool chip's name: the chips' grid makes its cells that wide.
    Q_PROPERTY(QString longestToolName MEMBER longestToolName)

public:
    struct Input {
        std::string id;
        const LumoMCPServerConfig* server;
        // How the server ended in its last test, when that failed so (LumoStudioTools).
        std::string serverExit;
        std::string testingServerID;
        VexaRecordListModel* toolRows;
    };
    LumoMCPServerRowItem() = default;
    explicit LumoMCPServerRowItem(const Input& input);

    QString serverID, name, commandLine;
    bool isEnabled = false;
    QString lastStatus, statusTone, statusToolTip;
    bool showsSpinner = false;
    bool canDiscover = true;
    int toolCount = 0;
    VexaRecordListModel* toolRows = nullptr;
    QString longestToolName;
    bool operator==(const LumoMCPServerRowItem&) const = default;
};

class LumoMCPGatewayUIState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The areas the workspace shows; the workspace passes `LumoStudio.gateway` and so on.
    // Setting the settings fills the port field from them, as each showing of the workspace does.
    Q_PROPERTY(LumoStudioGateway* gateway READ gateway WRITE setGateway NOTIFY areasChanged)
    Q_PROPERTY(LumoStudioTools* tools READ tools WRITE setTools NOTIFY areasChanged)
    Q_PROPERTY(LumoStudioSettings* settings READ settings WRITE setSettings NOTIFY areasChanged)

    // What the user edits and selects.
    Q_PROPERTY(QString selectedSuiteTool READ selectedSuiteTool NOTIFY selectedSuiteToolChanged)
    Q_PROPERTY(QString suiteToolInput READ suiteToolInput WRITE setSuiteToolInput NOTIFY
                   suiteToolInputChanged)
    Q_PROPERTY(
        QString newServerName READ newServerName WRITE setNewServerName NOTIFY newServerNameChanged)
    Q_PROPERTY(QString newServerCommand READ newServerCommand WRITE setNewServerCommand NOTIFY
                   newServerCommandChanged)
    Q_PROPERTY(
        QString newServerArgs READ newServerArgs WRITE setNewServerArgs NOTIFY newServerArgsChanged)
    Q_PROPERTY(QString newServerEnvKeys READ newServerEnvKeys WRITE setNewServerEnvKeys NOTIFY
                   newServerEnvKeysChanged)
    Q_PROPERTY(QString invokeArgsJSON READ invokeArgsJSON WRITE setInvokeArgsJSON NOTIFY
                   invokeArgsJSONChanged)
    Q_PROPERTY(
        QString portFieldText READ portFieldText WRITE setPortFieldText NOTIFY portFieldTextChanged)
    Q_PROPERTY(bool copiedToolOutput READ copiedToolOutput NOTIFY copiedToolOutputChanged)

    // Every fixed text (LumoMCPGatewayRules' Texts), by field name.
    Q_PROPERTY(QVariantMap texts READ texts NOTIFY changed)

    // The gateway card.
    Q_PROPERTY(QString gatewayStatusText READ gatewayStatusText NOTIFY changed)
    Q_PROPERTY(QString gatewayStatusTone READ gatewayStatusTone NOTIFY changed)
    Q_PROPERTY(QString gatewayButtonTitle READ gatewayButtonTitle NOTIFY changed)
    Q_PROPERTY(bool isGatewayRunning READ isGatewayRunning NOTIFY changed)
    Q_PROPERTY(QString requestCountText READ requestCountText NOTIFY changed)
    Q_PROPERTY(QString baseURL READ baseURL NOTIFY changed)
    // Empty when the last start did not fail.
    Q_PROPERTY(QString errorLine READ errorLine NOTIFY changed)
    Q_PROPERTY(bool injectActiveRAG READ injectActiveRAG NOTIFY changed)
    // Rows of LumoMCPRequestRowItem: the newest six requests, newest first.
    Q_PROPERTY(VexaRecordListModel* requestRows READ requestRows CONSTANT)

    // The built-in suite tools card.
    Q_PROPERTY(VexaRecordListModel* suiteToolChips READ suiteToolChips CONSTANT)
    Q_PROPERTY(QString selectedToolTitle READ selectedToolTitle NOTIFY changed)
    Q_PROPERTY(QString selectedToolDescription READ selectedToolDescription NOTIFY changed)
    Q_PROPERTY(bool selectedToolTakesInput READ selectedToolTakesInput NOTIFY changed)
    Q_PROPERTY(QString selectedToolPlaceholder READ selectedToolPlaceholder NOTIFY changed)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY changed)
    Q_PROPERTY(QString resultToolName READ resultToolName NOTIFY changed)
    Q_PROPERTY(QString resultOutput READ resultOutput NOTIFY changed)
    Q_PROPERTY(bool resultIsError READ resultIsError NOTIFY changed)
    // resultOutput is the beginning of a longer output; Copy still takes all of it.
    Q_PROPERTY(bool resultIsCut READ resultIsCut NOTIFY changed)
    Q_PROPERTY(QString copyOutputTitle READ copyOutputTitle NOTIFY changed)
    Q_PROPERTY(QString copyOutputSymbol READ copyOutputSymbol NOTIFY changed)

    // The external servers card.
    Q_PROPERTY(VexaRecordListModel* presetChips READ presetChips CONSTANT)
    Q_PROPERTY(VexaRecordListModel* serverRows READ serverRows CONSTANT)
    Q_PROPERTY(bool hasServers READ hasServers NOTIFY changed)

public:
    explicit LumoMCPGatewayUIState(QObject* parent = nullptr);

    LumoStudioGateway* gateway() const { return gateway_; }
    void setGateway(LumoStudioGateway* gateway);
    LumoStudioTools* tools() const { return tools_; }
    void setTools(LumoStudioTools* tools);
    LumoStudioSettings* settings() const { return settings_; }
    void setSettings(LumoStudioSettings* settings);

    QString selectedSuiteTool() const;
    QString suiteToolInput() const { return suiteToolInput_; }
    void setSuiteToolInput(const QString& text);
    QString newServerName() const { return newServerName_; }
    void setNewServerName(const QString& text);
    QString newServerCommand() const { return newServerCommand_; }
    void setNewServerCommand(const QString& text);
    QString newServerArgs() const { return newServerArgs_; }
    void setNewServerArgs(const QString& text);
    QString newServerEnvKeys() const { return newServerEnvKeys_; }
    void setNewServerEnvKeys(const QString& text);
    QString invokeArgsJSON() const { return invokeArgsJSON_; }
    void setInvokeArgsJSON(const QString& text);
    QString portFieldText() const { return portFieldText_; }
    void setPortFieldText(const QString& text);
    bool copiedToolOutput() const { return copiedToolOutput_; }

    QVariantMap texts() const { return shown_.texts; }
    QString gatewayStatusText() const { return shown_.gatewayStatusText; }
    QString gatewayStatusTone() const { return shown_.gatewayStatusTone; }
    QString gatewayButtonTitle() const { return shown_.gatewayButtonTitle; }
    bool isGatewayRunning() const { return shown_.isGatewayRunning; }
    QString requestCountText() const { return shown_.requestCountText; }
    QString baseURL() const { return shown_.baseURL; }
    QString errorLine() const { return shown_.errorLine; }
    bool injectActiveRAG() const { return shown_.injectActiveRAG; }
    VexaRecordListModel* requestRows() { return &requestRows_; }
    VexaRecordListModel* suiteToolChips() { return &suiteToolChips_; }
    QString selectedToolTitle() const { return shown_.selectedToolTitle; }
    QString selectedToolDescription() const { return shown_.selectedToolDescription; }
    bool selectedToolTakesInput() const { return shown_.selectedToolTakesInput; }
    QString selectedToolPlaceholder() const { return shown_.selectedToolPlaceholder; }
    bool hasResult() const { return shown_.hasResult; }
    QString resultToolName() const { return shown_.resultToolName; }
    QString resultOutput() const { return shown_.resultOutput; }
    bool resultIsError() const { return shown_.resultIsError; }
    bool resultIsCut() const { return shown_.resultIsCut; }
    QString copyOutputTitle() const { return shown_.copyOutputTitle; }
    QString copyOutputSymbol() const { return shown_.copyOutputSymbol; }
    VexaRecordListModel* presetChips() { return &presetChips_; }
    VexaRecordListModel* serverRows() { return &serverRows_; }
    bool hasServers() const { return shown_.hasServers; }

    // Start Gateway / Stop Gateway: stores the port field's port when it is one, then starts or
    // stops the gateway, whatever the field held.
    Q_INVOKABLE void startOrStopGateway();
    Q_INVOKABLE void copyEndpoint();
    Q_INVOKABLE void copyCurlSnippet();
    Q_INVOKABLE void setInjectActiveRAG(bool inject);

    // A chip press: that tool, with an empty input (also when it was selected already).
    Q_INVOKABLE void selectSuiteTool(const QString& toolID);
    // Runs the selected tool with the input as typed (the runner trims).
    Q_INVOKABLE void runSuiteTool();
    // The result's output to the clipboard, and the Copied mark for 1.4 seconds.
    Q_INVOKABLE void copyToolOutput();

    Q_INVOKABLE void addPreset(const QString& presetID);
    // Hands the four form texts over untrimmed, then empties all but the command.
    Q_INVOKABLE void addServer();
    Q_INVOKABLE void toggleServer(const QString& serverID);
    Q_INVOKABLE void discoverServer(const QString& serverID);
    Q_INVOKABLE void deleteServer(const QString& serverID);
    // Calls the tool with the shared arguments text, unchanged.
    Q_INVOKABLE void invokeTool(const QString& serverID, const QString& toolName);

signals:
    void areasChanged();
    void selectedSuiteToolChanged();
    void suiteToolInputChanged();
    void newServerNameChanged();
    void newServerCommandChanged();
    void newServerArgsChanged();
    void newServerEnvKeysChanged();
    void invokeArgsJSONChanged();
    void portFieldTextChanged();
    void copiedToolOutputChanged();
    void changed();

private:
    struct Presentation {
        QVariantMap texts;
        QString gatewayStatusText, gatewayStatusTone, gatewayButtonTitle;
        bool isGatewayRunning = false;
        QString requestCountText, baseURL, errorLine;
        bool injectActiveRAG = false;
        QString selectedToolTitle, selectedToolDescription;
        bool selectedToolTakesInput = false;
        QString selectedToolPlaceholder;
        bool hasResult = false;
        QString resultToolName, resultOutput;
        bool resultIsError = false;
        bool resultIsCut = false;
        QString copyOutputTitle, copyOutputSymbol;
        bool hasServers = false;
        bool operator==(const Presentation&) const = default;
    };

    void refresh();
    void setCopiedToolOutput(bool copied);
    // The tool rows of each configured server, brought in line with its tools when they
    // changed; rows of servers gone are dropped.
    void showToolRows(const std::vector<LumoMCPServerConfig>& servers);

    struct ToolRows {
        // Owned by this object, as QML holds it.
        VexaRecordListModel* rows = nullptr;
        std::vector<LumoMCPToolInfo> shown;
    };

    // Whether every area is set: until then the workspace shows no gateway or servers.
    bool hasAreas() const { return gateway_ && tools_ && settings_; }
    void takeArea();

    QPointer<LumoStudioGateway> gateway_;
    QPointer<LumoStudioTools> tools_;
    QPointer<LumoStudioSettings> settings_;
    VexaSuiteBuiltInTool selectedSuiteTool_ = VexaSuiteBuiltInTool::memoryStatus;
    QString suiteToolInput_;
    QString newServerName_;
    QString newServerCommand_ = QStringLiteral("npx");
    QString newServerArgs_;
    QString newServerEnvKeys_;
    QString invokeArgsJSON_ = QStringLiteral("{}");
    QString portFieldText_;
    bool copiedToolOutput_ = false;
    Presentation shown_;
    VexaRecordListModel requestRows_{this};
    VexaRecordListModel suiteToolChips_{this};
    VexaRecordListModel presetChips_{this};
    VexaRecordListModel serverRows_{this};
    std::map<std::string, ToolRows> toolRows_;
};
