// design-gallery: every design-system component and the app's glass controls in their states, in
// English or Turkish, for people to look at, for screenshots and for the end-to-end driver.
//   design-gallery [--language en|tr] [--screenshot file.png]
// With --screenshot it renders once, writes the PNG and quits.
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

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName("design-gallery");
    vexaInstallUIFont();

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"language", "en or tr", "code", "en"});
    parser.addOption({"screenshot", "write a PNG of the window and quit", "file"});
    parser.process(application);

    const auto language = VexaLanguage::fromRawValue(parser.value("language").toStdString());
    if (!language) {
        std::fprintf(stderr, "design-gallery: unknown language\n");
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

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    vexaInstallEmblemImageProvider(engine);
    engine.rootContext()->setContextProperty(QStringLiteral("gallery"), &texts);
    engine.rootContext()->setContextProperty(QStringLiteral("galleryCreditsStore"), &creditsStore);
    engine.rootContext()->setContextProperty(QStringLiteral("galleryCatalogStore"), &catalogStore);
    engine.load(QUrl(QStringLiteral("qrc:/design-gallery/Gallery.qml")));
    if (engine.rootObjects().isEmpty()) return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (window == nullptr) return 1;

    const QString screenshot = parser.value("screenshot");
    if (!screenshot.isEmpty()) {
        // Once the catalog store has its installed models, the first frame lays out; the window
        // then grows to the whole gallery so the PNG shows every section, and the frame after
        // that, with every implicit size settled, is saved.
        int frames = 0;
        QObject::connect(window, &QQuickWindow::frameSwapped, window, [&] {
            const bool fixturesIn =
                !catalogStore.isSyncing() && !catalogStore.discoveredLocalModels().isEmpty();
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
