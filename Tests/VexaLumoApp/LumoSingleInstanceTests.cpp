// One app per user: how a launch's arguments become what the running app opens, the hand-over
// over the local socket, refusing what is not an argument list, replacing a dead socket file,
// keeping the socket through a flood of connections and the loss of its file, and SIGTERM
// turned into a normal quit request.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <future>
#include <vector>

#include "Support/LumoSingleInstanceTestAccess.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Utilities/VexaFileDescriptor.hpp"
#include "VexaKitUI/VexaDesignTestSupport.hpp"
#include "VexaLumoApp/App/LumoQuitSignals.hpp"
#include "VexaLumoApp/App/LumoSingleInstance.hpp"

namespace {

// The zeroed struct supplies the terminating null byte, since encoded.size() leaves it out and
// only the bytes of the path are copied in. This relies on the path being shorter than sun_path,
// as the paths in the tests' temporary folders are meant to be.
sockaddr_un addressOf(const QString& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    std::memcpy(address.sun_path, encoded.constData(), encoded.size());
    return address;
}

// A peer that connects without Qt and sends nothing. Invalid when the process has no
// descriptor left or the server's queue is full.
VexaFileDescriptor connectSilently(const QString& path) {
    // SOCK_NONBLOCK makes connect() fail at once when the listener's queue is full. A blocking
    // socket would wait there for an accept that cannot come while the test holds the event loop.
    VexaFileDescriptor peer(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!peer.isValid()) return peer;
    const sockaddr_un address = addressOf(path);
    // A failed connection gives back an invalid descriptor, just as a failed socket() does, so
    // callers have one thing to check.
    if (::connect(peer.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
        peer.reset();
    return peer;
}

bool isSocket(const QString& path) {
    struct stat info {};
    // lstat() looks at the entry itself, so a symbolic link to a socket does not count, and a
    // missing file gives false.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// Whether the server closed this peer's connection (end of file on the peer's side).
bool closedByServer(const VexaFileDescriptor& peer) {
    pollfd entry{peer.get(), POLLIN, 0};
    // The zero timeout makes this a snapshot: a connection that is open and quiet reports no event
    // and counts as not closed.
    if (::poll(&entry, 1, 0) != 1) return false;
    char byte = 0;
    // recv() gives 0 at end of file and -1 on a reset, and both mean the connection is gone. A
    // byte that arrives means it is still open, and the check consumes that byte.
    return ::recv(peer.get(), &byte, 1, MSG_DONTWAIT) <= 0;
}

// Lowers this process's soft descriptor limit to a few above what is open; restored with the
// object.
class ScopedDescriptorLimit {
public:
    // The headroom comes on top of the descriptors counted at this moment, so the object has to be
    // made right before the part that should run short.
    explicit ScopedDescriptorLimit(rlim_t headroom) {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        // Copying the saved limits keeps the hard limit as it was, which is what lets the
        // destructor raise the soft one again without privileges.
        rlimit lowered = saved_;
        // With 30 entries counted and a headroom of 48, the soft limit becomes 78.
        lowered.rlim_cur = QDir(QStringLiteral("/proc/self/fd")).count() + headroom;
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~ScopedDescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
    // A copy would put the old limit back when it is destroyed, while the original still counts on
    // the lowered one.
    ScopedDescriptorLimit(const ScopedDescriptorLimit&) = delete;
    ScopedDescriptorLimit& operator=(const ScopedDescriptorLimit&) = delete;

private:
    rlimit saved_{};
};

TEST(LumoSingleInstance, ArgumentsBecomeURLsAsWrittenOrAbsoluteFileURLs) {
    struct Case {
        QString argument;
        QString want;
    };
    // The app's own scheme is a URL even with no slash after the colon, and it keeps its letter
    // case. Paths are cleaned against the working folder: "../up/b c.md" seen from /work/here
    // becomes /work/up/b c.md, and the space is then written as %20. A trailing slash on a path is
    // dropped.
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
        EXPECT_EQ(LumoSingleInstance::openTargets({c.argument}, "/work/here"), QStringList{c.want})
            << c.argument.toStdString();
    }
    // An empty argument yields no target at all. Resolved like the others, it would name the
    // working folder itself.
    EXPECT_EQ(LumoSingleInstance::openTargets({"", "a"}, "/w"), QStringList{"file:///w/a"});
}

class LumoSingleInstanceTest : public testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp also keeps the test body from running, so no test goes on with an
        // empty path_.
        if (!vexa_test::ensureGuiApplication()) GTEST_SKIP() << "needs its own process";
        // A socket inside the test's own folder keeps a run away from other tests and from an app
        // the user has open.
        path_ = QString::fromStdString((folder_.path() / "vexalumo.sock").string());
    }

    // forward() blocks on its socket; the listening side needs this thread's event loop.
    bool forwardInBackground(const QStringList& targets) {
        // The targets are copied into the task, while path_ is read through this. That holds
        // because the helper does not return before the task has ended.
        auto result = std::async(std::launch::async, [this, targets] {
            return LumoSingleInstance::forward(path_, targets, std::chrono::seconds(60)) ==
                   LumoSingleInstance::ForwardResult::delivered;
        });
        // The zero wait only asks whether the task is done, and the event loop turns in between.
        // Calling get() straight away would block the thread that has to accept the connection,
        // and forward() would then run into its timeout.
        while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return result.get();
    }

    vexa_test::TemporaryDirectory folder_;
    QString path_;
};

TEST_F(LumoSingleInstanceTest, ASecondLaunchHandsItsTargetsToTheRunningOne) {
    // There is no socket file at this point, and the answer has to be told apart from an instance
    // that is there but silent.
    EXPECT_EQ(LumoSingleInstance::forward(path_, {"vexalumo:quick"}, std::chrono::seconds(1)),
              LumoSingleInstance::ForwardResult::noInstance)
        << "nothing runs yet";
    LumoSingleInstance running(path_);
    ASSERT_TRUE(running.listen()) << running.errorString().toStdString();
    // The spy may be attached after listen() because requests are handled in the event loop, which
    // first turns in forwardInBackground().
    QSignalSpy received(&running, &LumoSingleInstance::targetsReceived);

    const QStringList targets{"vexalumo://ask?q=hello", "file:///home/u/a", "file:///home/u/b"};
    EXPECT_TRUE(forwardInBackground(targets));
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.at(0).at(0).toStringList(), targets);

    // A launch without arguments still reaches it (it brings the window forward).
    EXPECT_TRUE(forwardInBackground({}));
    // An empty list is a request of its own: the signal is sent for it too, with no targets in it.
    ASSERT_EQ(received.size(), 2);
    EXPECT_TRUE(received.at(1).at(0).toStringList().isEmpty());
}

TEST_F(LumoSingleInstanceTest, RefusesWhatIsNotAnArgumentList) {
    LumoSingleInstance running(path_);
    ASSERT_TRUE(running.listen());
    QSignalSpy received(&running, &LumoSingleInstance::targetsReceived);
    QSignalSpy rejected(&running, &LumoSingleInstance::connectionRejected);
    // The three messages fail at different depths: no JSON, JSON that is an object, and an array
    // with a number in it. In the last one the valid "a" is not passed on either, so one bad
    // element refuses the whole list.
    for (const QByteArray& message :
         {QByteArray("not json\n"), QByteArray("{\"a\": 1}\n"), QByteArray("[\"a\", 2]\n")}) {
        QLocalSocket peer;
        peer.connectToServer(path_);
        ASSERT_TRUE(peer.waitForConnected(2000));
        peer.write(message);
        peer.flush();
        // Counting after the write misses nothing, because the running instance reads the message
        // in this thread's event loop, which turns inside qWaitFor().
        const qsizetype before = rejected.size();
        EXPECT_TRUE(QTest::qWaitFor([&] { return rejected.size() > before; }, 5000))
            << message.toStdString();
    }
    EXPECT_EQ(received.size(), 0);
}

TEST_F(LumoSingleInstanceTest, ReplacesASocketFileThatNobodyAnswersOn) {
    {
        // A plain file stands in for a dead socket: on Linux, connecting to either is refused. The
        // inner scope closes the file before the instance starts to listen.
        QFile stale(path_);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    LumoSingleInstance running(path_);
    ASSERT_TRUE(running.listen()) << running.errorString().toStdString();
    QSignalSpy received(&running, &LumoSingleInstance::targetsReceived);
    EXPECT_TRUE(forwardInBackground({"vexalumo:arena"}));
    EXPECT_EQ(received.size(), 1);
}

TEST_F(LumoSingleInstanceTest, AnInstanceThatTakesNoRequestIsNotTakenForNone) {
    struct Case {
        const char* what;
        bool listening;
        LumoSingleInstance::ForwardResult want;
    };
    // In the first case the kernel completes the connection into the queue, so connecting succeeds
    // but no reply follows. In the second the bound socket was not put into listening state, so
    // the connection is refused although the file exists.
    const Case cases[] = {
        {"a listener that never accepts", true, LumoSingleInstance::ForwardResult::noAnswer},
        {"a socket file nobody listens on", false, LumoSingleInstance::ForwardResult::noInstance},
    };
    for (const Case& c : cases) {
        // Closing a bound socket leaves its file behind, and bind() fails on a path that exists,
        // so the file of the previous round has to go. In the first round there is nothing to
        // remove, and the result is ignored.
        QFile::remove(path_);
        const VexaFileDescriptor listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        const sockaddr_un address = addressOf(path_);
        ASSERT_EQ(
            ::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)),
            0);
        if (c.listening) {
            ASSERT_EQ(::listen(listener.get(), 8), 0);
        }
        // The short timeout bounds the first case, where the reply cannot come. The second has to
        // be told apart by the refused connection.
        EXPECT_EQ(LumoSingleInstance::forward(path_, {}, std::chrono::milliseconds(300)), c.want)
            << c.what;
    }
}

TEST_F(LumoSingleInstanceTest, ASecondListenerOnALiveSocketStepsBack) {
    LumoSingleInstance running(path_);
    ASSERT_TRUE(running.listen());
    LumoSingleInstance late(path_);
    // The event loop is not turned here for the first instance, so the second has to recognise a
    // live socket without waiting for the first to answer a request.
    EXPECT_FALSE(late.listen());
}

TEST_F(LumoSingleInstanceTest, RunningOutOfDescriptorsNeverTakesTheSocketAway) {
    LumoSingleInstance running(path_);
    ASSERT_TRUE(running.listen()) << running.errorString().toStdString();
    QSignalSpy received(&running, &LumoSingleInstance::targetsReceived);
    {
        // Peers queue up while the event loop is held, then fill every descriptor left, so
        // the running instance meets a full table when it accepts them.
        const ScopedDescriptorLimit limit(48);
        // Declared after the limit, so the descriptors are closed before the old limit returns.
        // Both are gone before the forward below, which needs free descriptors.
        std::vector<VexaFileDescriptor> held;
        // This loop ends on a full queue or a full descriptor table, whichever comes first.
        for (;;) {
            VexaFileDescriptor peer = connectSilently(path_);
            if (!peer.isValid()) break;
            held.push_back(std::move(peer));
        }
        // If the queue filled first, descriptors are still free. Opening /dev/null uses up the
        // rest, whatever ended the loop above.
        while (true) {
            VexaFileDescriptor ballast(::open("/dev/null", O_RDONLY | O_CLOEXEC));
            if (!ballast.isValid()) break;
            held.push_back(std::move(ballast));
        }
        // This shows that the last open() failed because the process ran out of descriptors and
        // not for some other reason. It has to be read before another call can change errno.
        ASSERT_EQ(errno, EMFILE);
        // A mere handful would mean that the limit left hardly any room to queue peers, and the
        // test would prove little.
        ASSERT_GT(held.size(), 8U);
        // Each round lets the listener see its queued peers; none is a timed pause.
        for (int round = 0; round < 20; ++round) QCoreApplication::processEvents();
    }
    // Failing to accept must not lead the instance to close its listener and remove the file,
    // because later launches would then find nobody.
    EXPECT_TRUE(QFileInfo::exists(path_)) << "the socket file went with the descriptors";
    // The abandoned peers may still be queued ahead of this launch, so the instance has to work
    // through them to reach it.
    EXPECT_TRUE(forwardInBackground({"vexalumo:quick"}));
    EXPECT_EQ(received.size(), 1);
}

TEST_F(LumoSingleInstanceTest, SilentPeersAreDroppedAndTheRestWaitBeyondTheCap) {
    LumoSingleInstance running(path_);
    // Set before listening, so that it is in place for the first connection. With a short timeout
    // the silent peers make room well within the 60 seconds that the forward below may take.
    LumoSingleInstanceTestAccess::setConnectionTimeout(running, std::chrono::seconds(1));
    ASSERT_TRUE(running.listen());
    QSignalSpy received(&running, &LumoSingleInstance::targetsReceived);
    std::vector<VexaFileDescriptor> silent;
    // No events are handled in this loop, so nothing is accepted yet and the kernel's queue has to
    // hold every peer, including the 20 beyond the cap.
    for (int index = 0; index < LumoSingleInstance::kMaxConnections + 20; ++index) {
        silent.push_back(connectSilently(path_));
        ASSERT_TRUE(silent.back().isValid()) << index << ": " << std::strerror(errno);
    }
    // The cap has to be reached first, otherwise the check for going over it would pass without
    // having been tested.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return LumoSingleInstanceTestAccess::connectionCount(running) >=
                   LumoSingleInstance::kMaxConnections;
        },
        60000));
    // More peers are waiting than there are places, so each turn of the loop is a chance to accept
    // one too many.
    for (int round = 0; round < 20; ++round) {
        QCoreApplication::processEvents();
        EXPECT_LE(LumoSingleInstanceTestAccess::connectionCount(running),
                  LumoSingleInstance::kMaxConnections);
    }
    // A launch behind the silent ones still gets through once they are dropped.
    EXPECT_TRUE(forwardInBackground({"vexalumo:arena"}));
    EXPECT_EQ(received.size(), 1);
    // The peers beyond the cap were accepted later and time out later, so this waits for them as
    // well. End of file stays readable, so asking a closed peer again gives the same answer.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return std::all_of(silent.begin(), silent.end(),
                               [](const VexaFileDescriptor& peer) { return closedByServer(peer); });
        },
        60000));
}

TEST_F(LumoSingleInstanceTest, ASocketFileThatGoesIsMadeAgain) {
    struct Case {
        const char* what;
        bool leaveAPlainFile;
    };
    // Both cases run against one instance, so the second also shows that a socket made anew is
    // still watched.
    const Case cases[] = {{"deleted", false}, {"replaced by a plain file", true}};
    LumoSingleInstance running(path_);
    ASSERT_TRUE(running.listen());
    QSignalSpy received(&running, &LumoSingleInstance::targetsReceived);
    for (const Case& c : cases) {
        // In the second round this removes the socket that was made again in the first, so a
        // failure here would mean the instance had not restored it.
        ASSERT_TRUE(QFile::remove(path_)) << c.what;
        // A file in the way makes bind() fail, so the instance has to clear the path before it can
        // listen there again.
        if (c.leaveAPlainFile) {
            QFile plain(path_);
            ASSERT_TRUE(plain.open(QIODevice::WriteOnly)) << c.what;
        }
        // Checking for a socket matters, since the plain file of the second case would satisfy a
        // check that something exists at the path.
        EXPECT_TRUE(QTest::qWaitFor([&] { return isSocket(path_); }, 60000)) << c.what;
        const qsizetype before = received.size();
        EXPECT_TRUE(forwardInBackground({QString::fromLatin1(c.what)})) << c.what;
        // The spy keeps the signals of earlier rounds, so each round compares with the count taken
        // just before its own request.
        EXPECT_EQ(received.size(), before + 1) << c.what;
    }
}

TEST(LumoQuitSignals, TerminationAndInterruptBecomeQuitRequests) {
    if (!vexa_test::ensureGuiApplication()) GTEST_SKIP() << "needs its own process";
    // This has to exist before the signals are raised, because the default action of SIGTERM and
    // SIGINT would end the test process.
    const LumoQuitSignals quitSignals;
    QSignalSpy requested(&quitSignals, &LumoQuitSignals::quitRequested);
    // raise() returns once the signal has been handled in this thread. The requests are then
    // collected while qWaitFor() turns the event loop.
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_EQ(std::raise(SIGINT), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return requested.size() == 2; }, 5000));
    // The count is asserted again because the expectation above does not stop the test, and the
    // at() calls below need both entries.
    ASSERT_EQ(requested.size(), 2);
    EXPECT_EQ(requested.at(0).at(0).toInt(), SIGTERM);
    EXPECT_EQ(requested.at(1).at(0).toInt(), SIGINT);
}

}  // namespace
