/*
 * Builds the feedback sheet from inline QML in a window of its own and gives it a fixture note.
 * show() loads the sheet, fills the state object it exposes and, for the sending and receipt
 * screens, submits straight away. ready() finds that state object again through the window's item
 * tree and reads how far the submission has come. The picture files lie in one temporary folder
 * shared by the whole process.
 */
#include "FeedbackScreens.hpp"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlComponent>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdio>

#include "ScreenItems.hpp"
#include "VexaKit/Design/VexaFeedbackSheetState.hpp"

namespace feedback_screens {

namespace {

// A window's worth of fake app: a title bar, a sidebar and a few rows, in `tint`.
QImage mockScreenshot(QColor tint) {
    QImage image(640, 400, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient ground(0, 0, 640, 400);
    ground.setColorAt(0, tint.darker(260));
    ground.setColorAt(1, tint.darker(160));
    painter.fillRect(image.rect(), ground);
    painter.fillRect(0, 0, 640, 34, tint.darker(300));
    painter.fillRect(0, 34, 150, 366, tint.darker(220));
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint.lighter(130));
    // The rows start at y = 64, 122, 180, 238 and 296; the last ends at 336, inside the 400 pixel
    // height.
    for (int row = 0; row < 5; ++row) painter.drawRoundedRect(176, 64 + row * 58, 420, 40, 8, 8);
    return image;
}

QTemporaryDir& fixtureFolder() {
    // Made at the first call and removed with its files at normal program exit, so the URLs given
    // to the sheet stay valid after fill() returns.
    static QTemporaryDir folder;
    return folder;
}

QUrl writeImage(const QImage& image, const QString& name) {
    const QString path = fixtureFolder().filePath(name);
    image.save(path, "PNG");
    return QUrl::fromLocalFile(path);
}

void fill(VexaFeedbackSheetState& state, const QString& screen, bool turkish) {
    state.setKind("bug");
    state.setEmail("deniz@example.com");
    state.setSenderName(turkish ? "Deniz Yılmaz" : "Deniz Yilmaz");
    state.setSubject(turkish ? "Yapıştır düğmesi ekran görüntüsünü almıyor"
                             : "Paste button ignores my screenshot");
    state.setMessage(turkish ? "Ekran görüntüsünü panoya kopyalıyorum, Panodan Yapıştır'a "
                               "tıklıyorum ama hiçbir şey eklenmiyor. Sürüm 1.0.0, Debian 12."
                             : "I copy a screenshot to the clipboard and click Paste Clipboard, "
                               "but nothing is attached. Version 1.0.0 on Debian 12.");
    // The clipboard is filled just before the paste, so the paste finds this picture; whatever the
    // clipboard held is replaced.
    QGuiApplication::clipboard()->setImage(mockScreenshot(QColor(0x8F, 0x6B, 0xFF)));
    state.pasteFromClipboard();
    QList<QUrl> files{writeImage(mockScreenshot(QColor(0x2F, 0xA8, 0x8F)), "studio.png")};
    if (screen == "feedback-error") {
        const QString large = fixtureFolder().filePath("screen-recording-frame.png");
        QFile file(large);
        // The file object ends with this block, which flushes and closes it, so all 6,000,000
        // bytes are on disk before the sheet is given the URL.
        if (file.open(QIODevice::WriteOnly)) file.write(QByteArray(6'000'000, 'x'));
        files.append(QUrl::fromLocalFile(large));
    }
    state.addScreenshotFiles(files);
}

// Null when the window has no sheet or its sheetState property holds no such object.
VexaFeedbackSheetState* stateOf(QQuickWindow& window) {
    QQuickItem* sheet = shell_screens::findItem(window.contentItem(), "VexaFeedbackSheet");
    return sheet ? sheet->property("sheetState").value<VexaFeedbackSheetState*>() : nullptr;
}

}  // namespace

const QStringList& names() {
    static const QStringList all{"feedback-form", "feedback-error", "feedback-sending",
                                 "feedback-receipt"};
    return all;
}

std::unique_ptr<QQuickWindow> show(QQmlEngine& engine, const QString& screen, VexaLanguage language,
                                   const QString& baseURL) {
    QQmlComponent component(&engine);
    // Both places are filled in one pass, so a %1 or %2 inside baseURL stays as it is. The address
    // lands between QML quotes unescaped, so it must hold no quote or backslash.
    component.setData(QString("import QtQuick\nimport VexaKit\n"
                              "VexaFeedbackSheet { appName: \"VexaLumo\"; palette: \"deepViolet\"\n"
                              "language: \"%1\"; baseURL: \"%2\"; showsClose: true }")
                          .arg(QString::fromUtf8(language.rawValue()), baseURL)
                          .toUtf8(),
                      QUrl());
    auto* sheet = qobject_cast<QQuickItem*>(component.create());
    if (sheet == nullptr) {
        std::fprintf(stderr, "shell-screens: %s\n", qPrintable(component.errorString()));
        return nullptr;
    }
    auto window = std::make_unique<QQuickWindow>();
    // The sheet's texts and the service's errors both in the chosen language, as a user who
    // chose it in the app sees them.
    VexaLanguage::setCurrent(language);
    const QSize size(620, screen == "feedback-receipt" ? 420 : 800);
    window->resize(size);
    // The QObject parent makes the window own the sheet; the parent item puts it into the scene.
    // Without the second call the sheet would not be drawn.
    sheet->setParent(window.get());
    sheet->setParentItem(window->contentItem());
    sheet->setSize(size);
    window->show();
    auto* state = sheet->property("sheetState").value<VexaFeedbackSheetState*>();
    fill(*state, screen, language == VexaLanguage::tr);
    // Submitted after fill(), so the complete note is sent. The two screens start alike and differ
    // in what ready() waits for.
    if (screen == "feedback-sending" || screen == "feedback-receipt") state->submitFeedback();
    return window;
}

bool ready(QQuickWindow& window, const QString& screen) {
    const VexaFeedbackSheetState* state = stateOf(window);
    if (state == nullptr) return false;
    // True while the reply is outstanding; once the reply is in, this screen can't become ready
    // any more.
    if (screen == "feedback-sending") return state->isSubmitting();
    if (screen == "feedback-receipt") return state->hasReceipt();
    return true;
}

}  // namespace feedback_screens
