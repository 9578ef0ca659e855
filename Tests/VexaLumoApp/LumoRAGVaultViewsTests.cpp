// The retrieval vault tab with the real view model on real files, offscreen: a drop indexed into
// one collection, the cards' figures, re-index and delete (also during its own re-index), the
// document filter, the playground, the chunk inspector with its copy mark, and every control's
// accessible role and name.
#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlIncubationController>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <fstream>
#include <functional>
#include <map>

#include "LumoStudioTestSupport.hpp"
#include "Support/LumoStudioVaultTestAccess.hpp"
#include "Support/VexaStubOpener.hpp"
#include "VexaKit/UI/VexaQmlSingleton.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaLumoApp/Controllers/LumoStudioWindowFrame.hpp"
#include "VexaLumoApp/Views/LumoRAGVaultView/LumoRAGVaultWorkspace.hpp"

namespace {

using namespace lumo_studio_test;

class LumoRAGVaultViewTest : public StudioTest {
protected:
    void SetUp() override {
        StudioTest::SetUp();
        if (IsSkipped()) return;
        saveSettings();
        engine_ = std::make_unique<QQmlEngine>();
        engine_->addImportPath(QStringLiteral("qrc:/qt/qml"));
    }

    void TearDown() override {
        if (root_) root_->setParentItem(nullptr);
        window_.reset();
        root_.reset();
        engine_.reset();
        studio_.reset();
    }

    // The tab alone, or the whole studio window (`type` MainLumoStudioView) on the tab; the
    // vault's view in either case.
    QQuickItem* show(QSize size = {1200, 760}, const QString& type = "LumoRAGVaultView") {
        if (!studio_) studio_ = makeStudio();
        VexaQmlSingleton<LumoStudioViewModel>::provide(studio_.get());
        studio_->setSelectedTab(LumoStudioTab::ragVault);
        QQmlComponent component(engine_.get());
        component.setData("import QtQuick\nimport VexaLumo\n" + type.toUtf8() + " {}", QUrl());
        root_.reset(qobject_cast<QQuickItem*>(component.create()));
        EXPECT_NE(root_, nullptr) << component.errorString().toStdString();
        if (!root_) return nullptr;
        window_ = std::make_unique<QQuickWindow>();
        window_->resize(size);
        root_->setParentItem(window_->contentItem());
        root_->setSize(size);
        window_->show();
        window_->requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        EXPECT_TRUE(waitFor([&] { return find("LumoRAGVaultView") != nullptr; }));
        return find("LumoRAGVaultView");
    }

    LumoRAGVaultWorkspace& workspace() const {
        return *child("LumoRAGVaultView")->property("workspace").value<LumoRAGVaultWorkspace*>();
    }
    LumoStudioVault& vault() const { return *studio_->vault(); }

    QQuickItem* find(const QString& name, QQuickItem* under = nullptr) const {
        return vexa_test::findItem(under != nullptr ? under : window_->contentItem(), name);
    }
    QQuickItem* child(const QString& name, QQuickItem* under = nullptr) const {
        QQuickItem* found = find(name, under);
        EXPECT_NE(found, nullptr) << "no item named " << name.toStdString();
        return found;
    }
    QString text(const QString& name, QQuickItem* under = nullptr) const {
        QQuickItem* item = child(name, under);
        return item != nullptr ? item->property("text").toString() : QString();
    }
    void click(QQuickItem* target) {
        ASSERT_NE(target, nullptr);
        ASSERT_TRUE(target->isVisible()) << target->objectName().toStdString();
        vexa_test::clickCentre(window_.get(), target);
    }
    // QTest types into widgets only; a window gets its characters one by one. Keys go to the
    // field only once it has the focus, and a busy machine still laying the tab out can take it
    // away again between keys: the typing is made again until the field holds what was typed.
    void typeInto(const QString& field, const QString& typed) {
        QQuickItem* input = child("searchFieldText", child(field));
        ASSERT_NE(input, nullptr);
        const bool typedIn = waitFor([&] {
            if (!input->hasActiveFocus()) click(input);
            if (!input->hasActiveFocus()) return false;
            QTest::keyClick(window_.get(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(window_.get(), Qt::Key_Backspace);
            for (const QChar character : typed)
                QTest::keyClick(window_.get(), character.toLatin1());
            return input->property("text").toString() == typed;
        });
        ASSERT_TRUE(typedIn) << field.toStdString() << " holds \""
                             << input->property("text").toString().toStdString() << "\"";
    }
    // QTest's QTRY macros report to QTest, not to this runner: a wait that ends unmet fails here.
    static bool waitFor(const std::function<bool()>& condition) {
        return QTest::qWaitFor(condition, vexa_test::kGuiWaitMs);
    }
    void waitForRun() {
        ASSERT_TRUE(waitFor([&] { return !vault().isIndexingRAG(); }));
    }
    std::filesystem::path write(const std::filesystem::path& relative, const std::string& text) {
        const std::filesystem::path path = files_.path() / relative;
        vexa_test::writeFile(path, text);
        return path;
    }
    static QUrl url(const std::filesystem::path& path) {
        return QUrl::fromLocalFile(QString::fromStdString(path.string()));
    }

    vexa_test::TemporaryDirectory files_;
    // Outlives the studio, whose builds run its hook when a test hands it over.
    lumo_studio_test::BuildGate builds_;
    std::unique_ptr<QQmlEngine> engine_;
    std::unique_ptr<LumoStudioViewModel> studio_;
    std::unique_ptr<QQuickItem> root_;
    std::unique_ptr<QQuickWindow> window_;
};

TEST_F(LumoRAGVaultViewTest, ADropIndexesItsLocalFilesAsOneActiveCollection) {
    const auto a = write("a.md", "# Alpha\nAzure lagoons.");
    const auto b = write("b.md", "# Beta\nBasalt columns.");
    const auto c = write("c.md", "# Gamma\nCedar forests.");
    ASSERT_NE(show(), nullptr);
    EXPECT_TRUE(child("noCollections")->isVisible());
    EXPECT_EQ(text("collectionCount"), "0");

    ASSERT_TRUE(workspace().drop({url(a), QUrl("http://x/y"), url(b), url(c)}));
    // While the run lasts: the button is off, the progress block counts, a second drop is
    // refused and said so.
    ASSERT_TRUE(vault().isIndexingRAG());
    EXPECT_FALSE(child("indexFolderButton")->isEnabled());
    EXPECT_TRUE(child("vaultProgress")->isVisible());
    EXPECT_EQ(text("progressCounts"), "0/3");
    EXPECT_EQ(text("progressFile"), "a.md");
    EXPECT_FALSE(workspace().drop({url(a)}));
    EXPECT_EQ(text("dropNotice"), "Indexing is under way: drop again when it has finished.");
    waitForRun();

    ASSERT_EQ(vault().ragCollections().size(), 1u);
    const LumoRAGCollection& made = vault().ragCollections().front();
    EXPECT_EQ(made.name, "a.md +2");
    EXPECT_EQ(made.documents.size(), 3u);
    // The chunks show once their index is built, off the main thread.
    ASSERT_TRUE(waitFor([&] { return vault().chunksAreCurrent(); }));
    EXPECT_EQ(studio_->toastMessageValue().toString().toStdString(),
              "Indexed 'a.md +2': 3 updated, 0 unchanged, " + std::to_string(vault().chunkCount()) +
                  " chunks");
    // Found anew each time: a delegate may be replaced while the list settles.
    ASSERT_TRUE(waitFor([&] {
        QQuickItem* shown = find("collectionCard-0");
        return shown != nullptr && shown->isVisible() && text("collectionName", shown) == "a.md +2";
    }));
    QQuickItem* card = child("collectionCard-0");
    EXPECT_EQ(text("collectionName", card), "a.md +2");
    EXPECT_EQ(text("statPillText", child("collectionFiles", card)), "3 files");
    EXPECT_EQ(child("collectionToggle", card)->property("text").toString(), "Active");
    EXPECT_TRUE(card->property("card").value<LumoRAGCollectionCardItem>().isSelected);
    EXPECT_TRUE(child("indexFolderButton")->isEnabled());
    EXPECT_FALSE(child("vaultProgress")->isVisible());
    EXPECT_EQ(text("dropNotice"), "");
    EXPECT_EQ(text("collectionCount"), "1");

    // A drop with nothing local in it starts nothing.
    EXPECT_FALSE(workspace().drop({QUrl("http://x/y"), QUrl("sftp://host/file")}));
    EXPECT_FALSE(vault().isIndexingRAG());
}

TEST_F(LumoRAGVaultViewTest, ReindexKeepsThePlaceAndDeleteLeavesNoTraceOnDisk) {
    const auto docs = files_.path() / "docs";
    for (const char* name : {"one.txt", "two.txt", "three.txt"})
        write(std::filesystem::path("docs") / name, std::string("Notes on ") + name);
    const auto other = write("other.txt", "Something else.");
    ASSERT_NE(show(), nullptr);
    vault().indexFolderOrFiles({docs});
    waitForRun();
    vault().indexFolderOrFiles({other});
    waitForRun();
    const std::string docsID = vault().ragCollections().at(1).id;
    ASSERT_EQ(vault().ragCollections().at(1).name, "docs");

    // The second card: every Re-index is off while its run lasts. The card that was first takes
    // its new index at once, but the list lays out the card inserted before it on its next
    // frame: both are waited for.
    const auto shows = [&](const QString& card, const QString& name) {
        QQuickItem* shown = find(card);
        return shown != nullptr && shown->isVisible() && text("collectionName", shown) == name;
    };
    ASSERT_TRUE(waitFor([&] {
        return shows("collectionCard-0", "other.txt") && shows("collectionCard-1", "docs");
    }));
    QQuickItem* second = child("collectionCard-1");
    click(child("collectionReindex", second));
    ASSERT_TRUE(vault().isIndexingRAG());
    EXPECT_FALSE(child("collectionReindex", child("collectionCard-0"))->isEnabled());
    EXPECT_FALSE(child("collectionReindex", second)->isEnabled());
    EXPECT_FALSE(child("indexFolderButton")->isEnabled());
    waitForRun();
    EXPECT_NE(studio_->toastMessageValue().toString().indexOf("0 updated, 3 unchanged"), -1)
        << studio_->toastMessageValue().toString().toStdString();
    EXPECT_EQ(vault().ragCollections().at(1).id, docsID);
    EXPECT_EQ(text("collectionName", child("collectionCard-1")), "docs");
    EXPECT_TRUE(
        child("collectionCard-1")->property("card").value<LumoRAGCollectionCardItem>().isSelected);
    EXPECT_TRUE(child("collectionReindex", child("collectionCard-0"))->isEnabled());
    ASSERT_TRUE(waitFor([&] { return store().rag().loadRAGCollections().size() == 2; }));

    click(child("collectionDelete", child("collectionCard-1")));
    EXPECT_EQ(studio_->toastMessageValue().toString(), "Removed RAG collection");
    EXPECT_EQ(vault().ragCollections().size(), 1u);
    // Neither the collections, nor any chat's active collections, nor the file's text names it.
    const auto storedWithout = [&] {
        std::ifstream file(dataFile("rag-collections.json"));
        const std::string saved((std::istreambuf_iterator<char>(file)), {});
        if (saved.empty() || saved.find(docsID) != std::string::npos) return false;
        if (store().rag().loadRAGCollections().size() != 1) return false;
        for (const LumoConversation& conversation : store().conversations().loadConversations()) {
            for (const std::string& id : conversation.activeCollectionIDs) {
                if (id == docsID) return false;
            }
        }
        return true;
    };
    ASSERT_TRUE(waitFor(storedWithout));
}

TEST_F(LumoRAGVaultViewTest, ACardDeletedDuringItsReindexNeverComesBack) {
    const auto docs = files_.path() / "docs";
    for (const char* name : {"one.txt", "two.txt"})
        write(std::filesystem::path("docs") / name, std::string("Notes on ") + name);
    ASSERT_NE(show(), nullptr);
    vault().indexFolderOrFiles({docs});
    waitForRun();
    ASSERT_TRUE(waitFor([&] {
        QQuickItem* shown = find("collectionCard-0");
        return shown != nullptr && shown->isVisible() && text("collectionName", shown) == "docs";
    }));

    QSignalSpy saved(&vault(), &LumoStudioVault::indexSaved);
    click(child("collectionReindex", child("collectionCard-0")));
    ASSERT_TRUE(vault().isIndexingRAG());
    // Delete stays on during the run.
    click(child("collectionDelete", child("collectionCard-0")));
    EXPECT_TRUE(child("noCollections")->isVisible());
    waitForRun();
    ASSERT_TRUE(waitFor([&] { return saved.count() >= 1 && vault().chunksAreCurrent(); }));
    EXPECT_TRUE(vault().ragCollections().empty());
    EXPECT_EQ(find("collectionCard-0"), nullptr);
    EXPECT_TRUE(child("noCollections")->isVisible());
    EXPECT_EQ(text("collectionCount"), "0");
    EXPECT_FALSE(child("vaultDocuments")->isVisible());
    ASSERT_TRUE(waitFor([&] { return store().rag().loadRAGCollections().empty(); }));
}

// A collection of three documents with chunks whose texts and places a test chooses; real ids,
// since the store reads them strictly when it saves the merge.
LumoRAGCollection fixtureCollection(std::vector<LumoRAGChunk>& chunks) {
    LumoRAGCollection collection;
    collection.id = vexa_json::makeUUID();
    collection.name = "manuals";
    const auto add = [&](std::string id, std::string name, std::string path) {
        collection.documents.push_back({.id = std::move(id),
                                        .path = std::move(path),
                                        .fileName = std::move(name),
                                        .sha256 = "0123456789abcdef",
                                        .chunkCount = 3,
                                        .byteSize = 1500});
    };
    add(vexa_json::makeUUID(), "README.md", "/srv/manuals/README.md");
    add(vexa_json::makeUUID(), "guide.pdf", "/srv/manuals/guide.pdf");
    add(vexa_json::makeUUID(), "setup.txt", "/srv/manuals/readme-extras/setup.txt");
    const std::pair<const char*, const char*> pages[] = {
        {"p. 1", "Unpack the router."}, {"p. 2", "Connect the antenna."}, {"p. 3", "Power on."}};
    for (const auto& [place, content] : pages) {
        chunks.push_back({.id = vexa_json::makeUUID(),
                          .collectionID = collection.id,
                          .documentID = collection.documents[1].id,
                          .filePath = "/srv/manuals/guide.pdf",
                          .fileName = "guide.pdf",
                          .lineOrPage = place,
                          .content = content,
                          .tokenCount = 4});
    }
    return collection;
}

TEST_F(LumoRAGVaultViewTest, DocumentFilterKeepsOrderAndCountsWhatItShows) {
    ASSERT_NE(show(), nullptr);
    std::vector<LumoRAGChunk> chunks;
    lumo_vault_test::mergeIndexResult(vault(), fixtureCollection(chunks), chunks);
    ASSERT_TRUE(waitFor([&] { return child("vaultDocuments")->isVisible(); }));
    EXPECT_EQ(text("documentsTitle"), "manuals · Documents");
    EXPECT_EQ(text("documentCount"), "3/3");

    struct Case {
        QString typed;
        QStringList rows;
        QString count;
    };
    const Case cases[] = {
        // The name of the first, the folder of the third.
        {"  README ", {"README.md", "setup.txt"}, "2/3"},
        {"GUIDE.PDF", {"guide.pdf"}, "1/3"},
        {"zzz", {}, "0/3"},
        {"   ", {"README.md", "guide.pdf", "setup.txt"}, "3/3"},
    };
    for (const Case& c : cases) {
        typeInto("documentFilter", c.typed);
        ASSERT_TRUE(waitFor([&] { return text("documentCount") == c.count; }))
            << text("documentCount").toStdString();
        // The list lays its rows out on its next polish and lets the filtered-out ones go after.
        QStringList rows;
        const bool settled = waitFor([&] {
            rows.clear();
            for (int row = 0; QQuickItem* shown = find(QString("documentRow-%1").arg(row)); ++row)
                rows << text("documentName", shown);
            return rows == c.rows;
        });
        EXPECT_TRUE(settled) << c.typed.toStdString();
        EXPECT_EQ(rows, c.rows) << c.typed.toStdString();
        EXPECT_EQ(child("noDocuments")->isVisible(), c.rows.isEmpty()) << c.typed.toStdString();
    }
    EXPECT_EQ(text("noDocuments"), "No documents match your filter.");
    EXPECT_EQ(child("documentRow-1")->property("row").value<LumoRAGDocumentRowItem>().symbol,
              "doc.richtext.fill");
}

// The filter keeps the focus and every key while the rows below it come and go with each match
// count: the list heads its rows with the filter, and a row made current there would take it.
TEST_F(LumoRAGVaultViewTest, DocumentFilterKeepsTheFocusAndEveryKeyWhileItsRowsChange) {
    ASSERT_NE(show(), nullptr);
    std::vector<LumoRAGChunk> chunks;
    lumo_vault_test::mergeIndexResult(vault(), fixtureCollection(chunks), chunks);
    ASSERT_TRUE(waitFor([&] { return child("vaultDocuments")->isVisible(); }));
    QQuickItem* input = child("searchFieldText", child("documentFilter"));
    ASSERT_NE(input, nullptr);
    ASSERT_TRUE(waitFor([&] {
        if (!input->hasActiveFocus()) click(input);
        return input->hasActiveFocus();
    }));
    // 3, 2, then 1 of the 3 documents match as it is typed; then none, then 1 again.
    const QString typed = "readme-x";
    QString sofar;
    for (const QChar key : typed + QChar(0x08)) {
        if (key == QChar(0x08)) {
            QTest::keyClick(window_.get(), Qt::Key_Backspace);
            sofar.chop(1);
        } else {
            QTest::keyClick(window_.get(), key.toLatin1());
            sofar += key;
        }
        // As a person types: the rows settle between two keys.
        const bool settled = waitFor([&] {
            const QString count = text("documentCount");
            int rows = 0;
            while (find(QString("documentRow-%1").arg(rows)) != nullptr) ++rows;
            return workspace().documentFilterQuery() == sofar && count == QString("%1/3").arg(rows);
        });
        EXPECT_TRUE(settled) << sofar.toStdString();
        EXPECT_TRUE(input->hasActiveFocus()) << "after typing " << sofar.toStdString();
    }
    EXPECT_EQ(input->property("text").toString(), "readme-");
    EXPECT_EQ(text("documentCount"), "1/3");
}

TEST_F(LumoRAGVaultViewTest,
       DocumentRowsFollowTheShownCollectionAndAreNotMadeAgainWhenItIsAsItWas) {
    ASSERT_NE(show(), nullptr);
    std::vector<LumoRAGChunk> chunks;
    LumoRAGCollection collection = fixtureCollection(chunks);
    lumo_vault_test::mergeIndexResult(vault(), collection, chunks);
    ASSERT_TRUE(waitFor([&] { return child("vaultDocuments")->isVisible(); }));
    const auto chunkCounts = [&] {
        QStringList counts;
        for (int row = 0; row < workspace().documents()->count(); ++row)
            counts
                << workspace().documents()->get(row).value<LumoRAGDocumentRowItem>().chunkCountText;
        return counts;
    };
    ASSERT_EQ(chunkCounts(), QStringList({"3 ch", "3 ch", "3 ch"}));

    // Told again with only its time moved, as a re-index of unchanged files tells it, and its
    // save's turn.
    QSignalSpy made(&workspace(), &LumoRAGVaultWorkspace::documentsChanged);
    collection.updatedAt += std::chrono::seconds(60);
    lumo_vault_test::mergeIndexResult(vault(), collection, chunks);
    ASSERT_TRUE(waitFor([&] { return vault().chunksAreCurrent(); }));
    EXPECT_EQ(made.count(), 0);

    // What changes shows: a document's count, the collection's name, the filter, the language.
    collection.documents[2].chunkCount = 7;
    collection.name = "manuals 2";
    lumo_vault_test::mergeIndexResult(vault(), collection, chunks);
    ASSERT_TRUE(waitFor([&] { return chunkCounts() == QStringList({"3 ch", "3 ch", "7 ch"}); }));
    EXPECT_EQ(text("documentsTitle"), "manuals 2 · Documents");
    workspace().setDocumentFilterQuery("setup");
    EXPECT_EQ(chunkCounts(), QStringList({"7 ch"}));
    workspace().setDocumentFilterQuery("");
    studio_->settings()->setLanguage("tr");
    ASSERT_TRUE(waitFor([&] { return text("documentsTitle") == "manuals 2 · Dokümanlar"; }));
    EXPECT_EQ(chunkCounts(), QStringList({"3 ch", "3 ch", "7 ch"}));
}

TEST_F(LumoRAGVaultViewTest, PlaygroundShowsNumberedScoredHitsAndABlankQueryClearsThem) {
    studio_ = std::make_unique<LumoStudioViewModel>(
        LumoStudioViewModel::Environment{.dataFolder = dataFolder(),
                                         .telemetryBus = bus_,
                                         .logger = &logger_,
                                         .testHookBeforeBuildingRAGIndex = builds_.hook()});
    waitForData(*studio_);
    const auto tides = write("tides.md", "Ships leave the harbour at high tide.");
    const auto knots = write("knots.txt", "A bowline knot makes a fixed loop.");
    ASSERT_NE(show(), nullptr);
    vault().indexFolderOrFiles({tides, knots});
    waitForRun();

    // Return in the field runs the search: hits numbered from 1, with their document and place.
    click(child("playgroundQuery"));
    for (const char character : std::string("  bowline "))
        QTest::keyClick(window_.get(), character);
    QTest::keyClick(window_.get(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return find("hitCard-0") != nullptr; }));
    ASSERT_EQ(vault().playgroundResults().size(), 1u);
    const LumoCitation found = vault().playgroundResults().front();
    QQuickItem* card = child("hitCard-0");
    EXPECT_EQ(text("hitTitle", card), "[1] knots.txt");
    EXPECT_EQ(text("hitPlace", card).toStdString(), found.lineOrPage);
    EXPECT_FALSE(found.lineOrPage.empty());
    EXPECT_EQ(text("hitExcerpt", card), "A bowline knot makes a fixed loop.");

    // Two decimals: 0.456 reads 0.46.
    LumoCitation hit = found;
    hit.id = vexa_json::makeUUID();
    hit.score = 0.456;
    vault().setPlaygroundResults({hit});
    ASSERT_TRUE(waitFor([&] {
        QQuickItem* shown = find("hitCard-0");
        return shown != nullptr && text("hitScore", shown) == "Score 0.46";
    }));

    // With a build of the chunks held, a search waits for it; a blank query clears the hits at
    // once, so it asked the engine nothing, and the search it overtook never shows.
    builds_.close();
    const auto release = qScopeGuard([&] { builds_.open(); });
    std::vector<LumoRAGChunk> chunks;
    lumo_vault_test::mergeIndexResult(vault(), fixtureCollection(chunks), chunks);
    ASSERT_FALSE(vault().chunksAreCurrent());
    click(child("playgroundSearch"));
    EXPECT_EQ(vault().playgroundResults().size(), 1u);
    click(child("playgroundQuery"));
    QTest::keyClick(window_.get(), Qt::Key_A, Qt::ControlModifier);
    for (const char character : std::string("   ")) QTest::keyClick(window_.get(), character);
    EXPECT_EQ(vault().playgroundQueryValue().toStdString(), "   ");
    click(child("playgroundSearch"));
    EXPECT_TRUE(vault().playgroundResults().empty());
    EXPECT_EQ(find("hitCard-0"), nullptr);
    EXPECT_FALSE(child("playgroundHits")->isVisible());
    builds_.open();
    ASSERT_TRUE(waitFor([&] { return vault().chunksAreCurrent(); }));
    EXPECT_TRUE(vault().playgroundResults().empty());
}

// A search's hits grow the playground above the document rows. The query field stays where the
// user left it, and the pane within its bounds, whatever the number of documents and hits, in
// both languages and in the studio window at its smallest; so does it when a blank search takes
// the hits away again.
TEST_F(LumoRAGVaultViewTest, ASearchLeavesTheQueryFieldWhereTheUserLeftIt) {
    struct Case {
        const char* what;
        const char* language;
        int files;            // each one matches the query
        int topK;             // so the hits: as many, or as many as there are files
        double scroll;        // how far down the user scrolled the pane before searching
        bool smallestStudio;  // the studio window at its minimum size, else the tab at 1200 x 760
    };
    const Case cases[] = {
        {"six files, smallest window", "tr", 6, 5, 0, true},
        {"six files, smallest window", "en", 6, 5, 0, true},
        {"six files, a hit for each", "tr", 6, 10, 0, false},
        {"one file, one hit", "en", 1, 1, 0, false},
        {"twelve files, scrolled a little", "en", 12, 5, 40, true},
        {"forty files", "tr", 40, 5, 0, true},
    };
    studio_ = makeStudio();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", " + c.language);
        if (root_) root_->setParentItem(nullptr);
        window_.reset();
        root_.reset();
        studio_->settings()->setLanguage(c.language);
        studio_->settings()->setRagTopK(c.topK);
        vault().setPlaygroundQuery("");
        vault().setPlaygroundResults({});
        const std::filesystem::path folder = files_.path() / (std::string("notes-") + c.what);
        for (int n = 0; n < c.files; ++n)
            vexa_test::writeFile(
                folder / ("note" + std::to_string(n) + ".txt"),
                "Spring tides follow the new and the full moon, note " + std::to_string(n) + ".\n");
        vault().indexFolderOrFiles({folder});
        waitForRun();
        if (c.smallestStudio)
            ASSERT_NE(show({lumo_studio_frame::kMinimumWidth, lumo_studio_frame::kMinimumHeight},
                           "MainLumoStudioView"),
                      nullptr);
        else
            ASSERT_NE(show(), nullptr);

        QQuickItem* pane = child("vaultRightPane");
        QQuickItem* query = child("playgroundQuery");
        ASSERT_NE(pane, nullptr);
        ASSERT_NE(query, nullptr);
        const auto contentY = [&] { return pane->property("contentY").toDouble(); };
        const auto originY = [&] { return pane->property("originY").toDouble(); };
        const auto inBounds = [&] {
            const double last = std::max(
                originY(), originY() + pane->property("contentHeight").toDouble() - pane->height());
            return contentY() >= originY() - 0.5 && contentY() <= last + 0.5;
        };
        // The items' own rectangles: a text field's bounding rectangle is its text's.
        const auto sceneRect = [](QQuickItem* item) {
            return item->mapRectToScene({0, 0, item->width(), item->height()});
        };
        const auto field = [&] { return sceneRect(query); };
        const auto fieldShows = [&] { return sceneRect(pane).contains(field()); };
        const auto heading = [&] { return pane->property("headerItem").value<QQuickItem*>(); };
        // The heading laid out anew, upward from the first row.
        const auto headingLaidOut = [&] {
            return heading() != nullptr && std::abs(heading()->y() - originY()) < 0.5;
        };
        const auto where = [&] {
            return "the field at y " + std::to_string(field().y()) + ", contentY " +
                   std::to_string(contentY()) + " of " + std::to_string(originY()) + " + " +
                   std::to_string(pane->property("contentHeight").toDouble()) + " in " +
                   std::to_string(pane->height());
        };
        // The rows laid out under the heading, scrolled as far as the user took them.
        ASSERT_TRUE(waitFor([&] {
            return find("documentRow-0") != nullptr && text("documentCount") != "0/0" &&
                   std::abs(contentY() - originY()) < 0.5;
        })) << where();
        if (c.scroll > 0) {
            pane->setProperty("contentY", originY() + c.scroll);
            ASSERT_TRUE(waitFor([&] { return std::abs(contentY() - originY() - c.scroll) < 0.5; }))
                << where();
        }
        ASSERT_TRUE(fieldShows()) << where();
        const QRectF before = field();
        const double bare = heading()->height();

        click(query);
        ASSERT_TRUE(waitFor([&] { return query->hasActiveFocus(); }));
        for (const char character : std::string("spring tides moon"))
            QTest::keyClick(window_.get(), character);
        QTest::keyClick(window_.get(), Qt::Key_Return);
        const int hits = std::min(c.files, c.topK);
        const QString last = QString("hitCard-%1").arg(hits - 1);
        // Laid out: the heading holds every hit.
        const auto hitsLaidOut = [&] {
            QQuickItem* lastHit = find(last);
            return lastHit != nullptr && headingLaidOut() &&
                   sceneRect(lastHit).bottom() < sceneRect(heading()).bottom();
        };
        EXPECT_TRUE(waitFor([&] { return hitsLaidOut() && field() == before; }))
            << "from y " << before.y() << ": " << where();
        EXPECT_TRUE(inBounds()) << where();
        EXPECT_EQ(vault().playgroundResults().size(), static_cast<std::size_t>(hits));

        // A blank search: the hits go, the field still shows and the pane keeps in its bounds.
        click(query);
        QTest::keyClick(window_.get(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window_.get(), Qt::Key_Space);
        QTest::keyClick(window_.get(), Qt::Key_Return);
        EXPECT_TRUE(waitFor([&] {
            return find("hitCard-0") == nullptr && headingLaidOut() &&
                   std::abs(heading()->height() - bare) < 0.5 && inBounds() && fieldShows();
        })) << where();
    }
}

TEST_F(LumoRAGVaultViewTest, InspectorFiltersNumbersAndCopiesWholeChunks) {
    ASSERT_NE(show(), nullptr);
    std::vector<LumoRAGChunk> chunks;
    lumo_vault_test::mergeIndexResult(vault(), fixtureCollection(chunks), chunks);
    // Once the rows are laid out one under the other.
    ASSERT_TRUE(waitFor(
        [&] { return find("documentRow-1") != nullptr && find("documentRow-1")->y() > 0; }));
    EXPECT_EQ(find("chunkCards"), nullptr);
    click(child("documentInspect", child("documentRow-1")));
    ASSERT_TRUE(waitFor([&] { return find("chunkCard-2") != nullptr; }));
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return workspace().inspectedDocumentID().isEmpty(); }));
    click(child("documentInspect", child("documentRow-1")));
    ASSERT_TRUE(waitFor([&] { return find("chunkCard-2") != nullptr; }));
    EXPECT_EQ(text("inspectorFileName"), "guide.pdf");
    EXPECT_EQ(text("inspectorChunkCount"), "3 chunks");

    typeInto("chunkFilter", "  P. 2 ");
    ASSERT_TRUE(waitFor([&] { return find("chunkCard-1") == nullptr; }));
    QQuickItem* only = child("chunkCard-0");
    EXPECT_EQ(text("chunkNumber", only), "#1");
    EXPECT_EQ(text("chunkPlace", only), "p. 2");
    EXPECT_EQ(text("inspectorChunkCount"), "3 chunks");

    typeInto("chunkFilter", "zzz");
    ASSERT_TRUE(waitFor([&] { return child("noChunks")->isVisible(); }));
    EXPECT_EQ(text("noChunksText"), "No chunks match this filter.");

    typeInto("chunkFilter", "antenna");
    ASSERT_TRUE(waitFor(
        [&] { return find("chunkCard-0") != nullptr && child("chunkCard-0")->isVisible(); }));
    QGuiApplication::clipboard()->setText("before");
    click(child("chunkCopy", child("chunkCard-0")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Connect the antenna.");
    EXPECT_EQ(text("chunkCopyText", child("chunkCard-0")), "Copied");
    // The mark clears on its own after a moment.
    ASSERT_TRUE(waitFor([&] {
        return text("chunkCopyText", child("chunkCard-0")) == QString("Copy");
    })) << text("chunkCopyText", child("chunkCard-0")).toStdString();

    // Escape closes the sheet and the vault forgets the document.
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return workspace().inspectedDocumentID().isEmpty(); }));
    ASSERT_TRUE(waitFor([&] { return find("chunkCards") == nullptr; }));
}

TEST_F(LumoRAGVaultViewTest, ComingBackToTheTabKeepsTheQueryAndHitsButNothingElse) {
    ASSERT_NE(show(), nullptr);
    std::vector<LumoRAGChunk> chunks;
    lumo_vault_test::mergeIndexResult(vault(), fixtureCollection(chunks), chunks);
    vault().setPlaygroundQuery("antenna");
    LumoCitation hit;
    hit.id = vexa_json::makeUUID();
    hit.documentTitle = "guide.pdf";
    vault().setPlaygroundResults({hit});
    ASSERT_TRUE(waitFor([&] { return find("documentRow-0") != nullptr; }));
    workspace().setDocumentFilterQuery("guide");
    workspace().setDropTargeted(true);
    workspace().inspect(QString::fromStdString(vault().ragCollections().front().documents[1].id));
    ASSERT_TRUE(waitFor([&] { return find("chunkCard-0") != nullptr; }));

    // The tab made anew, as when another tab was shown in between.
    root_->setParentItem(nullptr);
    window_.reset();
    root_.reset();
    ASSERT_NE(show(), nullptr);
    EXPECT_EQ(workspace().documentFilterQuery(), "");
    EXPECT_FALSE(workspace().isDropTargeted());
    EXPECT_EQ(workspace().inspectedDocumentID(), "");
    EXPECT_EQ(find("chunkCards"), nullptr);
    EXPECT_EQ(text("documentCount"), "3/3");
    EXPECT_EQ(child("playgroundQuery")->property("text").toString(), "antenna");
    ASSERT_TRUE(waitFor([&] { return find("hitCard-0") != nullptr; }));
    EXPECT_EQ(text("hitTitle", child("hitCard-0")), "[1] guide.pdf");
}

TEST_F(LumoRAGVaultViewTest, ShowInFileManagerOpensOnlyWhatIsStillThere) {
    // No session bus: the reveal falls back to opening the folder, which the stub records.
    const vexa_test::ScopedEnvironment noBus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    const vexa_test::ScopedEnvironment noRuntime("XDG_RUNTIME_DIR", std::nullopt);
    const vexa_test::StubOpener opener;
    const auto kept = write(std::filesystem::path("kept, notes") / "guide.md", "# Guide");
    const auto moved = files_.path() / "moved away" / "old.md";
    std::vector<LumoRAGChunk> chunks;
    LumoRAGCollection collection = fixtureCollection(chunks);
    collection.documents[0].path = moved.string();
    collection.documents[1].path = kept.string();
    ASSERT_NE(show(), nullptr);
    lumo_vault_test::mergeIndexResult(vault(), collection, chunks);
    LumoCitation hit;
    hit.id = vexa_json::makeUUID();
    hit.documentTitle = "guide.md";
    hit.filePath = kept.string();
    LumoCitation goneHit = hit;
    goneHit.id = vexa_json::makeUUID();
    goneHit.filePath = moved.string();
    vault().setPlaygroundResults({goneHit, hit});
    ASSERT_TRUE(waitFor([&] {
        return find("documentRow-1") != nullptr && find("documentRow-1")->y() > 0 &&
               find("hitCard-1") != nullptr;
    }));

    // The moved file's row and hit first, then the kept file's row, hit and inspector.
    click(child("documentReveal", child("documentRow-0")));
    click(child("hitReveal", child("hitCard-0")));
    click(child("documentReveal", child("documentRow-1")));
    click(child("hitReveal", child("hitCard-1")));
    click(child("documentInspect", child("documentRow-1")));
    ASSERT_TRUE(waitFor([&] { return find("inspectorReveal") != nullptr; }));
    click(child("inspectorReveal"));
    const std::string folder = kept.parent_path().string() + "\n";
    const std::string want = folder + folder + folder;
    const bool opened =
        waitFor([&] { return opener.opened(std::chrono::milliseconds(0)) == want; });
    EXPECT_TRUE(opened) << opener.opened(std::chrono::milliseconds(0));
}

TEST_F(LumoRAGVaultViewTest, AShowInFileManagerThatNothingCouldDoIsSaidAndLogged) {
    // No file manager on the bus, and the opener finds nothing to open the folder with.
    const vexa_test::ScopedEnvironment noBus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    const vexa_test::ScopedEnvironment noRuntime("XDG_RUNTIME_DIR", std::nullopt);
    const vexa_test::StubOpener opener(3);
    const auto kept = write(std::filesystem::path("notes") / "guide.md", "# Guide");
    std::vector<LumoRAGChunk> chunks;
    LumoRAGCollection collection = fixtureCollection(chunks);
    collection.documents[0].path = kept.string();
    ASSERT_NE(show(), nullptr);
    lumo_vault_test::mergeIndexResult(vault(), collection, chunks);
    ASSERT_TRUE(waitFor([&] { return find("documentRow-0") != nullptr; }));

    click(child("documentReveal", child("documentRow-0")));
    ASSERT_TRUE(waitFor([&] {
        return studio_->toastMessageValue().toString() ==
               QString::fromStdString("Could not show " + kept.string() + " in a file manager");
    })) << studio_->toastMessageValue().toString().toStdString();
    EXPECT_TRUE(studio_->toastIsError());
    EXPECT_EQ(opener.opened(), kept.parent_path().string() + "\n");
    EXPECT_TRUE(logged("storage: Could not show " + kept.string() + " in a file manager"))
        << ::testing::PrintToString(logLines());
}

// The shown collection goes (the client re-indexed) after the document list was scrolled: no
// row is left half made, and nothing is warned of, then or when the tab goes. Rows made a piece
// at a time wait on a controller of the test's that never goes on with them.
TEST_F(LumoRAGVaultViewTest, TheShownCollectionGoingAfterAScrollWarnsOfNothing) {
    QQmlIncubationController held;
    engine_->setIncubationController(&held);
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { warnings << message; });
    const auto restore = qScopeGuard([&] { qInstallMessageHandler(previous); });

    std::vector<LumoRAGChunk> chunks;
    LumoRAGCollection collection = fixtureCollection(chunks);
    for (int n = 0; n < 40; ++n) {
        collection.documents.push_back({.id = vexa_json::makeUUID(),
                                        .path = "/srv/manuals/part-" + std::to_string(n) + ".md",
                                        .fileName = "part-" + std::to_string(n) + ".md",
                                        .sha256 = "0123456789abcdef",
                                        .chunkCount = 1,
                                        .byteSize = 100});
    }
    ASSERT_NE(show(), nullptr);
    lumo_vault_test::mergeIndexResult(vault(), collection, chunks);
    ASSERT_TRUE(waitFor([&] { return find("documentRow-0") != nullptr; }));
    // Scrolled down the rows, until one is made ahead of the view or row 20 is in it.
    QQuickItem* list = child("vaultRightPane");
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(waitFor([&] {
        if (held.incubatingObjectCount() > 0 || find("documentRow-20") != nullptr) return true;
        list->setProperty("contentY", list->property("contentY").toDouble() + 40);
        return false;
    }));

    vault().removeCollection(collection.id);
    // Gone from the screen too: the list has taken in the change.
    ASSERT_TRUE(
        waitFor([&] { return !workspace().showsDocuments() && find("documentRow-0") == nullptr; }));
    root_->setParentItem(nullptr);
    window_.reset();
    root_.reset();
    EXPECT_TRUE(warnings.filter("DelegateModel").isEmpty()) << warnings.join('\n').toStdString();
    engine_->setIncubationController(nullptr);
}

// Every control shown in the tab and in the sheet over it, as a screen reader meets it.
TEST_F(LumoRAGVaultViewTest, EveryControlHasARoleAndTheNameAUserReads) {
    ASSERT_NE(show(), nullptr);
    std::vector<LumoRAGChunk> chunks;
    lumo_vault_test::mergeIndexResult(vault(), fixtureCollection(chunks), chunks);
    LumoCitation hit;
    hit.id = vexa_json::makeUUID();
    hit.documentTitle = "guide.pdf";
    hit.filePath = "/srv/manuals/guide.pdf";
    hit.lineOrPage = "p. 2";
    hit.excerpt = "Connect the antenna.";
    vault().setPlaygroundResults({hit});
    ASSERT_TRUE(waitFor([&] {
        return find("documentRow-2") != nullptr && find("hitCard-0") != nullptr &&
               find("collectionCard-0") != nullptr;
    }));

    // objectName -> name, for each control met; a control without an objectName fails too.
    std::map<QString, QSet<QString>> met;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (!item->isVisible()) return;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item);
        const bool control = item->inherits("QQuickAbstractButton") ||
                             item->inherits("QQuickTextInput") ||
                             (accessible != nullptr && accessible->role() == QAccessible::Button);
        if (control) {
            ASSERT_NE(accessible, nullptr) << item->objectName().toStdString();
            const QAccessible::Role role = accessible->role();
            EXPECT_TRUE(role == QAccessible::Button || role == QAccessible::EditableText)
                << item->objectName().toStdString() << " has role " << role;
            const QString name = accessible->text(QAccessible::Name);
            EXPECT_FALSE(name.trimmed().isEmpty()) << item->objectName().toStdString();
            met[item->objectName()].insert(name);
        }
        for (QQuickItem* child : item->childItems()) walk(child);
    };
    // The sheet lies in the window's overlay, over the tab.
    click(child("documentInspect", child("documentRow-1")));
    ASSERT_TRUE(waitFor([&] { return find("chunkCard-2") != nullptr; }));
    walk(window_->contentItem());

    EXPECT_FALSE(met.contains(QString())) << "a control without an objectName";
    const std::pair<const char*, QSet<QString>> names[] = {
        {"indexFolderButton", {"Index Folder / PDF…"}},
        {"collectionSelect", {"manuals"}},
        {"collectionToggle", {"Use"}},
        {"collectionReindex", {"Re-index"}},
        {"collectionDelete", {"Remove RAG collection"}},
        {"playgroundQuery", {"Test retrieval query against local files (English or Turkish)…"}},
        {"playgroundSearch", {"Search"}},
        {"hitReveal", {"Show in File Manager"}},
        {"documentInspect", {"README.md", "guide.pdf", "setup.txt"}},
        {"documentReveal", {"Show in File Manager"}},
        {"inspectorReveal", {"Show in File Manager"}},
        {"inspectorClose", {"Close"}},
        {"chunkCopy", {"Copy"}},
    };
    for (const auto& [name, want] : names) EXPECT_EQ(met[name], want) << name;
}

// A screen reader finds the tab's parts by their headings, each named by the text it shows.
TEST_F(LumoRAGVaultViewTest, TheTabsTitlesReachScreenReadersAsHeadings) {
    ASSERT_NE(show(), nullptr);
    std::vector<LumoRAGChunk> chunks;
    lumo_vault_test::mergeIndexResult(vault(), fixtureCollection(chunks), chunks);
    ASSERT_TRUE(waitFor([&] { return find("documentRow-0") != nullptr; }));
    const std::pair<const char*, QString> headings[] = {
        {"dropTitle", "Drop Folders, Code or PDFs"},
        {"collectionsHeader", "Indexed Collections"},
        {"playgroundTitle", "Offline Hybrid Retrieval Playground (BM25 + Cosine)"},
        {"documentsTitle", "manuals · Documents"},
    };
    for (const auto& [name, want] : headings) {
        QQuickItem* item = child(name);
        ASSERT_NE(item, nullptr);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item);
        ASSERT_NE(accessible, nullptr) << name;
        EXPECT_EQ(accessible->role(), QAccessible::Heading) << name;
        EXPECT_EQ(accessible->text(QAccessible::Name), want) << name;
    }
}

}  // namespace
