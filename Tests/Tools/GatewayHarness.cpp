// gateway-harness: runs the loopback AI gateway on its own for black-box tests and manual checks.
//
//   gateway-harness --data FOLDER --endpoint URL [--port N] [--provider KIND]
//                   [--active-collection ID]... [--model NAME]...
//
// The runtime context comes from the data folder (settings.json, the collections and chunks, as
// the app stores them) and the runtime endpoint; --provider overrides the settings' provider,
// --active-collection marks collections active, --model lists the offered model names (default:
// the settings' model). Prints the bound port on the first line of standard output and serves
// until SIGTERM or SIGINT.
#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Support/LumoRAGSearchIndexOf.hpp"
#include "VexaLumoCore/Engine/Gateway/SuiteAIGatewayServer.hpp"
#include "VexaLumoCore/Services/LumoPersistenceStore.hpp"

namespace {

struct Options {
    std::filesystem::path data;
    std::string endpoint;
    std::uint16_t port = 0;
    std::optional<LumoProviderKind> provider;
    std::vector<std::string> activeCollections;
    std::vector<std::string> models;
};

int usage(std::string_view problem) {
    std::cerr << "gateway-harness: " << problem << "\n"
              << "usage: gateway-harness --data FOLDER --endpoint URL [--port N] [--provider KIND]"
                 " [--active-collection ID]... [--model NAME]...\n";
    return 2;
}

std::optional<std::uint16_t> readPort(std::string_view text) {
    if (text.empty() || text.size() > 5) return std::nullopt;
    unsigned value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

LumoGatewayRuntimeContext loadContext(const Options& options) {
    LumoPersistenceStore store(options.data);
    const LumoSettings settings = store.settings().loadSettings();
    LumoGatewayRuntimeContext context;
    context.provider = options.provider.value_or(settings.selectedProvider);
    context.endpoint = options.endpoint;
    context.defaultModel = settings.selectedModel;
    context.availableModelNames =
        options.models.empty() ? std::vector<std::string>{settings.selectedModel} : options.models;
    context.systemPrompt = settings.systemPrompt;
    context.temperature = settings.temperature;
    context.topP = settings.topP;
    context.maxTokens = settings.maxTokens;
    context.injectActiveRAG = settings.gatewayInjectActiveRAG;
    context.ragTopK = settings.ragTopK;
    context.activeCollectionIDs = {options.activeCollections.begin(),
                                   options.activeCollections.end()};
    context.collections = store.rag().loadRAGCollections();
    context.searchIndex = lumo_rag_test::searchIndexOf(store.rag().loadRAGChunks());
    return context;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    bool haveData = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view flag = argv[i];
        if (i + 1 >= argc) return usage("missing value for " + std::string(flag));
        const std::string value = argv[++i];
        if (flag == "--data") {
            options.data = value;
            haveData = true;
        } else if (flag == "--endpoint") {
            options.endpoint = value;
        } else if (flag == "--port") {
            const auto port = readPort(value);
            if (!port) return usage("invalid port " + value);
            options.port = *port;
        } else if (flag == "--provider") {
            options.provider = fromRaw<LumoProviderKind>(value);
            if (!options.provider) return usage("unknown provider " + value);
        } else if (flag == "--active-collection") {
            options.activeCollections.push_back(value);
        } else if (flag == "--model") {
            options.models.push_back(value);
        } else {
            return usage("unknown option " + std::string(flag));
        }
    }
    if (!haveData || options.endpoint.empty()) return usage("--data and --endpoint are required");

    // Every thread inherits the mask, so only the wait below takes the stop signals.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    try {
        SuiteAIGatewayServer server(
            StreamingInferenceEngine(), OfflineRAGEngine(),
            std::make_shared<const LumoGatewayRuntimeContext>(loadContext(options)));
        const std::uint16_t port = server.start(options.port);
        std::cout << port << std::endl;
        int received = 0;
        sigwait(&stopSignals, &received);
        server.stop();
    } catch (const std::exception& error) {
        std::cerr << "gateway-harness: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
