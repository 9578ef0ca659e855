/*
 * Checks the feedback service from address to receipt: how the base address and web form link are
 * built, what is validated before sending, what the multipart body holds and how replies become
 * receipts or errors. Uploads go to a local FakePeer that plays back scripted replies and keeps
 * the requests for inspection. Opening the form in a browser is checked with a stub opener, so no
 * real browser starts. Failures arrive as VexaFeedbackError, which feedbackErrorOf catches and
 * returns for comparison.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "Support/VexaFakePeer.hpp"
#include "Support/VexaStubOpener.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Cloud/VexaFeedbackService.hpp"
#include "VexaKit/Utilities/VexaUserDefaults.hpp"

using vexa_test::FakePeer;
using vexa_test::TemporaryDirectory;
namespace Feedback = VexaFeedbackService;

namespace {

// The web form link carries the first of these values as its version.
const VexaAppVersion kVersion{"2.1.0", "7"};

// The size sets the length of the image data, which lets a test sit exactly on the upload limit.
VexaFeedbackScreenshot shot(std::string name, std::size_t bytes) {
    return {"ID", std::move(name), "image/png", std::string(bytes, 'x')};
}

// Runs the call and returns the VexaFeedbackError it throws. Other exceptions pass through to the
// test framework. If nothing is thrown the test is marked as failed, and the error returned then
// is there just to complete the function.
template <class Call>
VexaFeedbackError feedbackErrorOf(Call&& call) {
    try {
        call();
    } catch (const VexaFeedbackError& error) {
        return error;
    }
    ADD_FAILURE() << "no VexaFeedbackError";
    return VexaFeedbackError::invalidEndpoint();
}

// The names of the multipart parts in body order.
std::vector<std::string> partNames(const std::string& body) {
    std::vector<std::string> names;
    const std::string marker = "form-data; name=\"";
    // Each round resumes one character past the last match. The marker includes "form-data; ", so
    // the filename attribute of a screenshot part is not taken for a part name.
    for (auto at = body.find(marker); at != std::string::npos; at = body.find(marker, at + 1)) {
        const auto start = at + marker.size();
        names.push_back(body.substr(start, body.find('"', start) - start));
    }
    return names;
}

}  // namespace

TEST(VexaFeedbackService, BaseAddressOrder) {
    // Removes a value from the surrounding shell that would otherwise replace the built-in default
    // in the checks below.
    const vexa_test::ScopedEnvironment unset(Feedback::baseURLEnvironmentVariable.data(),
                                             std::nullopt);
    EXPECT_EQ(Feedback::resolvedBaseURL(" https://a.example/ \n"), "https://a.example");
    // A blank argument counts as none, so the search goes on to the next source.
    EXPECT_EQ(Feedback::resolvedBaseURL("  "), Feedback::defaultBaseURL);
    {
        const vexa_test::ScopedEnvironment env(Feedback::baseURLEnvironmentVariable.data(),
                                               "https://env.example//");
        EXPECT_EQ(Feedback::resolvedBaseURL(" "), "https://env.example");
    }
    VexaUserDefaults::standard().set(Feedback::baseURLDefaultsKey,
                                     std::string("https://d.example/"));
    EXPECT_EQ(Feedback::resolvedBaseURL(std::nullopt), "https://d.example");
    // The stored defaults are shared by the whole process, so the entry must not stay for later
    // tests.
    VexaUserDefaults::standard().remove(Feedback::baseURLDefaultsKey);
}

TEST(VexaFeedbackService, SlugAndWebFormAddress) {
    EXPECT_EQ(Feedback::normalizedAppSlug("My App 2"), "myapp2");
    // Spaces and punctuation go and letters become lower case, but letters outside ASCII are kept:
    // "Çizim-Ödev!" gives "çizimödev".
    EXPECT_EQ(Feedback::normalizedAppSlug("Çizim-Ödev!"), "çizimödev");
    const auto os = Feedback::currentOSDescription();
    EXPECT_TRUE(os.starts_with("Linux ")) << os;

    const auto tr = Feedback::webFeedbackURL("My App", kVersion, VexaFeedbackKind::newApp,
                                             VexaLanguage::tr, "https://w.example");
    ASSERT_TRUE(tr);
    EXPECT_TRUE(
        tr->starts_with("https://w.example/tr/geri-bildirim?type=new_app&source=desktop_app&os="));
    EXPECT_TRUE(tr->ends_with("&app=myapp&version=2.1.0"));
    // "!!" leaves an empty slug and the version is empty too, so both parameters are left out
    // instead of being sent without a value.
    const auto pt = Feedback::webFeedbackURL("!!", VexaAppVersion{"", ""}, VexaFeedbackKind::bug,
                                             VexaLanguage::ptBR, "https://w.example");
    ASSERT_TRUE(pt);
    EXPECT_TRUE(pt->starts_with("https://w.example/pt-BR/feedback?type=bug"));
    EXPECT_EQ(pt->find("&app="), std::string::npos);
    EXPECT_EQ(pt->find("&version="), std::string::npos);
    EXPECT_FALSE(Feedback::webFeedbackURL("A", kVersion, VexaFeedbackKind::bug, VexaLanguage::en,
                                          "not an address"));
}

TEST(VexaFeedbackService, ValidationComesFirstAndInOrder) {
    const VexaHTTPTransport transport;
    // Nothing is expected to listen on this address, so input that passes validation ends as
    // networkFailure. That kind therefore means "valid" in the checks below.
    const auto submit = [&](std::string email, std::string message,
                            std::vector<VexaFeedbackScreenshot> shots) {
        return feedbackErrorOf([&] {
            Feedback::submit("App", kVersion, VexaFeedbackKind::bug, email, "", "", message, shots,
                             VexaLanguage::en, "http://127.0.0.1:1", transport);
        });
    };
    using Kind = VexaFeedbackError::Kind;
    EXPECT_EQ(submit("a@b.c", "0123456789", {}).kind(), Kind::networkFailure);
    // The message is too short as well, which shows that the email address is checked first. It
    // fails because its domain has no dot.
    EXPECT_EQ(submit("a@bc", "short", {}).kind(), Kind::invalidEmail);
    EXPECT_EQ(submit("@b.c", "0123456789", {}).kind(), Kind::invalidEmail);
    // The length is counted after trimming: nine characters remain and ten are needed.
    EXPECT_EQ(submit("a@b.c", " 012345678 \n", {}).kind(), Kind::messageTooShort);
    // Six screenshots are one more than the limit of five.
    EXPECT_EQ(
        submit("a@b.c", "0123456789", std::vector<VexaFeedbackScreenshot>(6, shot("s", 1))).kind(),
        Kind::tooManyScreenshots);
    // The limit is 5 * 1024 * 1024 = 5,242,880 bytes. One byte more is refused here, while exactly
    // that size passes in the last check.
    const auto large = submit("a@b.c", "0123456789", {shot("big.png", 5'242'881)});
    EXPECT_EQ(large.kind(), Kind::screenshotTooLarge);
    EXPECT_EQ(large.localizedDescription(VexaLanguage::en),
              "Each screenshot must be smaller than 5 MB.");
    EXPECT_EQ(submit("a@b.c", "0123456789", {shot("ok.png", 5'242'880)}).kind(),
              Kind::networkFailure);
}

TEST(VexaFeedbackService, UploadsTheFieldsInOrderAndReadsTheReceipt) {
    // The replies are used up in order, one for each send below: a full receipt, an empty success,
    // a refusal with a message and a failure with an HTML body.
    auto peer = FakePeer::runtime(Json{
        {"routes", Json{{"POST /api/v1/feedback",
                         Json::array({Json{{"status", 201},
                                           {"body", Json{{"reference_code", "FB-1"},
                                                         {"attachments_count", 2}}}},
                                      Json{{"status", 200}, {"body", ""}},
                                      Json{{"status", 422}, {"body", Json{{"message", "Spam"}}}},
                                      Json{{"status", 500}, {"body", "<html>oops</html>"}}})}}}});
    const VexaHTTPTransport transport;
    // The name mixes a quote, a line break, a tab, an escape sequence, a delete byte and a null
    // byte with ordinary letters. The null is added separately because a string literal passed to
    // std::string would end at it.
    const std::vector<VexaFeedbackScreenshot> shots{
        shot(std::string("a\"b\r\n\t\x1b[2J\x7f") + '\0' + "ç.png", 3)};
    const auto send = [&] {
        return Feedback::submit("My App", kVersion, VexaFeedbackKind::feature, " a@b.co ", "", "Hi",
                                " A long enough message ", shots, VexaLanguage::en, peer->baseURL(),
                                transport);
    };
    const auto first = send();
    // The count of 2 comes from the reply, although one screenshot was sent.
    EXPECT_EQ(first,
              (VexaFeedbackReceipt{"FB-1", 2, "Thank you! Your feedback has been received."}));
    // An empty body still counts as success: the code is a fixed one and the count is the number
    // of screenshots sent.
    EXPECT_EQ(send(), (VexaFeedbackReceipt{"VEXA-FB-OK", 1,
                                           "Thank you! Your feedback has been received."}));
    // The server's own message is shown untranslated. The next reply is not JSON, so its status
    // code is shown in place of the markup.
    EXPECT_EQ(feedbackErrorOf(send).localizedDescription(VexaLanguage::tr), "Spam");
    EXPECT_EQ(feedbackErrorOf(send).localizedDescription(VexaLanguage::en), "HTTP 500");

    const auto request = peer->requests().at(0);
    const auto body = request.at("body").get<std::string>();
    EXPECT_EQ(partNames(body),
              (std::vector<std::string>{"type", "program_slug", "program_name", "email", "subject",
                                        "message", "app_version", "os_info", "locale", "source",
                                        "screenshots[]"}));
    // The subject is made from the app's name and the words for the chosen kind.
    EXPECT_NE(body.find("name=\"subject\"\r\n\r\nMy App — Feature & Improvement\r\n"),
              std::string::npos);
    EXPECT_NE(body.find("name=\"email\"\r\n\r\na@b.co\r\n"), std::string::npos);
    // Quotes and control bytes would end the quoted name or the header line, so they are dropped.
    // What follows the escape byte is plain text and stays: "[2J" is still there.
    EXPECT_NE(body.find("filename=\"ab[2Jç.png\"\r\nContent-Type: image/png\r\n\r\nxxx\r\n"),
              std::string::npos);
    const auto contentType = FakePeer::header(request, "Content-Type").value_or("");
    ASSERT_TRUE(contentType.starts_with("multipart/form-data; boundary=VexaFeedback-"));
    const auto boundary = contentType.substr(contentType.find('=') + 1);
    EXPECT_EQ(boundary.size(), std::string("VexaFeedback-").size() + 36);
    // The closing delimiter has two dashes on both sides of the boundary; without it a reader
    // could not tell that the body is complete.
    EXPECT_TRUE(body.ends_with("--" + boundary + "--\r\n"));
    EXPECT_EQ(FakePeer::header(request, "User-Agent"), "Trelvin/My App VexaKit");
    EXPECT_EQ(FakePeer::header(request, "Accept"), "application/json");
}

TEST(VexaFeedbackService, ScreenshotFilesAreCheckedBeforeReading) {
    const TemporaryDirectory folder;
    // The upper-case extension is accepted and the name is kept as written.
    const auto small = folder.path() / "small.PNG";
    vexa_test::writeFile(small, "png!");
    const auto read = Feedback::screenshotFromFile(small);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->data, "png!");
    EXPECT_EQ(read->filename, "small.PNG");

    const auto big = folder.path() / "big.png";
    vexa_test::writeFile(big, std::string(5'242'881, 'x'));
    // A file over the limit throws, so the user can be told why, while the unsuitable paths below
    // just give no screenshot.
    EXPECT_EQ(feedbackErrorOf([&] { Feedback::screenshotFromFile(big); }).kind(),
              VexaFeedbackError::Kind::screenshotTooLarge);

    // Opening a pipe for reading waits until someone opens it for writing. With no writer here, a
    // service that opened it in the usual way before checking its type would hang this test.
    const auto fifo = folder.path() / "pipe.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(Feedback::screenshotFromFile(fifo));
    EXPECT_FALSE(Feedback::screenshotFromFile(folder.path()));
    EXPECT_FALSE(Feedback::screenshotFromFile(folder.path() / "missing.png"));
}

TEST(VexaFeedbackService, KindsAndErrorTexts) {
    EXPECT_EQ(vexa_feedback_kind::fromRaw("new_app"), VexaFeedbackKind::newApp);
    // The raw form is the one sent to the server; the enumerator's own spelling is not accepted.
    EXPECT_EQ(vexa_feedback_kind::fromRaw("newApp"), std::nullopt);
    EXPECT_EQ(vexa_feedback_kind::title(VexaFeedbackKind::general, VexaLanguage::tr),
              "Genel Görüş");
    EXPECT_EQ(VexaFeedbackError::tooManyScreenshots(5).localizedDescription(VexaLanguage::tr),
              "En fazla 5 ekran görüntüsü ekleyebilirsiniz.");
    EXPECT_EQ(VexaFeedbackError::networkFailure("x").localizedDescription(VexaLanguage::en),
              "Could not reach " + std::string(Feedback::defaultHost) +
                  " (x). You can open the feedback page in your browser instead.");
}

// The opener's verdict decides: xdg-open that hands the address on opened it; one that fails at
// once (3: nothing to open it with) or is missing did not, and the address is there to show.
TEST(VexaFeedbackServiceTest, OpeningTheFormReportsWhetherABrowserTookIt) {
    struct Case {
        const char* tag;
        std::optional<int> openerExit;  // absent: no xdg-open on PATH
        bool opened;
    };
    const Case cases[] = {
        {"handed on", 0, true},
        {"nothing to open it with", 3, false},
        {"no opener", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // Either the stub or the changed PATH is filled in for a case. The PATH override is
        // declared after the folder it names, so it is destroyed before that folder is.
        std::optional<vexa_test::StubOpener> opener;
        TemporaryDirectory emptyFolder;
        std::optional<vexa_test::ScopedEnvironment> path;
        if (c.openerExit) {
            opener.emplace(*c.openerExit);
        } else {
            path.emplace("PATH", emptyFolder.path().string());
        }
        const auto opening = Feedback::openInBrowser("VexaLumo", kVersion, VexaFeedbackKind::bug,
                                                     VexaLanguage::en, "https://w.example");
        EXPECT_EQ(opening.opened, c.opened);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The address is expected even when nothing opened it.
        EXPECT_EQ(opening.url.rfind("https://w.example/en/feedback?type=bug&", 0), 0u)
            << opening.url;
        if (opener) {
            // The stub writes down the address it was given, which must be the one reported to the
            // caller.
            EXPECT_EQ(opener->opened(), opening.url + "\n");
        }
    }
    // No address can be formed from a base that is not a web address: nothing is started.
    const vexa_test::StubOpener opener;
    const auto opening = Feedback::openInBrowser("VexaLumo", kVersion, VexaFeedbackKind::bug,
                                                 VexaLanguage::en, "ftp://w.example");
    EXPECT_TRUE(opening.url.empty());
    EXPECT_FALSE(opening.opened);
    // The stub records what it is asked to open, so a missing record shows that it was not
    // started.
    EXPECT_FALSE(std::filesystem::exists(opener.folder.path() / "opened.txt"));
}
