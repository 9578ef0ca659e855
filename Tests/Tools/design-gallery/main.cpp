// design-gallery: every design-system component and the app's glass controls in their states, in
// English or Turkish, for people to look at, for screenshots and for the end-to-end driver.
//   design-gallery [--language en|tr] [--page components|suite|language]
//                  [--open language-menu|language-list] [--screenshot file.png]
// The suite page shows the kit's suite views over fixture records, the language page the kit's
// language controls (--open shows the menu or the picker's list open). With --screenshot it
// renders once, writes the PNG and quits.
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QImage>
#include <QObject>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QtMath>
#include <cstdio>

#include "../CatalogFixture.hpp"
#include "VexaKit/Cloud/VexaAIModelCatalogStore.hpp"
#include "VexaKit/Cloud/VexaCreditsAccountManager.hpp"
#include "VexaKit/Cloud/VexaCreditsAccountStore.hpp"
#include "VexaKit/Design/Emblems/VexaEmblemImageProvider.hpp"
#include "VexaKit/Design/VexaUIFont.hpp"
#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/UI/VexaSuiteItems.hpp"

namespace {

// The gallery's texts in its one language.
class GalleryTexts : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString language READ language CONSTANT)

public:
    explicit GalleryTexts(VexaLanguage language) : language_(language) {}

    QString language() const { return QString::fromUtf8(language_.rawValue()); }
    Q_INVOKABLE QString text(const QString& en, const QString& tr) const {
        return QString::fromStdString(vexaText(en.toStdString(), tr.toStdString(), language_));
    }

private:
    VexaLanguage language_;
};

// The suite pages' fixture records, by name.
class GalleryFixtures : public QObject {
    Q_OBJECT

public:
    // "idle", "swap", "swapTotal", "pools" or "critical".
    Q_INVOKABLE QVariant summary(const QString& name) const {
        VexaVirtualMemorySummary summary;
        summary.pressureLevel = "normal";
        summary.physicalTotalBytes = 17'179'869'184;
        summary.physicalUsedBytes = 11'811'160'064;
        if (name == "idle") summary.physicalUsedBytes = 6'442'450'944;
        if (name == "swap" || name == "pools" || name == "critical") {
            summary.swapTotalBytes = 4'294'967'296;
            summary.swapUsedBytes = 1'500'000'000;
            summary.swapFileCount = 2;
            summary.swapEncrypted = true;
        }
        if (name == "swapTotal") summary.swapTotalBytes = 2'000'000'000;
        if (name == "pools" || name == "critical") {
            summary.isRodeDOZRunning = true;
            summary.activeDiskPoolCount = 1;
            summary.diskPoolVirtualBytes = 12'000'000'000;
            summary.diskPoolActualDiskBytes = 3'400'000'000;
            summary.diskPoolNames = {"studio-pool"};
            summary.mountedSparseDiskCount = 1;
            summary.sparseDiskVirtualBytes = 20'000'000'000;
            summary.sparseDiskActualBytes = 2'100'000'000;
            summary.sparseDiskNames = {"RodeDOZ-vdisk-1"};
            summary.frozenAppCount = 3;
            summary.reclaimedFromFrozenBytes = 1'500'000'000;
        }
        if (name == "critical") summary.pressureLevel = "critical";
        return QVariant::fromValue(VexaVirtualMemorySummaryItem(summary));
    }
    // "running", "critical" or "done".
    Q_INVOKABLE QVariant progress(const QString& name) const {
        RodeDOZOffloadLiveProgress progress(
            vexa_json::nowSeconds(), name != "done", name == "done", name == "done" ? 4 : 2, 4,
            name == "done" ? 1 : 0.375, "Freezing idle apps", "Boştaki uygulamalar donduruluyor",
            "Paused 3 background apps · 1.2 GB handed back",
            "3 arka plan uygulaması duraklatıldı · 1.2 GB geri verildi", 1'200'000'000,
            3'200'000'000, {"Mail", "Photos", "Music"}, name == "critical" ? "critical" : "normal");
        if (name == "done") {
            progress.phaseTitleEN = "Offload complete";
            progress.phaseTitleTR = "Rahatlatma tamamlandı";
        }
        return QVariant::fromValue(RodeDOZOffloadProgressItem(progress));
    }
    Q_INVOKABLE QVariant killStatus(int problematic) const {
        VexaKillLiveStatus status;
        status.problematicCount = problematic;
        return QVariant::fromValue(VexaKillLiveStatusItem(status));
    }
};

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName("design-gallery");
    vexaInstallUIFont();

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"language", "en or tr", "code", "en"});
    parser.addOption({"screenshot", "write a PNG of the window and quit", "file"});
    parser.addOption({"page", "components, suite or language", "name", "components"});
    parser.addOption({"open", "language-menu or language-list, on the language page", "what"});
    parser.process(application);

    const auto language = VexaLanguage::fromRawValue(parser.value("language").toStdString());
    if (!language) {
        std::fprintf(stderr, "design-gallery: unknown language\n");
        return 2;
    }
    const QString page = parser.value("page");
    const QString open = parser.value("open");
    if (!QStringList{"components", "suite", "language"}.contains(page) ||
        !QStringList{"", "language-menu", "language-list"}.contains(open)) {
        std::fprintf(stderr, "design-gallery: unknown page or --open\n");
        return 2;
    }
    GalleryTexts texts(*language);
    // The unified AI settings card's stores: the default catalog with two installed models, and
    // an account that nobody signed in to, on a folder of its own and a gateway that is not
    // there, so the gallery never reaches the network or the user's account.
    QTemporaryDir accountFolder;
    VexaCreditsAccountManager accountManager(accountFolder.path().toStdString(), std::nullopt,
                                             "http://127.0.0.1:9");
    VexaCreditsAccountStore creditsStore(accountManager);
    FixtureCatalogRegistry catalogRegistry;
    VexaAIModelCatalogStore catalogStore(catalogRegistry);
    GalleryFixtures fixtures;

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    vexaInstallEmblemImageProvider(engine);
    engine.rootContext()->setContextProperty(QStringLiteral("gallery"), &texts);
    engine.rootContext()->setContextProperty(QStringLiteral("galleryCreditsStore"), &creditsStore);
    engine.rootContext()->setContextProperty(QStringLiteral("galleryCatalogStore"), &catalogStore);
    engine.rootContext()->setContextProperty(QStringLiteral("fixtures"), &fixtures);
    engine.rootContext()->setContextProperty(QStringLiteral("openOnStart"), open);
    const QString file = page == "suite"      ? "SuitePage.qml"
                         : page == "language" ? "LanguagePage.qml"
                                              : "Gallery.qml";
    engine.load(QUrl("qrc:/design-gallery/" + file));
    if (engine.rootObjects().isEmpty()) return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (window == nullptr) return 1;

    const QString screenshot = parser.value("screenshot");
    if (!screenshot.isEmpty()) {
        // Once the catalog store has its installed models (on the components page), the first
        // frame lays out; the window
        // then grows to the whole gallery so the PNG shows every section, and the frame after
        // that, with every implicit size settled, is saved.
        int frames = 0;
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
            // Only the components page shows the unified card, whose store lists them.
            const bool fixturesIn =
                page != "components" ||
                (!catalogStore.isSyncing() && !catalogStore.discoveredLocalModels().isEmpty());
            if (!fixturesIn) {
                window->update();
                return;
            }
            ++frames;
            if (frames == 1) {
                if (auto* content = window->findChild<QQuickItem*>("galleryContent")) {
                    window->resize(window->width(),
                                   qCeil(content->property("contentHeight").toReal()));
                }
            }
            if (frames < 3) {
                window->update();
                return;
            }
            QTimer::singleShot(0, window, [&] {
                const bool saved = window->grabWindow().save(screenshot);
                if (!saved) std::fprintf(stderr, "design-gallery: cannot write the PNG\n");
                QGuiApplication::exit(saved ? 0 : 1);
            });
        });
    }
    return QGuiApplication::exec();
}

#include "main.moc"
