// The feedback form's rules: screenshots from the clipboard and from files (the limits, the
// order, the messages), removing one, a submission's start and outcome, and another note.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Design/VexaFeedbackSheetRules.hpp"

namespace sheet = vexa_feedback_sheet;

namespace {

// Compared word for word with the draft's messages, so a change of wording in the English texts
// has to be made here too.
constexpr const char* kTooMany = "You can attach up to 5 screenshots.";
constexpr const char* kTooLarge = "Each screenshot must be smaller than 5 MB.";
constexpr const char* kNoImage =
    "No image found on the clipboard right now. Take a screenshot first, then click Paste.";
constexpr const char* kPasted = "Screenshot pasted from clipboard.";

// The content is filler, not a real picture: the rules under test look at its size. The filename
// follows from the id, so "S1" gives "S1.png".
VexaFeedbackScreenshot shot(const std::string& id, std::size_t bytes) {
    return {id, id + ".png", "image/png", std::string(bytes, 'x')};
}

// Ids count up from S0, so draftWith(3) holds S0, S1 and S2; at 10 bytes apiece they stay far
// below the size limit.
VexaFeedbackDraft draftWith(std::size_t attached) {
    VexaFeedbackDraft draft;
    for (std::size_t index = 0; index < attached; ++index)
        draft.screenshots.push_back(shot("S" + std::to_string(index), 10));
    return draft;
}

std::vector<std::string> namesOf(const VexaFeedbackDraft& draft) {
    std::vector<std::string> names;
    for (const auto& screenshot : draft.screenshots) names.push_back(screenshot.filename);
    return names;
}

// Runs the rules on plain drafts, with no window. The interface language is global state that
// another test may have changed, so it is set to English before each test; the error constants
// depend on that.
class VexaFeedbackSheetRules : public testing::Test {
protected:
    void SetUp() override { VexaLanguage::setCurrent(VexaLanguage::en); }

    std::filesystem::path file(const std::string& name, std::size_t bytes) {
        const auto path = folder_.path() / name;
        vexa_test::writeFile(path, std::string(bytes, 'p'));
        return path;
    }

    // Uses the real file reader, so these tests cover reading from disk together with the limits.
    void addFiles(VexaFeedbackDraft& draft, const std::vector<std::filesystem::path>& files) {
        sheet::addScreenshotFiles(draft, files, &VexaFeedbackService::screenshotFromFile);
    }

    vexa_test::TemporaryDirectory folder_;
};

}  // namespace

TEST_F(VexaFeedbackSheetRules, PasteAddsTheClipboardImageWithinTheLimits) {
    // An empty clipboardBytes stands for a clipboard without an image, and an empty wantError
    // means the earlier error must have been cleared.
    struct Case {
        const char* tag;
        std::size_t attached;
        std::optional<std::size_t> clipboardBytes;
        std::size_t wantCount;
        std::optional<std::string> wantError;
        std::optional<std::string> wantHint;
    };
    // The size limit is 5 * 1024 * 1024 = 5,242,880 bytes and is inclusive: that size is accepted,
    // one byte more is refused.
    const Case cases[] = {
        {"added", 0, 10, 1, std::nullopt, kPasted},
        {"exactly the limit", 4, 5'242'880, 5, std::nullopt, kPasted},
        {"one byte over", 0, 5'242'881, 0, kTooLarge, "earlier hint"},
        {"no image", 0, std::nullopt, 0, std::nullopt, kNoImage},
        // Full: the clipboard is not even read, and the hint stays as it was.
        {"five attached", 5, 10, 5, kTooMany, "earlier hint"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        VexaFeedbackDraft draft = draftWith(c.attached);
        // Both messages start out filled, so the checks can tell a message that was cleared or
        // replaced from one left alone.
        draft.errorMessage = "earlier error";
        draft.statusHint = "earlier hint";
        bool read = false;
        sheet::pasteScreenshot(
            draft,
            [&]() -> std::optional<VexaFeedbackScreenshot> {
                // Records that the reader was called, which the final check expects in all cases
                // but the full draft.
                read = true;
                if (!c.clipboardBytes) return std::nullopt;
                return shot("clip", *c.clipboardBytes);
            },
            VexaLanguage::en);
        EXPECT_EQ(draft.screenshots.size(), c.wantCount);
        EXPECT_EQ(draft.errorMessage, c.wantError);
        EXPECT_EQ(draft.statusHint, c.wantHint);
        EXPECT_EQ(read, c.attached < 5);
    }
}

TEST_F(VexaFeedbackSheetRules, PasteHintIsInTheSheetsLanguageTheErrorInTheInterfaces) {
    VexaLanguage::setCurrent(VexaLanguage::en);
    VexaFeedbackDraft empty;
    // The hint follows the language passed in, here Turkish, although the interface language is
    // English.
    sheet::pasteScreenshot(
        empty, [] { return std::nullopt; }, VexaLanguage::tr);
    EXPECT_EQ(empty.statusHint,
              "Panoda görsel bulunamadı. Önce ekran görüntüsü alıp ardından "
              "Panodan Yapıştır'a tıklayın.");
    VexaFeedbackDraft full = draftWith(5);
    // The reader would find no image here either, yet the count is checked first, so the outcome
    // is the error about five screenshots. It comes out in English, the interface language,
    // despite the Turkish argument.
    sheet::pasteScreenshot(
        full, [] { return std::nullopt; }, VexaLanguage::tr);
    EXPECT_EQ(full.errorMessage, kTooMany);
}

TEST_F(VexaFeedbackSheetRules, SevenFilesWhileOneIsAttachedAddTheFirstFour) {
    VexaFeedbackDraft draft = draftWith(1);
    std::vector<std::filesystem::path> files;
    // With one attached there is room for 5 - 1 = 4, so f1 to f4 are taken in the order given, f5
    // to f7 are dropped and the error tells the user.
    for (int index = 1; index <= 7; ++index)
        files.push_back(file("f" + std::to_string(index) + ".png", 3));
    addFiles(draft, files);
    EXPECT_EQ(namesOf(draft),
              (std::vector<std::string>{"S0.png", "f1.png", "f2.png", "f3.png", "f4.png"}));
    EXPECT_EQ(draft.errorMessage, kTooMany);
}

TEST_F(VexaFeedbackSheetRules, ALargeFileIsSkippedAndTheNextStillAdded) {
    VexaFeedbackDraft draft;
    draft.statusHint = "kept";
    // 6,000,000 bytes exceed the limit of 5,242,880 and 1,000,000 do not. The error from the first
    // file must survive the success of the second.
    addFiles(draft, {file("big.png", 6'000'000), file("small.png", 1'000'000)});
    EXPECT_EQ(namesOf(draft), std::vector<std::string>{"small.png"});
    EXPECT_EQ(draft.errorMessage, kTooLarge);
    EXPECT_EQ(draft.statusHint, "kept");
}

TEST_F(VexaFeedbackSheetRules, UnreadableEmptyOrSpecialFilesAreSkippedQuietly) {
    const auto fifo = folder_.path() / "pipe.png";
    // A plain blocking open of a pipe without a writer would wait forever, so a reader that did
    // not rule out special files would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    VexaFeedbackDraft draft;
    addFiles(draft, {file("empty.png", 0), folder_.path() / "missing.png", fifo, folder_.path(),
                     file("UPPER.JPG", 2), file("noextension", 2), file("anim.GiF", 2),
                     file("pic.webp", 2)});
    // The empty file, the missing one, the pipe and the folder itself drop out; the remaining four
    // keep their order.
    EXPECT_EQ(namesOf(draft),
              (std::vector<std::string>{"UPPER.JPG", "noextension", "anim.GiF", "pic.webp"}));
    std::vector<std::string> types;
    for (const auto& screenshot : draft.screenshots) types.push_back(screenshot.mimeType);
    // The type comes from the extension regardless of case, so UPPER.JPG is image/jpeg, and a name
    // without an extension counts as image/png.
    EXPECT_EQ(types,
              (std::vector<std::string>{"image/jpeg", "image/png", "image/gif", "image/webp"}));
    EXPECT_FALSE(draft.errorMessage);
    // Each gets an id of its own.
    EXPECT_NE(draft.screenshots[0].id, draft.screenshots[1].id);
}

TEST_F(VexaFeedbackSheetRules, RemovingOneLeavesTheOthersTheErrorAndTheHint) {
    VexaFeedbackDraft draft = draftWith(3);
    draft.errorMessage = "error";
    draft.statusHint = "hint";
    // Removal goes by id, not by position.
    sheet::removeScreenshot(draft, "S1");
    EXPECT_EQ(namesOf(draft), (std::vector<std::string>{"S0.png", "S2.png"}));
    EXPECT_EQ(draft.errorMessage, "error");
    EXPECT_EQ(draft.statusHint, "hint");
}

TEST_F(VexaFeedbackSheetRules, SubmissionTakesASnapshotAndAFailureKeepsTheNote) {
    VexaFeedbackDraft draft = draftWith(1);
    draft.kind = VexaFeedbackKind::bug;
    draft.email = " a@b.co ";
    draft.message = "It crashes when I paste.";
    draft.errorMessage = "old";
    // Returns a copy of the note as it stands, marks the draft as submitting and clears the old
    // error. The spaces around the address are still in the copy.
    const VexaFeedbackNote sent = sheet::beginSubmission(draft);
    EXPECT_TRUE(draft.isSubmitting);
    EXPECT_FALSE(draft.errorMessage);
    // Editing the draft after the start must not reach the note already on its way.
    draft.message = "edited while sending";
    EXPECT_EQ(sent.message, "It crashes when I paste.");
    EXPECT_EQ(sent.email, " a@b.co ");
    EXPECT_EQ(sent.kind, VexaFeedbackKind::bug);
    EXPECT_EQ(sent.screenshots.size(), 1u);

    // Failure ends the submitting state and sets the message; what the user entered stays for
    // another try.
    sheet::submissionFailed(draft, "HTTP 500");
    EXPECT_FALSE(draft.isSubmitting);
    EXPECT_EQ(draft.errorMessage, "HTTP 500");
    EXPECT_EQ(draft.email, " a@b.co ");
    EXPECT_EQ(draft.screenshots.size(), 1u);
    EXPECT_FALSE(draft.receipt);
}

TEST_F(VexaFeedbackSheetRules, AnotherNoteKeepsTheKindSenderAndHint) {
    VexaFeedbackDraft draft = draftWith(2);
    draft.kind = VexaFeedbackKind::newApp;
    draft.email = "a@b.co";
    draft.senderName = "Deniz";
    draft.subject = "Idea";
    draft.message = "A long enough message";
    draft.statusHint = "hint";
    sheet::beginSubmission(draft);
    // The receipt carries the code, the number of attachments the server reports and its message.
    sheet::submissionSucceeded(draft, {"VEXA-FB-OK", 2, "Thanks"});
    EXPECT_FALSE(draft.isSubmitting);
    ASSERT_TRUE(draft.receipt);
    EXPECT_EQ(sheet::referenceText(*draft.receipt, VexaLanguage::tr), "Takip Kodu: VEXA-FB-OK");
    EXPECT_EQ(sheet::attachmentsText(*draft.receipt), "📷 2");
    // Zero attachments give an empty text instead of a zero beside the symbol.
    EXPECT_EQ(sheet::attachmentsText({"X", 0, ""}), "");

    // Drops the receipt and what belonged to the one note: subject, message and screenshots.
    sheet::startAnotherNote(draft);
    EXPECT_FALSE(draft.receipt);
    EXPECT_EQ(draft.kind, VexaFeedbackKind::newApp);
    EXPECT_EQ(draft.email, "a@b.co");
    EXPECT_EQ(draft.senderName, "Deniz");
    EXPECT_EQ(draft.statusHint, "hint");
    EXPECT_TRUE(draft.subject.empty());
    EXPECT_TRUE(draft.message.empty());
    EXPECT_TRUE(draft.screenshots.empty());
    EXPECT_FALSE(draft.errorMessage);
}

TEST_F(VexaFeedbackSheetRules, SubtitleOrderAndVersionLine) {
    // rfind with position 0 can match at the very start and nowhere else, so a result of 0 means
    // "starts with".
    EXPECT_EQ(
        sheet::texts("VexaLumo", VexaLanguage::en).subtitle.rfind("Spotted a bug in VexaLumo,", 0),
        0u);
    EXPECT_EQ(sheet::texts("VexaLumo", VexaLanguage::tr).subtitle.rfind("VexaLumo içinde", 0), 0u);
    // The second part of the version, "77", is left out of the line.
    EXPECT_EQ(sheet::versionText("VexaLumo", {"2.1.0", "77"}), "VexaLumo v2.1.0");
}
