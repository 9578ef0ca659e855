// Records of the studio as QML reads them: value types over the core's records, one property
// per field, so views bind to `citation.documentTitle` without a JSON detour.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <string>
#include <vector>

#include "VexaLumoCore/Models/LumoConversation.hpp"
#include "VexaLumoCore/Models/LumoPromptTemplate.hpp"

// Wraps a copy of the core record and converts a field each time it is read. A gadget has no
// change signals, so a view sees a changed citation only when it is given a new value.
class LumoCitationItem {
    Q_GADGET
    QML_VALUE_TYPE(citation)
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString documentTitle READ documentTitle)
    Q_PROPERTY(QString filePath READ filePath)
    Q_PROPERTY(QString lineOrPage READ lineOrPage)
    Q_PROPERTY(QString excerpt READ excerpt)
    Q_PROPERTY(double score READ score)

public:
    // Gives an item over a default record, for places where Qt creates a value before one is
    // assigned.
    LumoCitationItem() = default;
    // Taken by value and then moved, so a caller that passes a temporary pays for no copy of the
    // strings.
    explicit LumoCitationItem(LumoCitation record) : record_(std::move(record)) {}

    // The reference points into this item and is valid only as long as the item lives.
    const LumoCitation& record() const { return record_; }

    // Like the other text getters here, decodes UTF-8 into a new string on every call.
    QString id() const { return QString::fromStdString(record_.id); }
    QString documentTitle() const { return QString::fromStdString(record_.documentTitle); }
    QString filePath() const { return QString::fromStdString(record_.filePath); }
    QString lineOrPage() const { return QString::fromStdString(record_.lineOrPage); }
    QString excerpt() const { return QString::fromStdString(record_.excerpt); }
    double score() const { return record_.score; }

    // Compares the wrapped records, so two separately made items over equal citations are equal.
    bool operator==(const LumoCitationItem&) const = default;

private:
    LumoCitation record_;
};

// Built like the citation item: one record held by value, with the numbers passed through
// unchanged and the model name converted on each read.
class LumoInferenceMetricsItem {
    Q_GADGET
    QML_VALUE_TYPE(inferenceMetrics)
    Q_PROPERTY(double ttftMs READ ttftMs)
    Q_PROPERTY(double tokensPerSecond READ tokensPerSecond)
    Q_PROPERTY(qint64 completionTokens READ completionTokens)
    Q_PROPERTY(qint64 promptTokens READ promptTokens)
    Q_PROPERTY(double totalDurationMs READ totalDurationMs)
    Q_PROPERTY(QString modelName READ modelName)

public:
    LumoInferenceMetricsItem() = default;
    explicit LumoInferenceMetricsItem(LumoInferenceMetrics record) : record_(std::move(record)) {}

    const LumoInferenceMetrics& record() const { return record_; }

    double ttftMs() const { return record_.ttftMs; }
    double tokensPerSecond() const { return record_.tokensPerSecond; }
    // Token counts stay 64-bit up to QML, where a JavaScript number holds whole values exactly up
    // to 2^53.
    qint64 completionTokens() const { return record_.completionTokens; }
    qint64 promptTokens() const { return record_.promptTokens; }
    double totalDurationMs() const { return record_.totalDurationMs; }
    QString modelName() const { return QString::fromStdString(record_.modelName); }

    bool operator==(const LumoInferenceMetricsItem&) const = default;

private:
    LumoInferenceMetrics record_;
};

namespace lumo_qt {

inline QString text(const std::string& value) { return QString::fromStdString(value); }
QStringList texts(const std::vector<std::string>& values);
// The result is in UTC, so code that formats it for local display has to convert it.
QDateTime dateTime(vexa_json::SysSeconds time);
// Undefined when absent.
QVariant optionalDateTime(const std::optional<vexa_json::SysSeconds>& time);
// Zero is a value, not an absence: 0.0 gives a valid number, and only an empty optional gives
// undefined.
QVariant optionalNumber(const std::optional<double>& value);

// An absent value reads as undefined in QML.
inline QVariant optionalText(const std::optional<std::string>& text) {
    return text ? QVariant(QString::fromStdString(*text)) : QVariant();
}

// `Item` is named by the caller and `Record` is deduced from the argument. `Item` must be
// constructible from a `Record` and usable in a QVariant, as the gadgets in this header are.
template <class Item, class Record>
QVariant optionalItem(const std::optional<Record>& record) {
    return record ? QVariant::fromValue(Item(*record)) : QVariant();
}

// Keeps the order of the records and gives one item for each, so an index in the list matches the
// index in the vector. An item that wraps its record copies it here.
template <class Item, class Record>
QList<Item> items(const std::vector<Record>& records) {
    QList<Item> list;
    list.reserve(static_cast<qsizetype>(records.size()));
    for (const Record& record : records) list.append(Item(record));
    return list;
}

}  // namespace lumo_qt

// One conversation's own fields, without its messages.
class LumoConversationItem {
    // Unlike the citation item, this one converts its fields once, when constructed. Reads then
    // return Qt strings and lists that share their data, which suits rows that are read often.
    Q_GADGET
    QML_VALUE_TYPE(conversation)
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString title READ title)
    Q_PROPERTY(QString modelName READ modelName)
    Q_PROPERTY(QString provider READ provider)
    Q_PROPERTY(QString systemPrompt READ systemPrompt)
    Q_PROPERTY(QStringList activeCollectionIDs READ activeCollectionIDs)
    Q_PROPERTY(bool isPinned READ isPinned)
    Q_PROPERTY(QDateTime createdAt READ createdAt)
    Q_PROPERTY(QDateTime updatedAt READ updatedAt)
    Q_PROPERTY(int messageCount READ messageCount)

public:
    LumoConversationItem() = default;
    explicit LumoConversationItem(const LumoConversation& record);

    QString id() const { return id_; }
    QString title() const { return title_; }
    QString modelName() const { return modelName_; }
    QString provider() const { return provider_; }
    QString systemPrompt() const { return systemPrompt_; }
    QStringList activeCollectionIDs() const { return activeCollectionIDs_; }
    bool isPinned() const { return isPinned_; }
    QDateTime createdAt() const { return createdAt_; }
    QDateTime updatedAt() const { return updatedAt_; }
    // Counted when the item was made; it does not follow messages added to the conversation later.
    int messageCount() const { return messageCount_; }

    // Sees the message count but not the messages: an edit that leaves the count and the other
    // fields alone compares equal.
    bool operator==(const LumoConversationItem&) const = default;

private:
    QString id_, title_, modelName_, provider_, systemPrompt_;
    QStringList activeCollectionIDs_;
    // Without the initial values here and on the count, a default-constructed item would hold
    // indeterminate ones.
    bool isPinned_ = false;
    QDateTime createdAt_, updatedAt_;
    int messageCount_ = 0;
};

// One turn of a chat as the message list shows it. `metrics` is a LumoInferenceMetricsItem, or
// undefined while absent. `isUnfinished` marks an answer whose stream ended in an error after
// some text; it is known for this run only, the stored message being the text alone.
class LumoMessageItem {
    // Holds a full copy of the message, with its text, reasoning and citations, so copying the
    // item copies all of them.
    Q_GADGET
    QML_VALUE_TYPE(message)
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString role READ role)
    Q_PROPERTY(QString content READ content)
    Q_PROPERTY(QString reasoningContent READ reasoningContent)
    Q_PROPERTY(QList<LumoCitationItem> citations READ citations)
    Q_PROPERTY(QVariant metrics READ metrics)
    Q_PROPERTY(QDateTime createdAt READ createdAt)
    Q_PROPERTY(bool isUnfinished READ isUnfinished)

public:
    LumoMessageItem() = default;
    // The flag comes from the caller because the record has no part in it; leaving it out means
    // the answer is treated as finished.
    explicit LumoMessageItem(const LumoMessage& record, bool isUnfinished = false)
        : record_(record), isUnfinished_(isUnfinished) {}

    QString id() const { return QString::fromStdString(record_.id); }
    QString role() const { return QString::fromUtf8(toRaw(record_.role)); }
    QString content() const { return QString::fromStdString(record_.content); }
    QString reasoningContent() const { return QString::fromStdString(record_.reasoningContent); }
    // Builds the whole list on every read. A loop over 5 citations that reads this property again
    // for each one converts 25 records, so it is cheaper to read the list once and keep it.
    QList<LumoCitationItem> citations() const {
        return lumo_qt::items<LumoCitationItem>(record_.citations);
    }
    // Makes a new item on each read as well; test for undefined before using its fields.
    QVariant metrics() const {
        return lumo_qt::optionalItem<LumoInferenceMetricsItem>(record_.metrics);
    }
    QDateTime createdAt() const { return lumo_qt::dateTime(record_.createdAt); }
    bool isUnfinished() const { return isUnfinished_; }

    // Includes the flag, so the same message before and after being marked unfinished counts as
    // changed.
    bool operator==(const LumoMessageItem&) const = default;

private:
    LumoMessage record_;
    bool isUnfinished_ = false;
};

// One row of the prompt-template picker or card of the welcome grid, in the language it was
// made for. The description is the request line the template inserts, without its blank lines.
class LumoPromptTemplateItem {
    // Holds finished text and no language, so items made for two languages are equal wherever
    // their texts agree.
    Q_GADGET
    QML_VALUE_TYPE(promptTemplate)
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString title READ title)
    Q_PROPERTY(QString iconName READ iconName)
    Q_PROPERTY(QString description READ description)

public:
    LumoPromptTemplateItem() = default;
    LumoPromptTemplateItem(const LumoPromptTemplate& record, VexaLanguage language);

    QString id() const { return id_; }
    QString title() const { return title_; }
    QString iconName() const { return iconName_; }
    QString description() const { return description_; }

    bool operator==(const LumoPromptTemplateItem&) const = default;

private:
    QString id_, title_, iconName_, description_;
};
