// The GUI application that design-system tests need for fonts and Qt Quick items: one per test
// process, offscreen on a desktop-sized screen unless the caller chose a platform, ended after
// the last test.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDebug>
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
#include <string>
#include <type_traits>

#include "Support/VexaOffscreenDesktop.hpp"
#include "Support/VexaTestSupport.hpp"

namespace vexa_test {

// How long a GUI test waits for what it checks: generous, since a busy 2-core machine may hold
// a test for many seconds. A passing test never waits this long.
inline constexpr int kGuiWaitMs = 60'000;

// Equal as QCOMPARE counts it: floating-point values within a relative rounding margin, so a
// wait on a laid-out size or position does not hang on the last bit.
template <class Actual, class Expected>
bool sameValue(const Actual& actual, const Expected& expected) {
    if constexpr (std::is_floating_point_v<Actual> || std::is_floating_point_v<Expected>) {
        return actual == expected ||
               qFuzzyCompare(static_cast<double>(actual), static_cast<double>(expected));
    } else {
        return actual == expected;
    }
}

// A value as a failure message shows it: Qt types as QDebug writes them, the rest as GoogleTest.
template <class T>
std::string describeValue(const T& value) {
    if constexpr (requires(QDebug debug) { debug << value; }) {
        QString text;
        QDebug(&text) << value;
        return text.trimmed().toStdString();
    } else {
        return testing::PrintToString(value);
    }
}

template <class Actual, class Expected>
testing::AssertionResult sameValueAfterWait(const char* actualText, const char* expectedText,
                                            const Actual& actual, const Expected& expected) {
    if (sameValue(actual, expected)) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "waited in vain for " << actualText << " to equal " << expectedText
           << "\n  actual: " << describeValue(actual) << "\nexpected: " << describeValue(expected);
}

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
    useOffscreenDesktop(testRoot() / "offscreen");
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

// The studio's content builds its first workspace after it is first shown: true once the
// workspace's view is there, or when `root` holds no workspace.
inline bool waitForFirstWorkspace(QQuickItem* root) {
    return QTest::qWaitFor(
        [&] {
            QQuickItem* workspace = findItem(root, QStringLiteral("activeWorkspace"));
            return workspace == nullptr ||
                   workspace->property("item").value<QQuickItem*>() != nullptr;
        },
        kGuiWaitMs);
}

// Scrolls a ListView until the row at `index` is wholly in view, as a user scrolls to a row
// before clicking it.
inline void scrollListTo(QQuickItem* listView, int index) {
    constexpr int kContain = 4;  // ListView.Contain
    QMetaObject::invokeMethod(listView, "positionViewAtIndex", Q_ARG(int, index),
                              Q_ARG(int, kContain));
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

// Waits up to `timeoutMs` for a condition, then asserts it, so a wait that times out fails the
// test case and names what it waited for. (Qt Test's QTRY macros report only to Qt Test's own
// log, which nothing reads under GoogleTest, and then return as if all were well.) Like them,
// these return from the enclosing function on failure, which must therefore return void.
#define VEXA_TRY_VERIFY(expr, timeoutMs)                                                       \
    do {                                                                                       \
        (void)QTest::qWaitFor([&]() -> bool { return static_cast<bool>(expr); }, (timeoutMs)); \
        ASSERT_TRUE(expr) << "waited " << (timeoutMs) << " ms in vain for: " #expr;            \
    } while (false)

#define VEXA_TRY_COMPARE(actual, expected, timeoutMs)                                           \
    do {                                                                                        \
        (void)QTest::qWaitFor(                                                                  \
            [&]() -> bool { return vexa_test::sameValue((actual), (expected)); }, (timeoutMs)); \
        ASSERT_PRED_FORMAT2(vexa_test::sameValueAfterWait, actual, expected)                    \
            << "(waited " << (timeoutMs) << " ms)";                                             \
    } while (false)
