// Entry point of the desktop app. The studio window, tray and panels arrive with the app shell;
// until then the program starts Qt, makes the process's shared objects, reports its version and
// quits.
#include <QGuiApplication>
#include <cstdio>

#include "VexaKit/Cloud/VexaAIModelCatalogStore.hpp"
#include "VexaKit/Cloud/VexaAIModelRegistry.hpp"
#include "VexaKit/Cloud/VexaCreditsAccountManager.hpp"
#include "VexaKit/Cloud/VexaCreditsAccountStore.hpp"
#include "VexaKit/UI/VexaAsyncTask.hpp"
#include "VexaKit/UI/VexaQmlSingleton.hpp"
#include "VexaKit/Utilities/VexaBuildInfo.hpp"
#include "VexaLumoApp/ViewModels/LumoStudioViewModel.hpp"

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName("VexaLumo");
    QGuiApplication::setApplicationVersion(vexa_build_info::kVersion);
    // The kit's main-queue work runs on this thread's event loop from here on.
    const vexa_qt::MainQueueExecutor mainQueue;

    // Made once here and handed down; they go, workers joined, before the application object.
    VexaCreditsAccountManager accountManager;
    VexaAIModelRegistry modelRegistry;
    VexaCreditsAccountStore accountStore(accountManager);
    VexaAIModelCatalogStore catalogStore(modelRegistry);
    VexaQmlSingleton<VexaCreditsAccountStore>::provide(&accountStore);
    VexaQmlSingleton<VexaAIModelCatalogStore>::provide(&catalogStore);
    LumoStudioViewModel studio({.accountToken = [&] { return accountManager.savedToken(); },
                                .onBillingUpdate = accountStore.liveBillingSink()});
    VexaQmlSingleton<LumoStudioViewModel>::provide(&studio);

    std::printf("VexaLumo v%s (%s): the desktop window is not available in this build yet.\n",
                vexa_build_info::kVersion, vexa_build_info::kBuild);
    return 0;
}
