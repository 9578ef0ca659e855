// QML singletons are process-wide objects that C++ keeps: every engine is handed the same
// instance and none may delete it.
#pragma once

#include <QJSEngine>
#include <QPointer>

template <class T>
T* vexaKeptByCpp(T& instance) {
    QJSEngine::setObjectOwnership(&instance, QJSEngine::CppOwnership);
    return &instance;
}

// Hands QML the one instance of a QML_SINGLETON type that the app's main made and owns; the
// type's static create() returns it.
template <class T>
class VexaQmlSingleton {
public:
    // Names the instance that create() returns; main calls it before QML first asks. Not owned:
    // once the instance is gone, QML gets none.
    static void provide(T* instance) { slot() = instance; }

    // For create(): the provided instance, kept by C++.
    static T* instance() {
        T* const provided = slot().data();
        return provided == nullptr ? nullptr : vexaKeptByCpp(*provided);
    }

private:
    static QPointer<T>& slot() {
        static QPointer<T> provided;
        return provided;
    }
};
