#include <gtest/gtest.h>

#include <QJSEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

#include "Support/VexaQtTestSupport.hpp"
#include "VexaKit/Cloud/VexaAIModelCatalogStore.hpp"
#include "VexaKit/Cloud/VexaCreditsAccountStore.hpp"

namespace {

class VexaKitQmlModuleTest : public testing::Test {
protected:
    static void SetUpTestSuite() { vexa_test::ensureCoreApplication(); }

    // Builds a QML object that holds the singleton `type` in `store` and reads its `property`
    // into `value`; fails the test with the engine's messages when the snippet does not load.
    std::unique_ptr<QObject> load(const QString& type, const QString& property) {
        QQmlComponent component(&engine_);
        const QString source = QString(
                                   "import QtQml\n"
                                   "import VexaKit\n"
                                   "QtObject {\n"
                                   "    readonly property QtObject store: %1\n"
                                   "    readonly property var value: %1.%2\n"
                                   "}")
                                   .arg(type, property);
        component.setData(source.toUtf8(), QUrl());
        std::unique_ptr<QObject> object(component.create());
        EXPECT_NE(object, nullptr) << component.errorString().toStdString();
        return object;
    }

    QQmlEngine engine_;
};

// Each store is a singleton of the VexaKit module: QML reads the instance C++ made and keeps.
TEST_F(VexaKitQmlModuleTest, StoresAreSingletonsQmlReadsByName) {
    struct Case {
        QString type;
        QString property;
        QVariant expected;
        std::function<QObject*(QQmlEngine*)> create;
    };
    const auto catalogStore = [](QQmlEngine* engine) -> QObject* {
        return VexaAIModelCatalogStore::create(engine, engine);
    };
    const auto creditsStore = [](QQmlEngine* engine) -> QObject* {
        return VexaCreditsAccountStore::create(engine, engine);
    };
    const Case cases[] = {
        {"VexaAIModelCatalogStore", "isSyncing", false, catalogStore},
        {"VexaAIModelCatalogStore", "meta.origin", QString("bundled"), catalogStore},
        {"VexaCreditsAccountStore", "isSignedIn", false, creditsStore},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.type + "." + c.property).toStdString());
        const std::unique_ptr<QObject> object = load(c.type, c.property);
        if (object == nullptr) continue;
        EXPECT_EQ(object->property("value"), c.expected);

        auto* const store = object->property("store").value<QObject*>();
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store, c.create(&engine_));
        EXPECT_EQ(QJSEngine::objectOwnership(store), QJSEngine::CppOwnership);
    }
}

}  // namespace
