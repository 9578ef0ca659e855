// The GUI application that design-system tests need for fonts and Qt Quick items: one per test
// process, offscreen unless the caller chose a platform, alive until the process ends.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>

namespace vexa_test {

// False when another test already made a non-GUI application in this process.
inline bool ensureGuiApplication() {
    if (QCoreApplication::instance() != nullptr)
        return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "VexaKitUITests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: tearing the GUI down among the static destructors at exit crashes in
    // Qt's own globals. The static pointer keeps it reachable, so leak checkers stay quiet.
    static QGuiApplication* const application = new QGuiApplication(argc, argv);
    return application != nullptr;
}

}  // namespace vexa_test

#define VEXA_REQUIRE_GUI_APPLICATION()                                                   \
    if (!vexa_test::ensureGuiApplication())                                              \
    GTEST_SKIP() << "a non-GUI application already runs in this process; run this test " \
                    "on its own (CTest does)"
