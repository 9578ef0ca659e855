// feedback-sheet-host: the kit's feedback sheet in a window of its own, as a suite app presents
// it, for its end-to-end test (the desktop app places the sheet on no screen):
//   feedback-sheet-host [--language en|tr] [--base-url address]
// The language is the sheet's and the interface's; the sheet sends to the feedback website at
// the address (else the one the feedback service resolves). Its close and Done buttons end it.
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QString>
#include <cstdio>

#include "VexaKit/Design/VexaUIFont.hpp"
#include "VexaKit/Localization/VexaLanguage.hpp"

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName("feedback-sheet-host");
    vexaInstallUIFont();

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"language", "en or tr", "code", "en"});
    parser.addOption({"base-url", "the feedback website", "address"});
    parser.process(application);
    const auto language = VexaLanguage::fromRawValue(parser.value("language").toStdString());
    if (!language) {
        std::fprintf(stderr, "feedback-sheet-host: unknown language\n");
        return 2;
    }
    // The service's error texts follow the interface language, as in an app set to it.
    VexaLanguage::setCurrent(*language);

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.loadData(QString("import QtQuick\nimport VexaKit\n"
                            "Window { width: 620; height: 820; visible: true\n"
                            "title: \"VexaLumo\"\n"
                            "VexaFeedbackSheet { anchors.fill: parent; appName: \"VexaLumo\"\n"
                            "palette: \"deepViolet\"; language: \"%1\"; baseURL: \"%2\"\n"
                            "showsClose: true; onClose: Qt.quit() } }")
                        .arg(QString::fromUtf8(language->rawValue()), parser.value("base-url"))
                        .toUtf8());
    if (engine.rootObjects().isEmpty()) return 1;
    return QGuiApplication::exec();
}
