/*
 * Turns the studio's gateway, tools and settings into the texts, tones and list rows that QML
 * binds to, and passes the user's presses back to the studio. Each area setter connects that
 * area's change signals to refresh, which builds a whole new presentation through the rules
 * functions, updates the list models, and emits changed only when a value differs. Gateway,
 * request, preset and server data appear once all three areas are set, while the fixed texts and
 * suite tool chips need none of them. The tool lists live in a map that outlasts a refresh, so
 * refresh must bring that map up to date before it builds the server rows.
 */
#include "LumoMCPGatewayUIState.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

#include "VexaLumoApp/Views/Studio/LumoAreaSlot.hpp"

namespace {

namespace rules = lumo_mcp_gateway;

// The size is passed along because a string_view need not end in a null character.
QString qtext(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The keys are the names QML looks up, so a field added to Texts reaches the views only when it is
// listed here too. The table holds pointers into texts and is used up before the call returns, so
// a temporary argument is fine.
QVariantMap textMap(const rules::Texts& texts) {
    QVariantMap map;
    const std::pair<const char*, const std::string*> fields[] = {
        {"gatewayTitle", &texts.gatewayTitle},
        {"gatewayDescription", &texts.gatewayDescription},
        {"copyURL", &texts.copyURL},
        {"copyCurl", &texts.copyCurl},
        {"portLabel", &texts.portLabel},
        {"portPlaceholder", &texts.portPlaceholder},
        {"injectRAG", &texts.injectRAG},
        {"recentRequests", &texts.recentRequests},
        {"ragBadge", &texts.ragBadge},
        {"suiteTitle", &texts.suiteTitle},
        {"runTool", &texts.runTool},
        {"serversTitle", &texts.serversTitle},
        {"presetsCaption", &texts.presetsCaption},
        {"serverNameLabel", &texts.serverNameLabel},
        {"serverNamePlaceholder", &texts.serverNamePlaceholder},
        {"commandLabel", &texts.commandLabel},
        {"commandPlaceholder", &texts.commandPlaceholder},
        {"argumentsLabel", &texts.argumentsLabel},
        {"argumentsPlaceholder", &texts.argumentsPlaceholder},
        {"envKeysLabel", &texts.envKeysLabel},
        {"envKeysPlaceholder", &texts.envKeysPlaceholder},
        {"addServer", &texts.addServer},
        {"noServers", &texts.noServers},
        {"discoverTools", &texts.discoverTools},
        {"discovering", &texts.discovering},
        {"deleteServer", &texts.deleteServer},
        {"serverSwitch", &texts.serverSwitch},
        {"argsJSONLabel", &texts.argsJSONLabel},
        {"argsJSONPlaceholder", &texts.argsJSONPlaceholder},
        {"outputCutNote", &texts.outputCutNote},
    };
    for (const auto& [name, text] : fields) map.insert(name, qtext(*text));
    return map;
}

// Sets a text property and tells its binding, only on a real change.
template <class Signal>
void setTextField(LumoMCPGatewayUIState* self, QString& field, const QString& value,
                  Signal changed) {
    // With a two-way binding the view writes back the value it was just told about; stopping here
    // on an equal value ends that round trip.
    if (field == value) return;
    field = value;
    emit(self->*changed)();
}

}  // namespace

// The model name and RAG flag are taken from the log as they are, while the rest is worded by
// requestRow, and the tone travels to QML as its name.
LumoMCPRequestRowItem::LumoMCPRequestRowItem(const LumoGatewayRequestLog& log)
    : model(QString::fromStdString(log.model)), usedRAG(log.usedRAG) {
    const rules::RequestRow row = rules::requestRow(log);
    statusText = QString::fromStdString(row.statusText);
    statusTone = qtext(rules::toneName(row.statusTone));
    requestText = QString::fromStdString(row.requestText);
    latencyText = QString::fromStdString(row.latencyText);
}

// The leading :: on symbolName is needed, since inside this class the plain name means the member
// and not the free function.
LumoMCPSuiteToolChipItem::LumoMCPSuiteToolChipItem(const Input& input)
    : toolID(qtext(id(input.tool))),
      symbolName(qtext(::symbolName(input.tool))),
      isSelected(input.isSelected) {}

// The preset pointer must not be null. It is read only during construction, and the chip keeps its
// own copies of the strings.
LumoMCPPresetChipItem::LumoMCPPresetChipItem(const Input& input)
    : presetID(QString::fromStdString(input.preset->id)),
      name(QString::fromStdString(input.preset->name)),
      symbolName(QString::fromStdString(input.preset->symbolName)),
      isAdded(input.isAdded),
      toolTip(QString::fromStdString(rules::presetToolTip(*input.preset, input.language))) {}

// The server pointer must not be null and is not kept, but the toolRows pointer is. Equality
// compares that pointer and not the list's contents, so a server that keeps its list model can get
// new tools without the pointer making its row differ. The testing ID is the same for every row,
// which is how one busy server disables Discover on all of them.
LumoMCPServerRowItem::LumoMCPServerRowItem(const Input& input)
    : serverID(QString::fromStdString(input.server->id)),
      name(QString::fromStdString(input.server->name)),
      commandLine(QString::fromStdString(
          rules::commandLine(input.server->command, input.server->arguments))),
      isEnabled(input.server->isEnabled),
      lastStatus(QString::fromStdString(input.server->lastStatus)),
      statusTone(qtext(rules::toneName(rules::serverStatusTone(input.server->lastStatus)))),
      statusToolTip(QString::fromStdString(
          rules::serverStatusToolTip(input.server->lastStatus, input.serverExit))),
      showsSpinner(rules::discoverShowsSpinner(input.server->id, input.testingServerID)),
      canDiscover(rules::discoverEnabled(input.testingServerID)),
      toolCount(static_cast<int>(input.server->discoveredTools.size())),
      toolRows(input.toolRows),
      longestToolName(
          QString::fromStdString(rules::longestToolName(input.server->discoveredTools))) {}

// Nothing is computed yet: the presentation and the lists stay at their defaults until the first
// refresh, normally when an area is set.
LumoMCPGatewayUIState::LumoMCPGatewayUIState(QObject* parent) : QObject(parent) {}

void LumoMCPGatewayUIState::setGateway(LumoStudioGateway* gateway) {
    // The this-> is required, because within its own initializer the plain name refers to the
    // lambda variable. The connections copy the lambda, so it may go out of scope here.
    const auto refresh = [this] { this->refresh(); };
    // When replaceArea returns false, the setter ends without a signal or a refresh.
    if (!lumo_views::replaceArea(*this, gateway_, gateway, [&](LumoStudioGateway& shown) {
            connect(&shown, &LumoStudioGateway::isGatewayRunningChanged, this, refresh);
            connect(&shown, &LumoStudioGateway::gatewayBoundPortChanged, this, refresh);
            connect(&shown, &LumoStudioGateway::requestsChanged, this, refresh);
            connect(&shown, &LumoStudioGateway::lastErrorChanged, this, refresh);
        }))
        return;
    takeArea();
}

void LumoMCPGatewayUIState::setTools(LumoStudioTools* tools) {
    const auto refresh = [this] { this->refresh(); };
    if (!lumo_views::replaceArea(*this, tools_, tools, [&](LumoStudioTools& shown) {
            connect(&shown, &LumoStudioTools::serversChanged, this, refresh);
            connect(&shown, &LumoStudioTools::testingServerChanged, this, refresh);
            connect(&shown, &LumoStudioTools::lastToolResultChanged, this, refresh);
        }))
        return;
    takeArea();
}

// The port field is filled only while an area is being taken. A later settings change runs
// refresh, which leaves the field alone, so it does not overwrite what the user is typing.
void LumoMCPGatewayUIState::setSettings(LumoStudioSettings* settings) {
    if (!lumo_views::replaceArea(*this, settings_, settings, [&](LumoStudioSettings& shown) {
            connect(&shown, &LumoStudioSettings::changed, this, [this] { refresh(); });
            // Each showing of the workspace starts from the stored port.
            setPortFieldText(QString::number(shown.record().gatewayPort));
        }))
        return;
    takeArea();
}

// Runs once for each area taken. The first two of the three refreshes still find hasAreas false
// and show the empty gateway and server state.
void LumoMCPGatewayUIState::takeArea() {
    emit areasChanged();
    refresh();
}

QString LumoMCPGatewayUIState::selectedSuiteTool() const { return qtext(id(selectedSuiteTool_)); }

void LumoMCPGatewayUIState::setSuiteToolInput(const QString& text) {
    setTextField(this, suiteToolInput_, text, &LumoMCPGatewayUIState::suiteToolInputChanged);
}
void LumoMCPGatewayUIState::setNewServerName(const QString& text) {
    setTextField(this, newServerName_, text, &LumoMCPGatewayUIState::newServerNameChanged);
}
void LumoMCPGatewayUIState::setNewServerCommand(const QString& text) {
    setTextField(this, newServerCommand_, text, &LumoMCPGatewayUIState::newServerCommandChanged);
}
void LumoMCPGatewayUIState::setNewServerArgs(const QString& text) {
    setTextField(this, newServerArgs_, text, &LumoMCPGatewayUIState::newServerArgsChanged);
}
void LumoMCPGatewayUIState::setNewServerEnvKeys(const QString& text) {
    setTextField(this, newServerEnvKeys_, text, &LumoMCPGatewayUIState::newServerEnvKeysChanged);
}
void LumoMCPGatewayUIState::setInvokeArgsJSON(const QString& text) {
    setTextField(this, invokeArgsJSON_, text, &LumoMCPGatewayUIState::invokeArgsJSONChanged);
}
// Keeps the text exactly as typed, valid or not; it is parsed only in startOrStopGateway.
void LumoMCPGatewayUIState::setPortFieldText(const QString& text) {
    setTextField(this, portFieldText_, text, &LumoMCPGatewayUIState::portFieldTextChanged);
}

// The refresh is needed as well as the signal, because the copy button's title and symbol are part
// of the presentation and are worked out from this flag.
void LumoMCPGatewayUIState::setCopiedToolOutput(bool copied) {
    if (copied == copiedToolOutput_) return;
    copiedToolOutput_ = copied;
    emit copiedToolOutputChanged();
    refresh();
}

// Starts from a default Presentation each time, so a value not set below falls back to empty or
// false and does not linger from the last state. Without settings the language is English.
void LumoMCPGatewayUIState::refresh() {
    Presentation next;
    const VexaLanguage language = settings_ ? settings_->record().language : VexaLanguage::en;
    next.texts = textMap(rules::texts(language));
    next.copyOutputTitle =
        QString::fromStdString(rules::copyOutputTitle(copiedToolOutput_, language));
    next.copyOutputSymbol = qtext(rules::copyOutputSymbol(copiedToolOutput_));
    next.selectedToolTitle = QString::fromStdString(title(selectedSuiteTool_, language));
    next.selectedToolDescription =
        QString::fromStdString(description(selectedSuiteTool_, language));
    next.selectedToolTakesInput = requiresInput(selectedSuiteTool_);
    next.selectedToolPlaceholder = qtext(placeholderInput(selectedSuiteTool_));

    std::vector<LumoMCPSuiteToolChipItem::Input> chips;
    for (const VexaSuiteBuiltInTool tool : allCases<VexaSuiteBuiltInTool>())
        chips.push_back({std::string(id(tool)), tool, tool == selectedSuiteTool_});
    suiteToolChips_.show<LumoMCPSuiteToolChipItem>(chips);

    // Declared outside the branch so that they stay empty when an area is missing; showing them
    // below then clears the lists.
    std::vector<LumoGatewayRequestLog> requests;
    std::vector<LumoMCPPresetChipItem::Input> presets;
    std::vector<LumoMCPServerRowItem::Input> servers;
    if (hasAreas()) {
        const LumoStudioGateway& gateway = *gateway_;
        const rules::GatewayStatus status = rules::gatewayStatus(
            gateway.isGatewayRunning(), gateway.gatewayRequestCount(), language);
        next.gatewayStatusText = QString::fromStdString(status.statusText);
        next.gatewayStatusTone = qtext(rules::toneName(status.statusTone));
        next.gatewayButtonTitle = QString::fromStdString(status.buttonTitle);
        next.isGatewayRunning = gateway.isGatewayRunning();
        next.requestCountText = QString::fromStdString(status.requestCountText);
        next.baseURL = gateway.baseURLValue();
        next.errorLine = QString::fromStdString(rules::errorLine(gateway.lastError()));
        next.injectActiveRAG = settings_->record().gatewayInjectActiveRAG;
        const auto shown = rules::shownRequests(gateway.recentLogs());
        // Copies the rows out of the span, at most six: with nine logs kept, the first six are
        // taken, which are the newest.
        requests.assign(shown.begin(), shown.end());

        const LumoStudioTools& tools = *tools_;
        // Without a result the fields keep their defaults and hasResult stays false. The output
        // used here may be shortened; copyToolOutput reads the full one.
        if (const auto* shown = tools.lastShownToolResult()) {
            next.hasResult = true;
            next.resultToolName = QString::fromStdString(shown->result.toolName);
            next.resultOutput = QString::fromStdString(shown->shownOutput);
            next.resultIsError = shown->result.isError;
            next.resultIsCut = shown->isCut;
        }
        for (const rules::Preset& preset : rules::quickPresets())
            presets.push_back(
                {preset.id, &preset, rules::isPresetAdded(preset, tools.mcpServers()), language});
        const std::string testing = tools.testingServerID().value_or("");
        // Must run before the loop below: it makes an entry for each configured server, and
        // toolRows_.at throws when an ID has none.
        showToolRows(tools.mcpServers());
        for (const LumoMCPServerConfig& server : tools.mcpServers())
            servers.push_back({server.id, &server, std::string(tools.lastTestServerExit(server.id)),
                               testing, toolRows_.at(server.id).rows});
        next.hasServers = !servers.empty();
    } else {
        // An empty server list drops every tool list kept so far.
        showToolRows({});
    }
    // The lists are updated before the comparison below, since the early return only tells that
    // the presentation is unchanged and says nothing about the rows.
    requestRows_.show<LumoMCPRequestRowItem>(requests);
    presetChips_.show<LumoMCPPresetChipItem>(presets);
    serverRows_.show<LumoMCPServerRowItem>(servers);
    if (next == shown_) return;
    // Stored before the signal, because bindings read the getters, and so shown_, while changed is
    // being emitted.
    shown_ = std::move(next);
    emit changed();
}

// Moves the entry of each server still configured from toolRows_ to kept, making one where there
// is none. What then remains in toolRows_ belongs to removed servers. Reusing an entry keeps its
// list model's address, so QML goes on using the same model.
void LumoMCPGatewayUIState::showToolRows(const std::vector<LumoMCPServerConfig>& servers) {
    std::map<std::string, ToolRows> kept;
    for (const LumoMCPServerConfig& server : servers) {
        auto found = toolRows_.find(server.id);
        ToolRows entry = found != toolRows_.end() ? std::move(found->second) : ToolRows{};
        if (found != toolRows_.end()) toolRows_.erase(found);
        if (entry.rows == nullptr) entry.rows = new VexaRecordListModel(this);
        // Unchanged tools skip the rebuild, so refreshes caused by other signals leave a filled
        // list alone. A list without rows is filled each time, which for a server without tools
        // means with nothing.
        if (entry.rows->count() == 0 || entry.shown != server.discoveredTools) {
            std::vector<VexaRecordListModel::Row> rows;
            rows.reserve(server.discoveredTools.size());
            // Servers may repeat a name; a row's id must still be its own.
            std::map<std::string, int> seen;
            for (const LumoMCPToolInfo& tool : server.discoveredTools) {
                // The count is read before it is raised, so the first use of a name keeps it
                // plain. Tools read, write, read get the IDs "read", "write" and "read", a line
                // break, "1".
                const int repeat = seen[tool.name]++;
                rows.push_back({repeat == 0 ? tool.name : tool.name + "\n" + std::to_string(repeat),
                                QVariant::fromValue(LumoMCPToolItem(tool))});
            }
            entry.rows->showRows(std::move(rows));
            // Remembers what the rows were built from, for the comparison on the next refresh.
            entry.shown = server.discoveredTools;
        }
        kept.emplace(server.id, std::move(entry));
    }
    // QML may still read a dropped list while its row goes.
    for (auto& [id, entry] : toolRows_) entry.rows->deleteLater();
    toolRows_ = std::move(kept);
}

void LumoMCPGatewayUIState::startOrStopGateway() {
    // Needs all three areas, although it uses only two of them.
    if (!hasAreas()) return;
    // The port is stored first, so the settings are already up to date when the gateway toggles. A
    // field of "8080" stores 8080; "80" is not above 1023, so nothing is stored and the toggle
    // still follows.
    if (const auto port = rules::portToStore(portFieldText_.toStdString()))
        settings_->setGatewayPort(*port);
    gateway_->toggleGateway();
}

void LumoMCPGatewayUIState::copyEndpoint() {
    // The areas are held by QPointer, which turns null when the object is destroyed, so this check
    // also covers an area that has gone away.
    if (gateway_) gateway_->copyGatewayEndpoint();
}

void LumoMCPGatewayUIState::copyCurlSnippet() {
    if (gateway_) gateway_->copyGatewayCurlSnippet();
}

void LumoMCPGatewayUIState::setInjectActiveRAG(bool inject) {
    // Only the settings are written. The shown value follows when their changed signal makes
    // refresh read the record again.
    if (settings_) settings_->setGatewayInjectActiveRAG(inject);
}

void LumoMCPGatewayUIState::selectSuiteTool(const QString& toolID) {
    const auto tool = fromRaw<VexaSuiteBuiltInTool>(toolID.toStdString());
    // An ID that matches no tool leaves both the selection and the input as they were.
    if (!tool) return;
    setSuiteToolInput(QString());
    if (*tool != selectedSuiteTool_) {
        selectedSuiteTool_ = *tool;
        emit selectedSuiteToolChanged();
        // The title, description, placeholder and the chips' selected marks all depend on the
        // selection and are computed in refresh.
        refresh();
    }
}

void LumoMCPGatewayUIState::runSuiteTool() {
    if (tools_) tools_->runBuiltInSuiteTool(selectedSuiteTool_, suiteToolInput_.toStdString());
}

void LumoMCPGatewayUIState::copyToolOutput() {
    if (!tools_ || !tools_->lastToolResult()) return;
    QGuiApplication::clipboard()->setText(QString::fromStdString(tools_->lastToolResult()->output));
    // The timers are not restarted by a new press. With presses at 0 and 1000 ms, the first timer
    // clears the mark at 1400 ms, and the second finds it cleared at 2400 ms and changes nothing.
    // Passing this as the timer's context drops the call if the workspace closes first.
    setCopiedToolOutput(true);
    // Each press has its own reset; the first to end clears the mark.
    QTimer::singleShot(rules::kCopiedMarkMilliseconds, this,
                       [this] { setCopiedToolOutput(false); });
}

void LumoMCPGatewayUIState::addPreset(const QString& presetID) {
    // Looks the preset up again by ID, as QML passes back only the chip's presetID; an unknown ID
    // adds nothing.
    const rules::Preset* preset = rules::presetWithID(presetID.toStdString());
    if (!tools_ || preset == nullptr) return;
    tools_->addMCPPreset(preset->name, preset->command, preset->arguments, {});
}

void LumoMCPGatewayUIState::addServer() {
    if (!tools_) return;
    // The fields must be handed over before they are emptied. The setters do the emptying so that
    // the bound text fields are told.
    tools_->addMCPServer(newServerName_, newServerCommand_, newServerArgs_, newServerEnvKeys_);
    setNewServerName(QString());
    setNewServerArgs(QString());
    setNewServerEnvKeys(QString());
}

void LumoMCPGatewayUIState::toggleServer(const QString& serverID) {
    // The row is not changed here; it follows when the tools area emits serversChanged.
    if (tools_) tools_->toggleMCPServer(serverID);
}

void LumoMCPGatewayUIState::discoverServer(const QString& serverID) {
    if (tools_) tools_->testAndDiscoverMCPServer(serverID);
}

void LumoMCPGatewayUIState::deleteServer(const QString& serverID) {
    if (tools_) tools_->deleteMCPServer(serverID);
}

void LumoMCPGatewayUIState::invokeTool(const QString& serverID, const QString& toolName) {
    // One arguments text serves the tools of every server. It is neither parsed nor cleared here,
    // so the next call starts from the same text.
    if (tools_) tools_->invokeMCPTool(serverID, toolName, invokeArgsJSON_);
}
