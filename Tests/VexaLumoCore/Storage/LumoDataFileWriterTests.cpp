/*
 * Checks a writer that runs saves on its own thread, keyed by file name, where a newer save
 * replaces one still waiting for the same file. Gate and SaveLog make that visible without a disk:
 * one save is held inside the gate while others pile up, and the log shows which of them ran. The
 * other tests put a real store behind the writer and look at the files after its destructor, after
 * a failed save, and after a forked child is killed in mid-work.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Utilities/VexaAtomicFile.hpp"
#include "VexaLumoCore/Services/LumoPersistenceStore.hpp"
#include "VexaLumoCore/Storage/LumoDataFileWriter.hpp"

namespace {

namespace fs = std::filesystem;

// Holds the saves that reach it until opened.
class Gate {
public:
    // The gate stays open once opened, so a save that arrives later passes straight through.
    void open() {
        {
            const std::lock_guard guard(lock_);
            open_ = true;
        }
        changed_.notify_all();
    }
    // Announces its arrival first, then waits; the wait releases the lock, without which neither
    // open() nor waitUntilReached() could go on.
    void pass() {
        std::unique_lock guard(lock_);
        reached_ = true;
        changed_.notify_all();
        changed_.wait(guard, [&] { return open_; });
    }
    void waitUntilReached() {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [&] { return reached_; });
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool open_ = false;
    bool reached_ = false;
};

// What the saves wrote, in the order they ran; saves run on the writer's thread.
class SaveLog {
public:
    // The returned save keeps a pointer to this log, so the log must outlive the writer that runs
    // it.
    LumoDataFileWriter::Save saving(std::string entry) {
        return [this, entry = std::move(entry)] {
            const std::lock_guard guard(lock_);
            entries_.push_back(entry);
        };
    }
    std::vector<std::string> entries() {
        const std::lock_guard guard(lock_);
        return entries_;
    }

private:
    std::mutex lock_;
    std::vector<std::string> entries_;
};

// Texts are numbered from 0: two messages of "message " read "message 0" and "message 1".
LumoConversation conversationWith(int messages, const std::string& text) {
    LumoConversation conversation{.id = vexa_json::makeUUID(), .title = "Chat"};
    for (int i = 0; i < messages; ++i) {
        conversation.messages.push_back(
            LumoMessage{.id = vexa_json::makeUUID(), .content = text + std::to_string(i)});
    }
    return conversation;
}

}  // namespace

TEST(LumoDataFileWriter, SavesThatPileUpDuringASaveAreFoldedIntoTheLatestOfEachFile) {
    SaveLog log;
    Gate gate;
    // Declared last and so destroyed first, while the log and the gate its saves use still exist.
    LumoDataFileWriter writer;
    writer.write("conversations.json", [&] {
        gate.pass();
        log.saving("conversations 0")();
    });
    // Without this wait the first save might still be queued, and state 1 would replace it instead
    // of lining up behind it.
    gate.waitUntilReached();
    for (int state = 1; state <= 3; ++state) {
        writer.write("conversations.json", log.saving("conversations " + std::to_string(state)));
        writer.write("settings.json", log.saving("settings " + std::to_string(state)));
    }
    writer.write("arena-history.json", log.saving("arena 1"));
    gate.open();
    writer.waitUntilWritten();
    // States 1 and 2 never run. The files follow in the order in which they were first handed
    // over.
    EXPECT_EQ(log.entries(), (std::vector<std::string>{"conversations 0", "conversations 3",
                                                       "settings 3", "arena 1"}));
}

TEST(LumoDataFileWriter, EndingWritesTheLatestStateOfEveryFileHandedOver) {
    const vexa_test::TemporaryDirectory folder;
    LumoPersistenceStore store(folder.path());
    std::vector<LumoConversation> conversations;
    {
        // There is no waitUntilWritten in this block: the destructor at its end has to finish the
        // waiting saves.
        LumoDataFileWriter writer;
        for (int count = 1; count <= 20; ++count) {
            conversations.push_back(conversationWith(count, "message "));
            // The list is captured by value because it goes on growing while the save waits on
            // another thread.
            writer.write("conversations.json", [&store, snapshot = conversations] {
                store.conversations().saveConversations(snapshot);
            });
            LumoSettings settings;
            settings.maxTokens = 100 + count;
            writer.write("settings.json",
                         [&store, settings] { store.settings().saveSettings(settings); });
        }
    }
    EXPECT_EQ(store.conversations().loadConversations(), conversations);
    // The last of the 20 rounds sets 100 + 20 = 120; earlier states may be skipped, but not this
    // one.
    EXPECT_EQ(store.settings().loadSettings().maxTokens, 120);
    EXPECT_TRUE(store.loadProblems().empty());
}

TEST(LumoDataFileWriter, EachSaveReportsWhatItThrew) {
    const vexa_test::TemporaryDirectory folder;
    LumoPersistenceStore store(folder.path());
    // A folder where the file goes: the save cannot replace it.
    fs::create_directories(folder.path() / "settings.json");
    std::mutex lock;
    std::vector<std::string> reports;
    const auto report = [&](std::string name) {
        return [&, name = std::move(name)](std::exception_ptr error) {
            std::string outcome = name + ": saved";
            // A null error means the save went through. Otherwise it is rethrown to test its type,
            // and only a VexaFileError counts as the expected failure.
            if (error) {
                try {
                    std::rethrow_exception(error);
                } catch (const VexaFileError&) {
                    outcome = name + ": failed";
                }
            }
            const std::lock_guard guard(lock);
            reports.push_back(std::move(outcome));
        };
    };
    LumoDataFileWriter writer;
    writer.write(
        "settings.json", [&] { store.settings().saveSettings(LumoSettings()); },
        report("settings"));
    // Waiting here fixes the order of the reports and shows that a failed save does not stop the
    // writer from running the next.
    writer.waitUntilWritten();
    writer.write(
        "conversations.json", [&] { store.conversations().saveConversations({}); },
        report("conversations"));
    writer.waitUntilWritten();
    // Read without the lock, which relies on waitUntilWritten returning only after the report has
    // run.
    EXPECT_EQ(reports, (std::vector<std::string>{"settings: failed", "conversations: saved"}));
    EXPECT_TRUE(fs::is_directory(folder.path() / "settings.json"));
}

// A process killed anywhere in the writer's work leaves every data file whole: the one before
// the save, or the one it wrote.
TEST(LumoDataFileWriter, AKillDuringTheSavesLeavesEveryFileWhole) {
    // Seeded anew on each run, so the kills land at different moments.
    std::mt19937 random(std::random_device{}());
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const vexa_test::TemporaryDirectory folder;
        int started[2];
        ASSERT_EQ(::pipe(started), 0);
        const pid_t child = ::fork();
        // The child leaves this loop only by _exit or the kill, so it never runs the destructor
        // that would remove the shared folder.
        if (child == 0) {
            ::close(started[0]);
            LumoPersistenceStore store(folder.path());
            LumoDataFileWriter writer;
            std::vector<std::shared_ptr<const LumoConversation>> conversations;
            for (int count = 0;; ++count) {
                // Snapshots share the conversations and copy only pointers, while the file grows
                // by about 40 × 2,000 = 80,000 characters each time, which makes the writes
                // longer.
                conversations.push_back(std::make_shared<const LumoConversation>(
                    conversationWith(40, std::string(2000, 'x'))));
                writer.write("conversations.json", [&store, snapshot = conversations] {
                    store.conversations().saveSharedConversations(snapshot);
                });
                LumoSettings settings;
                settings.maxTokens = 100 + count;
                writer.write("settings.json",
                             [&store, settings] { store.settings().saveSettings(settings); });
                if (count == 0) {
                    // Both files are on disk before the byte is sent, so the parent may demand
                    // records however early the kill comes.
                    writer.waitUntilWritten();
                    if (::write(started[1], "s", 1) != 1) ::_exit(3);
                }
                // Drains the queue at counts 7, 15, 23 and so on; in between, newer saves may
                // replace waiting ones.
                if (count % 8 == 7) writer.waitUntilWritten();
            }
        }
        ::close(started[1]);
        char byte = 0;
        // If the child ends early, read gives 0 instead of blocking, as the parent has closed its
        // own copy of the write end.
        ASSERT_EQ(::read(started[0], &byte, 1), 1) << "the child never saved";
        ::close(started[0]);
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution(1, 400)(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // Confirms that the child was still at work when the signal ended it, and had not exited
        // by itself.
        ASSERT_TRUE(WIFSIGNALED(status));

        LumoPersistenceStore store(folder.path());
        EXPECT_FALSE(store.conversations().loadConversations().empty());
        EXPECT_GE(store.settings().loadSettings().maxTokens, 100);
        // Fallback values could pass for loaded ones, so the absence of problems is what shows
        // that both files decoded.
        EXPECT_TRUE(store.loadProblems().empty());
    }
}
