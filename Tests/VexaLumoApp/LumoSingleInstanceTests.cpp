// One app per user: how a launch's arguments become what the running app opens, the hand-over
// over the local socket, refusing what is not an argument list, replacing a dead socket file,
// and SIGTERM turned into a normal quit request.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <csignal>
#include <future>

#include "Support/VexaTestSupport.hpp"
#include "VexaKitUI/VexaDesignTestSupport.hpp"
#include "VexaLumoApp/App/LumoQuitSignals.hpp"
#include "VexaLumoApp/App/LumoSingleInstance.hpp"

namespace {

TEST(LumoSingleInstance, ArgumentsBecomeURLsAsWrittenOrAbsoluteFileURLs) {
    struct Case {
        QString argument;
        QString want;
    };
    const Case cases[] = {
        {"vexalumo://ask?q=hello", "vexalumo://ask?q=hello"},
        {"VexaLumo:quick", "VexaLumo:quick"},
        {"https://example.org/a", "https://example.org/a"},
        {"file:///home/u/notes", "file:///home/u/notes"},
        {"notes", "file:///work/here/notes"},
        {"../up/b c.md", "file:///work/up/b%20c.md"},
        {"/abs/dir/", "file:///abs/dir"},
        // A colon without a slash after it is a file name, not a URL.
        {"notes:v2.txt", "file:///work/here/notes:v2.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LumoSingleInstance::openTargets({c.argument}, "/work/here"),
                  QStringList{c.want})
            << c.argument.toStdString();
    }
    EXPECT_EQ(LumoSingleInstance::openTargets({"", "a"}, "/w"), QStringList{"file:///w/a"});
}

class LumoSingleInstanceTest : public testing::Test {
protected:
    void SetUp() override {
        if (!vexa_test::ensureGuiApplication()) GTEST_SKIP() << "needs its own process";
        path_ = QString::fromStdString((folder_.path() / "vexalumo.sock").string());
    }

    // forward() blocks on its socket; the listening side needs this thread's event loop.
    bool forwardInBackground(const QStringList& targets) {
        auto result = std::async(std::launch::async, [this, targets] {
            return LumoSingleInstance::forward(path_, targets, 5000);
        });
        while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return result.get();
    }

    vexa_test::TemporaryDirectory folder_;
    QString path_;
};

TEST_F(LumoSingleInstanceTest, ASecondLaunchHandsItsTargetsToTheRunningOne) {
    EXPECT_FALSE(LumoSingleInstance::forward(path_, {"vexalumo:quick"}, 1000))
        << "nothing runs yet";
    LumoSingleInstance running(path_);
    ASSERT_TRUE(running.listen()) << running.errorString().toStdString();
    QSignalSpy received(&running, &LumoSingleInstance::targetsReceived);

    const QStringList targets{"vexalumo://ask?q=hello", "file:///home/u/a", "file:///home/u/b"};
    EXPECT_TRUE(forwardInBackground(targets));
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.at(0).at(0).toStringList(), targets);

    // A launch without arguments still reaches it (it brings the window forward).
    EXPECT_TRUE(forwardInBackground({}));
    ASSERT_EQ(received.size(), 2);
    EXPECT_TRUE(received.at(1).at(0).toStringList().isEmpty());
}

TEST_F(LumoSingleInstanceTest, RefusesWhatIsNotAnArgumentList) {
    LumoSingleInstance running(path_);
    ASSERT_TRUE(running.listen());
    QSignalSpy received(&running, &LumoSingleInstance::targetsReceived);
    QSignalSpy rejected(&running, &LumoSingleInstance::connectionRejected);
    for (const QByteArray& message : {QByteArray("not json\n"), QByteArray("{\"a\": 1}\n"),
                                     QByteArray("[\"a\", 2]\n")}) {
        QLocalSocket peer;
        peer.connectToServer(path_);
        ASSERT_TRUE(peer.waitForConnected(2000));
        peer.write(message);
        peer.flush();
        const qsizetype before = rejected.size();
        EXPECT_TRUE(QTest::qWaitFor([&] { return rejected.size() > before; }, 5000))
            << message.toStdString();
    }
    EXPECT_EQ(received.size(), 0);
}

TEST_F(LumoSingleInstanceTest, ReplacesASocketFileThatNobodyAnswersOn) {
    {
        QFile stale(path_);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    LumoSingleInstance running(path_);
    ASSERT_TRUE(running.listen()) << running.errorString().toStdString();
    QSignalSpy received(&running, &LumoSingleInstance::targetsReceived);
    EXPECT_TRUE(forwardInBackground({"vexalumo:arena"}));
    EXPECT_EQ(received.size(), 1);
}

TEST_F(LumoSingleInstanceTest, ASecondListenerOnALiveSocketStepsBack) {
    LumoSingleInstance running(path_);
    ASSERT_TRUE(running.listen());
    LumoSingleInstance late(path_);
    EXPECT_FALSE(late.listen());
}

TEST(LumoQuitSignals, TerminationAndInterruptBecomeQuitRequests) {
    if (!vexa_test::ensureGuiApplication()) GTEST_SKIP() << "needs its own process";
    const LumoQuitSignals quitSignals;
    QSignalSpy requested(&quitSignals, &LumoQuitSignals::quitRequested);
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_EQ(std::raise(SIGINT), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return requested.size() == 2; }, 5000));
    ASSERT_EQ(requested.size(), 2);
    EXPECT_EQ(requested.at(0).at(0).toInt(), SIGTERM);
    EXPECT_EQ(requested.at(1).at(0).toInt(), SIGINT);
}

}  // namespace
