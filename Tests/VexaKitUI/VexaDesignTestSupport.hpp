// The GUI application that design-system tests need for fonts and Qt Quick items: one per test
// process, offscreen unless the caller chose a platform, ended after the last test.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#ifdef QT_WIDGETS_LIB
#include <QApplication>
#endif
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QTest>
#include <QUrl>
#include <memory>

namespace vexa_test {

// How long a GUI test waits for what it checks: generous, since a busy 2-core machine may hold
// a test for many seconds. A passing test never waits this long.
inline constexpr int kGuiWaitMs = 60'000;

// Ends the application after the last test, while Qt's own globals still exist (among the static
// destructors at exit its teardown crashes, and never ending it leaves the font caches behind).
class GuiApplicationEnvironment : public testing::Environment {
public:
    explicit GuiApplicationEnvironment(std::unique_ptr<QGuiApplication>& application)
        : application_(application) {}
    void TearDown() override { application_.reset(); }

private:
    std::unique_ptr<QGuiApplication>& application_;
};

// False when another test already made an application of another kind in this process.
// Widget tests ask for a QApplication; everything else needs only a QGuiApplication.
template <class Application = QGuiApplication>
bool ensureApplication() {
    if (QCoreApplication::instance() != nullptr)
        return qobject_cast<Application*>(QCoreApplication::instance()) != nullptr;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "VexaKitUITests";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QGuiApplication> application;
    application = std::make_unique<Application>(argc, argv);
    testing::AddGlobalTestEnvironment(new GuiApplicationEnvironment(application));
    return true;
}

// A program linked with Qt Widgets has QTest's event helpers treat `qApp` as a QApplication, so
// there the GUI application must be one.
#ifdef QT_WIDGETS_LIB
inline bool ensureGuiApplication() { return ensureApplication<QApplication>(); }
#else
inline bool ensureGuiApplication() { return ensureApplication<QGuiApplication>(); }
#endif

// A fixture that loads QML importing QtQuick and the VexaKit module, offscreen.
class QmlTest : public testing::Test {
protected:
    void SetUp() override {
        if (!ensureGuiApplication()) GTEST_SKIP() << "needs its own process";
        engine_ = std::make_unique<QQmlEngine>();
        engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
    }

    // The root object of `body`, or null (with a failure) when it does not load as a T.
    template <class T = QObject>
    std::unique_ptr<T> load(const QString& body) {
        QQmlComponent component(engine_.get());
        component.setData(("import QtQuick\nimport VexaKit\n" + body).toUtf8(), QUrl());
        std::unique_ptr<QObject> object(component.create());
        EXPECT_NE(qobject_cast<T*>(object.get()), nullptr) << component.errorString().toStdString();
        if (qobject_cast<T*>(object.get()) == nullptr) return nullptr;
        return std::unique_ptr<T>(static_cast<T*>(object.release()));
    }

    std::unique_ptr<QQmlEngine> engine_;
};

// Walks the visual tree: items a Repeater or Loader makes have no QObject parent to search.
inline QQuickItem* findItem(QQuickItem* root, const QString& name) {
    if (root->objectName() == name) return root;
    for (QQuickItem* item : root->childItems()) {
        if (QQuickItem* found = findItem(item, name)) return found;
    }
    return nullptr;
}

// A left click at the centre of `target`, as the pointer would give it.
inline void clickCentre(QQuickWindow* window, QQuickItem* target) {
    const QPointF centre = target->mapToScene({target->width() / 2, target->height() / 2});
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
}

}  // namespace vexa_test

#define VEXA_REQUIRE_GUI_APPLICATION()                                                   \
    if (!vexa_test::ensureGuiApplication())                                              \
    GTEST_SKIP() << "a non-GUI application already runs in this process; run this test " \
                    "on its own (CTest does)"
