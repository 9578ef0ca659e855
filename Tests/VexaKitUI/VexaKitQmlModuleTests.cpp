#include <gtest/gtest.h>

#include <QJSEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

#include "Support/VexaQtTestSupport.hpp"
#include "VexaKit/Cloud/VexaAIModelCatalogStore.hpp"
#include "VexaKit/Cloud/VexaAIModelRegistry.hpp"
#include "VexaKit/Cloud/VexaCreditsAccountManager.hpp"
#include "VexaKit/Cloud/VexaCreditsAccountStore.hpp"
#include "VexaKit/UI/VexaQmlSingleton.hpp"

namespace {

class VexaKitQmlModuleTest : public testing::Test {
protected:
    static void SetUpTestSuite() { vexa_test::ensureCoreApplication(); }

    // As the app's main does: the stores are made here and handed to QML.
    VexaKitQmlModuleTest() {
        VexaQmlSingleton<VexaAIModelCatalogStore>::provide(&catalogStore_);
        VexaQmlSingleton<VexaCreditsAccountStore>::provide(&accountStore_);
    }
    ~VexaKitQmlModuleTest() override {
        VexaQmlSingleton<VexaAIModelCatalogStore>::provide(nullptr);
        VexaQmlSingleton<VexaCreditsAccountStore>::provide(nullptr);
    }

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

    VexaAIModelRegistry registry_;
    VexaCreditsAccountManager accountManager_;
    VexaAIModelCatalogStore catalogStore_{registry_};
    VexaCreditsAccountStore accountStore_{accountManager_};
    // Last: gone before the stores it reads.
    QQmlEngine engine_;
};

// Each store is a singleton of the VexaKit module: QML reads the instance C++ made and keeps.
TEST_F(VexaKitQmlModuleTest, StoresAreSingletonsQmlReadsByName) {
    struct Case {
        QString type;
        QString property;
        QVariant expected;
        QObject* instance;
    };
    const Case cases[] = {
        {"VexaAIModelCatalogStore", "isSyncing", false, &catalogStore_},
        {"VexaAIModelCatalogStore", "meta.origin", QString("bundled"), &catalogStore_},
        {"VexaCreditsAccountStore", "isSignedIn", false, &accountStore_},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.type + "." + c.property).toStdString());
        const std::unique_ptr<QObject> object = load(c.type, c.property);
        if (object == nullptr) continue;
        EXPECT_EQ(object->property("value"), c.expected);

        auto* const store = object->property("store").value<QObject*>();
        EXPECT_EQ(store, c.instance);
        EXPECT_EQ(QJSEngine::objectOwnership(c.instance), QJSEngine::CppOwnership);
    }
}

// Records reach QML as value types: each field by its own name, an absent one as undefined.
TEST_F(VexaKitQmlModuleTest, RecordsReadFieldByFieldFromQml) {
    accountStore_.applyLiveBillingBalance(2.0, std::nullopt);
    struct Case {
        QString type;
        QString expression;
        QVariant expected;
    };
    const Case cases[] = {
        {"VexaCreditsAccountStore", "profile.availableMicros", 2'000'000.0},
        {"VexaCreditsAccountStore", "profile.email === undefined", true},
        {"VexaCreditsAccountStore", "currentAppBudget.app === undefined", true},
        {"VexaCreditsAccountStore", "pendingDeviceSignIn.userCode === undefined", true},
        {"VexaCreditsAccountStore", "activeAIProviders.length", 0.0},
        {"VexaAIModelCatalogStore", "meta.sourceUrl",
         QString::fromUtf8(VexaAIModelRegistry::defaultCatalogURL.data(),
                           static_cast<qsizetype>(VexaAIModelRegistry::defaultCatalogURL.size()))},
        {"VexaAIModelCatalogStore", "meta.etag === undefined", true},
        {"VexaAIModelCatalogStore", "discoveredLocalModels.length", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.type + "." + c.expression).toStdString());
        const std::unique_ptr<QObject> object = load(c.type, c.expression);
        if (object == nullptr) continue;
        EXPECT_EQ(object->property("value"), c.expected);
    }
}

}  // namespace
