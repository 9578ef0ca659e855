// The in-app feedback form's values and the rules behind its controls: adding screenshots from
// the clipboard or from files, removing them, a submission's start and outcome, and starting
// another note; plus every text the sheet shows. Qt-free; the sheet's state object holds one
// draft and publishes it.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/Cloud/VexaFeedbackService.hpp"
#include "VexaKit/Localization/VexaLanguage.hpp"
#include "VexaKit/Utilities/VexaAppVersion.hpp"

// What one note sends. The four texts hold exactly what was typed; the service trims and checks
// them on submit.
struct VexaFeedbackNote {
    VexaFeedbackKind kind = VexaFeedbackKind::feature;
    std::string email;
    std::string senderName;
    std::string subject;
    std::string message;
    // In the order added; at most five, each at most 5,242,880 bytes.
    std::vector<VexaFeedbackScreenshot> screenshots;
};

// The note as the form holds it, with what the form shows about it.
struct VexaFeedbackDraft : VexaFeedbackNote {
    bool isSubmitting = false;
    std::optional<std::string> errorMessage;
    std::optional<std::string> statusHint;
    // Present: the sheet shows the receipt instead of the form.
    std::optional<VexaFeedbackReceipt> receipt;
};

struct VexaFeedbackSheetTexts {
    std::string title;
    std::string subtitle;
    std::string kindLabel;
    std::string emailLabel;
    std::string emailPlaceholder;
    std::string nameLabel;
    std::string namePlaceholder;
    std::string subjectLabel;
    std::string subjectPlaceholder;
    std::string detailsLabel;
    std::string screenshotsLabel;
    std::string paste;
    std::string choose;
    std::string openInBrowser;
    std::string send;
    std::string sending;
    std::string receiptTitle;
    std::string anotherNote;
    std::string done;
    std::string close;
    std::string removeScreenshot;
    std::string imageFilter;
};

namespace vexa_feedback_sheet {

VexaFeedbackSheetTexts texts(std::string_view appName, VexaLanguage language);

// The clipboard's image, if any. Errors follow the interface language, the hints the sheet's.
using ClipboardReader = std::function<std::optional<VexaFeedbackScreenshot>()>;
void pasteScreenshot(VexaFeedbackDraft& draft, const ClipboardReader& readClipboard,
                     VexaLanguage language);

// Reads one chosen file: absent when it cannot be read; throws VexaFeedbackError
// (screenshotTooLarge) for one over the limit.
using FileReader =
    std::function<std::optional<VexaFeedbackScreenshot>(const std::filesystem::path&)>;
// The files in the order chosen: unreadable or empty ones are skipped without a word, one over
// the limit sets the error and the rest go on; at five attached the rest are refused.
void addScreenshotFiles(VexaFeedbackDraft& draft, std::span<const std::filesystem::path> files,
                        const FileReader& readFile);

// Clears the error banner as the file chooser opens.
void beginChoosingFiles(VexaFeedbackDraft& draft);

void removeScreenshot(VexaFeedbackDraft& draft, std::string_view id);

// A copy of the note, taken as the upload starts, so later edits leave the upload alone.
VexaFeedbackNote beginSubmission(VexaFeedbackDraft& draft);
void submissionSucceeded(VexaFeedbackDraft& draft, VexaFeedbackReceipt receipt);
void submissionFailed(VexaFeedbackDraft& draft, std::string message);
// No browser opened the web form: the banner says so; the note and a running upload stay.
void browserNotOpened(VexaFeedbackDraft& draft, std::string message);

// Keeps the kind, the sender and the status hint; empties the rest of the note.
void startAnotherNote(VexaFeedbackDraft& draft);

// appName + " v" + short version; never the build.
std::string versionText(std::string_view appName, const VexaAppVersion& version);
// "Reference: " + the code.
std::string referenceText(const VexaFeedbackReceipt& receipt, VexaLanguage language);
// "📷 " + the count, or empty when nothing was attached.
std::string attachmentsText(const VexaFeedbackReceipt& receipt);

}  // namespace vexa_feedback_sheet
