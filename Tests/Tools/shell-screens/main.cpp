// shell-screens: the desktop app's shell windows with their hosted views, in English or Turkish,
// rendered once to a PNG for people to look at (scripts/screenshots runs it offscreen):
//   shell-screens --screen studio|popover|quickask|settings --language en|tr
//                 [--tab providers|inferenceAndRAG|generalAndDesktop|versionAndLogs]
//                 --screenshot file.png
// It runs the real controllers on the data folder of its environment; the screenshots script
// points HOME and XDG_* at a fresh temporary folder.
#include <QApplication>
#include <QCommandLineParser>
#include <QMainWindow>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>

#include "VexaKit/Design/VexaFloatingPanel.hpp"
#include "VexaKit/Design/VexaUIFont.hpp"
#include "VexaKit/UI/VexaAsyncTask.hpp"
#include "VexaKit/Utilities/VexaUserDefaults.hpp"
#include "VexaLumoApp/App/LumoMainMenu.hpp"
#include "VexaLumoApp/App/VexaLumoAppDelegate.hpp"
#include "VexaLumoApp/Controllers/LumoStudioWindowController.hpp"
#include "VexaLumoApp/Controllers/MenuBarLumoController.hpp"
#include "VexaLumoApp/Controllers/QuickAskPanelController.hpp"

namespace {

QQuickItem* findItem(QQuickItem* root, const QString& name) {
    if (root->objectName() == name) return root;
    for (QQuickItem* item : root->childItems()) {
        if (QQuickItem* found = findItem(item, name)) return found;
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("shell-screens");
    QCommandLineParser parser;
    parser.addOption({"screen", "studio, popover, quickask or settings", "name", "studio"});
    parser.addOption({"tab", "the settings sheet's tab", "raw value", "providers"});
    parser.addOption({"language", "en or tr", "code", "en"});
    parser.addOption({"screenshot", "the PNG to write", "file"});
    parser.process(application);
    const auto language = VexaLanguage::fromRawValue(parser.value("language").toStdString());
    const QString screen = parser.value("screen");
    const QString screenshot = parser.value("screenshot");
    if (!language || screenshot.isEmpty() ||
        !QStringList{"studio", "popover", "quickask", "settings"}.contains(screen)) {
        std::fprintf(stderr, "shell-screens: --screen, --language and --screenshot, see --help\n");
        return 2;
    }
    const vexa_qt::MainQueueExecutor mainQueue;
    vexaInstallUIFont();

    VexaLumoAppDelegate delegate({}, VexaUserDefaults::standard());
    delegate.viewModel().updateSettings(
        [&](LumoSettings& settings) { settings.language = *language; });
    delegate.setMainMenu(lumoMainMenus(*language, delegate.mainMenuCommands()));
    delegate.applicationDidFinishLaunching();

    // A few frames after showing, once layout and fonts settled, the window is saved.
    const auto saveAfterFrames = [&](const std::function<QImage()>& grab, QQuickWindow* window) {
        auto frames = std::make_shared<int>(0);
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [=] {
            if (++*frames < 3) {
                window->update();
                return;
            }
            QTimer::singleShot(0, window, [=] {
                const bool saved = grab().save(screenshot);
                if (!saved) std::fprintf(stderr, "shell-screens: cannot write the PNG\n");
                QApplication::exit(saved ? 0 : 1);
            });
        });
        window->update();
    };
    if (screen == "studio" || screen == "settings") {
        // A widget window renders its Quick content on demand; grab() draws it all at once.
        QMainWindow* window = delegate.studioWindowController()->window();
        if (screen == "settings") {
            delegate.viewModel().setSettingsPresented(true);
            const QString tab = parser.value("tab");
            QTimer::singleShot(std::chrono::milliseconds(100), window, [window, tab] {
                const auto* content = window->findChild<QQuickWidget*>();
                QQuickItem* sheet =
                    content ? findItem(content->quickWindow()->contentItem(), "LumoSettingsView")
                            : nullptr;
                if (sheet) sheet->setProperty("selectedTab", tab);
            });
        }
        QTimer::singleShot(std::chrono::milliseconds(300), window, [&, window] {
            const bool saved = window->grab().save(screenshot);
            if (!saved) std::fprintf(stderr, "shell-screens: cannot write the PNG\n");
            QApplication::exit(saved ? 0 : 1);
        });
    } else if (screen == "popover") {
        MenuBarLumoController* tray = delegate.menuBarController();
        tray->togglePopover();
        saveAfterFrames([tray] { return tray->popover().grabWindow(); }, &tray->popover());
    } else {
        QuickAskPanelController* panel = delegate.quickAskController();
        panel->show();
        saveAfterFrames([panel] { return panel->panel().grabWindow(); }, &panel->panel());
    }
    return QApplication::exec();
}
