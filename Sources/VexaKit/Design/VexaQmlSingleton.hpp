// QML singletons of the design system are process-wide objects that C++ keeps: every engine is
// handed the same instance and none may delete it.
#pragma once

#include <QJSEngine>

template <class T>
T* vexaKeptByCpp(T& instance) {
    QJSEngine::setObjectOwnership(&instance, QJSEngine::CppOwnership);
    return &instance;
}
