// Hands QML the one instance of a QML_SINGLETON type that the app's main made and owns; the
// type's static create() returns it.
#pragma once

#include <QJSEngine>
#include <QPointer>

template <class T>
class VexaQmlSingleton {
public:
    // Names the instance that create() returns; main calls it before QML first asks. Not owned:
    // once the instance is gone, QML gets none.
    static void provide(T* instance) { slot() = instance; }

    // For create(): the provided instance, kept by C++.
    static T* instance() {
        T* const provided = slot().data();
        if (provided != nullptr) QJSEngine::setObjectOwnership(provided, QJSEngine::CppOwnership);
        return provided;
    }

private:
    static QPointer<T>& slot() {
        static QPointer<T> provided;
        return provided;
    }
};
