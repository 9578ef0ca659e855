/*
 * Applies the form's actions to a draft the caller owns and builds the texts the sheet shows. The
 * functions keep no state: they report by writing the draft's error, hint, receipt and submitting
 * flag, and the caller has to publish the draft afterwards. Clipboard and file access come in as
 * callbacks, which keeps the rules free of Qt. A submission goes through beginSubmission() and
 * then one of the two outcome functions, which both clear the submitting flag.
 */
#include "VexaKit/Design/VexaFeedbackSheetRules.hpp"

#include <algorithm>

#include "VexaKit/Localization/VexaLocalization.hpp"

namespace vexa_feedback_sheet {

namespace {

namespace Feedback = VexaFeedbackService;

// Checked before each read, so with five attached a sixth image is not even loaded.
bool isFull(const VexaFeedbackDraft& draft) {
    return draft.screenshots.size() >= static_cast<std::size_t>(Feedback::maxScreenshots);
}

// Takes no language, unlike the hints: the wording is left to errorDescription().
std::string tooManyText() {
    return VexaFeedbackError::tooManyScreenshots(Feedback::maxScreenshots).errorDescription();
}

// The 5 is written out here, apart from maxScreenshotBytes; if that limit changes, this has to
// follow.
std::string tooLargeText() { return VexaFeedbackError::screenshotTooLarge(5).errorDescription(); }

}  // namespace

VexaFeedbackSheetTexts texts(std::string_view appName, VexaLanguage language) {
    // Binds the sheet's language, so an entry below gives only its English and Turkish wording, in
    // that order.
    const auto t = [language](std::string_view en, std::string_view tr) {
        return vexaText(en, tr, language);
    };
    // A string_view cannot be joined to text with +, so the name is copied into a string first.
    const std::string app(appName);
    // Designated initializers must follow the order in which the struct declares its fields; a new
    // text goes in the same place in both.
    return {
        .title = t("We continuously improve our programs by listening to you",
                   "Sizi dinleyerek programlarımızı sürekli geliştiriyoruz"),
        .subtitle = t("Spotted a bug in " + app +
                          ", have a feature wish, or a new app idea? Share your email and an "
                          "optional screenshot.",
                      app + " içinde bir hata mı gördünüz, özellik öneriniz ya da yeni bir program "
                            "fikriniz mi var? E-postanız ve ekran görüntüsüyle bize yazın."),
        .kindLabel = t("What is this about?", "Konu türü"),
        .emailLabel = t("Your Email *", "E-posta Adresiniz *"),
        .emailPlaceholder = t("you@example.com", "adiniz@ornek.com.tr"),
        .nameLabel = t("Name (optional)", "Adınız (opsiyonel)"),
        .namePlaceholder = t("Optional", "Opsiyonel"),
        .subjectLabel = t("Short Title *", "Kısa Başlık *"),
        .subjectPlaceholder = t("Summarize in one line…", "Konuyu tek cümlede özetleyin…"),
        .detailsLabel = t("Details *", "Detaylar / Fikriniz *"),
        .screenshotsLabel =
            t("Screenshots (optional, up to 5)", "Ekran Görüntüleri (opsiyonel, en fazla 5)"),
        .paste = t("Paste Clipboard", "Panodan Yapıştır"),
        .choose = t("Choose Image…", "Görsel Seç…"),
        .openInBrowser = t("Open in Browser", "Tarayıcıda Aç"),
        .send = t("Send Feedback", "Geri Bildirimi Gönder"),
        .sending = t("Sending…", "Gönderiliyor…"),
        .receiptTitle = t("Thank you for sharing!", "Zaman ayırıp yazdığınız için teşekkürler!"),
        .anotherNote = t("Send Another Note", "Yeni Bildirim Gönder"),
        .done = t("Done", "Tamam"),
        .close = t("Close", "Kapat"),
        .removeScreenshot = t("Remove screenshot", "Ekran görüntüsünü kaldır"),
        // PNG, JPEG, WebP and GIF, in either case of the name's extension.
        .imageFilter = t("Images", "Görseller") +
                       " (*.png *.PNG *.jpg *.JPG *.jpeg *.JPEG *.webp *.WEBP *.gif *.GIF)",
    };
}

// A missing image is only a hint, while a full list or an oversized image is an error. The old
// error goes first, so a successful paste also clears the banner.
void pasteScreenshot(VexaFeedbackDraft& draft, const ClipboardReader& readClipboard,
                     VexaLanguage language) {
    draft.errorMessage.reset();
    if (isFull(draft)) {
        draft.errorMessage = tooManyText();
        return;
    }
    auto screenshot = readClipboard();
    if (!screenshot) {
        draft.statusHint = vexaText(
            "No image found on the clipboard right now. Take a screenshot first, then click "
            "Paste.",
            "Panoda görsel bulunamadı. Önce ekran görüntüsü alıp ardından Panodan Yapıştır'a "
            "tıklayın.",
            language);
        return;
    }
    // The limit itself is allowed: 5,242,880 bytes pass and 5,242,881 are refused.
    if (static_cast<std::int64_t>(screenshot->data.size()) > Feedback::maxScreenshotBytes) {
        draft.errorMessage = tooLargeText();
        return;
    }
    draft.screenshots.push_back(std::move(*screenshot));
    draft.statusHint = vexaText("Screenshot pasted from clipboard.",
                                "Panodaki ekran görüntüsü eklendi.", language);
}

void beginChoosingFiles(VexaFeedbackDraft& draft) { draft.errorMessage.reset(); }

// Leaves an earlier error in place, since beginChoosingFiles() clears it when the chooser opens.
// With four attached and three files chosen, the first good one becomes the fifth and the next is
// refused unread, ending the loop.
void addScreenshotFiles(VexaFeedbackDraft& draft, std::span<const std::filesystem::path> files,
                        const FileReader& readFile) {
    for (const auto& file : files) {
        if (isFull(draft)) {
            draft.errorMessage = tooManyText();
            return;
        }
        std::optional<VexaFeedbackScreenshot> screenshot;
        try {
            screenshot = readFile(file);
        } catch (const VexaFeedbackError& error) {
            // Only the size error is handled here. Another one goes on to the caller, and the
            // files added before it stay in the draft.
            if (error.kind() != VexaFeedbackError::Kind::screenshotTooLarge) throw;
            draft.errorMessage = tooLargeText();
            // The error stays set even if later files are added, so the user learns that one was
            // left out.
            continue;
        }
        if (!screenshot || screenshot->data.empty()) continue;
        draft.screenshots.push_back(std::move(*screenshot));
    }
}

// An id that matches nothing leaves the list unchanged.
void removeScreenshot(VexaFeedbackDraft& draft, std::string_view id) {
    std::erase_if(draft.screenshots,
                  [id](const VexaFeedbackScreenshot& screenshot) { return screenshot.id == id; });
}

VexaFeedbackNote beginSubmission(VexaFeedbackDraft& draft) {
    draft.errorMessage.reset();
    draft.isSubmitting = true;
    // Returning the draft as its base type copies only the note; the error, hint, receipt and
    // submitting flag stay behind.
    return draft;
}

// The typed texts and screenshots stay in the draft behind the receipt until startAnotherNote()
// empties them.
void submissionSucceeded(VexaFeedbackDraft& draft, VexaFeedbackReceipt receipt) {
    draft.isSubmitting = false;
    draft.receipt = std::move(receipt);
}

// The note is untouched, so it can be sent again without retyping.
void submissionFailed(VexaFeedbackDraft& draft, std::string message) {
    draft.isSubmitting = false;
    draft.errorMessage = std::move(message);
}

void browserNotOpened(VexaFeedbackDraft& draft, std::string message) {
    draft.errorMessage = std::move(message);
}

void startAnotherNote(VexaFeedbackDraft& draft) {
    // Dropping the receipt is what brings the form back.
    draft.receipt.reset();
    draft.subject.clear();
    draft.message.clear();
    draft.screenshots.clear();
    draft.errorMessage.reset();
}

std::string versionText(std::string_view appName, const VexaAppVersion& version) {
    return std::string(appName) + " v" + version.shortVersion;
}

std::string referenceText(const VexaFeedbackReceipt& receipt, VexaLanguage language) {
    return vexaText("Reference", "Takip Kodu", language) + ": " + receipt.referenceCode;
}

std::string attachmentsText(const VexaFeedbackReceipt& receipt) {
    if (receipt.attachmentsCount < 1) return {};
    return "📷 " + std::to_string(receipt.attachmentsCount);
}

}  // namespace vexa_feedback_sheet
