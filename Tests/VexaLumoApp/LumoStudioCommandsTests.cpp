// What URLs, items opened with the app and suite commands make the studio do, and its shutdown.
#include <sys/stat.h>

#include <QSignalSpy>
#include <QUrlQuery>

#include "LumoStudioTestSupport.hpp"
#include "VexaKit/Utilities/VexaPaths.hpp"
#include "VexaLumoApp/ViewModels/LumoIndexLinkRules.hpp"
#include "VexaLumoApp/ViewModels/LumoOpenedItemRules.hpp"

namespace {

using namespace lumo_studio_test;
namespace fs = std::filesystem;

// Puts the path into the `path` query item of an index link without checking it, so the tests can
// send relative, missing and overlong paths through the same entry as good ones.
QUrl indexLink(const std::string& path) {
    QUrl url("vexalumo://index");
    QUrlQuery query;
    query.addQueryItem("path", QString::fromStdString(path));
    url.setQuery(query);
    return url;
}

// `check` returns either a resolved target with its folder flag or the reason for refusal, and the
// variant lets one table compare both outcomes.
TEST(LumoIndexLinkRules, OnlyAnExistingFolderOrRegularFileByItsFullPathIsOffered) {
    using lumo_index_link::Refusal;
    using lumo_index_link::Target;
    const vexa_test::TemporaryDirectory root;
    // The temporary directory may itself lie behind a symbolic link. `check` answers with resolved
    // paths, so the expected ones must start from the canonical root or they would not compare
    // equal.
    const fs::path folder = fs::canonical(root.path()) / "docs";
    vexa_test::writeFile(folder / "notes.txt", "notes");
    fs::create_directory_symlink(folder, root.path() / "linked");
    // A named pipe exists on disk but is neither a folder nor a regular file, so it shows that
    // existence alone is not enough.
    ASSERT_EQ(::mkfifo((root.path() / "pipe").c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::variant<Target, Refusal> want;
    };
    // Relative and empty paths are refused as not full before it matters whether they exist. The
    // 100,000-letter name is too long for the file system and must end as a refusal, not an
    // exception. In the last row the bytes before the zero byte name a real folder, so a check
    // that read the path as a C string would wrongly accept it.
    const Case cases[] = {
        {folder.native(), Target{folder, true}},
        {(folder / "notes.txt").native(), Target{folder / "notes.txt", false}},
        // Resolved: the dialog names what is read.
        {(root.path() / "linked").native(), Target{folder, true}},
        {(folder / ".." / "docs" / ".").native(), Target{folder, true}},
        {"docs", Refusal::notFullPath},
        {"../../../../etc", Refusal::notFullPath},
        {"", Refusal::notFullPath},
        {(root.path() / "missing").native(), Refusal::notFolderOrFile},
        {(root.path() / "pipe").native(), Refusal::notFolderOrFile},
        {"/dev/null", Refusal::notFolderOrFile},
        {"/" + std::string(100'000, 'a'), Refusal::notFolderOrFile},
        {folder.native() + std::string(1, '\0') + "/x", Refusal::notFolderOrFile},
    };
    for (const Case& c : cases) {
        // The printed path is cut to 200 characters so that a failure on the 100,000-letter case
        // stays readable.
        EXPECT_EQ(lumo_index_link::check(c.path), c.want) << c.path.substr(0, 200);
    }

    const std::string longPath = "/" + std::string(200, 'a') + "/end";
    // The middle is cut out and both ends are kept. The path has 205 characters: the first 79 ("/"
    // and 78 letters) and the last 79 (75 letters and "/end") remain around the ellipsis, 159 in
    // all.
    EXPECT_EQ(lumo_index_link::shownPath(longPath),
              "/" + std::string(78, 'a') + "…" + std::string(75, 'a') + "/end");
    // A short path comes back unchanged, including its two-byte letter.
    EXPECT_EQ(lumo_index_link::shownPath("/home/ü/docs"), "/home/ü/docs");
    EXPECT_EQ(lumo_index_link::refusalText(Refusal::notFullPath, "../etc", VexaLanguage::en),
              "Not indexed: the link names '../etc', which is not a full path.");
    EXPECT_EQ(lumo_index_link::refusalText(Refusal::notFolderOrFile, "/x", VexaLanguage::tr),
              "İndekslenmedi: bağlantıdaki '/x' var olan bir klasör veya dosya değil.");
    EXPECT_EQ(lumo_index_link::promptTexts(true, VexaLanguage::en).title, "Index this folder?");
    EXPECT_EQ(lumo_index_link::promptTexts(false, VexaLanguage::tr),
              (lumo_index_link::PromptTexts{
                  "Bu dosya indekslensin mi?",
                  "Bir bağlantı VexaLumo'dan bunu indekslemesini istiyor. İçindekiler çevrimdışı "
                  "RAG kasasında aranabilir olur ve sohbetlerinize sunulabilir. Yalnızca bunu "
                  "bekliyorsanız indeksleyin.",
                  "İndeksle", "İptal"}));
}

// Unlike the link check, this one answers only yes or no and leaves the path as given. Links are
// followed, so a link to a folder counts while a dangling one does not.
TEST(LumoOpenedItemRules, OnlyPathsThatNameAnExistingFolderOrFileAreIndexed) {
    const vexa_test::TemporaryDirectory root;
    const fs::path folder = root.path() / "docs";
    vexa_test::writeFile(folder / "notes.txt", "notes");
    fs::create_directory_symlink(folder, root.path() / "linked");
    fs::create_symlink(root.path() / "gone", root.path() / "dangling");
    ASSERT_EQ(::mkfifo((root.path() / "pipe").c_str(), 0600), 0);
    struct Case {
        std::string path;
        bool indexed;
    };
    // A path that runs through a regular file, such as "notes.txt/inside", makes the lookup fail
    // with an error other than "not found"; like the overlong name, it must give false and not
    // throw. The zero byte follows a real folder's name, so cutting the path there would wrongly
    // accept it.
    const Case cases[] = {
        {folder.native(), true},
        {(folder / "notes.txt").native(), true},
        {(root.path() / "linked").native(), true},
        {(folder / ".." / "docs" / ".").native(), true},
        {(root.path() / "missing").native(), false},
        {(root.path() / "dangling").native(), false},
        {(folder / "notes.txt" / "inside").native(), false},
        {(root.path() / "pipe").native(), false},
        {"/dev/null", false},
        {"", false},
        {"/" + std::string(100'000, 'a'), false},
        {folder.native() + std::string(1, '\0') + "/x", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lumo_opened_items::namesFolderOrFile(c.path), c.indexed) << c.path.substr(0, 200);
    }
    // Kept as given and in order: the collection is named from the first indexed item.
    EXPECT_EQ(lumo_opened_items::sortOpenedItems({root.path() / "missing", folder / "notes.txt",
                                                  "/dev/null", root.path() / "linked"}),
              (lumo_opened_items::SortedItems{{folder / "notes.txt", root.path() / "linked"},
                                              {root.path() / "missing", "/dev/null"}}));
}

// Up to three paths are named and the rest are counted: five paths give three names "and 2 more",
// four give three names and 1. One path takes the singular sentence, several the plural, and a
// long path is shortened by the same `shownPath` the link texts use.
TEST(LumoOpenedItemRules, TheRefusalNamesThePathsAsTheToastsShowThem) {
    const std::string longPath = "/" + std::string(200, 'a');
    struct Case {
        std::vector<fs::path> refused;
        VexaLanguage language;
        std::string want;
    };
    const Case cases[] = {
        {{"/x"}, VexaLanguage::en, "Not indexed: '/x' is not an existing folder or file."},
        {{"/x"}, VexaLanguage::tr, "İndekslenmedi: '/x' var olan bir klasör veya dosya değil."},
        {{longPath},
         VexaLanguage::en,
         "Not indexed: '" + lumo_index_link::shownPath(longPath) +
             "' is not an existing folder or file."},
        {{"/x", "/y"},
         VexaLanguage::en,
         "Not indexed: '/x' and '/y' are not existing folders or files."},
        {{"/x", "/y", "/z"},
         VexaLanguage::tr,
         "İndekslenmedi: '/x', '/y' ve '/z' var olan birer klasör veya dosya değil."},
        {{"/x", "/y", "/z", "/v", "/w"},
         VexaLanguage::en,
         "Not indexed: '/x', '/y', '/z' and 2 more are not existing folders or files."},
        {{"/x", "/y", "/z", "/v"},
         VexaLanguage::tr,
         "İndekslenmedi: '/x', '/y', '/z' ve 1 öğe daha var olan birer klasör veya dosya değil."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lumo_opened_items::refusalText(c.refused, c.language), c.want);
    }
}

// Settings are saved after the base set-up and before a test calls `makeStudio`, so they are
// already on disk when the studio is created.
class LumoStudioCommandsTest : public StudioTest {
protected:
    void SetUp() override {
        StudioTest::SetUp();
        saveSettings();
    }

    // Builds a command the studio accepts: addressed to VexaLumo and stamped with the current
    // time. A test that wants a command dropped spoils one field of the result.
    static VexaSuiteCommandEnvelope envelope(VexaSuiteCommandKind kind,
                                             std::optional<std::string> payload) {
        return VexaSuiteCommandEnvelope{.id = vexa_json::makeUUID(),
                                        .timestamp = vexa_json::nowSeconds(),
                                        .sourceApp = VexaSuiteApp::vexaKill,
                                        .targetApp = VexaSuiteApp::vexaLumo,
                                        .kind = kind,
                                        .payload = std::move(payload)};
    }
};

// One `openURLs` call may mix workspace links, files and URLs that mean nothing here. The spies
// count how often the studio window and the quick bar are asked for.
TEST_F(LumoStudioCommandsTest, URLsSwitchWorkspacesAndOpenedFilesBecomeOneCollection) {
    const auto studio = makeStudio();
    QSignalSpy openStudio(studio.get(), &LumoStudioViewModel::openStudioRequested);
    QSignalSpy quick(studio.get(), &LumoStudioViewModel::toggleQuickAskRequested);

    studio->openURLs({QUrl("vexalumo://arena")});
    EXPECT_EQ(studio->selectedTab(), LumoStudioTab::arena);
    // Only the first of the three has an effect, and its scheme matches in capitals because QUrl
    // lowercases schemes. The quick bar toggles without opening the studio, so `openStudio` keeps
    // the single count from the arena link.
    studio->openURLs(
        {QUrl("VEXALUMO://quick"), QUrl("vexalumo://nonsense"), QUrl("https://example.org/")});
    EXPECT_EQ(studio->selectedTab(), LumoStudioTab::arena);
    EXPECT_EQ(quick.count(), 1);
    EXPECT_EQ(openStudio.count(), 1);

    vexa_test::TemporaryDirectory files;
    vexa_test::writeFile(files.path() / "one.txt", "first file");
    vexa_test::writeFile(files.path() / "two.txt", "second file");
    // The gateway link stands between the files to show that files are gathered over the whole
    // call and indexed once. The RAG tab wins over the gateway tab, and the collection is named
    // after the first file plus the number of others: "one.txt +1".
    studio->openURLs(
        {QUrl::fromLocalFile(QString::fromStdString((files.path() / "one.txt").string())),
         QUrl("vexalumo://gateway"),
         QUrl::fromLocalFile(QString::fromStdString((files.path() / "two.txt").string()))});
    EXPECT_EQ(studio->selectedTab(), LumoStudioTab::ragVault);
    // Indexing finishes through the event loop, so the collections are read only after the flag
    // has dropped.
    VEXA_TRY_VERIFY(!studio->vault()->isIndexingRAG(), vexa_test::kGuiWaitMs);
    ASSERT_EQ(studio->vault()->ragCollections().size(), 1u);
    EXPECT_EQ(studio->vault()->ragCollections().front().name, "one.txt +1");
}

// A launch's argument, an opened file or the suite's index command that names nothing would
// make an empty collection: it is left out and told, and the rest are indexed as one. The notice
// stays beside the toast that reports the run.
TEST_F(LumoStudioCommandsTest, HandedOverPathsThatNameNothingAreLeftOutWithANotice) {
    vexa_test::TemporaryDirectory files;
    const fs::path folder = files.path() / "docs";
    vexa_test::writeFile(folder / "notes.txt", "notes");
    const fs::path missing = files.path() / "no-such-folder";
    // One studio serves all the cases below, so collections and log lines pile up from case to
    // case and the checks have to be relative.
    const auto studio = makeStudio();
    const auto openFiles = [&](const std::vector<fs::path>& paths) {
        QList<QUrl> urls;
        for (const fs::path& path : paths) {
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path.native())));
        }
        studio->openURLs(urls);
    };
    // The same refusal reached over the suite bus differs only in its log prefix, "suite-bus: "
    // where opened files have "url: ".
    const auto indexFolderCommand = [&](const fs::path& path) {
        studio->handleSuiteCommand(envelope(VexaSuiteCommandKind::lumoIndexFolder, path.native()));
    };
    const std::string refusedMissing =
        "Not indexed: '" + missing.native() + "' is not an existing folder or file.";
    // `notice` is one sentence for all refused paths, while `warnings` holds one log line per
    // path. An empty `collection` means that no indexing run may start.
    struct Case {
        const char* how;
        std::function<void()> handOver;
        std::string notice;
        std::vector<std::string> warnings;  // newest first
        std::optional<std::string> collection;
    };
    const Case cases[] = {
        {"opened",
         [&] { openFiles({missing}); },
         refusedMissing,
         {"url: " + refusedMissing},
         std::nullopt},
        {"suite command",
         [&] { indexFolderCommand(missing); },
         refusedMissing,
         {"suite-bus: " + refusedMissing},
         std::nullopt},
        {"opened with an existing folder",
         [&] {
             // The good folder sits between two refused paths, so neither the first nor the last
             // refusal may end the hand-over. The notice keeps the given order, but the log is
             // read newest first, so "/dev/null" leads the warnings.
             openFiles({missing, folder, "/dev/null"});
         },
         "Not indexed: '" + missing.native() +
             "' and '/dev/null' are not existing folders or files.",
         {"url: Not indexed: '/dev/null' is not an existing folder or file.",
          "url: " + refusedMissing},
         "docs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        const std::size_t collectionsBefore = studio->vault()->ragCollections().size();
        // Moves off the RAG tab first; otherwise a later case would find it still selected from
        // the one before and prove nothing.
        studio->setSelectedTab(LumoStudioTab::chat);
        c.handOver();
        EXPECT_EQ(studio->selectedTab(), LumoStudioTab::ragVault);
        EXPECT_EQ(studio->leftOutNotice()->message(), c.notice);
        std::vector<std::string> warnings = logLines(VexaLogLevel::warn);
        // Keeps just the newest lines this case expects, since warnings of earlier cases are still
        // in the log. The `min` stops `resize` from padding a short list with empty strings.
        warnings.resize(std::min(warnings.size(), c.warnings.size()));
        EXPECT_EQ(warnings, c.warnings);
        // Read before events are processed: a run has already started when something is left to
        // index, and none has when every path was refused.
        EXPECT_EQ(studio->vault()->isIndexingRAG(), c.collection.has_value());
        VEXA_TRY_VERIFY(!studio->vault()->isIndexingRAG(), vexa_test::kGuiWaitMs);
        const std::vector<LumoRAGCollection>& collections = studio->vault()->ragCollections();
        if (!c.collection) {
            EXPECT_EQ(collections.size(), collectionsBefore);
            continue;
        }
        ASSERT_EQ(collections.size(), collectionsBefore + 1);
        // Looks the collection up by name, so the test does not depend on where a new one is
        // placed in the list.
        const auto made = std::ranges::find(collections, *c.collection, &LumoRAGCollection::name);
        ASSERT_NE(made, collections.end());
        // The folder is the only root; the refused paths leave no trace in the collection. The
        // expected value goes through the engine's own `canonicalPath` to have the same form as
        // the stored one.
        EXPECT_EQ(made->rootPaths,
                  std::vector<std::string>{OfflineRAGEngine::canonicalPath(folder)});
        // Checked again after the run: the success toast must not replace the notice about what
        // was left out.
        EXPECT_EQ(studio->leftOutNotice()->message(), c.notice);
        EXPECT_FALSE(studio->toastIsError());
        EXPECT_TRUE(studio->toastMessageValue().toString().startsWith("Indexed 'docs': "));
    }
}

// A link can come from outside the app, so it only raises a prompt. The test walks through
// waiting, cancelling and confirming, and watches the indexing flag at each stage.
TEST_F(LumoStudioCommandsTest, AnIndexLinkAsksFirstAndOnlyIndexIndexes) {
    vexa_test::TemporaryDirectory files;
    // The prompt shows the resolved path, so the expected folder is made canonical too.
    const fs::path folder = fs::canonical(files.path());
    vexa_test::writeFile(folder / "secret.txt", "oauth_token: gho_0123456789");
    const auto studio = makeStudio();
    LumoIndexLinkPrompt& prompt = *studio->indexLinkPrompt();
    QSignalSpy openStudio(studio.get(), &LumoStudioViewModel::openStudioRequested);

    // The link brings up the studio on the RAG tab at once, so the question is seen, but no
    // indexing starts until it is answered.
    studio->openURLs({indexLink(folder.native())});
    EXPECT_EQ(studio->selectedTab(), LumoStudioTab::ragVault);
    EXPECT_EQ(openStudio.count(), 1);
    ASSERT_TRUE(prompt.isShown());
    EXPECT_EQ(prompt.path().toStdString(), folder.native());
    EXPECT_EQ(prompt.title(), "Index this folder?");
    EXPECT_FALSE(studio->vault()->isIndexingRAG());

    // A second link while the first waits is not asked about: the dialog stays the one shown.
    studio->openURLs({indexLink((folder / "secret.txt").native())});
    EXPECT_EQ(prompt.path().toStdString(), folder.native());
    EXPECT_TRUE(logged("url: Ignored an index link while another waits for an answer"));

    prompt.cancel();
    EXPECT_FALSE(prompt.isShown());
    // Lets queued work run before looking, so that a run started late by the cancel would still be
    // noticed.
    QCoreApplication::processEvents();
    EXPECT_FALSE(studio->vault()->isIndexingRAG());
    EXPECT_TRUE(studio->vault()->ragCollections().empty());
    // Cancelling must also leave the disk alone: no chunk file has been written.
    EXPECT_FALSE(fs::exists(dataFile("rag-chunks.json")));

    // The link that was ignored while the first one waited is accepted now, so cancelling frees
    // the prompt. The title follows the kind of target, here a file.
    studio->openURLs({indexLink((folder / "secret.txt").native())});
    EXPECT_EQ(prompt.title(), "Index this file?");
    // Confirming closes the prompt and starts the run within the same call, so both are checked
    // before the wait.
    prompt.confirm();
    EXPECT_FALSE(prompt.isShown());
    EXPECT_TRUE(studio->vault()->isIndexingRAG());
    VEXA_TRY_VERIFY(!studio->vault()->isIndexingRAG(), vexa_test::kGuiWaitMs);
    ASSERT_EQ(studio->vault()->ragCollections().size(), 1u);
    EXPECT_EQ(studio->vault()->ragCollections().front().name, "secret.txt");
}

// Refused links never reach the prompt. The toast tells apart a path that is not full from one
// that names no folder or file.
TEST_F(LumoStudioCommandsTest, AnIndexLinkToARelativeOrMissingPathIsRefusedWithAToast) {
    const auto studio = makeStudio();
    struct Case {
        std::string path;
        std::string toast;
    };
    const std::string missing = (dataFolder() / "missing").native();
    // Far longer than a toast can hold; the expected text takes the path through `shownPath`,
    // which leaves only its two ends.
    const std::string endless = "/" + std::string(100'000, 'x');
    const Case cases[] = {
        {"../../../../etc",
         "Not indexed: the link names '../../../../etc', which is not a full path."},
        {"/dev/null", "Not indexed: '/dev/null' from the link is not an existing folder or file."},
        {missing,
         "Not indexed: '" + missing + "' from the link is not an existing folder or file."},
        {endless, "Not indexed: '" + lumo_index_link::shownPath(endless) +
                      "' from the link is not an existing folder or file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.substr(0, 40));
        studio->openURLs({indexLink(c.path)});
        EXPECT_FALSE(studio->indexLinkPrompt()->isShown());
        EXPECT_TRUE(studio->toastIsError());
        EXPECT_EQ(studio->toastMessageValue().toString().toStdString(), c.toast);
        EXPECT_FALSE(studio->vault()->isIndexingRAG());
    }
    // The same studio switches language between two links, so the refusal text must be chosen when
    // the toast is made, not when the studio is created.
    studio->settings()->setLanguage("tr");
    studio->openURLs({indexLink("docs")});
    EXPECT_EQ(studio->toastMessageValue().toString().toStdString(),
              "İndekslenmedi: bağlantıdaki 'docs' tam bir yol değil.");
    EXPECT_TRUE(studio->vault()->ragCollections().empty());
}

// The command goes straight to `handleURLCommand`, past URL parsing. No shell expands the tilde
// here, so without expansion "~/tilde-docs" would be refused as not a full path.
TEST_F(LumoStudioCommandsTest, AnIndexURLExpandsATildeToTheHomeFolder) {
    // The folder is made under the same `homeDirectory` that the paths module reports, so the
    // tilde and the test agree on where home is.
    const std::filesystem::path folder = vexa_paths::homeDirectory() / "tilde-docs";
    vexa_test::writeFile(folder / "readme.txt", "home notes");
    const auto studio = makeStudio();
    studio->handleURLCommand(LumoURLCommand::index("~/tilde-docs"));
    EXPECT_EQ(studio->selectedTab(), LumoStudioTab::ragVault);
    // The prompt shows the full resolved path instead of the tilde form, so the user sees which
    // folder is meant.
    EXPECT_EQ(studio->indexLinkPrompt()->path().toStdString(), fs::canonical(folder).native());
    studio->indexLinkPrompt()->confirm();
    VEXA_TRY_VERIFY(!studio->vault()->isIndexingRAG(), vexa_test::kGuiWaitMs);
    ASSERT_EQ(studio->vault()->ragCollections().size(), 1u);
    const LumoRAGCollection& collection = studio->vault()->ragCollections().front();
    EXPECT_EQ(collection.name, "tilde-docs");
    EXPECT_EQ(collection.rootPaths,
              std::vector<std::string>{OfflineRAGEngine::canonicalPath(folder)});
}

// Covers commands with a blank or absent payload, one that is only logged, and two that are
// dropped. The spy counts build up over the test, so the order of the calls matters.
TEST_F(LumoStudioCommandsTest, SuiteCommandsAreCheckedThenActedOn) {
    const auto studio = makeStudio();
    QSignalSpy openStudio(studio.get(), &LumoStudioViewModel::openStudioRequested);
    QSignalSpy picker(studio->vault(), &LumoStudioVault::pickerRequested);
    QSignalSpy quick(studio.get(), &LumoStudioViewModel::toggleQuickAskRequested);
    // The count before the first command is kept because the selected conversation may already
    // hold messages.
    const std::size_t messagesBefore =
        studio->conversations()->selectedConversation()->messages.size();

    studio->setSelectedTab(LumoStudioTab::arena);
    // A prompt of nothing but white space still opens the studio on the chat tab, but adds no
    // message and starts no task.
    studio->handleSuiteCommand(envelope(VexaSuiteCommandKind::lumoAskPrompt, " \n\t "));
    EXPECT_EQ(studio->selectedTab(), LumoStudioTab::chat);
    EXPECT_EQ(openStudio.count(), 1);
    EXPECT_EQ(studio->conversations()->selectedConversation()->messages.size(), messagesBefore);
    EXPECT_FALSE(studio->chat()->hasActiveTask());

    // Without a path there is nothing to index, so the vault asks for one through the picker
    // signal, and the studio opens a second time.
    studio->handleSuiteCommand(envelope(VexaSuiteCommandKind::lumoIndexFolder, std::nullopt));
    EXPECT_EQ(studio->selectedTab(), LumoStudioTab::ragVault);
    // An assertion, because the next lines read the arguments of the first recorded signal, and
    // `front` on an empty spy is undefined.
    ASSERT_EQ(picker.count(), 1);
    EXPECT_FALSE(picker.front().at(0).toBool());
    EXPECT_EQ(picker.front().at(2).toString(), "Index Offline");

    studio->handleSuiteCommand(envelope(VexaSuiteCommandKind::lumoToggleQuickBar, std::nullopt));
    EXPECT_EQ(quick.count(), 1);
    // This command is addressed to the app, but the test expects only a log line, which names both
    // the command and its sender.
    studio->handleSuiteCommand(envelope(VexaSuiteCommandKind::ramThawAll, std::nullopt));
    EXPECT_TRUE(logged("suite-bus: Received suite command ramThawAll from VexaKill"));

    // Not for this app, or stamped outside the bus's window: nothing happens.
    auto elsewhere = envelope(VexaSuiteCommandKind::lumoToggleQuickBar, std::nullopt);
    // Each of the two envelopes is wrong in a single field, the target here and the time below, so
    // each check has to refuse on its own.
    elsewhere.targetApp = VexaSuiteApp::vexaKill;
    auto stale = envelope(VexaSuiteCommandKind::lumoToggleQuickBar, std::nullopt);
    stale.timestamp -= std::chrono::seconds(60);
    studio->handleSuiteCommand(elsewhere);
    studio->handleSuiteCommand(stale);
    EXPECT_EQ(quick.count(), 1);
    // Two openings in all: the blank prompt and the index command. Neither the quick bar, the thaw
    // command nor the dropped ones added to them.
    EXPECT_EQ(openStudio.count(), 2);
}

// A stream is begun and the tile published first, so that shutdown has something to remove.
TEST_F(LumoStudioCommandsTest, ShutdownRemovesTheTileAndLogs) {
    const auto studio = makeStudio();
    studio->streamBuffer()->beginChatStream("C", "M", "llama3", {});
    studio->publishLiveSuiteTile();
    // Without this check, an empty folder after shutdown could simply mean that no tile was ever
    // written.
    ASSERT_FALSE(std::filesystem::is_empty(bus_.baseDirectory() / "LiveTiles"));
    studio->prepareForTermination();
    // `is_empty` throws on a missing path, so the tile has to go while its folder stays.
    EXPECT_TRUE(std::filesystem::is_empty(bus_.baseDirectory() / "LiveTiles"));
    EXPECT_TRUE(logged("lifecycle: VexaLumo cleanly shut down"));
}

}  // namespace
