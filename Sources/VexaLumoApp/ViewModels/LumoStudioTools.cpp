/*
 * Keeps the list of tool servers and runs tests, tool calls and built-in tools as background tasks
 * whose outcomes come back as state, toasts and log lines. Edits copy servers_, change the copy
 * and hand it to setServers, which stores it, saves it and emits serversChanged; that signal
 * refreshes the rows QML shows. Saving is held back until takeStored has delivered the stored
 * list. Servers are found again by id whenever an outcome arrives, since the list may have changed
 * during the run. Tests and server tool calls set testingServerID_ at the start and clear it when
 * they succeed or fail.
 */
#include "LumoStudioTools.hpp"

#include <algorithm>
#include <utility>

#include "LumoStoredRecords.hpp"
#include "LumoToolServerRules.hpp"
#include "VexaKit/Localization/VexaErrorText.hpp"
#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/System/VexaSuiteCommandBus.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"
#include "VexaLumoCore/Storage/LumoDataFiles.hpp"

namespace {

// Every new server gets a fresh UUID, so two servers with the same name stay apart: toggling,
// deleting, test reports and secrets all go by id. It starts enabled and marked as not tested.
LumoMCPServerConfig newServer(std::string name, std::string command,
                              std::vector<std::string> arguments,
                              std::vector<std::string> envKeys) {
    return LumoMCPServerConfig{.id = vexa_json::makeUUID(),
                               .name = std::move(name),
                               .command = std::move(command),
                               .arguments = std::move(arguments),
                               .environmentKeys = std::move(envKeys),
                               .isEnabled = true,
                               .lastStatus = lumoMCPStatusNotTested()};
}

// A failure's description as the log keeps it: the server's report follows it.
std::string withServerExit(const std::string& description, const std::string& serverExit) {
    // For example, "Connection closed" and "exit status 1" give "Connection closed exit status 1";
    // with no report the description stands alone, without a trailing space.
    return serverExit.empty() ? description : description + " " + serverExit;
}

}  // namespace

LumoStudioTools::LumoStudioTools(LumoStudioAreaContext context, LumoToolStore& toolStore,
                                 LumoSecretStore& secrets, const LocalMCPBridgeEngine& mcpEngine,
                                 const VexaSuiteTelemetryBus& telemetryBus)
    : QObject(&context.owner),
      context_(std::move(context)),
      toolStore_(toolStore),
      secrets_(secrets),
      mcpEngine_(mcpEngine),
      telemetryBus_(telemetryBus) {
    // Rebuilds the rows from servers_, once now and then on each serversChanged. Being connected
    // first, it runs before slots connected later from the same thread, so these find the rows
    // already in step with the list.
    const auto showServers = [this] { serverRows_.show<LumoMCPServerItem>(servers_); };
    showServers();
    connect(this, &LumoStudioTools::serversChanged, this, showServers);
}

void LumoStudioTools::takeStored(std::vector<LumoMCPServerConfig> stored) {
    // Must be set before save() is called below, or that save would only mark itself as waiting
    // again.
    holdsStored_ = true;
    // Servers added before the stored ones arrived go last, which keeps the list in the order of
    // adding. Both lists are moved from, and servers_ receives the joined one.
    servers_ = lumo_stored_records::joined(std::move(stored), std::move(servers_),
                                           lumo_stored_records::MadeGo::last);
    // Writes only if a save was held back, and by now servers_ is the joined list, so one write
    // covers the stored and the added servers. A plain load is not written back.
    if (std::exchange(saveWaits_, false)) save();
    emit serversChanged();
}

// Each change to the list after loading comes through here. The list is taken by value, so a
// caller can build it from a copy of servers_ and move it in.
void LumoStudioTools::setServers(std::vector<LumoMCPServerConfig> servers) {
    servers_ = std::move(servers);
    save();
    emit serversChanged();
}

void LumoStudioTools::save() {
    // Until the stored list has arrived, servers_ holds just what was added meanwhile, and writing
    // that would replace the stored servers. Several early saves collapse into one flag, because
    // the later write takes the whole list.
    if (!holdsStored_) {
        saveWaits_ = true;
        return;
    }
    // The lambda carries its own copy of the list and a pointer to the store, so it needs nothing
    // from this object and writes the list as it stood at this call.
    context_.saveLoggingFailure(
        lumo_data_files::kMCPServers, "Failed to save MCP servers: ",
        [store = &toolStore_, servers = servers_] { store->saveMCPServers(servers); }, "mcp");
}

// The view points into lastTestExits_, so it is good only until that entry is replaced or erased;
// copy it to keep it longer. An unknown id gives an empty view.
std::string_view LumoStudioTools::lastTestServerExit(const std::string& id) const {
    const auto found = lastTestExits_.find(id);
    return found != lastTestExits_.end() ? std::string_view(found->second) : std::string_view();
}

void LumoStudioTools::setTestingServerID(std::optional<std::string> id) {
    // Repeating the current id, or clearing when nothing is set, sends no signal.
    if (id == testingServerID_) return;
    testingServerID_ = std::move(id);
    emit testingServerChanged();
}

QString LumoStudioTools::testingServerIDValue() const {
    return testingServerID_ ? QString::fromStdString(*testingServerID_) : QString();
}

// Signals even when the new result equals the last one, so running a tool twice with the same
// output still notifies the view.
void LumoStudioTools::setLastToolResult(lumo_tool_servers::ShownToolResult result) {
    lastToolResult_ = std::move(result);
    emit lastToolResultChanged();
}

void LumoStudioTools::addMCPServer(const QString& nameText, const QString& commandText,
                                   const QString& rawArguments, const QString& rawEnvKeys) {
    const VexaLanguage language = context_.language();
    // Trimming comes before the check, so a name of spaces only counts as empty and is refused.
    // The std::string makes its own copy before the temporary from toStdString() is gone.
    const std::string name(vexa_unicode::trimmed(nameText.toStdString()));
    const std::string command(vexa_unicode::trimmed(commandText.toStdString()));
    if (name.empty() || command.empty()) {
        context_.showToast(
            vexaText("Name and command are required", "Ad ve komut zorunludur", language), true);
        return;
    }
    // Names are not compared here as they are in addMCPPreset: a second server of the same name is
    // added under its own id.
    std::vector<LumoMCPServerConfig> servers = servers_;
    servers.push_back(newServer(name, command,
                                lumo_tool_servers::splitArguments(rawArguments.toStdString()),
                                lumo_tool_servers::splitEnvironmentKeys(rawEnvKeys.toStdString())));
    setServers(std::move(servers));
    context_.showToast(vexaText("Added MCP server '" + name + "'",
                                "MCP sunucusu eklendi: '" + name + "'", language),
                       false);
}

void LumoStudioTools::addMCPPreset(const std::string& name, const std::string& command,
                                   std::vector<std::string> arguments,
                                   std::vector<std::string> envKeys) {
    const VexaLanguage language = context_.language();
    // Compares with every server in the list, those typed into the add form included: with
    // "GitHub" present, the preset "github" is not added again. The toast is informational, not an
    // error.
    const bool exists = std::any_of(servers_.begin(), servers_.end(), [&](const auto& server) {
        return vexa_unicode::equalsIgnoringCase(server.name, name);
    });
    if (exists) {
        context_.showToast(vexaText("MCP preset '" + name + "' is already added",
                                    "'" + name + "' MCP ön ayarı zaten ekli", language),
                           false);
        return;
    }
    std::vector<LumoMCPServerConfig> servers = servers_;
    servers.push_back(newServer(name, command, std::move(arguments), std::move(envKeys)));
    setServers(std::move(servers));
    context_.showToast(vexaText("Added MCP preset '" + name + "'",
                                "MCP ön ayarı eklendi: '" + name + "'", language),
                       false);
}

void LumoStudioTools::toggleMCPServer(const QString& idText) {
    const std::string id = idText.toStdString();
    std::vector<LumoMCPServerConfig> servers = servers_;
    const auto found = std::find_if(servers.begin(), servers.end(),
                                    [&](const auto& server) { return server.id == id; });
    // An id no longer in the list changes nothing, and neither saves nor signals.
    if (found == servers.end()) return;
    found->isEnabled = !found->isEnabled;
    setServers(std::move(servers));
}

void LumoStudioTools::deleteMCPServer(const QString& idText) {
    const std::string id = idText.toStdString();
    std::vector<LumoMCPServerConfig> servers = servers_;
    std::vector<std::string> keys;
    // The key names are collected before the erase, since they go with the server's record and are
    // needed afterwards to find its secrets.
    for (const LumoMCPServerConfig& server : servers) {
        if (server.id == id)
            keys.insert(keys.end(), server.environmentKeys.begin(), server.environmentKeys.end());
    }
    std::erase_if(servers, [&](const auto& server) { return server.id == id; });
    // Dropped before setServers signals, so no listener finds a report for a server that is gone.
    lastTestExits_.erase(id);
    setServers(std::move(servers));
    // A deleted server's secrets would otherwise stay in the keychain with nothing to reach
    // or remove them; a blank value deletes the item.
    for (const std::string& key : keys) secrets_.saveMCPSecret("", id, key);
}

void LumoStudioTools::testAndDiscoverMCPServer(const QString& idText) {
    const std::string id = idText.toStdString();
    const auto found = std::find_if(servers_.begin(), servers_.end(),
                                    [&](const auto& server) { return server.id == id; });
    if (found == servers_.end()) return;
    // The run works on this copy, because the list may be replaced while the test is under way.
    const LumoMCPServerConfig copy = *found;
    // Set before the run starts, so the view shows the server as busy at once.
    setTestingServerID(id);

    // Writes the outcome into the current list by id: edits and deletions made meanwhile hold.
    auto record = [this, id](const std::function<void(LumoMCPServerConfig&)>& change) {
        // Starts from the list as it is now, not as it was when the test began. If the server has
        // been deleted, change is not called, so nothing is put back into the list or into
        // lastTestExits_. The lambda holds this and id by value, because both callbacks use it
        // after this method has returned.
        std::vector<LumoMCPServerConfig> servers = servers_;
        const auto current = std::find_if(servers.begin(), servers.end(),
                                          [&](const auto& server) { return server.id == id; });
        if (current == servers.end()) return;
        change(*current);
        current->lastTestedAt = vexa_json::nowSeconds();
        setServers(std::move(servers));
    };
    // The first lambda does the work off the main thread and therefore holds copies and the engine
    // pointer rather than this. The second receives its result and the third receives what it
    // threw; exactly these two touch the members. The stop token lets stopServerRuns end the
    // exchange early.
    runs_.start(
        [copy, engine = &mcpEngine_](const VexaAsyncTask::Run& run) {
            return engine->discoverTools(copy, kDiscoveryTimeoutSeconds, run.stopToken());
        },
        [this, record, name = copy.name](const LumoMCPDiscoveredTools& found) {
            record([&](LumoMCPServerConfig& server) {
                // A successful test clears the report of an earlier failure, before record's
                // setServers signals the change.
                lastTestExits_.erase(server.id);
                server.discoveredTools = found.tools;
                server.lastStatus = lumoMCPStatusOK(found.tools.size());
            });
            const std::string count = std::to_string(found.tools.size());
            // The status above and both toasts count the tools kept. With 300 listed and 256 kept,
            // the toast gives both numbers and the log warns; otherwise a single count is enough.
            if (found.isCut()) {
                const std::string listed = std::to_string(found.listedCount);
                context_.logger.warn("MCP server '" + name + "' listed " + listed +
                                         " tools; kept the first " + count,
                                     "mcp");
                context_.showToast(
                    vexaText(name + ": the server listed " + listed +
                                 " MCP tools; kept the first " + count,
                             name + ": sunucu " + listed + " MCP aracı listeledi; ilk " + count +
                                 " araç tutuldu",
                             context_.language()),
                    false);
            } else {
                context_.showToast(
                    vexaText(name + ": discovered " + count + " MCP tool(s)",
                             name + ": " + count + " MCP aracı keşfedildi", context_.language()),
                    false);
            }
            // Cleared last, and also when the server was deleted meanwhile, so the busy mark does
            // not outlive the run.
            setTestingServerID(std::nullopt);
        },
        [this, record, name = copy.name](const std::exception_ptr& error) {
            const std::string description = vexaUserText(error, context_.language());
            const std::string serverExit = lumoMCPServerExit(error);
            record([&](LumoMCPServerConfig& server) {
                // The status takes the description alone, while the server's own exit report goes
                // into lastTestExits_ and, joined to the description, into the log. Without a
                // report the old entry is erased, so a timeout, say, does not appear beside the
                // exit of an earlier test.
                server.lastStatus = lumoMCPStatusError(description);
                if (serverExit.empty()) {
                    lastTestExits_.erase(server.id);
                } else {
                    lastTestExits_[server.id] = serverExit;
                }
            });
            context_.logger.error("MCP server '" + name + "' failed its test: " +
                                      withServerExit(description, serverExit),
                                  "mcp");
            context_.showToast(description, true);
            setTestingServerID(std::nullopt);
        });
}

// Takes the configuration by reference but copies it into the run, so the call goes on with these
// values even if the server is edited or deleted meanwhile.
void LumoStudioTools::invokeMCPTool(const LumoMCPServerConfig& server, const std::string& toolName,
                                    const std::string& argumentsJSON) {
    setTestingServerID(server.id);
    runs_.start(
        [server, toolName, argumentsJSON, engine = &mcpEngine_](const VexaAsyncTask::Run& run) {
            return lumo_tool_servers::shownToolResult(engine->callTool(
                server, toolName, argumentsJSON, kToolCallTimeoutSeconds, run.stopToken()));
        },
        [this, toolName](lumo_tool_servers::ShownToolResult result) {
            // A result the server marks as an error is a failed call, told as one; the log keeps
            // what the server refused.
            const bool refused = result.result.isError;
            // Read before result is moved into setLastToolResult, as the toast still needs it
            // afterwards.
            if (refused) {
                // Only the first 500 characters are logged, cut between graphemes so that no
                // character is split; the stored result is not cut here.
                context_.logger.warn("MCP tool '" + toolName + "' returned an error: " +
                                         std::string(vexa_unicode::graphemePrefix(
                                             result.result.output, kLoggedOutputCharacters)),
                                     "mcp");
            }
            setLastToolResult(std::move(result));
            context_.showToast(
                refused
                    ? vexaText("MCP tool '" + toolName + "' returned an error",
                               "MCP aracı '" + toolName + "' hata döndürdü", context_.language())
                    : vexaText("MCP tool '" + toolName + "' completed",
                               "MCP aracı '" + toolName + "' tamamlandı", context_.language()),
                refused);
            setTestingServerID(std::nullopt);
        },
        [this, toolName](const std::exception_ptr& error) {
            const std::string description = vexaUserText(error, context_.language());
            // A call that threw has no result of its own, so one is made from the description and
            // marked as an error. The view then shows this failure instead of the previous call's
            // output.
            setLastToolResult(
                lumo_tool_servers::shownToolResult(LumoMCPToolResult{toolName, description, true}));
            context_.logger.error("MCP tool '" + toolName + "' failed: " +
                                      withServerExit(description, lumoMCPServerExit(error)),
                                  "mcp");
            context_.showToast(description, true);
            setTestingServerID(std::nullopt);
        });
}

void LumoStudioTools::stopServerRuns() { runs_.cancel(); }

void LumoStudioTools::invokeMCPTool(const QString& serverID, const QString& toolName,
                                    const QString& argumentsJSON) {
    const std::string id = serverID.toStdString();
    // An id that is not in the list starts no run and shows no toast.
    const auto found = std::find_if(servers_.begin(), servers_.end(),
                                    [&](const auto& server) { return server.id == id; });
    if (found == servers_.end()) return;
    invokeMCPTool(*found, toolName.toStdString(), argumentsJSON.toStdString());
}

// Built-in tools belong to no configured server, so testingServerID_ is left alone.
void LumoStudioTools::runBuiltInSuiteTool(VexaSuiteBuiltInTool tool, const std::string& input) {
    runs_.start(
        [tool, input, engine = &mcpEngine_, bus = &telemetryBus_](const VexaAsyncTask::Run&) {
            return lumo_tool_servers::shownToolResult(
                engine->executeSuiteToolAsync(tool, input, *bus, VexaSuiteCommandBus::shared()));
        },
        [this, tool](lumo_tool_servers::ShownToolResult shown) {
            const std::string id(toRaw(tool));
            setLastToolResult(std::move(shown));
            // shown has been moved from, so the stored result is read back; the reference holds
            // until the next setLastToolResult.
            const LumoMCPToolResult& result = *lastToolResult();
            if (result.isError) {
                context_.showToast(result.output, true);
            } else {
                context_.showToast(
                    vexaText("Executed " + id, "Çalıştırıldı: " + id, context_.language()), false);
            }
            context_.logger.info("Suite tool " + id + " finished (isError=" +
                                     (result.isError ? "true" : "false") + ")",
                                 "mcp");
        },
        [this, tool](const std::exception_ptr& error) {
            // Unlike a failed server call, this makes no result: lastToolResult_ keeps the
            // previous one, and the failure is told by the log and the toast.
            const std::string description = vexaUserText(error, context_.language());
            context_.logger.error(
                "Suite tool " + std::string(toRaw(tool)) + " failed: " + description, "mcp");
            context_.showToast(description, true);
        });
}

void LumoStudioTools::runBuiltInSuiteTool(const QString& toolID, const QString& input) {
    // An id that names no built-in tool is ignored without a message.
    if (const auto tool = fromRaw<VexaSuiteBuiltInTool>(toolID.toStdString()))
        runBuiltInSuiteTool(*tool, input.toStdString());
}
