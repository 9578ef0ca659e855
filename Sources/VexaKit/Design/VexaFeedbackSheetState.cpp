/*
 * Holds the draft behind the feedback sheet and presents it to QML. Getters convert from the draft
 * when read; actions change it through the sheet rules and then call publish(), which refreshes
 * the thumbnails and emits draftChanged. The typed texts take a shorter path through setText(),
 * each with its own signal. An upload works on copies and runs in the shared VexaFeedbackWork, so
 * its callbacks first check that this object still exists.
 */
#include "VexaKit/Design/VexaFeedbackSheetState.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <vector>

#include "VexaKit/Cloud/VexaHTTPTransport.hpp"
#include "VexaKit/Design/VexaFeedbackWork.hpp"
#include "VexaKit/Design/VexaVersionLogsRules.hpp"
#include "VexaKit/Design/VexaVersionObject.hpp"
#include "VexaKit/Localization/VexaErrorText.hpp"
#include "VexaKit/UI/VexaAsyncTask.hpp"
#include "VexaKit/UI/VexaFeedbackPasteboard.hpp"

namespace {

namespace sheet = vexa_feedback_sheet;

QString q(const std::string& text) { return QString::fromStdString(text); }
// Absent becomes an empty string, so QML needs only one test for nothing to show.
QString q(const std::optional<std::string>& text) { return text ? q(*text) : QString(); }

// Twice the cell's size, for sharp thumbnails on a scaled screen.
QImage thumbnailOf(const std::string& data) {
    // fromRawData() does not copy, so `data` has to outlive the decoding; the decoded image holds
    // its own pixels.
    const QImage image =
        QImage::fromData(QByteArray::fromRawData(data.data(), static_cast<qsizetype>(data.size())));
    if (image.isNull()) return {};
    // Expanding fills the whole target and lets one side run over: an image of 1600 by 800 becomes
    // 272 by 136, not 224 by 112.
    return image.scaled(224, 136, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
}

}  // namespace

VexaFeedbackSheetState::VexaFeedbackSheetState(QObject* parent) : QObject(parent) {}

void VexaFeedbackSheetState::setAppName(const QString& appName) {
    if (appName == appName_) return;
    appName_ = appName;
    emit appNameChanged();
    // The subtitle contains the app's name, so the texts change with it.
    emit textsChanged();
}

void VexaFeedbackSheetState::setLanguage(const QString& language) {
    if (language == language_) return;
    language_ = language;
    emit languageChanged();
    emit textsChanged();
    // Readings of the draft such as referenceText() and sendLabel() are worded in this language
    // too.
    emit draftChanged();
}

void VexaFeedbackSheetState::setBaseURL(const QString& baseURL) {
    if (baseURL == baseURL_) return;
    baseURL_ = baseURL;
    emit baseURLChanged();
}

QString VexaFeedbackSheetState::kind() const {
    return q(std::string(vexa_feedback_kind::rawValue(draft_.kind)));
}

// An unknown kind is ignored and the current choice stays; there is no fallback to another kind.
void VexaFeedbackSheetState::setKind(const QString& kind) {
    const auto chosen = vexa_feedback_kind::fromRaw(kind.toStdString());
    if (!chosen || *chosen == draft_.kind) return;
    draft_.kind = *chosen;
    emit draftChanged();
}

// Shared by the four typed texts: `field` says which member to write and `changed` which signal to
// emit. An equal value emits nothing, so a text field bound both ways does not echo. draftChanged
// is not emitted either, so typing does not make QML read the screenshots again.
void VexaFeedbackSheetState::setText(std::string VexaFeedbackDraft::*field, const QString& value,
                                     void (VexaFeedbackSheetState::*changed)()) {
    std::string text = value.toStdString();
    if (text == draft_.*field) return;
    draft_.*field = std::move(text);
    emit(this->*changed)();
}

QString VexaFeedbackSheetState::email() const { return q(draft_.email); }
void VexaFeedbackSheetState::setEmail(const QString& email) {
    // The field belongs to the base VexaFeedbackNote; a pointer to a base's member converts to one
    // of the derived draft.
    setText(&VexaFeedbackDraft::email, email, &VexaFeedbackSheetState::emailChanged);
}
QString VexaFeedbackSheetState::senderName() const { return q(draft_.senderName); }
void VexaFeedbackSheetState::setSenderName(const QString& senderName) {
    setText(&VexaFeedbackDraft::senderName, senderName, &VexaFeedbackSheetState::senderNameChanged);
}
QString VexaFeedbackSheetState::subject() const { return q(draft_.subject); }
void VexaFeedbackSheetState::setSubject(const QString& subject) {
    setText(&VexaFeedbackDraft::subject, subject, &VexaFeedbackSheetState::subjectChanged);
}
QString VexaFeedbackSheetState::message() const { return q(draft_.message); }
void VexaFeedbackSheetState::setMessage(const QString& message) {
    setText(&VexaFeedbackDraft::message, message, &VexaFeedbackSheetState::messageChanged);
}

// Joins the draft's screenshots, in their order, with the thumbnails publish() prepared. Nothing
// is decoded here, so QML may read the list often.
QList<VexaFeedbackScreenshotItem> VexaFeedbackSheetState::screenshots() const {
    QList<VexaFeedbackScreenshotItem> items;
    for (const auto& screenshot : draft_.screenshots) {
        const auto picture = pictures_.find(screenshot.id);
        items.append(
            VexaFeedbackScreenshotItem(q(screenshot.id), q(screenshot.formattedSize()),
                                       picture != pictures_.end() ? picture->second : QImage()));
    }
    return items;
}

QString VexaFeedbackSheetState::errorMessage() const { return q(draft_.errorMessage); }
QString VexaFeedbackSheetState::statusHint() const { return q(draft_.statusHint); }

QString VexaFeedbackSheetState::receiptMessage() const {
    return draft_.receipt ? q(draft_.receipt->message) : QString();
}

QString VexaFeedbackSheetState::referenceText() const {
    return draft_.receipt ? q(sheet::referenceText(*draft_.receipt, resolvedLanguage()))
                          : QString();
}

QString VexaFeedbackSheetState::attachmentsText() const {
    return draft_.receipt ? q(sheet::attachmentsText(*draft_.receipt)) : QString();
}

// Follows the submitting flag, so the label changes when publish() announces that flag.
QString VexaFeedbackSheetState::sendLabel() const {
    const auto all = sheet::texts(appName_.toStdString(), resolvedLanguage());
    return q(draft_.isSubmitting ? all.sending : all.send);
}

VexaFeedbackSheetTextsItem VexaFeedbackSheetState::texts() const {
    return VexaFeedbackSheetTextsItem(sheet::texts(appName_.toStdString(), resolvedLanguage()));
}

QList<VexaFeedbackKindTile> VexaFeedbackSheetState::kindTiles() const {
    QList<VexaFeedbackKindTile> tiles;
    for (const VexaFeedbackKind kind : vexa_feedback_kind::allCases()) {
        tiles.append(VexaFeedbackKindTile(q(std::string(vexa_feedback_kind::rawValue(kind))),
                                          q(vexa_feedback_kind::title(kind, resolvedLanguage())),
                                          q(std::string(vexa_feedback_kind::symbolName(kind)))));
    }
    return tiles;
}

QString VexaFeedbackSheetState::versionText() const {
    return q(sheet::versionText(appName_.toStdString(), VexaVersionObject::instance().version()));
}

bool VexaFeedbackSheetState::isRightToLeft() const { return resolvedLanguage().isRTL(); }

QString VexaFeedbackSheetState::brandStyle() const {
    return q(vexa_version_logs::brandMark(appName_.toStdString()).style);
}

QString VexaFeedbackSheetState::brandApp() const {
    return q(vexa_version_logs::brandMark(appName_.toStdString()).app);
}

void VexaFeedbackSheetState::pasteFromClipboard() {
    // The language given here words the hints only.
    sheet::pasteScreenshot(draft_, &VexaFeedbackService::readScreenshotFromPasteboard,
                           resolvedLanguage());
    publish();
}

void VexaFeedbackSheetState::beginChoosingFiles() {
    sheet::beginChoosingFiles(draft_);
    publish();
}

// Addresses that are not local files are dropped without a word. The rest keep the order in which
// they were chosen, which decides which ones still fit.
void VexaFeedbackSheetState::addScreenshotFiles(const QList<QUrl>& files) {
    std::vector<std::filesystem::path> paths;
    for (const QUrl& file : files) {
        if (file.isLocalFile()) paths.emplace_back(file.toLocalFile().toStdString());
    }
    sheet::addScreenshotFiles(draft_, paths, &VexaFeedbackService::screenshotFromFile);
    publish();
}

void VexaFeedbackSheetState::removeScreenshot(const QString& id) {
    sheet::removeScreenshot(draft_, id.toStdString());
    publish();
}

// Takes the copy of the note and sets the submitting flag first, then publishes, so the sheet
// shows the sending label before the upload starts. Everything the upload needs is read into
// locals here, because it must not touch this object later.
void VexaFeedbackSheetState::submitFeedback() {
    VexaFeedbackNote submission = sheet::beginSubmission(draft_);
    publish();
    const std::string appName = appName_.toStdString();
    const VexaAppVersion version = VexaVersionObject::instance().version();
    const VexaLanguage language = resolvedLanguage();
    const std::string baseURL = baseURL_.toStdString();
    // Turns null when the sheet's state is destroyed, which may happen while the upload is
    // running.
    const QPointer<VexaFeedbackSheetState> self(this);
    // The task is held by VexaFeedbackWork and not by this object, so it is not tied to the
    // sheet's lifetime.
    VexaFeedbackWork::instance().task.start(
        [submission = std::move(submission), appName, version, language,
         baseURL](const VexaAsyncTask::Run& run) {
            // The system's one loader, shared by every sheet; it serves many threads at once.
            static const VexaHTTPTransport transport;
            // Uses only the captured copies. The view of the address points into the closure's own
            // string, which lives through this call.
            return VexaFeedbackService::submit(
                appName, version, submission.kind, submission.email, submission.senderName,
                submission.subject, submission.message, submission.screenshots, language,
                baseURL.empty() ? std::nullopt : std::optional<std::string_view>(baseURL),
                transport, run.stopToken());
        },
        [self](const VexaFeedbackReceipt& receipt) {
            // With the sheet gone there is no draft left to update, so the outcome is dropped.
            if (!self) return;
            sheet::submissionSucceeded(self->draft_, receipt);
            self->publish();
        },
        [self](const std::exception_ptr& error) {
            if (!self) return;
            // Worded in the app's current language, as the other errors are, even when the sheet
            // is set to another one.
            sheet::submissionFailed(self->draft_, vexaUserText(error, VexaLanguage::current()));
            self->publish();
        });
}

// Opens the web form with the kind chosen in the draft; the texts typed so far are not passed
// along.
void VexaFeedbackSheetState::openInBrowser() {
    const std::string baseURL = baseURL_.toStdString();
    vexaOpenFeedbackForm(
        {.appName = appName_.toStdString(),
         .version = VexaVersionObject::instance().version(),
         .kind = draft_.kind,
         .language = resolvedLanguage(),
         .baseURL = baseURL.empty() ? std::nullopt : std::optional<std::string>(baseURL)},
        this, [this](const QString& message) {
            // Sets only the error, so the note and a running upload carry on.
            sheet::browserNotOpened(draft_, message.toStdString());
            publish();
        });
}

// The subject and message have signals of their own, which publish() does not emit. Whether they
// held text is noted before the reset, since afterwards both are empty. Email and sender name are
// kept and need no signal.
void VexaFeedbackSheetState::startAnotherNote() {
    const bool hadSubject = !draft_.subject.empty();
    const bool hadMessage = !draft_.message.empty();
    sheet::startAnotherNote(draft_);
    publish();
    // Emitted after the reset, so a handler reads the emptied text.
    if (hadSubject) emit subjectChanged();
    if (hadMessage) emit messageChanged();
}

// Worked out at each call and not stored, so without a valid code of its own the sheet follows the
// app's language.
VexaLanguage VexaFeedbackSheetState::resolvedLanguage() const {
    return VexaLanguage::fromRawValue(language_.toStdString()).value_or(VexaLanguage::current());
}

// To be called after a rule has changed the draft. It builds the thumbnails into a new map and
// reuses known ones by id: with three attached and one added, only the fourth is decoded, and a
// removed one drops out. An image that failed to decode is kept as a null picture and not tried
// again.
void VexaFeedbackSheetState::publish() {
    std::map<std::string, QImage> pictures;
    for (const auto& screenshot : draft_.screenshots) {
        const auto known = pictures_.find(screenshot.id);
        pictures[screenshot.id] =
            known != pictures_.end() ? known->second : thumbnailOf(screenshot.data);
    }
    // Has to come before the signal, because screenshots() looks the thumbnails up here when QML
    // reads the list again.
    pictures_ = std::move(pictures);
    emit draftChanged();
}
