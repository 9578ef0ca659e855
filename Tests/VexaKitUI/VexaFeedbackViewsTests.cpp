// The feedback button and the feedback sheet offscreen: the web form the button opens, and the
// sheet sending a note to the scripted feedback website, its receipt, its errors and limits, a
// sheet that goes while sending, and the layout without a close action or in Hebrew.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <functional>
#include <map>
#include <memory>

#include "Support/VexaFakePeer.hpp"
#include "Support/VexaStubOpener.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Design/VexaFeedbackSheetState.hpp"
#include "VexaKit/Design/VexaVersionObject.hpp"
#include "VexaKit/Utilities/VexaAppLogger.hpp"
#include "VexaKitUI/VexaDesignTestSupport.hpp"

namespace {

using vexa_test::kGuiWaitMs;

// Builds a window around a snippet of QML, drives it with mouse and keyboard, and reads the
// outcome from named items or from the sheet's state object. The engine comes from the base class;
// the item and window belong to the fixture. Some tests call TearDown midway to drop everything
// and then make a new engine before the next show.
class VexaFeedbackViewsTest : public vexa_test::QmlTest {
protected:
    void SetUp() override {
        vexa_test::QmlTest::SetUp();
        // A skip in the base class returns from its own SetUp alone, so this one has to stop by
        // itself.
        if (IsSkipped()) return;
        VexaVersionObject::instance().setVersion({"2.1.0", "77"});
        VexaLanguage::setCurrent(VexaLanguage::en);
    }

    // The order matters: the item leaves the window's scene before it is deleted, and the engine
    // goes last because the item was created by it. Calling this twice is harmless, as the
    // pointers are then empty.
    void TearDown() override {
        if (root_) root_->setParentItem(nullptr);
        root_.reset();
        window_.reset();
        engine_.reset();
    }

    void show(const QString& body, QSize size = {640, 1100}) {
        QQmlComponent component(engine_.get());
        component.setData(("import QtQuick\nimport VexaKit\n" + body).toUtf8(), QUrl());
        // The caller owns what create returns, so root_ takes it. The cast gives null when the QML
        // failed to load or its root is not an item, and errorString then says why.
        root_.reset(qobject_cast<QQuickItem*>(component.create()));
        ASSERT_NE(root_, nullptr) << component.errorString().toStdString();
        window_ = std::make_unique<QQuickWindow>();
        window_->resize(size);
        // Sets the visual parent, not the owner: the window shows the item while root_ still
        // deletes it.
        root_->setParentItem(window_->contentItem());
        root_->setSize(size);
        window_->show();
        window_->requestActivate();
        // Key events go to the focused item of an active window, so the tests that type depend on
        // this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }

    // `extra` lands on a line of its own inside the sheet's braces, so it can hold further
    // properties such as "showsClose: true" or nothing at all.
    void showSheet(const std::string& baseURL, const QString& extra = {}) {
        show(QString("VexaFeedbackSheet { appName: \"VexaLumo\"; baseURL: \"%1\"\n%2 }")
                 .arg(QString::fromStdString(baseURL), extra));
    }

    // Looks the item up afresh on each call, so no pointer is kept across a rebuilt window.
    QQuickItem* child(const QString& name) const {
        QQuickItem* found = vexa_test::findItem(window_->contentItem(), name);
        EXPECT_NE(found, nullptr) << "no item named " << name.toStdString();
        return found;
    }

    QString text(const QString& name) const { return child(name)->property("text").toString(); }

    VexaFeedbackSheetState* sheetState() const {
        return root_->property("sheetState").value<VexaFeedbackSheetState*>();
    }

    // Where the user sees it: a grab lays out and draws what changed since the last frame.
    void click(QQuickItem* item) {
        (void)window_->grabWindow();
        vexa_test::clickCentre(window_.get(), item);
    }

    // Clicks into a field and types as a user does.
    void type(const QString& field, const QString& typed) {
        click(child(field));
        VEXA_TRY_VERIFY(child(field)->hasActiveFocus(), kGuiWaitMs);
        // Keys are sent one Latin-1 character at a time, so text outside Latin-1, such as the
        // Turkish "ş", cannot be typed this way.
        for (const QChar character : typed) QTest::keyClick(window_.get(), character.toLatin1());
    }

    // Writes a real, decodable picture, so the sheet can show a preview of it, unlike filler
    // bytes.
    QUrl png(const std::string& name, QColor color) {
        QImage image(320, 200, QImage::Format_RGB32);
        image.fill(color);
        const auto path = folder_.path() / name;
        image.save(QString::fromStdString(path.string()), "PNG");
        return QUrl::fromLocalFile(QString::fromStdString(path.string()));
    }

    static std::unique_ptr<vexa_test::FakePeer> feedbackServer(const Json& script = nullptr) {
        std::vector<std::string> arguments;
        // A null script starts the server without arguments, so it gives its built-in answers.
        if (!script.is_null()) {
            // Shared by all calls in the process and kept until it ends; the counter gives each
            // script its own name, script1.json, then script2.json, so a later server does not
            // overwrite the script of an earlier one.
            static vexa_test::TemporaryDirectory scripts;
            static int made = 0;
            const auto path = scripts.path() / ("script" + std::to_string(++made) + ".json");
            vexa_test::writeFile(path, script.dump());
            arguments = {"--script", path.string()};
        }
        return std::make_unique<vexa_test::FakePeer>("fake_feedback_server.py", arguments);
    }

    vexa_test::TemporaryDirectory folder_;
    std::unique_ptr<QQuickItem> root_;
    std::unique_ptr<QQuickWindow> window_;
};

TEST_F(VexaFeedbackViewsTest, BothButtonLooksOpenTheSameEncodedFormAddress) {
    // The +, & and = would change the meaning of a query string if left bare; they must arrive as
    // %2B, %26 and %3D.
    VexaVersionObject::instance().setVersion({"2.1.0-beta+x&y=1", "77"});
    struct Case {
        const char* language;
        const char* path;
    };
    // The path is looked up per language and not just prefixed: Turkish has a translated last
    // part, German uses "feedback".
    for (const Case& c : {Case{"tr", "/tr/geri-bildirim"}, Case{"de", "/de/feedback"}}) {
        SCOPED_TRACE(c.language);
        std::string opened;
        for (const char* style : {"compactIcon", "labeledPill"}) {
            const vexa_test::StubOpener opener;
            show(QString(
                     "Row { VexaFeedbackButton { objectName: \"button\"; appName: \"Vexa Lumo\"; "
                     "language: \"%1\"; style: \"%2\"; baseURL: \"  https://w.example/ \" } }")
                     .arg(c.language, style),
                 {400, 100});
            QQuickItem* button = child("button");
            click(button);
            const std::string line = opener.opened(std::chrono::milliseconds(kGuiWaitMs));
            EXPECT_EQ(line.rfind(std::string("https://w.example") + c.path +
                                     "?type=feature&source=desktop_app&os=Linux%20",
                                 0),
                      0u)
                << line;
            // "Vexa Lumo" is reduced to "vexalumo". The newline closes the line the opener
            // recorded, so the match also proves that nothing follows the version.
            EXPECT_NE(line.find("&app=vexalumo&version=2.1.0-beta%2Bx%26y%3D1\n"),
                      std::string::npos)
                << line;
            // The first style's address becomes the reference, and the second style must give
            // exactly the same line.
            if (opened.empty()) opened = line;
            EXPECT_EQ(line, opened) << style;
            // TearDown has dropped the engine, so the next show needs a new one with the module's
            // import path. After the last round the fresh engine is left for the fixture's own
            // TearDown.
            TearDown();
            engine_ = std::make_unique<QQmlEngine>();
            engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
        }
    }
}

// xdg-open's 3: it found nothing to open the address with. Said where the user clicked, with
// the address to copy, and logged.
TEST_F(VexaFeedbackViewsTest, WithoutABrowserTheAddressIsShownAndLogged) {
    struct Case {
        const char* language;
        const char* said;
    };
    const Case cases[] = {
        {"en", "No browser could be opened. Copy this address into one: https://w.example/en/"},
        {"tr",
         "Hiçbir tarayıcı açılamadı. Bu adresi bir tarayıcıya kopyalayın: "
         "https://w.example/tr/geri-bildirim?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        const vexa_test::StubOpener opener(3);
        // Asks for an entry with both the category and the full address. The address differs by
        // language, so an entry from the English round cannot satisfy the Turkish one.
        const auto logged = [](const std::string& address) {
            for (const VexaLogEntry& entry :
                 VexaAppLogger::shared("VexaLumo").recentEntries(50, VexaLogLevel::error)) {
                if (entry.category == "feedback" &&
                    entry.message.find(address) != std::string::npos)
                    return true;
            }
            return false;
        };

        // The sheet's banner, which keeps the note.
        show(QString("VexaFeedbackSheet { appName: \"VexaLumo\"; language: \"%1\"; "
                     "baseURL: \"https://w.example\" }")
                 .arg(c.language));
        // Filled in first, so that the check after the failure can show that the note survived it.
        sheetState()->setSubject("Kept");
        click(child("openInBrowserButton"));
        const std::string address = opener.opened(std::chrono::milliseconds(kGuiWaitMs));
        ASSERT_FALSE(address.empty());
        // The recorded line ends in a newline, which is cut off to get the bare address. The check
        // for an empty string before it keeps size() - 1 from wrapping around.
        const std::string url = address.substr(0, address.size() - 1);
        VEXA_TRY_VERIFY(child("feedbackErrorBanner")->isVisible(), kGuiWaitMs);
        EXPECT_EQ(text("feedbackErrorText").toStdString().rfind(c.said, 0), 0u)
            << text("feedbackErrorText").toStdString();
        EXPECT_TRUE(text("feedbackErrorText").toStdString().ends_with(url));
        EXPECT_EQ(sheetState()->subject(), QString("Kept"));
        EXPECT_TRUE(logged(url));

        // The button, which has no place of its own: its owner is told.
        TearDown();
        engine_ = std::make_unique<QQmlEngine>();
        engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
        show(QString("Row { VexaFeedbackButton { objectName: \"button\"; appName: \"VexaLumo\"; "
                     "language: \"%1\"; baseURL: \"https://w.example\" } }")
                 .arg(c.language),
             {400, 100});
        // Attached before the click, since a spy does not see signals emitted before it was
        // connected.
        QSignalSpy failed(child("button"), SIGNAL(openFailed(QString)));
        click(child("button"));
        VEXA_TRY_COMPARE(failed.count(), 1, kGuiWaitMs);
        // The first emission's first argument, which is the message text.
        const std::string message = failed.first().first().toString().toStdString();
        EXPECT_EQ(message.rfind(c.said, 0), 0u) << message;
        // The button must name the same address as the sheet did, so `url` from above is reused.
        EXPECT_TRUE(message.ends_with(url)) << message;
        TearDown();
        engine_ = std::make_unique<QQmlEngine>();
        engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
    }
}

TEST_F(VexaFeedbackViewsTest, ASentNoteArrivesInFieldOrderAndTheReceiptShowsItsCode) {
    // Without a script the server accepts the note and answers with the code VEXA-FB-OK, which the
    // receipt must show.
    const auto server = feedbackServer();
    showSheet(server->baseURL(), "showsClose: true");
    EXPECT_EQ(text("feedbackVersionText"), "VexaLumo v2.1.0");
    click(child("kindTile_bug"));
    // The click reaches the state object through the QML, so the tests wait for the value instead
    // of reading it at once.
    VEXA_TRY_COMPARE(sheetState()->kind(), QString("bug"), kGuiWaitMs);
    // The spaces are typed on purpose: they are trimmed in what is sent, but stay in the field for
    // the next note.
    type("feedbackEmailField", " deniz@example.com ");
    type("feedbackNameField", "Deniz");
    type("feedbackSubjectField", "Paste fails");
    type("feedbackMessageField", "Pasting a screenshot does nothing.");
    // Handed to the state object directly, since a native file dialog cannot be driven from here.
    sheetState()->addScreenshotFiles({png("shot.png", Qt::red)});
    VEXA_TRY_COMPARE(sheetState()->screenshots().size(), 1, kGuiWaitMs);
    EXPECT_TRUE(sheetState()->screenshots().first().hasPicture());

    click(child("sendFeedbackButton"));
    // At once, without waiting for the server: the send button waits, the rest stays usable.
    EXPECT_EQ(text("sendFeedbackButton"), "Sending…");
    EXPECT_FALSE(child("sendFeedbackButton")->isEnabled());
    EXPECT_TRUE(child("prominentButtonSpinner")->isVisible());
    EXPECT_TRUE(child("openInBrowserButton")->isEnabled());
    EXPECT_TRUE(child("kindTile_general")->isEnabled());
    EXPECT_TRUE(child("feedbackEmailField")->isEnabled());

    VEXA_TRY_VERIFY(child("feedbackReceipt")->isVisible(), kGuiWaitMs);
    EXPECT_FALSE(child("feedbackForm")->isVisible());
    EXPECT_TRUE(child("feedbackTitle")->isVisible());
    EXPECT_EQ(text("receiptTitle"), "Thank you for sharing!");
    EXPECT_EQ(text("receiptReference"), "Reference: VEXA-FB-OK");
    EXPECT_EQ(text("receiptAttachments"), "📷 1");
    EXPECT_EQ(text("receiptMessage"), "Thank you! Your feedback has been received.");
    EXPECT_TRUE(child("feedbackDoneButton")->isVisible());

    const auto requests = server->requests();
    // Stops the test here if the count is wrong, because requests[0] is read next.
    ASSERT_EQ(requests.size(), 1u);
    // The vector keeps the order in which the parts arrived; the map, which sorts its keys, is
    // there to look up a part by name.
    std::vector<std::string> names;
    std::map<std::string, Json> parts;
    for (const Json& part : requests[0].at("parts")) {
        names.push_back(part.at("name").get<std::string>());
        parts[names.back()] = part;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"type", "program_slug", "program_name", "email",
                                               "sender_name", "subject", "message", "app_version",
                                               "os_info", "locale", "source", "screenshots[]"}));
    EXPECT_EQ(parts["type"].at("value"), "bug");
    EXPECT_EQ(parts["email"].at("value"), "deniz@example.com");
    EXPECT_EQ(parts["subject"].at("value"), "Paste fails");
    // The plain version is sent, without the "77" that was set along with it.
    EXPECT_EQ(parts["app_version"].at("value"), "2.1.0");
    EXPECT_EQ(parts["locale"].at("value"), "en");
    EXPECT_EQ(parts["screenshots[]"].at("filename"), "shot.png");
    EXPECT_EQ(parts["screenshots[]"].at("content_type"), "image/png");

    // Goes back to the form: address, name and kind are kept, while subject, message and
    // screenshots are cleared.
    click(child("anotherNoteButton"));
    VEXA_TRY_VERIFY(child("feedbackForm")->isVisible(), kGuiWaitMs);
    EXPECT_EQ(text("feedbackEmailField"), " deniz@example.com ");
    EXPECT_EQ(text("feedbackNameField"), "Deniz");
    EXPECT_EQ(text("feedbackSubjectField"), "");
    EXPECT_EQ(text("feedbackMessageField"), "");
    EXPECT_EQ(sheetState()->kind(), QString("bug"));
    EXPECT_TRUE(sheetState()->screenshots().isEmpty());
    EXPECT_EQ(text("sendFeedbackButton"), "Send Feedback");

    // Escape asks for closing here because the sheet was made with showsClose; the test without a
    // close action expects the opposite.
    QSignalSpy closed(root_.get(), SIGNAL(close()));
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    VEXA_TRY_COMPARE(closed.count(), 1, kGuiWaitMs);
}

TEST_F(VexaFeedbackViewsTest, RefusalsShowTheirTextAndKeepTheNote) {
    // One scripted answer is enough, since the first case must be stopped before it reaches the
    // server.
    const auto server = feedbackServer(
        Json::array({Json{{"status", 422}, {"body", Json{{"message", "Spam detected"}}}}}));
    showSheet(server->baseURL());
    struct Case {
        const char* tag;
        const char* email;
        const char* message;
        const char* want;
    };
    const Case cases[] = {
        {"checked before sending", "no-address", "A long enough message",
         "Please enter a valid email address."},
        {"refused by the server", "a@b.co", "A long enough message", "Spam detected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // The sheet is not rebuilt between cases, so the second one starts with the first one's
        // error and screenshot still in place.
        sheetState()->setEmail(c.email);
        sheetState()->setMessage(c.message);
        sheetState()->addScreenshotFiles({png(std::string(c.tag) + ".png", Qt::blue)});
        // Counted after adding, so the later check compares with what was attached when the send
        // button was clicked.
        const auto attached = sheetState()->screenshots().size();
        click(child("sendFeedbackButton"));
        // The two expected texts differ, so the banner left by the first case cannot satisfy the
        // wait in the second.
        VEXA_TRY_COMPARE(text("feedbackErrorText"), QString(c.want), kGuiWaitMs);
        EXPECT_TRUE(child("feedbackErrorBanner")->isVisible());
        EXPECT_TRUE(child("sendFeedbackButton")->isEnabled());
        EXPECT_EQ(text("feedbackEmailField"), c.email);
        EXPECT_EQ(text("feedbackMessageField"), c.message);
        EXPECT_EQ(sheetState()->screenshots().size(), attached);
        EXPECT_FALSE(child("feedbackReceipt")->isVisible());
    }
    // A count of 1 after two attempts proves that the invalid address was refused without a
    // request.
    EXPECT_EQ(server->requests().size(), 1u);
}

TEST_F(VexaFeedbackViewsTest, ScreenshotLimitsShowInTheBanner) {
    // Nothing is sent in this test, so the address is a mere placeholder.
    showSheet("https://unused.example");
    const vexa_test::TemporaryDirectory big;
    const auto large = big.path() / "large.png";
    // One byte above 5 * 1024 * 1024, the smallest size that is refused.
    vexa_test::writeFile(large, std::string(5'242'881, 'x'));
    // The oversized file comes first, which shows that the one after it is still taken.
    sheetState()->addScreenshotFiles(
        {QUrl::fromLocalFile(QString::fromStdString(large.string())), png("fine.png", Qt::green)});
    VEXA_TRY_COMPARE(text("feedbackErrorText"),
                     QString("Each screenshot must be smaller than 5 MB."), kGuiWaitMs);
    EXPECT_EQ(sheetState()->screenshots().size(), 1);

    QList<QUrl> more;
    // One is attached already, so of these five the first four fit and the last one raises the
    // error.
    for (int index = 0; index < 5; ++index)
        more.append(png("more" + std::to_string(index) + ".png", Qt::gray));
    sheetState()->addScreenshotFiles(more);
    VEXA_TRY_COMPARE(text("feedbackErrorText"), QString("You can attach up to 5 screenshots."),
                     kGuiWaitMs);
    EXPECT_EQ(sheetState()->screenshots().size(), 5);
    EXPECT_TRUE(child("screenshotStrip")->isVisible());

    // A remove button takes exactly its own screenshot and leaves the banner.
    const QString second = sheetState()->screenshots().at(1).id();
    QQuickItem* strip = child("screenshotStrip");
    QList<QQuickItem*> removes;
    // Walks the visual tree depth first and gathers the buttons in the order of their cells. It is
    // a std::function because a lambda held in `auto` cannot name itself to recurse.
    std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
        if (item->objectName() == "removeScreenshotButton") removes.append(item);
        for (QQuickItem* inner : item->childItems()) collect(inner);
    };
    collect(strip);
    // Guards the access to the second button below.
    ASSERT_EQ(removes.size(), 5);
    // Laid out on the next frame: the cells side by side in a strip as wide as the card.
    VEXA_TRY_VERIFY(strip->width() > 0 && removes.at(1)->mapToScene({0, 0}).x() >
                                              removes.at(0)->mapToScene({0, 0}).x() + 100,
                    kGuiWaitMs);
    click(removes.at(1));
    VEXA_TRY_COMPARE(sheetState()->screenshots().size(), 4, kGuiWaitMs);
    for (const auto& shot : sheetState()->screenshots()) EXPECT_NE(shot.id(), second);
    EXPECT_EQ(text("feedbackErrorText"), QString("You can attach up to 5 screenshots."));
}

TEST_F(VexaFeedbackViewsTest, ASheetThatGoesWhileSendingDropsTheOutcome) {
    // The two codes tell the uploads apart: "FIRST" belongs to the sheet that is closed, "SECOND"
    // to the one opened after it.
    const auto server = feedbackServer(Json::array(
        {Json{{"status", 201}, {"body", Json{{"reference_code", "FIRST"}}}},
         Json{{"status", 201}, {"delay_ms", 300}, {"body", Json{{"reference_code", "SECOND"}}}}}));
    showSheet(server->baseURL());
    sheetState()->setEmail("a@b.co");
    sheetState()->setMessage("A long enough message");
    click(child("sendFeedbackButton"));
    // Closed at once: the upload goes on, its outcome reaches nobody.
    TearDown();
    engine_ = std::make_unique<QQmlEngine>();
    engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
    // The first request has to be in before the second is sent, or the scripted answers could go
    // to the wrong sheets.
    VEXA_TRY_COMPARE(server->requests().size(), 1u, kGuiWaitMs);

    showSheet(server->baseURL());
    sheetState()->setEmail("a@b.co");
    sheetState()->setMessage("Another long enough message");
    click(child("sendFeedbackButton"));
    // Seeing SECOND shows that the new sheet displays its own outcome and not that of the sheet
    // before it.
    VEXA_TRY_COMPARE(text("receiptReference"), QString("Reference: SECOND"), kGuiWaitMs);
    EXPECT_EQ(server->requests().size(), 2u);
}

TEST_F(VexaFeedbackViewsTest, WithoutACloseActionAndRightToLeftInHebrew) {
    const auto server = feedbackServer();
    // showsClose is not given, so by default the sheet offers no way to close it.
    showSheet(server->baseURL(), "language: \"he\"");
    EXPECT_FALSE(child("feedbackCloseButton")->isVisible());
    EXPECT_TRUE(sheetState()->isRightToLeft());
    // Mirrored: the brand mark sits at the right, the send button at the left.
    QQuickItem* send = child("sendFeedbackButton");
    // Scene coordinates start at the window's left edge; in a window 640 wide the button must
    // begin left of 320.
    EXPECT_LT(send->mapToScene({0, 0}).x(), window_->width() / 2.0);
    // The count is read at the end of the test, after the upload has kept the event loop running,
    // so a close signal that came late would be noticed too.
    QSignalSpy closed(root_.get(), SIGNAL(close()));
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    sheetState()->setEmail("a@b.co");
    sheetState()->setMessage("A long enough message");
    click(send);
    VEXA_TRY_VERIFY(child("feedbackReceipt")->isVisible(), kGuiWaitMs);
    EXPECT_FALSE(child("feedbackDoneButton")->isVisible());
    EXPECT_EQ(closed.count(), 0);
    // No screenshot was attached, so the line is empty and its item hidden instead of leaving a
    // gap in the receipt.
    EXPECT_EQ(text("receiptAttachments"), "");
    EXPECT_FALSE(child("receiptAttachments")->isVisible());
}

}  // namespace
