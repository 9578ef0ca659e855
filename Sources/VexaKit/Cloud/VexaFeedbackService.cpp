/*
 * Collects user feedback and delivers it in one of two ways: as a multipart POST to the feedback
 * API, or as a prefilled web page opened in the browser. Both ways take their server address from
 * the same lookup and share the kind names, app slug and system description. Submission checks the
 * input first, then builds the form, sends it, and turns the answer into a receipt or a
 * VexaFeedbackError. Screenshots are held in memory, and their size is checked both when a file is
 * loaded and again before sending.
 */
#include "VexaKit/Cloud/VexaFeedbackService.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <unistd.h>

#include <cstdlib>

#include "VexaKit/Cloud/VexaURL.hpp"
#include "VexaKit/Cloud/VexaURLOpener.hpp"
#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/Utilities/VexaASCII.hpp"
#include "VexaKit/Utilities/VexaByteFormatter.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaKit/Utilities/VexaPercentEncoding.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"
#include "VexaKit/Utilities/VexaUserDefaults.hpp"

namespace {

// The number is used by the two screenshot kinds alone, as a count or as megabytes, and the text
// by serverRejected and networkFailure alone. The constructor calls this before the members exist,
// which is why it takes loose values.
std::string describe(VexaFeedbackError::Kind kind, int number, const std::string& text,
                     VexaLanguage language) {
    using Kind = VexaFeedbackError::Kind;
    const std::string n = std::to_string(number);
    const std::string host(VexaFeedbackService::defaultHost);
    switch (kind) {
        case Kind::tooManyScreenshots:
            return vexaText("You can attach up to " + n + " screenshots.",
                            "En fazla " + n + " ekran görüntüsü ekleyebilirsiniz.", language);
        case Kind::screenshotTooLarge:
            return vexaText("Each screenshot must be smaller than " + n + " MB.",
                            "Her ekran görüntüsü en fazla " + n + " MB olabilir.", language);
        case Kind::serverRejected:
            // The server's own words are shown as they came, whatever language is asked for.
            return text;
        case Kind::networkFailure:
            return vexaText("Could not reach " + host + " (" + text +
                                "). You can open the feedback page in your browser instead.",
                            host + " adresine ulaşılamadı (" + text +
                                "). Dilerseniz tarayıcıdan göndermeyi deneyebilirsiniz.",
                            language);
        case Kind::invalidEndpoint:
            return vexaText("Feedback server address could not be resolved.",
                            "Geri bildirim sunucu adresi çözümlenemedi.", language);
        case Kind::invalidEmail:
            return vexaText("Please enter a valid email address.",
                            "Lütfen geçerli bir e-posta adresi girin.", language);
        case Kind::messageTooShort:
            // The 10 in both texts is written out by hand and has to change together with the
            // length check in submit.
            return vexaText("Please write a bit more detail (at least 10 characters).",
                            "Lütfen en az 10 karakterlik kısa bir açıklama yazın.", language);
    }
    return {};
}

// Quotes would end the header parameter early, and control characters (line breaks, NUL, tabs,
// escape sequences) do not belong in a header at all.
std::string sanitizedFilename(std::string_view name) {
    // Bytes of 0x80 and above pass through, so UTF-8 names survive: a quote or line break is
    // dropped while "ü" stays whole. A name made only of dropped characters becomes empty.
    std::string out;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c != '"' && byte >= 0x20 && byte != 0x7F) out += c;
    }
    return out;
}

}  // namespace

namespace vexa_feedback_kind {

// These strings go out in the form's type field and in the page's type parameter, so changing one
// changes what the server receives.
std::string_view rawValue(VexaFeedbackKind kind) {
    switch (kind) {
        case VexaFeedbackKind::bug:
            return "bug";
        case VexaFeedbackKind::feature:
            return "feature";
        case VexaFeedbackKind::newApp:
            return "new_app";
        case VexaFeedbackKind::general:
            return "general";
    }
    return "general";
}

// The match is exact and case-sensitive: "new_app" gives newApp, while "New_App" gives nullopt.
std::optional<VexaFeedbackKind> fromRaw(std::string_view raw) {
    for (const auto kind : allCases()) {
        if (rawValue(kind) == raw) return kind;
    }
    return std::nullopt;
}

// A new kind has to be added to this list by hand as well, or fromRaw will not recognise its raw
// value. The list is built once and handed out by reference.
const std::vector<VexaFeedbackKind>& allCases() {
    static const std::vector<VexaFeedbackKind> cases{
        VexaFeedbackKind::bug, VexaFeedbackKind::feature, VexaFeedbackKind::newApp,
        VexaFeedbackKind::general};
    return cases;
}

std::string_view symbolName(VexaFeedbackKind kind) {
    switch (kind) {
        case VexaFeedbackKind::bug:
            return "ladybug.fill";
        case VexaFeedbackKind::feature:
            return "sparkles";
        case VexaFeedbackKind::newApp:
            return "lightbulb.fill";
        case VexaFeedbackKind::general:
            return "bubble.left.and.bubble.right.fill";
    }
    return {};
}

// Besides being a label, this text becomes part of the subject when submit gets none that is long
// enough.
std::string title(VexaFeedbackKind kind, VexaLanguage language) {
    switch (kind) {
        case VexaFeedbackKind::bug:
            return vexaText("Bug Report", "Hata Bildirimi", language);
        case VexaFeedbackKind::feature:
            return vexaText("Feature & Improvement", "Özellik & İyileştirme", language);
        case VexaFeedbackKind::newApp:
            return vexaText("New App Idea", "Yeni Program Fikri", language);
        case VexaFeedbackKind::general:
            return vexaText("General Feedback", "Genel Görüş", language);
    }
    return {};
}

}  // namespace vexa_feedback_kind

std::string VexaFeedbackScreenshot::formattedSize() const {
    return VexaByteFormatter::format(static_cast<std::int64_t>(data.size()));
}

// The base class takes its English text before text is moved into text_, because bases are
// initialised ahead of members.
VexaFeedbackError::VexaFeedbackError(Kind kind, int number, std::string text)
    : VexaLocalizedError(describe(kind, number, text, VexaLanguage::en)),
      kind_(kind),
      number_(number),
      text_(std::move(text)) {}

VexaFeedbackError VexaFeedbackError::tooManyScreenshots(int max) {
    return {Kind::tooManyScreenshots, max, {}};
}
VexaFeedbackError VexaFeedbackError::screenshotTooLarge(int maxMB) {
    return {Kind::screenshotTooLarge, maxMB, {}};
}
VexaFeedbackError VexaFeedbackError::serverRejected(std::string text) {
    return {Kind::serverRejected, 0, std::move(text)};
}
VexaFeedbackError VexaFeedbackError::networkFailure(std::string detail) {
    return {Kind::networkFailure, 0, std::move(detail)};
}
VexaFeedbackError VexaFeedbackError::invalidEndpoint() { return {Kind::invalidEndpoint, 0, {}}; }
VexaFeedbackError VexaFeedbackError::invalidEmail() { return {Kind::invalidEmail, 0, {}}; }
VexaFeedbackError VexaFeedbackError::messageTooShort() { return {Kind::messageTooShort, 0, {}}; }

std::string VexaFeedbackError::errorDescription() const {
    return localizedDescription(VexaLanguage::current());
}

// Rebuilt from the stored kind, number and text, so the language can differ from the English text
// made at construction. A networkFailure detail stays in the language it was written in.
std::string VexaFeedbackError::localizedDescription(VexaLanguage language) const {
    return describe(kind_, number_, text_, language);
}

namespace VexaFeedbackService {

// The first candidate that is not blank wins: the override, then the environment variable, then
// the stored preference, then the built-in default. A value of spaces counts as unset, so it
// cannot hide a later candidate.
std::string resolvedBaseURL(std::optional<std::string_view> override) {
    // Declared outside the candidate list because candidates[2] is a view into it; the string has
    // to live until the loop has returned its copy.
    std::optional<std::string> stored;
    const char* environment = std::getenv(std::string(baseURLEnvironmentVariable).c_str());
    std::optional<std::string_view> candidates[3] = {override, std::nullopt, std::nullopt};
    if (environment) candidates[1] = environment;
    stored = VexaUserDefaults::standard().string(baseURLDefaultsKey);
    if (stored) candidates[2] = *stored;
    for (const auto& candidate : candidates) {
        if (!candidate) continue;
        const std::string_view trimmed = vexa_unicode::trimmed(*candidate);
        if (!trimmed.empty()) return std::string(vexa_ascii::trimmedOfSlashes(trimmed));
    }
    return std::string(defaultBaseURL);
}

// Keeps letters, combining marks and numbers of any script and drops the rest, spaces and
// punctuation included: "My App 2!" becomes "myapp2". A name without such characters gives an
// empty slug, which webFeedbackURL and the form builder both leave out.
std::string normalizedAppSlug(std::string_view appName) {
    const std::string lower = vexa_unicode::lowercased(appName);
    std::string slug;
    std::int32_t offset = 0;
    const auto length = static_cast<std::int32_t>(lower.size());
    while (offset < length) {
        const std::int32_t start = offset;
        UChar32 scalar = 0;
        // U8_NEXT moves offset past one code point and sets scalar negative for malformed UTF-8,
        // which is then skipped. ICU indexes with signed 32-bit integers, hence the type of length
        // and offset.
        U8_NEXT(lower.data(), offset, length, scalar);
        if (scalar < 0) continue;
        const auto category = U_GET_GC_MASK(scalar);
        if ((category & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0) {
            // Copies the original bytes from start to offset, so a multi-byte character is kept
            // whole without encoding it again.
            slug.append(lower, static_cast<std::size_t>(start),
                        static_cast<std::size_t>(offset - start));
        }
    }
    return slug;
}

std::string currentOSDescription() {
    utsname name{};
    if (::uname(&name) != 0) return "Linux";
    // Only the numeric major.minor.patch of the kernel release.
    std::string release;
    int dots = 0;
    for (const char c : std::string_view(name.release)) {
        // The third dot or the first character that is neither digit nor dot ends the copy:
        // "5.15.0-91-generic" gives "5.15.0". This leaves the distribution's build suffix out of
        // what is sent.
        if (c == '.') {
            if (++dots == 3) break;
        } else if (c < '0' || c > '9') {
            break;
        }
        release += c;
    }
    return "Linux " + release + " (" + name.machine + ")";
}

// The name comes from glibc's program_invocation_short_name, which is the invoked name without its
// directory. The fallback is used only when that name is blank.
std::string resolvedCurrentAppName(std::string_view fallback) {
    const std::string_view processName = vexa_unicode::trimmed(program_invocation_short_name);
    return std::string(processName.empty() ? fallback : processName);
}

// Returns nullopt when the resulting address does not parse or is not HTTP or HTTPS. The app and
// version parameters are left out when they would be empty, while type, source and os are present
// in every address.
std::optional<std::string> webFeedbackURL(std::string_view appName, const VexaAppVersion& version,
                                          VexaFeedbackKind kind, VexaLanguage language,
                                          std::optional<std::string_view> baseURL) {
    // Turkish has its own page path; other languages use their raw value as the first path
    // segment, followed by "/feedback".
    const std::string path = language == VexaLanguage::tr
                                 ? std::string("/tr/geri-bildirim")
                                 : "/" + std::string(language.rawValue()) + "/feedback";
    std::string url = resolvedBaseURL(baseURL) + path;
    const auto parsed = VexaURL::parse(url);
    // A base address that already holds "?" or "#" is refused, because the path and the parameters
    // appended below would land inside its query or fragment.
    if (!parsed || !parsed->isHTTPOrHTTPS() || url.find_first_of("?#") != std::string::npos) {
        return std::nullopt;
    }
    url += "?type=" + vexaPercentEncodedQueryValue(vexa_feedback_kind::rawValue(kind));
    url += "&source=desktop_app";
    url += "&os=" + vexaPercentEncodedQueryValue(currentOSDescription());
    if (const auto slug = normalizedAppSlug(appName); !slug.empty()) {
        url += "&app=" + vexaPercentEncodedQueryValue(slug);
    }
    if (!version.shortVersion.empty()) {
        url += "&version=" + vexaPercentEncodedQueryValue(version.shortVersion);
    }
    return url;
}

// An address that cannot be built gives a default BrowserOpening and nothing is opened. Otherwise
// the address is returned even when opening failed, so that a caller can still show it, for
// instance through noBrowserMessage.
BrowserOpening openInBrowser(std::string_view appName, const VexaAppVersion& version,
                             VexaFeedbackKind kind, VexaLanguage language,
                             std::optional<std::string_view> baseURL) {
    auto url = webFeedbackURL(appName, version, kind, language, baseURL);
    if (!url) return {};
    // The opener needs the string, so this runs before the address is moved into the result.
    const bool opened = vexa_url_opener::openAwaitingVerdict(*url);
    return {std::move(*url), opened};
}

std::string noBrowserMessage(std::string_view url, VexaLanguage language) {
    return vexaText("No browser could be opened. Copy this address into one: ",
                    "Hiçbir tarayıcı açılamadı. Bu adresi bir tarayıcıya kopyalayın: ", language) +
           std::string(url);
}

// A file that cannot be opened or read, or is not a regular file, gives nullopt; one that is too
// large throws, so the user can be told the reason.
std::optional<VexaFeedbackScreenshot> screenshotFromFile(const std::filesystem::path& file) {
    // O_NONBLOCK: opening a fifo must not hang; fstat then refuses anything but a regular file.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    // The check is made on the open descriptor rather than the path, so the file examined is the
    // same one that is read, even if the path is replaced meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    if (info.st_size > maxScreenshotBytes) {
        ::close(fd);
        // The 5 is only the number of megabytes printed in the message. It is separate from
        // maxScreenshotBytes, so a new limit has to be entered here, below and in submit too.
        throw VexaFeedbackError::screenshotTooLarge(5);
    }
    std::string data;
    char buffer[65536];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
        data.append(buffer, static_cast<std::size_t>(got));
        // A file that grew after the check is still held to the limit.
        if (static_cast<std::int64_t>(data.size()) > maxScreenshotBytes) {
            ::close(fd);
            throw VexaFeedbackError::screenshotTooLarge(5);
        }
    }
    ::close(fd);
    // The loop ends with 0 at the end of the file and with a negative value on a read error; in
    // the second case the partial data is discarded.
    if (got < 0) return std::nullopt;
    // The type comes from the file name alone, not from the content. Case does not matter, so
    // ".JPG" gives image/jpeg, and an unlisted or absent extension gives image/png.
    std::string extension = vexa_unicode::lowercased(file.extension().string());
    std::string mime = "image/png";
    if (extension == ".jpg" || extension == ".jpeg")
        mime = "image/jpeg";
    else if (extension == ".gif")
        mime = "image/gif";
    else if (extension == ".webp")
        mime = "image/webp";
    // Only the last path component is kept, so the user's directory names are not part of the
    // upload.
    return VexaFeedbackScreenshot{vexa_json::makeUUID(), file.filename().string(), mime,
                                  std::move(data)};
}

// Writes the fields first and the screenshots after them, each part opened by "--" plus the
// boundary and ended by CRLF. The boundary has to be the one named in the Content-Type header and
// must not occur within a value or an image.
std::string buildMultipartBody(std::string_view boundary,
                               const std::vector<std::pair<std::string, std::string>>& fields,
                               const std::vector<VexaFeedbackScreenshot>& screenshots) {
    std::string body;
    const std::string separator = "--" + std::string(boundary) + "\r\n";
    for (const auto& [name, value] : fields) {
        // Optional values such as the sender name are omitted entirely rather than sent as empty
        // parts.
        if (value.empty()) continue;
        body += separator;
        body += "Content-Disposition: form-data; name=\"" + name + "\"\r\n\r\n";
        body += value + "\r\n";
    }
    for (const auto& screenshot : screenshots) {
        body += separator;
        body += "Content-Disposition: form-data; name=\"screenshots[]\"; filename=\"" +
                sanitizedFilename(screenshot.filename) + "\"\r\n";
        body += "Content-Type: " + screenshot.mimeType + "\r\n\r\n";
        // The image bytes are appended raw; std::string carries its own length, so NUL bytes
        // inside an image do not cut the body short.
        body += screenshot.data;
        body += "\r\n";
    }
    // The trailing "--" marks the end of the whole body. It is written even when there are no
    // parts.
    body += "--" + std::string(boundary) + "--\r\n";
    return body;
}

// Input is checked before any network use, in the order email, message, screenshot count,
// screenshot size, and the first failure is thrown. A receipt is returned only for a success
// status.
VexaFeedbackReceipt submit(std::string_view appName, const VexaAppVersion& version,
                           VexaFeedbackKind kind, std::string_view email,
                           std::string_view senderName, std::string_view subject,
                           std::string_view message,
                           const std::vector<VexaFeedbackScreenshot>& screenshots,
                           VexaLanguage language, std::optional<std::string_view> baseURL,
                           const VexaHTTPTransport& session, std::stop_token stop) {
    const std::string trimmedEmail(vexa_unicode::trimmed(email));
    const std::string trimmedSender(vexa_unicode::trimmed(senderName));
    const std::string trimmedSubject(vexa_unicode::trimmed(subject));
    const std::string trimmedMessage(vexa_unicode::trimmed(message));
    if (trimmedEmail.find('@') == std::string::npos ||
        trimmedEmail.find('.') == std::string::npos ||
        vexa_unicode::graphemeCount(trimmedEmail) < 5) {
        throw VexaFeedbackError::invalidEmail();
    }
    // Length is counted in graphemes after trimming, so surrounding spaces do not help and an
    // accented letter or composed emoji counts as one.
    if (vexa_unicode::graphemeCount(trimmedMessage) < 10) {
        throw VexaFeedbackError::messageTooShort();
    }
    if (screenshots.size() > static_cast<std::size_t>(maxScreenshots)) {
        throw VexaFeedbackError::tooManyScreenshots(maxScreenshots);
    }
    // The size is tested again here because a screenshot can be filled in without going through
    // screenshotFromFile. A file of exactly the limit is accepted.
    for (const auto& screenshot : screenshots) {
        if (static_cast<std::int64_t>(screenshot.data.size()) > maxScreenshotBytes) {
            throw VexaFeedbackError::screenshotTooLarge(5);
        }
    }
    const std::string url = resolvedBaseURL(baseURL) + "/api/v1/feedback";
    const auto parsed = VexaURL::parse(url);
    if (!parsed || !parsed->isHTTPOrHTTPS()) throw VexaFeedbackError::invalidEndpoint();

    // A fresh UUID for each submission makes it practically impossible for the boundary to appear
    // in user text or image data.
    const std::string boundary = "VexaFeedback-" + vexa_json::makeUUID();
    // A subject shorter than three characters is replaced: "Hi" sent as a bug report from an app
    // named Foo in English becomes "Foo — Bug Report".
    const std::string finalSubject =
        vexa_unicode::graphemeCount(trimmedSubject) >= 3
            ? trimmedSubject
            : std::string(appName) + " — " + vexa_feedback_kind::title(kind, language);
    // An idea for a new app is filed under the fixed slug "new_app", because it does not concern
    // the running program; program_name still tells which app it was sent from.
    const std::vector<std::pair<std::string, std::string>> fields{
        {"type", std::string(vexa_feedback_kind::rawValue(kind))},
        {"program_slug",
         kind == VexaFeedbackKind::newApp ? std::string("new_app") : normalizedAppSlug(appName)},
        {"program_name", std::string(appName)},
        {"email", trimmedEmail},
        {"sender_name", trimmedSender},
        {"subject", finalSubject},
        {"message", trimmedMessage},
        {"app_version", version.shortVersion},
        {"os_info", currentOSDescription()},
        {"locale", std::string(language.rawValue())},
        {"source", "desktop_app"},
    };

    VexaHTTPRequest request;
    request.method = "POST";
    request.url = url;
    request.timeout = std::chrono::seconds(25);
    request.headers.add("Content-Type", "multipart/form-data; boundary=" + boundary);
    request.headers.add("Accept", "application/json");
    // A header value cannot carry line breaks; they are dropped from the app name here.
    std::string agent = "Trelvin/" + std::string(appName) + " VexaKit";
    std::erase_if(agent, [](char c) { return c == '\r' || c == '\n'; });
    request.headers.add("User-Agent", agent);
    request.body = buildMultipartBody(boundary, fields, screenshots);

    VexaHTTPResponse response;
    try {
        // A transport error is reworded in the caller's language and wrapped, so that callers
        // handle one error type for it. Other exceptions pass through unchanged.
        response = session.send(request, std::move(stop));
    } catch (const VexaHTTPError& error) {
        throw VexaFeedbackError::networkFailure(error.localizedDescription(language));
    }
    if (response.statusCode == 0) throw VexaFeedbackError::networkFailure("Invalid HTTP response");
    const Json answer = vexa_json::parseOrDiscarded(response.body);
    if (response.isSuccess()) {
        const std::string thanks =
            vexaText("Thank you! Your feedback has been received.",
                     "Teşekkürler! Geri bildiriminiz bize ulaştı.", language);
        // The receipt starts with usable defaults, and each server value replaces its own only
        // when present with the right JSON type. An attachments_count sent as the string "2" is
        // ignored, and the number of screenshots sent stands.
        VexaFeedbackReceipt receipt{"VEXA-FB-OK", static_cast<std::int64_t>(screenshots.size()),
                                    thanks};
        if (answer.is_object()) {
            if (const auto code = answer.find("reference_code");
                code != answer.end() && code->is_string()) {
                receipt.referenceCode = code->get<std::string>();
            }
            if (const auto count = answer.find("attachments_count");
                count != answer.end() && count->is_number_integer()) {
                receipt.attachmentsCount = count->get<std::int64_t>();
            }
            if (const auto text = answer.find("message");
                text != answer.end() && text->is_string()) {
                receipt.message = text->get<std::string>();
            }
        }
        return receipt;
    }
    // A non-empty message from the server explains the refusal best. Without one, for example when
    // a 502 answer carries an HTML page, the error reads "HTTP 502".
    if (answer.is_object()) {
        if (const auto text = answer.find("message");
            text != answer.end() && text->is_string() &&
            !text->get_ref<const std::string&>().empty()) {
            throw VexaFeedbackError::serverRejected(text->get<std::string>());
        }
    }
    throw VexaFeedbackError::serverRejected("HTTP " + std::to_string(response.statusCode));
}

}  // namespace VexaFeedbackService
