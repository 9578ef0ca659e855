// The studio's chat list as the sidebar sees it: rows that move, arrive and leave as the list
// changes (never a reset), a selection that always names a conversation, the operations on a
// conversation with their saves and toasts, templates, and the Markdown export.
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QUrl>

#include "LumoStudioTestSupport.hpp"
#include "VexaKit/Utilities/VexaAtomicFile.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"
#include "VexaLumoCore/Models/LumoMarkdownExport.hpp"

namespace {

using std::chrono::days;

// The tests write conversations to the store, make a studio on them and drive the
// LumoStudioConversations model that the studio hands out. They then compare what the rows show,
// what the model's records hold and what the store reads back, so a change that reaches only one
// of the three is caught. Settings a test depends on have to be saved before the studio is made.
class LumoStudioConversationsTest : public LumoStudioViewModelTest {
protected:
    // Among unpinned rows a larger age sorts lower, so the ages alone fix the sidebar order a test
    // starts from. Ages are whole days apart, which leaves any stamp made during the test clearly
    // newer.
    static LumoConversation stored(std::string title, days age, bool pinned = false) {
        LumoConversation conversation;
        conversation.id = vexa_json::makeUUID();
        conversation.title = std::move(title);
        conversation.modelName = "qwen3:8b";
        conversation.isPinned = pinned;
        conversation.createdAt = vexa_json::nowSeconds() - age;
        // Copied instead of reading the clock again, so the two times stay equal even if the
        // second turns over between the lines.
        conversation.updatedAt = conversation.createdAt;
        return conversation;
    }

    // Only the id and the text are set, and everything else keeps its default. The id is fresh
    // because messages are deleted and matched by id.
    static LumoMessage message(std::string content) {
        LumoMessage message;
        message.id = vexa_json::makeUUID();
        message.content = std::move(content);
        return message;
    }

    // Stores the list and makes a studio on it.
    std::unique_ptr<LumoStudioViewModel> studioWith(const std::vector<LumoConversation>& list) {
        // The list must be stored before the studio is made, since the tests expect its rows at
        // once without asking the model to load anything.
        store().conversations().saveConversations(list);
        return makeStudio();
    }

    // Records keep their ids as std::string, while the operations called on the model take a
    // QString.
    static QString qid(const LumoConversation& conversation) {
        return QString::fromStdString(conversation.id);
    }

    // The titles the rows show, top to bottom.
    static std::vector<std::string> rowTitles(const LumoStudioConversations& model) {
        // Reads through data() and the title role, as a view would, and not from the records
        // behind the rows. A wrong role or a stale row therefore shows up here.
        std::vector<std::string> titles;
        for (int row = 0; row < model.rowCount(); ++row)
            titles.push_back(model.data(model.index(row), LumoStudioConversations::TitleRole)
                                 .toString()
                                 .toStdString());
        return titles;
    }

    // Keeps the order of the list it is given, so the same helper checks both the filtered order
    // and the stored order.
    static std::vector<std::string> titles(const std::vector<LumoConversation>& list) {
        std::vector<std::string> result;
        for (const LumoConversation& conversation : list) result.push_back(conversation.title);
        return result;
    }

    // What conversations.json holds now.
    std::vector<LumoConversation> saved() { return store().conversations().loadConversations(); }

    // With no toast showing this gives an empty string, so a comparison with an expected text
    // fails cleanly instead of reading an empty optional.
    static std::string toast(const LumoStudioViewModel& studio) {
        return studio.toastMessage().value_or("");
    }
};

using Titles = std::vector<std::string>;

// The stored order is Oldest, Newest, Middle, Zebra talk, but the ages of 3, 1, 2 and 4 days make
// the rows start as Newest, Middle, Oldest, Zebra talk.
TEST_F(LumoStudioConversationsTest, RowsMoveArriveAndLeaveWithTheListNeverAReset) {
    const LumoConversation oldest = stored("Oldest", days(3));
    const LumoConversation newest = stored("Newest", days(1));
    const LumoConversation middle = stored("Middle", days(2));
    LumoConversation zebra = stored("Zebra talk", days(4));
    zebra.messages = {message("What do ZEBRAS eat?")};
    const auto studio = studioWith({oldest, newest, middle, zebra});
    LumoStudioConversations& model = *studio->conversations();
    // Checks the model's signals against its contents during all the changes below. In Fatal mode
    // the first inconsistency ends the run at the change that caused it.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // A spy counts only what is emitted after it is made, so all five are set up before the first
    // change.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);
    QSignalSpy moves(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removals(&model, &QAbstractItemModel::rowsRemoved);
    EXPECT_EQ(rowTitles(model), (Titles{"Newest", "Middle", "Oldest", "Zebra talk"}));

    // Renaming stamps the time: the oldest becomes the first unpinned row.
    model.renameConversation(qid(oldest), "Renamed");
    EXPECT_EQ(rowTitles(model), (Titles{"Renamed", "Newest", "Middle", "Zebra talk"}));
    // The row goes from 2 to 0 as a single move. A remove followed by an insert would show the
    // same titles but leave this count at 0.
    EXPECT_EQ(moves.count(), 1);

    // Pinning leaves the time alone and still puts it above everything unpinned.
    model.togglePinConversation(qid(zebra));
    EXPECT_EQ(rowTitles(model), (Titles{"Zebra talk", "Renamed", "Newest", "Middle"}));
    // The local zebra still holds the time it was stored with, so equality shows that pinning did
    // not stamp the record.
    EXPECT_EQ(model.find(zebra.id)->updatedAt, zebra.updatedAt);

    // A new chat is stamped now like the rename, and stored in front of it, so it wins the tie.
    model.createNewConversation();
    EXPECT_EQ(rowTitles(model), (Titles{"Zebra talk", "New Chat", "Renamed", "Newest", "Middle"}));
    EXPECT_EQ(inserts.count(), 1);

    // The search narrows the rows (message text counts) and brings them back when cleared.
    model.setSidebarSearchQuery("  zebras ");
    // The match needs the query trimmed and letter case ignored, since the message says ZEBRAS.
    // The title "Zebra talk" does not contain "zebras", so the hit can only come from the message
    // text.
    EXPECT_EQ(rowTitles(model), (Titles{"Zebra talk"}));
    EXPECT_EQ(model.count(), 1);
    model.setSidebarSearchQuery("");
    EXPECT_EQ(rowTitles(model), (Titles{"Zebra talk", "New Chat", "Renamed", "Newest", "Middle"}));

    // Narrowing the search has already taken rows out, so the delete is measured as a difference
    // from here and not as a total.
    const int removalsBefore = removals.count();
    model.deleteConversation(qid(newest));
    EXPECT_EQ(rowTitles(model), (Titles{"Zebra talk", "New Chat", "Renamed", "Middle"}));
    EXPECT_EQ(removals.count(), removalsBefore + 1);

    // The records and the rows must agree in order as well as in content, because both stand for
    // the same filtered list.
    EXPECT_EQ(titles(model.filteredConversations()), rowTitles(model));
    EXPECT_EQ(resets.count(), 0);
    // A layout change would be another way to reorder rows without reporting moves, so it is ruled
    // out along with the reset.
    EXPECT_EQ(layouts.count(), 0);
    // Every change was saved, in stored order, newest created first.
    EXPECT_EQ(titles(saved()), (Titles{"New Chat", "Renamed", "Middle", "Zebra talk"}));
}

TEST_F(LumoStudioConversationsTest, RowsReportWhatChangedInPlace) {
    const LumoConversation first = stored("First", days(1));
    const LumoConversation second = stored("Second", days(2));
    const auto studio = studioWith({first, second});
    LumoStudioConversations& model = *studio->conversations();
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Gives the top row of each dataChanged signal since the last call, then empties the spy, so
    // an expectation covers only the step just before it. A signal spanning several rows would
    // count as its first row alone.
    const auto changedRows = [&] {
        std::vector<int> rows;
        for (const QList<QVariant>& signal : changed)
            rows.push_back(signal[0].toModelIndex().row());
        changed.clear();
        return rows;
    };

    model.selectConversation(qid(second));
    // First is selected when the studio starts, so choosing Second changes two rows: one loses the
    // mark and the other gains it. The comparison also requires one signal per row, from the top
    // down.
    EXPECT_EQ(changedRows(), (std::vector<int>{0, 1}));
    EXPECT_TRUE(model.data(model.index(1), LumoStudioConversations::IsSelectedRole).toBool());

    model.togglePinConversation(qid(second));  // moves up, and shows the pin
    EXPECT_EQ(rowTitles(model), (Titles{"Second", "First"}));
    // Second is now row 0 and is the only row with new data. First slid down to row 1 through the
    // move, with nothing in it changed, so it must not be reported.
    EXPECT_EQ(changedRows(), (std::vector<int>{0}));
    EXPECT_TRUE(model.data(model.index(0), LumoStudioConversations::IsPinnedRole).toBool());

    // Attaching a collection changes the row's badge count in place.
    model.toggleRAGCollectionForCurrentChat("C1");
    EXPECT_EQ(changedRows(), (std::vector<int>{0}));
    EXPECT_EQ(
        model.data(model.index(0), LumoStudioConversations::ActiveCollectionCountRole).toInt(), 1);
    // The collection goes to the selected chat, which is Second in row 0. First in row 1 keeps a
    // count of zero.
    EXPECT_EQ(
        model.data(model.index(1), LumoStudioConversations::ActiveCollectionCountRole).toInt(), 0);
}

TEST_F(LumoStudioConversationsTest, TheSelectionAlwaysNamesAConversation) {
    // Stored order A, B, C; the sidebar shows B, C, A.
    const LumoConversation a = stored("A", days(3));
    const LumoConversation b = stored("B", days(1));
    const LumoConversation c = stored("C", days(2));
    const auto studio = studioWith({a, b, c});
    LumoStudioConversations& model = *studio->conversations();
    QSignalSpy selection(&model, &LumoStudioConversations::selectionChanged);
    // The starting selection is the first conversation in stored order, A, although the sidebar
    // shows B at the top.
    EXPECT_EQ(model.selectedConversationID(), a.id);

    // Another tab is opened first, because the switch to the chat tab could not be seen if the
    // studio were already there.
    studio->setSelectedTab(LumoStudioTab::arena);
    model.selectConversation(qid(b));
    EXPECT_EQ(model.selectedConversationID(), b.id);
    EXPECT_EQ(studio->selectedTab(), LumoStudioTab::chat);

    // An id that names nothing would leave the chat workspace without a conversation.
    model.selectConversation(QString("no-such-id"));
    EXPECT_EQ(model.selectedConversationID(), b.id);

    // C is not the selected chat, so removing it must leave the selection on B.
    model.deleteConversation(qid(c));
    EXPECT_EQ(model.selectedConversationID(), b.id);

    // The selected one goes: the first in stored order follows, not the next in the sidebar.
    model.deleteConversation(qid(b));
    EXPECT_EQ(model.selectedConversationID(), a.id);
    EXPECT_EQ(model.selectedConversationIDValue(), qid(a));

    // The last one goes: a fresh, selected New Chat takes its place, and is saved.
    studio->setSelectedTab(LumoStudioTab::ragVault);
    model.deleteConversation(qid(a));
    // An assertion and not an expectation: the lines below call front(), which is undefined on an
    // empty list.
    ASSERT_EQ(model.all().size(), 1u);
    EXPECT_EQ(model.all().front().title, "New Chat");
    EXPECT_EQ(model.selectedConversationID(), model.all().front().id);
    EXPECT_EQ(studio->selectedTab(), LumoStudioTab::chat);
    // Compares whole records and not just titles, so the replacement chat must have been saved
    // with the same id, times and settings as the one in memory.
    EXPECT_EQ(saved(), model.all());
    // The selection moved to B, then to A, then to the fresh chat, which makes three. The lower
    // bound leaves room for further signals.
    EXPECT_GE(selection.count(), 3);
}

TEST_F(LumoStudioConversationsTest, ANewChatTakesTheSettingsAndTheSelectedChatsCollections) {
    LumoConversation grounded = stored("Grounded", days(1));
    // Two collections make the copy checkable as a list. Grounded is the only stored chat, so it
    // is the selected one when the first new chat is made.
    grounded.activeCollectionIDs = {vexa_json::makeUUID(), vexa_json::makeUUID()};
    LumoSettings settings;
    settings.selectedModel = "llama3";
    settings.systemPrompt = "Be brief.";
    store().settings().saveSettings(settings);
    const auto studio = studioWith({grounded});
    LumoStudioConversations& model = *studio->conversations();

    // Without a prompt the settings' prompt is used, and without a collection list the selected
    // chat's list is copied. The model comes from the settings: Grounded uses qwen3:8b, yet the
    // new chat gets llama3.
    const LumoConversation copied = model.createNewConversation(std::nullopt, std::nullopt);
    EXPECT_EQ(copied.activeCollectionIDs, grounded.activeCollectionIDs);
    EXPECT_EQ(copied.modelName, "llama3");
    EXPECT_EQ(copied.systemPrompt, "Be brief.");
    EXPECT_EQ(model.selectedConversationID(), copied.id);

    // An empty list is not the same as no list. The selected chat is now the copy with two
    // collections, and an empty list still gives a chat with none, while the given prompt replaces
    // the one in the settings.
    const LumoConversation given =
        model.createNewConversation("Answer in Turkish.", std::vector<std::string>{});
    EXPECT_TRUE(given.activeCollectionIDs.empty());
    EXPECT_EQ(given.systemPrompt, "Answer in Turkish.");
    EXPECT_EQ(titles(saved()), (Titles{"New Chat", "New Chat", "Grounded"}));
}

TEST_F(LumoStudioConversationsTest, RenameTrimsKeepsEightyCharactersStampsAndSaves) {
    const LumoConversation chat = stored("Before", days(2));
    const auto studio = studioWith({chat});
    LumoStudioConversations& model = *studio->conversations();

    // A title that trims to nothing is ignored: the old title stays and no toast appears.
    model.renameConversation(qid(chat), " \n\t ");
    EXPECT_EQ(model.find(chat.id)->title, "Before");
    EXPECT_FALSE(studio->toastMessage());

    // 100 characters, some of them several code points each.
    std::string typed;
    // Each round adds two characters of two code points each, an e with a combining accent and a
    // thumb with a skin tone. Fifty rounds make 100 characters but 200 code points, so a cut at 80
    // code points would keep only 40 characters.
    for (int i = 0; i < 50; ++i) typed += "e\u0301👍🏽";
    model.renameConversation(qid(chat), QString::fromStdString("  " + typed + "  "));
    // This refers to the record find() returned and is not a copy, so it is usable only while the
    // list stays in place. The rename of an unknown id further down changes nothing, which keeps
    // it valid.
    const LumoConversation& renamed = *model.find(chat.id);
    EXPECT_EQ(vexa_unicode::graphemeCount(renamed.title), 80u);
    // Being a prefix of the typed text shows that the leading spaces were dropped before the cut,
    // so they do not use up any of the 80 characters.
    EXPECT_TRUE(typed.starts_with(renamed.title));
    EXPECT_GT(renamed.updatedAt, chat.updatedAt);
    EXPECT_EQ(toast(*studio), "Renamed conversation");
    EXPECT_FALSE(studio->toastIsError());
    EXPECT_EQ(saved().front().title, renamed.title);

    // An id that names nothing must not fall back to another chat, so the only stored title stays
    // as it was.
    model.renameConversation(QString("no-such-id"), "Elsewhere");
    EXPECT_EQ(saved().front().title, renamed.title);
}

TEST_F(LumoStudioConversationsTest, DeletingTheStreamingMessageStopsTheStreamFirst) {
    LumoConversation chat = stored("Chat", days(1));
    chat.messages = {message("question"), message("answer so far")};
    const auto studio = studioWith({chat});
    LumoStudioConversations& model = *studio->conversations();
    LumoStreamBuffer& buffer = *studio->streamBuffer();
    // The stream is opened directly on the buffer and tied to the second message, so no model has
    // to run for the test.
    buffer.beginChatStream(chat.id, chat.messages[1].id, "qwen3:8b", {});

    // The question is not the message being written, so deleting it removes the message and leaves
    // the stream running.
    model.deleteMessage(QString::fromStdString(chat.messages[0].id), qid(chat));
    EXPECT_TRUE(buffer.isStreaming());
    EXPECT_EQ(model.find(chat.id)->messages.size(), 1u);

    // The id comes from the local chat, whose list does not shrink with the model's, so index 1
    // still names the answer although it is now the only message left.
    model.deleteMessage(QString::fromStdString(chat.messages[1].id), qid(chat));
    EXPECT_FALSE(buffer.isStreaming());
    EXPECT_TRUE(model.find(chat.id)->messages.empty());
    EXPECT_TRUE(saved().front().messages.empty());
}

TEST_F(LumoStudioConversationsTest, TemplatesSetThePromptAndPrefixTheComposerOnce) {
    const LumoConversation chat = stored("Chat", days(1));
    const auto studio = studioWith({chat});
    LumoStudioConversations& model = *studio->conversations();
    LumoStudioChat& composer = *studio->chat();
    const LumoPromptTemplate& chosen = LumoPromptTemplate::starterTemplates().front();
    const std::string prefix = chosen.userPromptPrefixEN;
    const QString id = QString::fromStdString(chosen.id);

    struct Case {
        std::string composer;
        std::string want;
    };
    // A blank composer ends up with the prefix alone, its white space dropped. Other text gets the
    // prefix in front, and text that already starts with the prefix is left alone, so applying a
    // template twice does not double it.
    const Case cases[] = {
        {"   \n", prefix},
        {"Tell me more", prefix + "Tell me more"},
        {prefix + "already there", prefix + "already there"},
    };
    for (const Case& c : cases) {
        composer.setComposerText(c.composer);
        // Reset in every round, so each case shows for itself that applying a template opens the
        // chat tab.
        studio->setSelectedTab(LumoStudioTab::arena);
        model.applyPromptTemplate(id);
        EXPECT_EQ(composer.composerText(), c.want) << c.composer;
        EXPECT_EQ(studio->selectedTab(), LumoStudioTab::chat);
    }
    EXPECT_EQ(model.find(chat.id)->systemPrompt, chosen.systemPrompt);
    EXPECT_EQ(saved().front().systemPrompt, chosen.systemPrompt);
    EXPECT_EQ(toast(*studio), "Applied template: " + chosen.titleEN);

    // The picker's rows: every template, titled in the settings' language.
    const QList<LumoPromptTemplateItem> rows = model.promptTemplates();
    ASSERT_EQ(rows.size(), static_cast<qsizetype>(LumoPromptTemplate::starterTemplates().size()));
    EXPECT_EQ(rows.front().id(), id);
    EXPECT_EQ(rows.front().title().toStdString(), chosen.titleEN);
    // The card's description is the request line without the blank lines it ends with.
    EXPECT_EQ(rows.front().description().toStdString() + "\n\n", prefix);

    // An unknown template id must leave the composer text alone.
    composer.setComposerText(std::string("untouched"));
    model.applyPromptTemplate(QString("no-such-template"));
    EXPECT_EQ(composer.composerText(), "untouched");
}

TEST_F(LumoStudioConversationsTest, SwitchingACollectionTwiceLeavesTheListAsItWas) {
    const std::string c1 = vexa_json::makeUUID(), c2 = vexa_json::makeUUID();
    LumoConversation chat = stored("Chat", days(1));
    chat.activeCollectionIDs = {c1, c2};
    const auto studio = studioWith({chat});
    LumoStudioConversations& model = *studio->conversations();
    ASSERT_NE(model.find(chat.id), nullptr);
    const QString toggled = QString::fromStdString(c1);
    model.toggleRAGCollectionForCurrentChat(toggled);
    // Switching off removes just the one id and keeps the rest of the list in order.
    EXPECT_EQ(model.find(chat.id)->activeCollectionIDs, (std::vector<std::string>{c2}));
    EXPECT_EQ(saved().front().activeCollectionIDs, (std::vector<std::string>{c2}));
    model.toggleRAGCollectionForCurrentChat(toggled);
    // Switching on appends at the end, so the starting list c1, c2 has become c2, c1. From here
    // two more switches take c1 off the end and put it back there, which gives the same list
    // again.
    EXPECT_EQ(model.find(chat.id)->activeCollectionIDs, (std::vector<std::string>{c2, c1}));
    model.toggleRAGCollectionForCurrentChat(toggled);
    model.toggleRAGCollectionForCurrentChat(toggled);
    EXPECT_EQ(model.find(chat.id)->activeCollectionIDs, (std::vector<std::string>{c2, c1}));
    EXPECT_GT(model.find(chat.id)->updatedAt, chat.updatedAt);
}

TEST_F(LumoStudioConversationsTest, ExportWritesTheMarkdownUnderTheProposedName) {
    LumoConversation named = stored("a/b:c", days(1));
    named.messages = {message("Hello there")};
    const LumoConversation untitled = stored("", days(2));
    const auto studio = studioWith({named, untitled});
    LumoStudioConversations& model = *studio->conversations();
    // The first stored chat is selected from the start. The slash and the colon in its title each
    // become a hyphen, so "a/b:c" gives a-b-c.md.
    EXPECT_EQ(model.proposedExportFileName(), "a-b-c.md");
    model.selectConversation(qid(untitled));
    EXPECT_EQ(model.proposedExportFileName(), "VexaLumo-Chat.md");
    model.selectConversation(qid(named));

    const std::filesystem::path file = data_.path() / "a-b-c.md";
    model.exportCurrentConversationMarkdown(QUrl::fromLocalFile(QString::fromStdString(file)));
    // The expected text is built from the local record, so this also shows that selecting and
    // exporting left the chat's exported content unchanged.
    EXPECT_EQ(vexa_files::readWholeFile(file), lumo_markdown_export::conversationMarkdown(named));
    EXPECT_EQ(toast(*studio), "Exported a-b-c.md");
    EXPECT_FALSE(studio->toastIsError());
    EXPECT_EQ(logLines(VexaLogLevel::info).front(),
              "export: Exported conversation markdown to a-b-c.md");

    // A folder where the file should go: an error toast, and the folder stays as it was.
    const std::filesystem::path taken = data_.path() / "taken.md";
    std::filesystem::create_directories(taken);
    model.exportCurrentConversationMarkdown(QUrl::fromLocalFile(QString::fromStdString(taken)));
    EXPECT_TRUE(studio->toastIsError());
    // The folder must neither be replaced by a file nor have anything, such as a partly written
    // file, left inside it.
    EXPECT_TRUE(std::filesystem::is_directory(taken));
    EXPECT_TRUE(std::filesystem::is_empty(taken));
}

}  // namespace

namespace {

// The message rows of the selected chat, by content.
std::vector<std::string> messageRows(VexaRecordListModel& rows) {
    // Goes through get() and the item type that a view receives, so the conversion from record to
    // item is covered too.
    std::vector<std::string> shown;
    for (int row = 0; row < rows.rowCount(); ++row)
        shown.push_back(rows.get(row).value<LumoMessageItem>().content().toStdString());
    return shown;
}

TEST_F(LumoStudioConversationsTest, MessageRowsFollowTheSelectedChatWithoutAReset) {
    LumoConversation first = stored("First", days(1));
    first.messages = {message("q1"), message("a1")};
    LumoConversation second = stored("Second", days(2));
    second.messages = {message("q2")};
    const auto studio = studioWith({first, second});
    // Taken once and kept for the whole test: the same model object must follow the selection,
    // since the tester and the spies are attached to it.
    VexaRecordListModel& rows = *studio->conversations()->selectedMessageRows();
    QAbstractItemModelTester tester(&rows);
    QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy changes(&rows, &QAbstractItemModel::dataChanged);
    using Rows = std::vector<std::string>;
    EXPECT_EQ(messageRows(rows), (Rows{"q1", "a1"}));

    studio->conversations()->selectConversation(qid(second));
    EXPECT_EQ(messageRows(rows), (Rows{"q2"}));

    // An answer written into its message changes that row in place; a new turn is an insert.
    const int insertsBefore = inserts.count();
    studio->conversations()->update(second.id, [](LumoConversation& conversation) {
        conversation.messages[0].content = "q2 edited";
        conversation.messages.push_back(message("a2"));
    });
    EXPECT_EQ(messageRows(rows), (Rows{"q2 edited", "a2"}));
    // Counted since the spy was made, so this also requires that switching chats reported no row
    // as changed in place.
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(inserts.count(), insertsBefore + 1);

    // The edit above changed the text but not the id, so the id in the local copy still finds the
    // message.
    studio->conversations()->deleteMessage(QString::fromStdString(second.messages[0].id),
                                           qid(second));
    EXPECT_EQ(messageRows(rows), (Rows{"a2"}));
    EXPECT_EQ(resets.count(), 0);
}

}  // namespace
