// clipboard-owner MIME-TYPE FILE: puts the file's bytes on the X clipboard under the MIME type,
// prints "ready" and keeps serving them until killed. Tests read the clipboard from another
// process through the X server, as the app reads what another program copied.
// clipboard-owner --print: prints the clipboard's text as another program pastes it, and ends.
#include <QByteArray>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 2 && arguments.at(1) == QLatin1String("--print")) {
        std::fputs(QGuiApplication::clipboard()->text(QClipboard::Clipboard).toUtf8().constData(),
                   stdout);
        return 0;
    }
    if (arguments.size() != 3) {
        std::fprintf(stderr, "usage: clipboard-owner MIME-TYPE FILE | --print\n");
        return 2;
    }
    QFile file(arguments.at(2));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "clipboard-owner: cannot read %s\n", qPrintable(arguments.at(2)));
        return 1;
    }
    auto* data = new QMimeData;
    data->setData(arguments.at(1), file.readAll());
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    std::printf("ready\n");
    std::fflush(stdout);
    return QGuiApplication::exec();
}
