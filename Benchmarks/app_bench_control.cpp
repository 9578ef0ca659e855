// app_bench_control: the plain Qt Quick window that app_bench measures the studio against. A
// QQuickView holds one Text on a dark ground, as wide as the studio's message column; with
// --tokens it appends the file's pieces at --rate pieces a second, handing them to the Text at
// most every 33 ms as the studio's stream buffer does, and follows the end like the chat list.
//   app_bench_control [--format plain|markdown] [--tokens FILE --rate N --start-after MS]
// It prints "stream started" and "stream ended" through Qt's log, so the bench sees them with
// the same clock as the render loop's frame lines (QT_MESSAGE_PATTERN="%{time boot} ...").
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QObject>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <cstdio>

namespace {

Q_LOGGING_CATEGORY(lcBench, "bench")

constexpr auto kFlushInterval = std::chrono::milliseconds(33);

// What the Text shows; QML binds to `text`.
class Feed : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text NOTIFY textChanged)

public:
    QString text() const { return text_; }
    void append(const QString& piece) { pending_ += piece; }
    void flush() {
        if (pending_.isEmpty()) return;
        text_ += pending_;
        pending_.clear();
        emit textChanged();
    }

signals:
    void textChanged();

private:
    QString text_;
    QString pending_;
};

constexpr char kScene[] = R"(
import QtQuick
Rectangle {
    width: 1260
    height: 800
    color: "#160f2a"
    Flickable {
        id: flick
        x: 266
        y: 120
        width: parent.width - 282
        height: parent.height - 240
        clip: true
        contentWidth: width
        contentHeight: body.height
        contentY: Math.max(0, contentHeight - height)
        Text {
            id: body
            width: flick.width
            wrapMode: Text.Wrap
            textFormat: markdown ? Text.MarkdownText : Text.PlainText
            color: "#f4f0ff"
            font.pixelSize: 14
            text: feed.text
        }
    }
}
)";

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"format", "plain or markdown", "format", "plain"});
    parser.addOption({"tokens", "a JSON array of text pieces to stream", "file"});
    parser.addOption({"rate", "pieces a second", "rate", "100"});
    parser.addOption({"start-after", "milliseconds after start-up", "ms", "3000"});
    parser.process(application);

    QStringList pieces;
    if (parser.isSet("tokens")) {
        QFile file(parser.value("tokens"));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "app_bench_control: cannot read %s\n",
                         qPrintable(parser.value("tokens")));
            return 2;
        }
        for (const QJsonValue& piece : QJsonDocument::fromJson(file.readAll()).array())
            pieces.append(piece.toString());
    }

    Feed feed;
    QQuickView view;
    view.setTitle("app_bench_control");
    view.rootContext()->setContextProperty("feed", &feed);
    view.rootContext()->setContextProperty("markdown", parser.value("format") == "markdown");
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    QQmlComponent component(view.engine());
    component.setData(kScene, QUrl());
    auto* root = qobject_cast<QQuickItem*>(component.create(view.rootContext()));
    if (root == nullptr) {
        std::fprintf(stderr, "app_bench_control: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    view.setContent(QUrl(), &component, root);
    view.resize(1260, 800);
    view.show();

    // Pieces arrive at the rate; the Text gets them at most every 33 ms.
    QTimer arrive;
    QTimer flush;
    QElapsedTimer clock;
    int next = 0;
    const double rate = parser.value("rate").toDouble();
    QObject::connect(&arrive, &QTimer::timeout, [&] {
        const auto due = static_cast<int>(static_cast<double>(clock.elapsed()) * rate / 1000.0);
        while (next < due && next < pieces.size()) feed.append(pieces.at(next++));
        if (next >= pieces.size()) {
            arrive.stop();
            feed.flush();
            flush.stop();
            qCInfo(lcBench) << "stream ended";
        }
    });
    QObject::connect(&flush, &QTimer::timeout, &feed, &Feed::flush);
    if (!pieces.isEmpty()) {
        QTimer::singleShot(parser.value("start-after").toInt(), [&] {
            qCInfo(lcBench) << "stream started";
            clock.start();
            arrive.start(2);
            flush.start(kFlushInterval);
        });
    }
    return QGuiApplication::exec();
}

#include "app_bench_control.moc"
