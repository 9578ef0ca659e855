// Entry point of the desktop app. The studio window, tray and panels arrive with the app shell;
// until then the program starts Qt, reports its version and quits.
#include <QGuiApplication>
#include <cstdio>

#include "VexaKit/Cloud/VexaCreditsAccountStore.hpp"
#include "VexaKit/Utilities/VexaBuildInfo.hpp"
#include "VexaKit/Utilities/VexaMainQueue.hpp"

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName("VexaLumo");
    QGuiApplication::setApplicationVersion(vexa_build_info::kVersion);
    vexa_main_queue::markCurrentThreadAsMain();
    // Cloud chat replies report the remaining balance; the wallet shows it at once.
    VexaCreditsAccountStore::installLiveBillingHandler();
    std::printf("VexaLumo v%s (%s): the desktop window is not available in this build yet.\n",
                vexa_build_info::kVersion, vexa_build_info::kBuild);
    return 0;
}
