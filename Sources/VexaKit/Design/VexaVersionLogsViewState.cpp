/*
 * Holds what one version-and-logs view shows and carries out its actions. Log entries go from the
 * active logger through presentLogRow into the list model, while release records are kept raw and
 * turned into rows whenever QML reads them. The setters for app name, logger, folder and fallback
 * records only store and signal; their effect on the lists comes with the next reload. Changing
 * the level reloads the entries itself. Texts are computed on each read, so a property updates
 * only when its notify signal is emitted.
 */
#include "VexaKit/Design/VexaVersionLogsViewState.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>

#include "VexaKit/Design/VexaVersionObject.hpp"

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

const VexaAppVersion& runningVersion() { return VexaVersionObject::instance().version(); }

}  // namespace

// The list model is a member that also has this object as its QObject parent. Members are
// destroyed before the QObject base, so it leaves the parent's child list before the base would
// delete its children.
VexaVersionLogsViewState::VexaVersionLogsViewState(QObject* parent)
    : QObject(parent), entries_(this) {
    // Passes the shared version's signal on, so that QML reads the chip values again when the
    // version is replaced.
    connect(&VexaVersionObject::instance(), &VexaVersionObject::versionChanged, this,
            &VexaVersionLogsViewState::versionChanged);
}

void VexaVersionLogsViewState::setAppName(const QString& appName) {
    if (appName == appName_) return;
    appName_ = appName;
    emit appNameChanged();
    // The heading contains the app name and is notified through textsChanged.
    emit textsChanged();
    // Without a logger of its own the view shows the shared logger of the name.
    if (!logger_) emit loggerChanged();
}

void VexaVersionLogsViewState::setLanguage(const QString& language) {
    if (language == language_) return;
    language_ = language;
    emit languageChanged();
    emit textsChanged();
    // The flag itself has not changed, but copyTitle shares this signal and its text follows the
    // language.
    emit copiedToastChanged();
    // The summaries follow the language; the list itself is not read again.
    emit releasesChanged();
}

void VexaVersionLogsViewState::setLogger(VexaAppLoggerObject* logger) {
    if (logger == logger_) return;
    // Held in a QPointer: if the logger object is destroyed, this becomes null and activeLogger
    // goes back to the shared logger.
    logger_ = logger;
    emit loggerChanged();
}

void VexaVersionLogsViewState::setReleaseLogFolder(const QString& folder) {
    if (folder == releaseLogFolder_) return;
    releaseLogFolder_ = folder;
    emit releaseLogFolderChanged();
}

void VexaVersionLogsViewState::setFallbackReleases(const QVariantList& records) {
    if (records == fallbackReleasesValue_) return;
    fallbackReleasesValue_ = records;
    std::vector<VexaReleaseLogRecord> decoded;
    // The records cross from Qt's variants to the Json type as text, since the record decoder
    // works on Json. With exceptions switched off, a failed parse gives a value that is not an
    // array, and the decoded list stays empty.
    const QByteArray json = QJsonDocument(QJsonArray::fromVariantList(records)).toJson();
    const Json parsed = Json::parse(json.toStdString(), nullptr, false);
    if (parsed.is_array()) {
        for (const Json& item : parsed) {
            // A record that does not decode is left out, as the release log's reader does.
            try {
                decoded.push_back(item.get<VexaReleaseLogRecord>());
            } catch (const Json::exception&) {
            }
        }
    }
    fallbackRecords_ = std::move(decoded);
    emit fallbackReleasesChanged();
}

// A number outside debug to error, such as -1 or 4, is ignored, and so is the level already
// chosen. In both cases nothing is signalled or reloaded.
void VexaVersionLogsViewState::setSelectedMinLevel(int level) {
    const auto chosen = static_cast<VexaLogLevel>(level);
    if (level < static_cast<int>(VexaLogLevel::debug) ||
        level > static_cast<int>(VexaLogLevel::error) || chosen == selectedMinLevel_) {
        return;
    }
    selectedMinLevel_ = chosen;
    emit selectedMinLevelChanged();
    reloadEntries();
}

// Builds the rows from records_ on every read, which is why a language change needs only the
// signal and no second read of the release log.
QList<VexaReleaseRowItem> VexaVersionLogsViewState::releases() const {
    QList<VexaReleaseRowItem> rows;
    const VexaLanguage language = resolvedLanguage();
    for (const auto& record : records_) {
        rows.append(VexaReleaseRowItem(vexa_version_logs::presentReleaseRow(record, language)));
    }
    return rows;
}

QString VexaVersionLogsViewState::copyTitle() const {
    const auto texts = vexa_version_logs::texts(resolvedLanguage());
    return q(copiedToast_ ? texts.copied : texts.copy);
}

VexaVersionLogsTextsItem VexaVersionLogsViewState::texts() const {
    return VexaVersionLogsTextsItem(vexa_version_logs::texts(resolvedLanguage()));
}

QStringList VexaVersionLogsViewState::levelTitles() const {
    QStringList titles;
    for (const auto& option : vexa_version_logs::levelOptions(resolvedLanguage()))
        titles.append(q(option.title));
    return titles;
}

QString VexaVersionLogsViewState::heading() const {
    return q(vexa_version_logs::sheetHeading(appName_.toStdString(), resolvedLanguage()));
}

QString VexaVersionLogsViewState::versionChipValue() const {
    return q(vexa_version_logs::versionChipValue(runningVersion()));
}

QString VexaVersionLogsViewState::buildChipValue() const {
    return q(vexa_version_logs::buildChipValue(runningVersion()));
}

QString VexaVersionLogsViewState::logFileName() const {
    const VexaAppLogger* logger = activeLogger();
    return logger ? q(logger->currentLogFileURL().filename().string()) : QString();
}

QString VexaVersionLogsViewState::brandStyle() const {
    return q(vexa_version_logs::brandMark(appName_.toStdString()).style);
}

QString VexaVersionLogsViewState::brandApp() const {
    return q(vexa_version_logs::brandMark(appName_.toStdString()).app);
}

void VexaVersionLogsViewState::reloadAll() {
    // The name goes in as given: the reader compares it without regard to case.
    std::optional<std::filesystem::path> folder;
    // An empty folder is passed as no folder at all, not as an empty path.
    if (!releaseLogFolder_.isEmpty()) folder = releaseLogFolder_.toStdString();
    records_ = vexa_version_logs::shownReleases(
        VexaReleaseLogReader::loadBundled(appName_.toStdString(), folder), fallbackRecords_);
    emit releasesChanged();
    reloadEntries();
}

void VexaVersionLogsViewState::reloadEntries() {
    std::vector<vexa_version_logs::LogRow> rows;
    // Without an active logger the rows stay empty, and setting them clears the list instead of
    // leaving old entries in it.
    if (const VexaAppLogger* logger = activeLogger()) {
        for (const VexaLogEntry& entry :
             logger->recentEntries(vexa_version_logs::kEntryLimit, selectedMinLevel_)) {
            rows.push_back(vexa_version_logs::presentLogRow(entry));
        }
    }
    entries_.setRows(std::move(rows));
}

void VexaVersionLogsViewState::copyLogs() {
    const VexaAppLogger* logger = activeLogger();
    const std::string text =
        logger ? logger->exportPlainText(vexa_version_logs::kCopyLimit, selectedMinLevel_)
               : std::string();
    // The clipboard belongs to the GUI application. Under a plain QCoreApplication, or with no
    // application object, this step is skipped.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(q(text));
    }
    // The flag stays set after the first copy, so later copies signal nothing.
    if (copiedToast_) return;
    copiedToast_ = true;
    emit copiedToastChanged();
}

void VexaVersionLogsViewState::revealLogFolder() {
    if (const VexaAppLogger* logger = activeLogger()) logger->revealInFinder();
}

void VexaVersionLogsViewState::clearLogs() {
    if (VexaAppLogger* logger = activeLogger()) logger->clear();
    reloadEntries();
}

// The code must equal a raw value exactly, as "pt-BR" does. An empty or unknown code gives the
// program's current language.
VexaLanguage VexaVersionLogsViewState::resolvedLanguage() const {
    return VexaLanguage::fromRawValue(language_.toStdString()).value_or(VexaLanguage::current());
}

// A logger set on the view wins over the shared one of the app name. Callers must check for null,
// which is returned when neither is given.
VexaAppLogger* VexaVersionLogsViewState::activeLogger() const {
    if (logger_) return &logger_->logger();
    if (appName_.isEmpty()) return nullptr;
    return &VexaAppLogger::shared(appName_.toStdString());
}
