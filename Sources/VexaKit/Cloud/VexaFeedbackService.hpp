// Sends a bug report, feature request, new-app idea or general feedback to the maker's website
// as one multipart upload with up to five screenshots, or opens the website's feedback form in
// the browser instead. Stateless: every call resolves the server address anew.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "VexaKit/Cloud/VexaHTTPTransport.hpp"
#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/Localization/VexaLocalizedError.hpp"
#include "VexaKit/Utilities/VexaAppVersion.hpp"

enum class VexaFeedbackKind { bug, feature, newApp, general };

namespace vexa_feedback_kind {
// "bug", "feature", "new_app", "general".
std::string_view rawValue(VexaFeedbackKind kind);
std::optional<VexaFeedbackKind> fromRaw(std::string_view raw);
const std::vector<VexaFeedbackKind>& allCases();
// The name of the icon shown for the kind.
std::string_view symbolName(VexaFeedbackKind kind);
std::string title(VexaFeedbackKind kind, VexaLanguage language);
}  // namespace vexa_feedback_kind

struct VexaFeedbackScreenshot {
    std::string id;
    std::string filename;
    std::string mimeType;
    std::string data;

    std::string formattedSize() const;
};

struct VexaFeedbackReceipt {
    std::string referenceCode;
    std::int64_t attachmentsCount = 0;
    std::string message;

    bool operator==(const VexaFeedbackReceipt&) const = default;
};

class VexaFeedbackError : public VexaLocalizedError {
public:
    enum class Kind {
        tooManyScreenshots,
        screenshotTooLarge,
        serverRejected,
        networkFailure,
        invalidEndpoint,
        invalidEmail,
        messageTooShort,
    };

    static VexaFeedbackError tooManyScreenshots(int max);
    static VexaFeedbackError screenshotTooLarge(int maxMB);
    static VexaFeedbackError serverRejected(std::string text);
    static VexaFeedbackError networkFailure(std::string detail);
    static VexaFeedbackError invalidEndpoint();
    static VexaFeedbackError invalidEmail();
    static VexaFeedbackError messageTooShort();

    Kind kind() const { return kind_; }
    int number() const { return number_; }
    const std::string& text() const { return text_; }

    // In the current interface language.
    std::string errorDescription() const;
    std::string localizedDescription(VexaLanguage language) const override;

private:
    VexaFeedbackError(Kind kind, int number, std::string text);

    Kind kind_;
    int number_ = 0;
    std::string text_;
};

namespace VexaFeedbackService {

inline constexpr std::string_view defaultBaseURL = "https://www.trelvin.example";
inline constexpr std::string_view defaultHost = "www.trelvin.example";
inline constexpr std::string_view baseURLDefaultsKey = "com.trelvin.feedbackBaseURL";
inline constexpr std::string_view baseURLEnvironmentVariable = "TRELVIN_FEEDBACK_BASE_URL";
inline constexpr int maxScreenshots = 5;
inline constexpr std::int64_t maxScreenshotBytes = 5'242'880;

// The override, the environment variable, then the user default: the first that is not blank,
// trimmed of blanks and of "/" at both ends; else the built-in address.
std::string resolvedBaseURL(std::optional<std::string_view> override = std::nullopt);
// Lower-cased, keeping only letters, marks and digits of every script.
std::string normalizedAppSlug(std::string_view appName);
// "Linux " + kernel version + " (" + machine + ")".
std::string currentOSDescription();
// The program's name, trimmed; the fallback when it is blank.
std::string resolvedCurrentAppName(std::string_view fallback = "Trelvin");

std::optional<std::string> webFeedbackURL(std::string_view appName, const VexaAppVersion& version,
                                          VexaFeedbackKind kind, VexaLanguage language,
                                          std::optional<std::string_view> baseURL = std::nullopt);
struct BrowserOpening {
    // The form's address; empty when none could be formed, and then nothing was started.
    std::string url;
    bool opened = false;
};

// Opens the web form through the URL opener and waits for the opener's verdict (see
// vexa_url_opener::openAwaitingVerdict): blocks for up to seconds, so call it off the interface
// thread.
BrowserOpening openInBrowser(std::string_view appName, const VexaAppVersion& version,
                             VexaFeedbackKind kind, VexaLanguage language,
                             std::optional<std::string_view> baseURL = std::nullopt);
// What the user is told when no browser opened the form: the address to copy into one.
std::string noBrowserMessage(std::string_view url, VexaLanguage language);

// Reads an image file to attach: absent unless it is a readable regular file (a fifo or device
// is never opened for reading). The size is checked before the bytes are read: over the limit
// throws screenshotTooLarge.
std::optional<VexaFeedbackScreenshot> screenshotFromFile(const std::filesystem::path& file);

std::string buildMultipartBody(std::string_view boundary,
                               const std::vector<std::pair<std::string, std::string>>& fields,
                               const std::vector<VexaFeedbackScreenshot>& screenshots);

// Validates, uploads to <base>/api/v1/feedback and reads the receipt. Throws VexaFeedbackError.
VexaFeedbackReceipt submit(std::string_view appName, const VexaAppVersion& version,
                           VexaFeedbackKind kind, std::string_view email,
                           std::string_view senderName, std::string_view subject,
                           std::string_view message,
                           const std::vector<VexaFeedbackScreenshot>& screenshots,
                           VexaLanguage language, std::optional<std::string_view> baseURL,
                           const VexaHTTPTransport& session, std::stop_token stop = {});

}  // namespace VexaFeedbackService
