// The Qt application object that store tests need for queued calls and signal waits: one per
// test process, made on first use and kept until the process ends.
#pragma once

#include <QCoreApplication>

namespace vexa_test {

inline void ensureCoreApplication() {
    if (QCoreApplication::instance() != nullptr) return;
    static int argc = 1;
    static char name[] = "VexaKitUITests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

}  // namespace vexa_test
