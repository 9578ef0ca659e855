// The credits views' tests: a view shown offscreen in a window of its own over an account store
// whose manager keeps its token file in a temporary folder and talks to a scripted gateway, and
// the steps a user takes in it (find what is shown, click it, type into it).
#pragma once

#include <gtest/gtest.h>

#include <QKeySequence>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <memory>

#include "Support/VexaFakePeer.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Cloud/VexaCreditsAccountManager.hpp"
#include "VexaKit/Cloud/VexaCreditsAccountStore.hpp"
#include "VexaKit/UI/VexaQmlSingleton.hpp"
#include "VexaKitUI/VexaDesignTestSupport.hpp"

namespace vexa_test {

inline Json gatewayAnswer(int status, Json body) {
    return Json{{"status", status}, {"body", std::move(body)}};
}

class CreditsViewTest : public QmlTest {
protected:
    using Store = VexaCreditsAccountStore;

    void TearDown() override { closeView(); }

    // The store over a temporary token file and a gateway that answers `routes` (fake_runtime.py
    // form); QML's VexaCreditsAccountStore is this store.
    void startAccount(Json routes, double browserTimeoutSeconds = 180) {
        peer_ = FakePeer::runtime(Json{{"routes", std::move(routes)}});
        manager_ = std::make_unique<VexaCreditsAccountManager>(accountFolder_.path() / "Trelvin",
                                                               std::nullopt, peer_->baseURL());
        store_ =
            std::make_unique<Store>(*manager_, Store::PollTiming::real(), browserTimeoutSeconds);
        VexaQmlSingleton<Store>::provide(store_.get());
    }

    // A token in the shared file and the profile loaded with it.
    void signIn() {
        ASSERT_TRUE(manager_->saveToken("tok"));
        QSignalSpy refreshed(store_.get(), &Store::refreshFinished);
        store_->refresh();
        ASSERT_TRUE(refreshed.wait(kGuiWaitMs));
        ASSERT_TRUE(store_->isSignedIn());
    }

    // `body` (QML importing QtQuick and VexaKit) as the window's content, `size.width()` wide.
    void show(const QString& body, QSize size = {420, 900}) {
        root_ = load<QQuickItem>(body);
        ASSERT_NE(root_, nullptr);
        window_ = std::make_unique<QQuickWindow>();
        window_->resize(size);
        root_->setParentItem(window_->contentItem());
        root_->setWidth(size.width());
        window_->show();
        window_->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }

    // The view, its engine, then the store go; a table's next case can start afresh.
    void closeView() {
        if (root_) root_->setParentItem(nullptr);
        window_.reset();
        root_.reset();
        engine_.reset();
        VexaQmlSingleton<Store>::provide(nullptr);
        store_.reset();
        manager_.reset();
        peer_.reset();
    }

    // A visible item by name, or null.
    QQuickItem* shown(const QString& name) const {
        if (!window_) return nullptr;
        QQuickItem* item = findItem(window_->contentItem(), name);
        return item != nullptr && item->isVisible() ? item : nullptr;
    }
    QString textOf(const QString& name) const {
        QQuickItem* item = shown(name);
        return item ? item->property("text").toString() : QString();
    }
    // Waits for the item to be shown and laid out, then clicks its centre.
    void click(const QString& name) {
        QQuickItem* target = nullptr;
        (void)QTest::qWaitFor([&] { return (target = shown(name)) != nullptr; }, kGuiWaitMs);
        ASSERT_NE(target, nullptr) << "nothing shown named " << name.toStdString();
        VEXA_TRY_VERIFY(target->width() > 0 && target->height() > 0, kGuiWaitMs);
        clickCentre(window_.get(), target);
    }
    // Replaces the field's text with `text`, typed key by key.
    void type(const QString& name, const QString& text) {
        click(name);
        VEXA_TRY_VERIFY(shown(name)->hasActiveFocus(), kGuiWaitMs);
        QTest::keySequence(window_.get(), QKeySequence::SelectAll);
        QTest::keyClick(window_.get(), Qt::Key_Backspace);
        for (const QChar c : text) QTest::keyClick(window_.get(), c.toLatin1());
    }

    // "METHOD /path" of every request, oldest first.
    std::vector<std::string> requested() const {
        std::vector<std::string> found;
        for (const auto& request : peer_->requests()) {
            found.push_back(request.at("method").get<std::string>() + " " +
                            request.at("path").get<std::string>());
        }
        return found;
    }

    TemporaryDirectory accountFolder_;
    std::unique_ptr<FakePeer> peer_;
    std::unique_ptr<VexaCreditsAccountManager> manager_;
    std::unique_ptr<Store> store_;
    std::unique_ptr<QQuickItem> root_;
    std::unique_ptr<QQuickWindow> window_;
};

}  // namespace vexa_test
