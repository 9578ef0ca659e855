// The studio view model on a temporary data folder, offscreen: what start-up loads and makes,
// settings and conversation saves, toasts and the live activity tile.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include "LumoStudioTestSupport.hpp"
#include "Support/LumoRAGStoreTestAccess.hpp"
#include "Support/LumoStudioTestAccess.hpp"
#include "Support/LumoStudioVaultTestAccess.hpp"
#include "VexaLumoApp/App/LumoSingleInstance.hpp"
#include "VexaLumoApp/Views/Settings/LumoSettingsUIState.hpp"
#include "VexaLumoCore/Storage/LumoDataFolderLock.hpp"

namespace {

// Start-up makes the single chat in memory, takes its model from the default settings and selects
// it. The conversations file appears only with the first change to a chat, so opening the app on
// an empty folder and leaving it again writes no conversation.
TEST_F(LumoStudioViewModelTest, EmptyDataGivesOneUnsavedNewChatSelected) {
    const auto studio = makeStudio();
    const auto& conversations = studio->conversations()->all();
    ASSERT_EQ(conversations.size(), 1u);
    EXPECT_EQ(conversations.front().title, "New Chat");
    EXPECT_EQ(conversations.front().modelName, LumoSettings().selectedModel);
    EXPECT_EQ(studio->conversations()->selectedConversationID(), conversations.front().id);
    EXPECT_EQ(studio->conversations()->rowCount(), 1);
    EXPECT_EQ(studio->selectedTab(), LumoStudioTab::chat);
    EXPECT_FALSE(studio->toastMessageValue().isValid());
    EXPECT_EQ(studio->vault()->selectedCollectionID(), std::nullopt);
    // Runs what is queued on the event loop first, so that a save queued by start-up would have
    // had its chance to write the file before its absence is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(std::filesystem::exists(dataFile("conversations.json")));

    // Pinning is the first change to this chat, and it is enough to turn a chat held only in
    // memory into a stored one.
    studio->conversations()->togglePinConversation(
        QString::fromStdString(conversations.front().id));
    EXPECT_TRUE(std::filesystem::exists(dataFile("conversations.json")));
}

// Four stored parts meet in one start: settings, chats, collections and, through the settings, the
// arena. The first chat and the first collection are selected, and one stored model name fills
// both arena sides, so a missed hand-over shows as a default in place of "gemma3:4b".
TEST_F(LumoStudioViewModelTest, StoredDataIsLoadedAndBothArenaSidesTakeTheSettings) {
    {
        // The store lives in a block of its own, so it is gone before the studio opens the same
        // folder and reads what was written.
        LumoPersistenceStore store(dataFolder());
        LumoSettings settings;
        settings.language = VexaLanguage::tr;
        settings.selectedModel = "gemma3:4b";
        settings.selectedProvider = LumoProviderKind::lmStudio;
        // Read back below through gatewayBoundPort(), which therefore has to show the stored port
        // at start.
        settings.gatewayPort = 11440;
        store.settings().saveSettings(settings);
        LumoConversation first, second;
        first.id = vexa_json::makeUUID();
        second.id = vexa_json::makeUUID();
        store.conversations().saveConversations({first, second});
        LumoRAGCollection collection;
        collection.id = vexa_json::makeUUID();
        collection.name = "Docs";
        LumoRAGStoreTestAccess::saveRAGCollections(store.rag(), {collection});
    }
    const auto studio = makeStudio();
    EXPECT_EQ(studio->conversations()->all().size(), 2u);
    EXPECT_EQ(studio->conversations()->selectedConversationID(),
              studio->conversations()->all().front().id);
    EXPECT_EQ(studio->vault()->selectedCollectionID(),
              studio->vault()->ragCollections().front().id);
    EXPECT_EQ(studio->gateway()->gatewayBoundPort(), 11440);
    EXPECT_EQ(studio->arena()->modelA(), "gemma3:4b");
    EXPECT_EQ(studio->arena()->modelB(), "gemma3:4b");
    EXPECT_EQ(studio->arena()->providerB(), LumoProviderKind::lmStudio);
    EXPECT_EQ(studio->settings()->language(), "tr");
}

// The stored data, written before the studio starts.
struct StoredData {
    // Kept in the order they are written; the tests compare order as well as content, and the
    // first one is expected to be selected after the load.
    std::vector<LumoConversation> conversations;
    // One collection with one document and one chunk, so a search index of size 1 means that the
    // chunk was loaded too.
    LumoRAGIndex knowledgeBase;
    std::vector<LumoMCPServerConfig> servers;
    std::vector<LumoArenaComparison> arenaHistory;
};

// Writes two chats, one collection with its document and chunk, one server and one race, and
// returns the same records so that a test can compare by value. The ids are new on each call, so
// expected ids must come from the returned data. The store is local and is gone when the function
// returns.
StoredData storeSomeOfEverything(const std::filesystem::path& folder) {
    StoredData data;
    for (const char* title : {"First", "Second"}) {
        LumoConversation conversation;
        conversation.id = vexa_json::makeUUID();
        conversation.title = title;
        data.conversations.push_back(conversation);
    }
    LumoRAGCollection collection;
    collection.id = vexa_json::makeUUID();
    collection.name = "Docs";
    LumoRAGDocument document;
    document.id = vexa_json::makeUUID();
    // Agrees with the single chunk made below; change both together, or the document's count and
    // the index no longer match.
    document.chunkCount = 1;
    // The document is copied into the collection here, and the collection into the index further
    // down, so their fields have to be set before these lines; a later change to the locals would
    // not be stored.
    collection.documents = {document};
    LumoRAGChunk chunk;
    chunk.id = vexa_json::makeUUID();
    // The chunk is tied to its collection and its document by id alone, so both ids must already
    // be made.
    chunk.collectionID = collection.id;
    chunk.documentID = document.id;
    chunk.content = "stored words";
    data.knowledgeBase = {{collection}, {chunk}};
    LumoMCPServerConfig server;
    server.id = vexa_json::makeUUID();
    server.name = "stored server";
    data.servers = {server};
    LumoArenaComparison comparison;
    comparison.id = vexa_json::makeUUID();
    comparison.prompt = "stored race";
    data.arenaHistory = {comparison};

    LumoPersistenceStore store(folder);
    store.conversations().saveConversations(data.conversations);
    // The save takes a lock on the data folder. It is a temporary, so it lives until this whole
    // statement ends and is released before the next file is written.
    store.rag().saveRAGIndex(data.knowledgeBase, LumoDataFolderLock(folder));
    store.tools().saveMCPServers(data.servers);
    store.arena().saveArenaHistory(data.arenaHistory);
    return data;
}

// Accepts any range whose records have a string id, which covers chats, servers, races and
// collections alike. The order is kept, so comparing two results checks the sequence and repeated
// ids, not only which ids are present.
std::vector<std::string> idsOf(const auto& records) {
    std::vector<std::string> ids;
    for (const auto& record : records) ids.push_back(record.id);
    return ids;
}

// The data files are read off the main thread, so the window and the single-instance socket
// answer meanwhile; what is read is published when it comes in, as a start with it would show.
TEST_F(LumoStudioViewModelTest, StoredDataIsReadOffTheMainThreadAndShownWhenIn) {
    // Settings are stored apart from the other data because they must show at once: the arena's
    // model is checked before the data files have come in.
    saveSettings([](LumoSettings& settings) { settings.selectedModel = "gemma3:4b"; });
    const StoredData stored = storeSomeOfEverything(dataFolder());
    // The file's exact bytes before the studio exists. Comparing them at the end catches a save
    // that rewrote the file even if the chats in it stayed the same.
    const std::string conversationsFile = vexa_test::readFile(dataFile("conversations.json"));

    // Up to waitForData nothing here may run the event loop, since the loop is what brings the
    // read records in; a wait between these checks could let the stored chats replace the "New
    // Chat" too early.
    const auto studio = makeStudioWhileLoading();
    // Made, it shows the settings and a "New Chat"; nothing read reaches it outside the loop.
    EXPECT_FALSE(LumoStudioTestAccess::isDataLoaded(*studio));
    ASSERT_EQ(studio->conversations()->all().size(), 1u);
    EXPECT_EQ(studio->conversations()->all().front().title, "New Chat");
    EXPECT_EQ(studio->conversations()->selectedConversationID(),
              studio->conversations()->all().front().id);
    EXPECT_TRUE(studio->vault()->ragCollections().empty());
    EXPECT_TRUE(studio->tools()->mcpServers().empty());
    EXPECT_TRUE(studio->arena()->history().empty());
    EXPECT_EQ(studio->arena()->modelA(), "gemma3:4b");

    // Both spies are attached while the load is still pending. waitForData runs the loop, and a
    // spy made after it would miss the signals.
    QSignalSpy loaded(studio.get(), &LumoStudioViewModel::dataLoaded);
    QSignalSpy selection(studio->conversations(), &LumoStudioConversations::selectionChanged);
    waitForData(*studio);
    EXPECT_EQ(loaded.count(), 1);
    // The unused "New Chat" gives way to the stored chats, the first of them selected.
    EXPECT_EQ(studio->conversations()->all(), stored.conversations);
    EXPECT_EQ(studio->conversations()->selectedConversationID(), stored.conversations[0].id);
    EXPECT_EQ(studio->conversations()->rowCount(), 2);
    // The selected id changes from the "New Chat" to the first stored chat, so at least one signal
    // is due; how many more come is left open.
    EXPECT_GE(selection.count(), 1);
    EXPECT_EQ(studio->vault()->ragCollections(), stored.knowledgeBase.collections);
    EXPECT_EQ(studio->vault()->selectedCollectionID(), stored.knowledgeBase.collections[0].id);
    EXPECT_EQ(studio->vault()->sharedSearchIndex()->size(), 1u);
    EXPECT_EQ(studio->vault()->collectionRows()->count(), 1);
    EXPECT_EQ(studio->tools()->mcpServers(), stored.servers);
    EXPECT_EQ(studio->arena()->history(), stored.arenaHistory);
    // Nothing was saved on the way.
    EXPECT_EQ(vexa_test::readFile(dataFile("conversations.json")), conversationsFile);
}

// Holds the thread that reads the data files until let go: by the test, or when it ends.
class HeldReading {
public:
    // The returned function carries its own copy of the shared future, so it can still wait if
    // this object is gone by then. The 60 s limit ends the wait even when nothing lets go, so a
    // failing test cannot hang the reading thread for good.
    std::function<void()> hold() const {
        return [released = released_] { released.wait_for(std::chrono::seconds(60)); };
    }
    // May be called more than once: the tests call it directly and their scope guard calls it
    // again. Setting a promise twice throws std::future_error, which call_once prevents.
    void letGo() {
        std::call_once(once_, [this] { release_.set_value(); });
    }

private:
    // Must stay above released_, which is initialised from this promise's future; members are
    // built in the order they are declared. Destroying the promise unset also ends the wait, since
    // its shared state then becomes ready with a broken-promise error.
    std::promise<void> release_;
    // Shared rather than plain, because the hook is stored in a std::function, which needs a
    // copyable callable, and a std::future cannot be copied.
    std::shared_future<void> released_ = release_.get_future().share();
    std::once_flag once_;
};

// While the reading thread is held, the main thread still serves: a second launch is handed
// over through the single-instance socket, and the command it brings runs once the data is in.
TEST_F(LumoStudioViewModelTest, TheSingleInstanceSocketAnswersWhileTheDataFilesAreRead) {
    const StoredData stored = storeSomeOfEverything(dataFolder());
    const std::thread::id mainThread = std::this_thread::get_id();
    // Set by the reading hook and read by the test. It is declared before the studio, as the hook
    // refers to it and to mainThread by reference and may run for as long as the studio lives.
    std::promise<std::thread::id> readerStarted;
    HeldReading reading;
    const auto studio = makeStudioWhileLoading([&, hold = reading.hold()] {
        // The thread is reported before the wait starts, so the test learns where the reading runs
        // while it is still held. After the wait, the answer would come only once the test had let
        // go.
        readerStarted.set_value(std::this_thread::get_id());
        // Held on the main thread, the reading would never be let go.
        if (std::this_thread::get_id() != mainThread) hold();
    });
    // Made after the studio and so run before the studio is destroyed: when an ASSERT returns
    // early, the reader is released first and not left to its 60 s limit.
    const auto letGo = qScopeGuard([&] { reading.letGo(); });
    std::future<std::thread::id> reader = readerStarted.get_future();
    ASSERT_EQ(reader.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_NE(reader.get(), mainThread);

    // The socket lies beside the data folder, not in it, so it is not among the files the studio
    // reads.
    const QString socketPath =
        QString::fromStdString((dataFolder().parent_path() / "vexalumo.sock").native());
    LumoSingleInstance instance(socketPath);
    ASSERT_TRUE(instance.listen()) << instance.errorString().toStdString();
    // The studio is the context object of the connection, so Qt drops the connection when the
    // studio goes. Each target arrives as text and becomes a URL, the form in which the studio
    // takes commands from outside.
    QObject::connect(&instance, &LumoSingleInstance::targetsReceived, studio.get(),
                     [&](const QStringList& targets) {
                         QList<QUrl> urls;
                         for (const QString& target : targets) urls << QUrl(target);
                         studio->openURLs(urls);
                     });
    // Forwarding runs on a second thread because the listening side answers on this thread's event
    // loop. Called here directly, it would block the very loop it waits for.
    auto forwarded = std::async(std::launch::async, [&] {
        return LumoSingleInstance::forward(socketPath, {"vexalumo://arena"},
                                           std::chrono::seconds(30));
    });
    // Polls with a zero wait, while qWaitFor keeps the event loop running between polls. A plain
    // wait on the future would stop the loop, and the second launch could not be answered.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return forwarded.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        60'000));
    // Delivered means only that the command was taken over: the data is still not in and the tab
    // is still the chat. The switch to the arena comes after the reading is let go.
    EXPECT_EQ(forwarded.get(), LumoSingleInstance::ForwardResult::delivered);
    EXPECT_FALSE(LumoStudioTestAccess::isDataLoaded(*studio));
    EXPECT_EQ(studio->selectedTab(), LumoStudioTab::chat);

    reading.letGo();
    waitForData(*studio);
    EXPECT_EQ(studio->selectedTab(), LumoStudioTab::arena);
    EXPECT_EQ(studio->conversations()->all(), stored.conversations);
}

// What the user does before the stored data is in joins it; no save writes over what was not
// read yet.
TEST_F(LumoStudioViewModelTest, WhatIsMadeBeforeTheStoredDataIsInJoinsIt) {
    const StoredData stored = storeSomeOfEverything(dataFolder());
    const auto studio = makeStudioWhileLoading();
    ASSERT_FALSE(LumoStudioTestAccess::isDataLoaded(*studio));

    // A renamed "New Chat" and a chat made after it; a server and a race; a new collection; and
    // a command from outside, which waits for the data.
    LumoStudioConversations& conversations = *studio->conversations();
    // A copy, not a reference, because the chat made two lines below goes in front of this one and
    // the list's storage may move.
    const std::string firstChat = conversations.all().front().id;
    // The rename is what keeps this chat: an unused "New Chat" gives way to the stored ones, as
    // the test of a plain load shows, while a changed one has to join them.
    conversations.renameConversation(QString::fromStdString(firstChat), "Used at once");
    const LumoConversation madeChat = conversations.createNewConversation(std::nullopt, {});
    studio->tools()->addMCPServer("made server", "npx", "", "");
    LumoArenaComparison race;
    race.id = vexa_json::makeUUID();
    race.prompt = "made race";
    studio->arena()->setHistory({race});
    LumoRAGCollection collection;
    collection.id = vexa_json::makeUUID();
    collection.name = "Made";
    // Attached before the merge, so the first save of the knowledge base cannot go unseen, however
    // early it comes.
    QSignalSpy indexSaved(studio->vault(), &LumoStudioVault::indexSaved);
    lumo_vault_test::mergeIndexResult(*studio->vault(), collection, {});
    // Opened before the load, the command is kept back: the tab stays on the chat here and turns
    // to the arena only after waitForData.
    studio->openURLs({QUrl("vexalumo://arena")});
    EXPECT_EQ(studio->selectedTab(), LumoStudioTab::chat);

    waitForData(*studio);
    // Newest first: the chat made last, then the renamed one, then the stored two in their own
    // order. What was made before the load is placed ahead of the stored chats and does not
    // reorder them.
    const std::vector<std::string> wantChats{madeChat.id, firstChat, stored.conversations[0].id,
                                             stored.conversations[1].id};
    EXPECT_EQ(idsOf(conversations.all()), wantChats);
    EXPECT_EQ(conversations.selectedConversationID(), madeChat.id);
    // The made server's id is not known to the test, so it is taken from the list itself. What
    // this proves is that there are exactly two servers with the stored one first; the name check
    // below identifies the second. Servers join at the end, while races and collections join at
    // the front.
    EXPECT_EQ(
        idsOf(studio->tools()->mcpServers()),
        (std::vector<std::string>{stored.servers[0].id, studio->tools()->mcpServers().back().id}));
    EXPECT_EQ(studio->tools()->mcpServers().back().name, "made server");
    EXPECT_EQ(idsOf(studio->arena()->history()),
              (std::vector<std::string>{race.id, stored.arenaHistory[0].id}));
    EXPECT_EQ(idsOf(studio->vault()->ragCollections()),
              (std::vector<std::string>{collection.id, stored.knowledgeBase.collections[0].id}));
    // The chunks follow once their build, off the main thread, is done.
    EXPECT_TRUE(QTest::qWaitFor([&] { return studio->vault()->chunksAreCurrent(); }, 60'000));
    // The stored chunk alone: the made collection was merged without content, so a count of 0
    // would mean that the stored chunks were lost in the join.
    EXPECT_EQ(studio->vault()->chunkCount(), 1);
    EXPECT_EQ(studio->selectedTab(), LumoStudioTab::arena);

    // The files hold both too, once the knowledge base's own save is done.
    ASSERT_TRUE(QTest::qWaitFor([&] { return indexSaved.count() >= 1; }, 60'000));
    // The first argument of the first signal, expected to be true for a save that went through.
    EXPECT_TRUE(indexSaved.front().front().toBool());
    // A store of its own, so the following checks read the files and not what the studio holds in
    // memory.
    LumoPersistenceStore files = store();
    EXPECT_EQ(idsOf(files.conversations().loadConversations()), wantChats);
    EXPECT_EQ(idsOf(files.tools().loadMCPServers()), idsOf(studio->tools()->mcpServers()));
    EXPECT_EQ(idsOf(files.arena().loadArenaHistory()), idsOf(studio->arena()->history()));
    EXPECT_EQ(idsOf(files.rag().loadRAGIndex().collections),
              idsOf(studio->vault()->ragCollections()));
    EXPECT_TRUE(errorLines().empty()) << errorLines().front();
}

// A quit before the stored data is in reads it then: what was made meanwhile is saved with
// it, neither lost nor saved over the stored records.
TEST_F(LumoStudioViewModelTest, AQuitBeforeTheStoredDataIsInSavesWhatWasMadeWithIt) {
    const StoredData stored = storeSomeOfEverything(dataFolder());
    HeldReading reading;
    // With the reader held, the stored records cannot arrive by the usual way before the quit, so
    // what ends up in the files must come from the quit's own handling.
    const auto studio = makeStudioWhileLoading(reading.hold());
    const auto letGo = qScopeGuard([&] { reading.letGo(); });
    const LumoConversation madeChat =
        studio->conversations()->createNewConversation(std::nullopt, {});
    studio->tools()->addMCPServer("made server", "npx", "", "");
    LumoArenaComparison race;
    race.id = vexa_json::makeUUID();
    studio->arena()->setHistory({race});
    ASSERT_FALSE(LumoStudioTestAccess::isDataLoaded(*studio));

    // Called with the stored data still out. Writing only what is in memory here would replace two
    // stored chats, a server and a race with the few things made since start, which the checks
    // below would show.
    studio->prepareForTermination();
    LumoPersistenceStore files(dataFolder());
    const std::vector<std::string> savedChats = idsOf(files.conversations().loadConversations());
    // Stops the test here if nothing was saved, since front() on an empty vector is undefined.
    ASSERT_FALSE(savedChats.empty());
    EXPECT_EQ(savedChats.front(), madeChat.id);
    // std::ranges::includes needs both ranges sorted, which the sets provide. It asks only that
    // both stored chats are among the saved ones, so a further saved chat does not fail the test.
    EXPECT_TRUE(
        std::ranges::includes(std::set(savedChats.begin(), savedChats.end()),
                              std::set{stored.conversations[0].id, stored.conversations[1].id}));
    const std::vector<LumoMCPServerConfig> servers = files.tools().loadMCPServers();
    ASSERT_EQ(servers.size(), 2u);
    // Compared as a whole record, so the stored server must come through unchanged; the made one
    // is known only by its name.
    EXPECT_EQ(servers[0], stored.servers[0]);
    EXPECT_EQ(servers[1].name, "made server");
    EXPECT_EQ(idsOf(files.arena().loadArenaHistory()),
              (std::vector<std::string>{race.id, stored.arenaHistory[0].id}));
}

// The first save after the load writes every stored conversation as it was read, the changed
// one as changed, and two stored under one id each as its own.
TEST_F(LumoStudioViewModelTest, TheFirstSaveAfterTheLoadKeepsEveryStoredConversationAsRead) {
    // Four chats with different titles and questions, so that a record written in another's place
    // would show in the comparison of the full lists.
    std::vector<LumoConversation> stored(4);
    for (std::size_t index = 0; index < stored.size(); ++index) {
        stored[index].id = vexa_json::makeUUID();
        stored[index].title = "Stored " + std::to_string(index);
        stored[index].messages.push_back({.id = vexa_json::makeUUID(),
                                          .role = LumoMessageRole::user,
                                          .content = "Question " + std::to_string(index)});
    }
    // The last two now share an id but differ in title and message. A save that looked chats up by
    // id alone would write one of them twice and lose the other.
    stored[3].id = stored[2].id;
    store().conversations().saveConversations(stored);
    const auto studio = makeStudio();

    const std::string renamed = stored[1].id;
    studio->conversations()->renameConversation(QString::fromStdString(renamed), "Renamed");
    // Waits for the write to finish before the file is read back; without it the load below could
    // still see the old content.
    LumoStudioTestAccess::waitUntilDataWritten(*studio);
    std::vector<LumoConversation> want = stored;
    want[1].title = "Renamed";
    // The rename sets a new time that the test cannot predict, so it is taken from the studio.
    // Looking it up by id is unambiguous here, because this chat is not one of the two that share
    // an id.
    want[1].updatedAt = studio->conversations()->find(renamed)->updatedAt;
    EXPECT_EQ(studio->conversations()->all(), want);
    EXPECT_EQ(store().conversations().loadConversations(), want);
}

// The first chat is named in the stored language at start-up, not made as "New Chat" and
// translated later; so the language must be known before that chat is made.
TEST_F(LumoStudioViewModelTest, TurkishSettingsNameTheFirstChatInTurkish) {
    LumoSettings settings;
    settings.language = VexaLanguage::tr;
    LumoPersistenceStore(dataFolder()).settings().saveSettings(settings);
    const auto studio = makeStudio();
    EXPECT_EQ(studio->conversations()->all().front().title, "Yeni Sohbet");
}

// Setters bring the value into range first and then compare it with the current one. 99 becomes 15
// and is saved; the second 99 also becomes 15, equals what is there, and does nothing. With the
// model change that gives two signals for three calls.
TEST_F(LumoStudioViewModelTest, SettingsSettersSaveTheNormalisedValue) {
    const auto studio = makeStudio();
    QSignalSpy changed(studio->settings(), &LumoStudioSettings::changed);
    studio->settings()->setSelectedModel("llama3");
    studio->settings()->setRagTopK(99);
    studio->settings()->setRagTopK(99);  // no change, no save, no signal
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(studio->settings()->ragTopK(), 15);
    // Read from the file, so it is the limited value 15 that was stored, not the 99 that was asked
    // for.
    const LumoSettings saved = store().settings().loadSettings();
    EXPECT_EQ(saved.selectedModel, "llama3");
    EXPECT_EQ(saved.ragTopK, 15);

    // The setter belongs to the settings, but the studio passes the change on through a signal of
    // its own that carries the new value, so a listener need not read the settings again.
    QSignalSpy dock(studio.get(), &LumoStudioViewModel::hideDockIconChanged);
    studio->settings()->setHideDockIcon(true);
    ASSERT_EQ(dock.count(), 1);
    EXPECT_TRUE(dock.front().front().toBool());
}

// A failed save does not undo the change: the new title and model stay in memory for this run, and
// each failure leaves one line in the log.
TEST_F(LumoStudioViewModelTest, AFailedSaveIsLoggedAndKeepsTheChange) {
    // A folder where the file belongs: the store refuses to replace what it cannot read.
    std::filesystem::create_directories(dataFile("conversations.json"));
    std::filesystem::create_directories(dataFile("settings.json"));
    const auto studio = makeStudio();
    const std::string id = studio->conversations()->all().front().id;
    studio->conversations()->renameConversation(QString::fromStdString(id), "Kept");
    studio->settings()->setSelectedModel("kept-model");
    // Lets the pending saves end, as a failure is in the log only after its save has been tried.
    settleSaves();
    EXPECT_EQ(studio->conversations()->all().front().title, "Kept");
    EXPECT_EQ(studio->settingsRecord().selectedModel, "kept-model");
    const auto lines = errorLines();
    // Two lines for two failed saves; the unreadable files met at start add none here. The
    // settings line is expected first although the rename was made first, so the order of the
    // lines is not the order of the calls.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].starts_with("storage: Failed to save settings: ")) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("storage: Failed to save conversations: ")) << lines[1];
}

// Needs no studio: a line depends on the notice and the language alone. The path is split into
// file name and folder, so "/d/settings.json" reads as "settings.json in /d".
TEST(LumoDataFileNoticeRules, EachLineNamesTheFileAndWhereItIsInBothLanguages) {
    using Kind = LumoDataFileNotice::Kind;
    struct Case {
        LumoDataFileNotice notice;
        std::string_view en, tr;
    };
    // Each notice gives its kind, the file, the error text and the place it was moved to. The
    // error text is passed through as it is, so it stays English inside the Turkish line. A file
    // moved aside has no error text and shows only the name of its new path, without the folder.
    const Case cases[] = {
        {{Kind::unreadable, "/d/conversations.json", "Cannot decode it: not valid JSON", {}},
         "conversations.json in /d could not be read, so what it holds is not shown: Cannot "
         "decode it: not valid JSON",
         "/d klasöründeki conversations.json okunamadı, içindekiler gösterilmiyor: Cannot decode "
         "it: not valid JSON"},
        {{Kind::movedAside, "/d/settings.json", "", "/d/settings.json.unreadable-X"},
         "settings.json in /d could not be read and was moved aside as "
         "settings.json.unreadable-X.",
         "/d klasöründeki settings.json okunamadı ve settings.json.unreadable-X adıyla kenara "
         "alındı."},
        {{Kind::unsaved, "/d/mcp-servers.json", "Cannot replace it", {}},
         "mcp-servers.json in /d could not be saved; changes to it last only until VexaLumo "
         "quits: Cannot replace it",
         "/d klasöründeki mcp-servers.json kaydedilemedi; değişiklikler yalnızca VexaLumo "
         "kapanana dek kalır: Cannot replace it"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lumo_data_file_notices::line(c.notice, VexaLanguage::en), c.en);
        EXPECT_EQ(lumo_data_file_notices::line(c.notice, VexaLanguage::tr), c.tr);
    }
}

TEST_F(LumoStudioViewModelTest, FilesThatCannotBeReadOrSavedAreToldOncePerFileAndKind) {
    using Kind = LumoDataFileNotice::Kind;
    // What can stand in a data file's place: a folder, a FIFO, a link to itself.
    std::filesystem::create_directories(dataFile("settings.json"));
    // Opening a FIFO for reading blocks until a writer comes, and none comes here, so a load that
    // simply opened the file would hang.
    ASSERT_EQ(::mkfifo(dataFile("conversations.json").c_str(), 0600), 0);
    // The target is relative to the link's own folder, so the link leads back to itself and
    // resolving it fails.
    std::filesystem::create_symlink("mcp-servers.json", dataFile("mcp-servers.json"));
    const auto studio = makeStudio();
    LumoStudioDataNotices& notices = *studio->dataNotices();
    // Reduces the notices to file name and kind, and sorts them, so the checks do not depend on
    // the order in which the failures came in.
    const auto told = [&] {
        std::vector<std::pair<std::string, Kind>> kinds;
        for (const LumoDataFileNotice& notice : notices.shown())
            kinds.emplace_back(notice.file.filename().string(), notice.kind);
        std::sort(kinds.begin(), kinds.end());
        return kinds;
    };
    // The load told of what it could not read.
    EXPECT_TRUE(notices.isShown());
    EXPECT_EQ(told(),
              (std::vector<std::pair<std::string, Kind>>{{"conversations.json", Kind::unreadable},
                                                         {"mcp-servers.json", Kind::unreadable},
                                                         {"settings.json", Kind::unreadable}}));

    // Made after the load's three notices, so it counts only the changes that the saves and the
    // dismissal bring.
    QSignalSpy changes(&notices, &LumoStudioDataNotices::changed);
    const std::string id = studio->conversations()->all().front().id;
    LumoMCPServerConfig server;
    server.id = vexa_json::makeUUID();
    server.name = "files";
    // Each round uses another name, so that every setter sees a real change and saves; a repeated
    // value would not be saved and so could not fail.
    for (const char* name : {"first", "second", "third"}) {
        studio->conversations()->renameConversation(QString::fromStdString(id), name);
        studio->settings()->setSelectedModel(name);
        server.name = name;
        studio->tools()->setServers({server});
        // Saves handed over one by one, not folded: each fails on its own.
        settleSaves();
    }
    // Each file's saves failed three times: each is told of once.
    EXPECT_EQ(changes.count(), 3);
    EXPECT_EQ(told(),
              (std::vector<std::pair<std::string, Kind>>{{"conversations.json", Kind::unreadable},
                                                         {"conversations.json", Kind::unsaved},
                                                         {"mcp-servers.json", Kind::unreadable},
                                                         {"mcp-servers.json", Kind::unsaved},
                                                         {"settings.json", Kind::unreadable},
                                                         {"settings.json", Kind::unsaved}}));
    // Two kinds for each of three files give six lines: a failed save adds its notice beside the
    // unreadable one and does not replace it.
    const QStringList shownLines = notices.lines();
    ASSERT_EQ(shownLines.size(), 6);
    for (const QString& line : shownLines) {
        EXPECT_TRUE(line.contains(QString::fromStdString(dataFolder().native())))
            << line.toStdString();
    }
    EXPECT_EQ(notices.title(), "VexaLumo could not read or save some of your data");
    // The log still has every failure.
    const auto lines = errorLines();
    // Three rounds over three files make nine failures. The notices fold repeats, the log does
    // not.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find(": Failed to save ") != std::string::npos;
                            }),
              9);

    // A dismissal lasts: the two saves that fail afterwards belong to files and kinds already told
    // of, so they neither bring the notices back nor send another signal.
    notices.dismiss();
    EXPECT_FALSE(notices.isShown());
    studio->settings()->setSelectedModel("after");
    studio->conversations()->renameConversation(QString::fromStdString(id), "after");
    settleSaves();
    EXPECT_FALSE(notices.isShown());
    // One for each of the three files when its first save failed, plus one for the dismissal.
    EXPECT_EQ(changes.count(), 4);  // the dismissal's
}

// The file is valid JSON but has an object where a list is wanted, so the message has to name the
// mismatch and not call the file invalid JSON.
TEST_F(LumoStudioViewModelTest, AKnowledgeBaseFileOfTheOtherKindOfJSONIsToldAsSuch) {
    vexa_test::writeFile(dataFile("rag-collections.json"), "{\"collections\": []}");
    const auto studio = makeStudio();
    const LumoStudioDataNotices& notices = *studio->dataNotices();
    // Checked with ASSERT because the next line reads the first notice, which an empty list would
    // not have.
    ASSERT_EQ(notices.lines().size(), 1);
    EXPECT_EQ(notices.lines().front().toStdString(),
              "rag-collections.json in " + dataFolder().native() +
                  " could not be read, so what it holds is not shown: Cannot decode " +
                  dataFile("rag-collections.json").native() +
                  ": it begins as a JSON object, not as a list of collections");
}

// The load only tells of the damaged file and leaves it where it is. The first save, which needs
// its place, moves it aside, and the notice for the move then takes the place of the unreadable
// one, so one notice remains and not two.
TEST_F(LumoStudioViewModelTest, AnUndecodableFileIsToldAtLoadAndWhereItWentOnceMovedAside) {
    // JSON cut off in the middle of a record, so no part of the list can be decoded.
    vexa_test::writeFile(dataFile("conversations.json"), "[{\"id\": ");
    const auto studio = makeStudio();
    LumoStudioDataNotices& notices = *studio->dataNotices();
    ASSERT_EQ(notices.lines().size(), 1);
    EXPECT_EQ(notices.lines().front().toStdString(),
              "conversations.json in " + dataFolder().native() +
                  " could not be read, so what it holds is not shown: Cannot decode " +
                  dataFile("conversations.json").native() + ": not valid JSON");

    studio->conversations()->renameConversation(
        QString::fromStdString(studio->conversations()->all().front().id), "saved");
    settleSaves();
    ASSERT_EQ(notices.shown().size(), 1u);
    const LumoDataFileNotice& moved = notices.shown().front();
    EXPECT_EQ(moved.kind, LumoDataFileNotice::Kind::movedAside);
    // Guards the dereference below: only a notice about a moved file is expected to carry a path
    // here.
    ASSERT_TRUE(moved.movedTo);
    // The moved file must hold the original bytes, so that the user can still recover data from
    // it.
    EXPECT_EQ(vexa_test::readFile(*moved.movedTo), "[{\"id\": ");
    EXPECT_TRUE(notices.lines().front().endsWith(
        QString::fromStdString(" moved aside as " + moved.movedTo->filename().string() + ".")))
        << notices.lines().front().toStdString();

    // The notice already shown follows the language at once: title, line and button text are put
    // into Turkish without a new failure.
    studio->settings()->setLanguage("tr");
    EXPECT_EQ(notices.title(), "VexaLumo verilerinizin bir kısmını okuyamadı veya kaydedemedi");
    EXPECT_TRUE(notices.lines().front().endsWith(" adıyla kenara alındı."));
    EXPECT_EQ(notices.dismissTitle(), "Kapat");
}

// Tools and arena log under their own names, "mcp" and "arena", while chats and settings log under
// "storage". As there, the records stay in memory when their file cannot be written.
TEST_F(LumoStudioViewModelTest, FailedToolAndArenaSavesAreLoggedInTheirOwnCategories) {
    std::filesystem::create_directories(dataFile("mcp-servers.json"));
    std::filesystem::create_directories(dataFile("arena-history.json"));
    const auto studio = makeStudio();
    LumoMCPServerConfig server;
    server.id = vexa_json::makeUUID();
    server.name = "files";
    studio->tools()->setServers({server});
    LumoArenaComparison comparison;
    comparison.id = vexa_json::makeUUID();
    studio->arena()->setHistory({comparison});
    settleSaves();
    EXPECT_EQ(studio->tools()->mcpServers().size(), 1u);
    EXPECT_EQ(studio->arena()->history().size(), 1u);
    const auto lines = errorLines();
    // The arena line is expected first although the servers were set first, so do not read the
    // order of the calls out of these indexes.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].starts_with("arena: Failed to save arena history: ")) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("mcp: Failed to save MCP servers: ")) << lines[1];
}

TEST_F(LumoStudioViewModelTest, ANewerToastReplacesTheOlderAndLivesItsFullTime) {
    const auto studio = makeStudio();
    QSignalSpy toasts(studio.get(), &LumoStudioViewModel::toastChanged);
    studio->showToast(std::string("first"), false);
    QTest::qWait(500);
    // Taken once the first toast is up, so the difference further down counts only what the second
    // one causes: one signal when it shows and one when it goes.
    const qsizetype before = toasts.count();
    QElapsedTimer sinceSecond;
    sinceSecond.start();
    studio->showToast(std::string("second"), true);
    // The first toast's 3.2 s end comes 2.7 s into the second's life and must not take it: the
    // second goes after its own 3.2 s (a busy machine only makes that later).
    VEXA_TRY_VERIFY(!studio->toastMessageValue().isValid(), 30000);
    // Lies between the two possible ends: about 2700 ms if the first toast's timer took the second
    // one away, and about 3200 ms if the second lived its full time. The 300 ms of slack allows
    // for a timer that fires a little early.
    EXPECT_GE(sinceSecond.elapsed(), 2900);
    EXPECT_EQ(toasts.count() - before, 2) << "shown, then gone once";
    // The error style stays with the last toast until the next one.
    EXPECT_TRUE(studio->toastIsError());
}

// The tile is written from the state of the stream buffer at each publish. With a stream open it
// names the model; once the stream has finished, the next publish takes the tile away.
TEST_F(LumoStudioViewModelTest, LiveTileFollowsTheStreamAndGoesWhenIdle) {
    const auto studio = makeStudio();
    QSignalSpy indicator(studio.get(), &LumoStudioViewModel::statusIndicatorChanged);
    studio->streamBuffer()->beginChatStream("C", "M", "llama3", {});
    studio->publishLiveSuiteTile();
    auto tile = liveTile();
    ASSERT_TRUE(tile);
    // No text has been streamed yet, so the tile shows the thinking state and not a part of an
    // answer.
    EXPECT_EQ(tile->primaryMetric, "Thinking…");
    EXPECT_EQ(tile->secondaryMetric, "llama3");
    EXPECT_EQ(tile->priority, 82);
    EXPECT_EQ(tile->senderPID, static_cast<std::int32_t>(getpid()));

    studio->streamBuffer()->finishChatStream();
    studio->publishLiveSuiteTile();
    EXPECT_EQ(liveTile(), std::nullopt);
    // The tile's file is gone from the bus folder and not merely marked as idle, so other readers
    // of the folder find nothing left over.
    EXPECT_TRUE(std::filesystem::is_empty(bus_.baseDirectory() / "LiveTiles"));
    // One signal for each of the two publishes: the one that showed the tile and the one that
    // removed it. Beginning and finishing the stream add none by themselves.
    EXPECT_EQ(indicator.count(), 2);
}

TEST_F(LumoStudioViewModelTest, StartUpWaitsForTheLoopAndTheRefreshSkipsAHiddenWindow) {
    const auto studio = makeStudioWhileLoading();
    QSignalSpy indicator(studio.get(), &LumoStudioViewModel::statusIndicatorChanged);
    QSignalSpy snapshots(studio->models(), &LumoStudioModels::memorySnapshotChanged);
    // The start-up work runs once the event loop brings the stored data in, and ends with the
    // tile.
    EXPECT_EQ(indicator.count(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return indicator.count() >= 1; }, 60'000));
    EXPECT_TRUE(LumoStudioTestAccess::isDataLoaded(*studio));

    // The first pass comes 5 s after start; with the studio hidden it leaves the memory picture
    // alone but keeps the streaming tile current.
    studio->setStudioWindowVisible(false);
    studio->streamBuffer()->beginChatStream("C", "M", "llama3", {});
    // Start-up has already sent signals, so both spies are emptied; what they hold afterwards
    // comes from the periodic pass.
    indicator.clear();
    snapshots.clear();
    // The signal shows that a pass has run. Only then does an absent memory snapshot mean that it
    // was skipped and not merely late.
    VEXA_TRY_VERIFY(indicator.count() >= 1, vexa_test::kGuiWaitMs);
    EXPECT_EQ(snapshots.count(), 0);
    ASSERT_TRUE(liveTile());
    EXPECT_EQ(liveTile()->priority, 82);
}

// The app asks for its start-up work after its first frame: the model refresh, the gateway
// start and the tile wait for that ask and for the stored data, in either order, run once, and
// never once the app is quitting.
TEST_F(LumoStudioViewModelTest, StartUpWhenAskedWaitsForTheAskAndTheData) {
    startRuntime(
        lumo_studio_test::routes(
            {{"GET /api/tags",
              Json{{"body", {{"models", Json::array({{{"name", "llama3"}, {"size", 1}}})}}}}}}),
        [](LumoSettings& settings) {
            settings.gatewayEnabled = true;
            // Port 0 lets the system choose a free port, so the test does not depend on a fixed
            // one being unused.
            settings.gatewayPort = 0;
        });
    // The ask can come while the files are being read, after they are in, or after a quit. The
    // first two must lead to the same single start, the third to none.
    enum class Ask { whileReading, onceRead, afterQuit };
    for (const Ask ask : {Ask::whileReading, Ask::onceRead, Ask::afterQuit}) {
        SCOPED_TRACE(static_cast<int>(ask));
        // The runtime serves all rounds, so its request list keeps growing; each round compares
        // with the count at its own beginning.
        const std::size_t listings = requestsTo("/api/tags").size();
        HeldReading reading;
        const auto studio = std::make_unique<LumoStudioViewModel>(
            LumoStudioViewModel::Environment{.dataFolder = dataFolder(),
                                             .telemetryBus = bus_,
                                             .logger = &logger_,
                                             .testHookBeforeReadingData = reading.hold(),
                                             .startUpWhenAsked = true});
        const auto letGo = qScopeGuard([&] { reading.letGo(); });
        // Either sign is enough: a running gateway or a model refresh under way means that the
        // start-up work has begun.
        const auto started = [&] {
            return studio->gateway()->isGatewayRunning() || studio->models()->isRefreshingModels();
        };
        if (ask == Ask::whileReading) studio->startUp();
        EXPECT_FALSE(started()) << "before the stored data is in";
        reading.letGo();
        waitForData(*studio);
        // For the two later asks the data is in first and nothing may have started yet. In the
        // third case the quit comes before the ask, so the ask meets a studio that is already
        // closing.
        if (ask != Ask::whileReading) {
            EXPECT_FALSE(started()) << "read, but not asked";
            if (ask == Ask::afterQuit) studio->prepareForTermination();
            studio->startUp();
        }
        if (ask == Ask::afterQuit) {
            EXPECT_FALSE(started());
            continue;
        }
        EXPECT_TRUE(studio->gateway()->isGatewayRunning());
        // Waits until the refresh is over and has reached the runtime, so the request count that
        // follows is final and not taken in mid-refresh.
        VEXA_TRY_VERIFY(
            studio->models()->endpointReachable() && !studio->models()->isRefreshingModels(),
            vexa_test::kGuiWaitMs);
        EXPECT_EQ(requestsTo("/api/tags").size(), listings + 1);
        studio->startUp();
        // No wait is needed: a refresh that had been started would already show as under way.
        EXPECT_FALSE(studio->models()->isRefreshingModels()) << "a second ask starts nothing";
    }
}

// The app also holds the data files back until its first frame is drawn: nothing is read
// before the ask, then the stored records come in and the start-up work runs after them.
TEST_F(LumoStudioViewModelTest, DataReadWhenAskedWaitsForTheAskThenStartsUp) {
    startRuntime(
        lumo_studio_test::routes({{"GET /api/tags", Json{{"body", {{"models", Json::array()}}}}}}),
        [](LumoSettings& settings) {
            settings.gatewayEnabled = true;
            settings.gatewayPort = 0;
        });
    const StoredData stored = storeSomeOfEverything(dataFolder());
    // Atomic because the hook counts on the reading thread while the test reads the value on the
    // main thread. It is declared before the studio, so it outlives the hook that refers to it.
    std::atomic<int> reads = 0;
    const auto studio = std::make_unique<LumoStudioViewModel>(
        LumoStudioViewModel::Environment{.dataFolder = dataFolder(),
                                         .telemetryBus = bus_,
                                         .logger = &logger_,
                                         .testHookBeforeReadingData = [&] { ++reads; },
                                         .startUpWhenAsked = true,
                                         .readDataWhenAsked = true});
    QTest::qWait(50);  // only lets a read that should not start run; nothing waits on it
    EXPECT_EQ(reads, 0);
    EXPECT_FALSE(LumoStudioTestAccess::isDataLoaded(*studio));
    EXPECT_FALSE(studio->gateway()->isGatewayRunning());

    // With both options set, this one ask releases the reading and the start-up work, and the work
    // still waits for the records to arrive.
    studio->startUp();
    waitForData(*studio);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(idsOf(studio->conversations()->all()), idsOf(stored.conversations));
    EXPECT_EQ(studio->arena()->history(), stored.arenaHistory);
    VEXA_TRY_VERIFY(studio->gateway()->isGatewayRunning(), vexa_test::kGuiWaitMs);
    studio->startUp();
    EXPECT_EQ(reads, 1) << "a second ask reads nothing again";
}

// The list is limited to 40 entries and the count is separate from it: 41 requests push out #1,
// leaving #41 in front and #2 at the back.
TEST_F(LumoStudioViewModelTest, GatewayLogsKeepTheNewestFortyAndTheReportedCount) {
    const auto studio = makeStudio();
    for (int i = 1; i <= 41; ++i) {
        LumoGatewayRequestLog log;
        log.path = "/v1/chat/completions#" + std::to_string(i);
        // The second argument is the total reported with the request. The last one is 100 + 41 =
        // 141, which the studio must show as given and not replace with the 40 or 41 it could
        // count itself.
        studio->gateway()->recordRequest(log, 100 + i);
    }
    const auto& logs = studio->gateway()->recentLogs();
    ASSERT_EQ(logs.size(), 40u);
    EXPECT_EQ(logs.front().path, "/v1/chat/completions#41");
    EXPECT_EQ(logs.back().path, "/v1/chat/completions#2");
    EXPECT_EQ(studio->gateway()->gatewayRequestCount(), 141);
    // The rows the request list shows follow, newest first.
    const VexaRecordListModel& rows = *studio->gateway()->recentLogRows();
    ASSERT_EQ(rows.count(), 40);
    EXPECT_EQ(rows.get(0).value<LumoGatewayRequestLogItem>().path(), "/v1/chat/completions#41");
}

TEST_F(LumoStudioViewModelTest, TheRaceShownFollowsItsRecordInTheHistory) {
    const auto studio = makeStudio();
    LumoStudioArena& arena = *studio->arena();
    LumoArenaComparison older, newer;
    older.id = vexa_json::makeUUID();
    older.prompt = "older";
    newer.id = vexa_json::makeUUID();
    newer.prompt = "newer";
    arena.setHistory({newer, older});
    // A history alone shows no race; one is shown only after its id has been set.
    EXPECT_FALSE(arena.currentComparisonValue().isValid());

    arena.setCurrentComparisonID(older.id);
    // Attached after the id is set, so the count of 1 belongs to the changed record alone.
    QSignalSpy current(&arena, &LumoStudioArena::currentComparisonChanged);
    older.winner = LumoArenaWinner::tie;
    // The id is the same and only the winner differs, so the shown race has to be looked up in the
    // new history again; a copy kept from before would still have no winner.
    arena.setHistory({newer, older});
    EXPECT_EQ(current.count(), 1);
    EXPECT_EQ(arena.currentComparisonValue().value<LumoArenaComparisonItem>().winner(), "tie");
    EXPECT_EQ(arena.historyRows()->count(), 2);

    // The leaderboard the arena shows counts verdicts by model name; a tie counts nowhere.
    EXPECT_TRUE(arena.leaderboardItems().isEmpty());
    // Now one race has a verdict for its second model. The board should hold a single row,
    // "gemma3:4b" with one win, and the older race's tie should still add none.
    newer.modelB = "gemma3:4b";
    newer.winner = LumoArenaWinner::modelB;
    arena.setHistory({newer, older});
    ASSERT_EQ(arena.leaderboardItems().size(), 1);
    EXPECT_EQ(arena.leaderboardItems().front().model(), "gemma3:4b");
    EXPECT_EQ(arena.leaderboardItems().front().wins(), 1);

    // Its record gone, nothing is shown.
    arena.setHistory({newer});
    EXPECT_FALSE(arena.currentComparisonValue().isValid());
}

}  // namespace

namespace {

using namespace lumo_studio_test;

// Counts the key reads a studio makes, and those made on the thread that made the counter.
class KeyReadCounter {
public:
    // The hook keeps a pointer to this counter, so the counter must outlive the studio that calls
    // it; the tests declare it first for that reason.
    std::function<void()> hook() {
        return [this] {
            // The hook runs on worker threads while the test reads the counts, so every access
            // takes the lock.
            const std::lock_guard guard(lock_);
            ++reads_;
            if (std::this_thread::get_id() == mainThread_) ++readsOnTheMainThread_;
        };
    }
    std::size_t reads() const {
        const std::lock_guard guard(lock_);
        return reads_;
    }
    // The reads on the main thread since the last take.
    std::size_t takeReadsOnTheMainThread() {
        // Returns the count and sets it back to zero under one lock, so a read arriving in between
        // is not lost, and each check covers only what came since the last one.
        const std::lock_guard guard(lock_);
        return std::exchange(readsOnTheMainThread_, 0);
    }

private:
    // Taken when the counter is made, so it has to be made on the test's main thread for the
    // comparison to mean anything.
    const std::thread::id mainThread_ = std::this_thread::get_id();
    // Mutable, as reads() is const and still has to lock.
    mutable std::mutex lock_;
    std::size_t reads_ = 0;
    std::size_t readsOnTheMainThread_ = 0;
};

// A key read is a synchronous D-Bus call to the keyring: every area that reads one does so on
// a worker and takes the outcome home, never on the main thread.
TEST_F(LumoStudioViewModelTest, EveryAreaReadsItsKeyOffTheMainThread) {
    startRuntime(
        routes({{"POST /api/chat", Json::array({ollamaStream({"a"}), ollamaStream({"b"}),
                                                ollamaStream({"c"}), ollamaStream({"d"})})},
                {"GET /api/tags", Json{{"body", {{"models", Json::array()}}}}}}));
    KeyReadCounter counter;
    const auto studio = std::make_unique<LumoStudioViewModel>(
        LumoStudioViewModel::Environment{.dataFolder = dataFolder(),
                                         .telemetryBus = bus_,
                                         .logger = &logger_,
                                         .testHookBeforeReadingAPIKey = counter.hook()});
    waitForData(*studio);
    const auto readCount = [&] { return counter.reads(); };
    const LumoStreamBuffer& buffer = *studio->streamBuffer();
    // A case holds an area's action, the least number of key reads it must cause, and a test for
    // its end. The minimum guards against a pass in which no key was read and the zero on the main
    // thread proves nothing.
    struct Case {
        std::string_view area;
        std::size_t reads;
        std::function<void()> act;
        std::function<bool()> done;
    };
    const Case cases[] = {
        {"chat", 1, [&] { studio->chat()->sendPrompt(std::string_view("hi")); },
         [&] { return !studio->chat()->hasActiveTask(); }},
        {"quick ask", 1,
         [&] {
             studio->quickAsk()->setPromptText(std::string("hi"));
             studio->quickAsk()->runQuickAskPrompt();
         },
         [&] { return !buffer.quickIsStreaming(); }},
        {"arena", 2,
         [&] {
             studio->arena()->setPrompt("hi");
             studio->arena()->startArenaRace();
         },
         [&] { return !buffer.arenaIsStreamingA() && !buffer.arenaIsStreamingB(); }},
        {"models", 1, [&] { studio->models()->refreshLocalModels(true); },
         [&] { return !studio->models()->isRefreshingModels(); }},
        {"gateway", 1, [&] { studio->gateway()->syncGatewayContext(); }, [] { return true; }},
    };
    for (const Case& c : cases) {
        // Counted anew for each area, since start-up and the earlier areas have already read keys.
        const std::size_t before = readCount();
        c.act();
        EXPECT_TRUE(QTest::qWaitFor([&] { return c.done() && readCount() >= before + c.reads; },
                                    vexa_test::kGuiWaitMs))
            << c.area << ": no key read";
        // Taking the count also clears it for the next area. The first case covers everything
        // since the counter was made, the start-up reads included.
        EXPECT_EQ(counter.takeReadsOnTheMainThread(), 0u) << c.area;
    }
}

// The settings sheet asks for every provider's key state whenever it builds its rows: it gets
// the state a worker read at start and after each save or removal, never a keyring call on the
// main thread, and shows a saved key once that read is in.
TEST_F(LumoStudioViewModelTest, SettingsRowsShowSavedKeysWithoutAskingTheKeyringOnTheMainThread) {
    // A key from an earlier session, for the one provider no other test stores a key for: the
    // session's keyring is shared by the test processes running at once.
    constexpr LumoProviderKind kKeyed = LumoProviderKind::ollama;
    // The key goes to the session's keyring and not to the temporary folder, so it must exist
    // before the studio starts and does not vanish with the folder.
    LumoPersistenceStore(dataFolder()).secrets().saveAPIKey("sk-earlier", kKeyed);
    // Removes the key on every way out, an early return by a failed check included; otherwise it
    // would stay in the keyring for later tests.
    const auto removeKey =
        qScopeGuard([&] { LumoPersistenceStore(dataFolder()).secrets().deleteAPIKey(kKeyed); });
    KeyReadCounter counter;
    const auto studio = std::make_unique<LumoStudioViewModel>(
        LumoStudioViewModel::Environment{.dataFolder = dataFolder(),
                                         .telemetryBus = bus_,
                                         .logger = &logger_,
                                         .testHookBeforeReadingAPIKey = counter.hook()});
    waitForData(*studio);
    LumoSettingsUIState settings;
    settings.setSettings(studio->settings());
    settings.setModels(studio->models());
    // Builds the row afresh on each call, as the sheet would, and returns its key mark:
    // "keychainSaved" with a key stored, empty without one.
    const auto pill = [&] {
        return settings.providerRow(QString::fromStdString(std::string(toRaw(kKeyed))), 0).pill;
    };

    // Has to wait, because the row shows only the state already known, and the worker's first read
    // may still be under way.
    VEXA_TRY_COMPARE(pill(), QString("keychainSaved"), vexa_test::kGuiWaitMs);
    // Asks for the row of every provider in the table, so one that called the keyring while
    // building its row would be caught as well.
    for (const auto& [kind, raw] : VexaRawValueTable<LumoProviderKind>::entries) {
        settings.providerRow(QString::fromStdString(std::string(raw)), 0);
    }
    EXPECT_EQ(counter.takeReadsOnTheMainThread(), 0u) << "building the rows";

    // A removal and a save show at once; the read after each runs on a worker too.
    for (const std::string_view key : {"", " sk-again "}) {
        const std::size_t before = counter.reads();
        if (key.empty()) {
            studio->models()->clearAPIKey(kKeyed);
        } else {
            studio->models()->saveAPIKey(key, kKeyed);
        }
        // Compared without a wait: the mark must change within the call itself and not only after
        // the worker's read.
        EXPECT_EQ(pill(), key.empty() ? "" : "keychainSaved");
        // Waits for the read that follows the change, because the main-thread check below would
        // pass trivially if no read had happened yet.
        VEXA_TRY_VERIFY(counter.reads() > before, vexa_test::kGuiWaitMs);
        EXPECT_EQ(counter.takeReadsOnTheMainThread(), 0u)
            << "after " << (key.empty() ? "removal" : "save");
    }
}

}  // namespace
