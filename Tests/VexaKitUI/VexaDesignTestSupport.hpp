// The GUI application that design-system tests need for fonts and Qt Quick items: one per test
// process, offscreen unless the caller chose a platform, ended after the last test.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <memory>

namespace vexa_test {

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

// False when another test already made a non-GUI application in this process.
inline bool ensureGuiApplication() {
    if (QCoreApplication::instance() != nullptr)
        return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "VexaKitUITests";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QGuiApplication> application;
    application = std::make_unique<QGuiApplication>(argc, argv);
    testing::AddGlobalTestEnvironment(new GuiApplicationEnvironment(application));
    return true;
}

}  // namespace vexa_test

#define VEXA_REQUIRE_GUI_APPLICATION()                                                   \
    if (!vexa_test::ensureGuiApplication())                                              \
    GTEST_SKIP() << "a non-GUI application already runs in this process; run this test " \
                    "on its own (CTest does)"
