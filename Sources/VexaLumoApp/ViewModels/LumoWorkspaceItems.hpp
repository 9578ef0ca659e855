// Records of the vault, models, tools, gateway and arena workspaces as QML reads them: value
// types over the core's records, one property per field the views show, so a view binds to
// `collection.name` or `log.latencyMs` without a JSON detour.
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

#include "LumoArenaRules.hpp"
#include "LumoStudioItems.hpp"
#include "VexaLumoCore/Engine/MCP/LumoMCPToolResult.hpp"
#include "VexaLumoCore/Models/LumoArena.hpp"
#include "VexaLumoCore/Models/LumoChatRequest.hpp"
#include "VexaLumoCore/Models/LumoGatewayRequestLog.hpp"
#include "VexaLumoCore/Models/LumoMCP.hpp"
#include "VexaLumoCore/Models/LumoMemory.hpp"
#include "VexaLumoCore/Models/LumoModelInfo.hpp"
#include "VexaLumoCore/Models/LumoRAG.hpp"

// Wraps one document record whole and converts a field when its property is read. A gadget has no
// signals, and the properties have neither WRITE nor NOTIFY, so QML sees a fixed copy: a changed
// record reaches a view only as a new item. The other record-wrapping types below work the same
// way.
class LumoRAGDocumentItem {
    Q_GADGET
    QML_VALUE_TYPE(ragDocument)
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString path READ path)
    Q_PROPERTY(QString fileName READ fileName)
    Q_PROPERTY(qint64 chunkCount READ chunkCount)
    Q_PROPERTY(qint64 byteSize READ byteSize)
    Q_PROPERTY(QDateTime indexedAt READ indexedAt)

public:
    // Qt makes value types without arguments, so this constructor must stay beside the explicit
    // one.
    LumoRAGDocumentItem() = default;
    // Taken by value and moved, so a caller that passes a temporary or a moved record copies none
    // of its strings.
    explicit LumoRAGDocumentItem(LumoRAGDocument record) : record_(std::move(record)) {}

    // Makes a new QString from the record's text on each call; a binding that reads it often pays
    // for the conversion each time.
    QString id() const { return lumo_qt::text(record_.id); }
    QString path() const { return lumo_qt::text(record_.path); }
    QString fileName() const { return lumo_qt::text(record_.fileName); }
    qint64 chunkCount() const { return record_.chunkCount; }
    qint64 byteSize() const { return record_.byteSize; }
    QDateTime indexedAt() const { return lumo_qt::dateTime(record_.indexedAt); }

    // Compares the whole record, so a difference in a field without a property counts too. The
    // defaulted operator is deleted if a field's type has no ==, so a field added to the record
    // needs a comparable type.
    bool operator==(const LumoRAGDocumentItem&) const = default;

private:
    LumoRAGDocument record_;
};

// Declared after the document item, as the documents property is a list of them and needs the
// complete type. documentCount is taken from the same vector that documents() converts, so the two
// agree.
class LumoRAGCollectionItem {
    Q_GADGET
    QML_VALUE_TYPE(ragCollection)
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString name READ name)
    Q_PROPERTY(QStringList rootPaths READ rootPaths)
    Q_PROPERTY(QList<LumoRAGDocumentItem> documents READ documents)
    Q_PROPERTY(int documentCount READ documentCount)
    Q_PROPERTY(qint64 totalChunks READ totalChunks)
    Q_PROPERTY(qint64 totalBytes READ totalBytes)
    Q_PROPERTY(QDateTime createdAt READ createdAt)
    Q_PROPERTY(QDateTime updatedAt READ updatedAt)

public:
    LumoRAGCollectionItem() = default;
    explicit LumoRAGCollectionItem(LumoRAGCollection record) : record_(std::move(record)) {}
    // Gives C++ callers the stored record without a round trip through QString. The reference
    // lives as long as this item: one taken from a temporary item dangles once the statement ends.
    const LumoRAGCollection& record() const { return record_; }

    QString id() const { return lumo_qt::text(record_.id); }
    QString name() const { return lumo_qt::text(record_.name); }
    QStringList rootPaths() const { return lumo_qt::texts(record_.rootPaths); }
    // Converts the entire vector on each call: 1,000 documents make 1,000 new items per read. A
    // view that needs the number alone reads documentCount, which makes none.
    QList<LumoRAGDocumentItem> documents() const {
        return lumo_qt::items<LumoRAGDocumentItem>(record_.documents);
    }
    // The size is a size_t; the cast states the narrowing to the property's int, which holds up to
    // 2,147,483,647.
    int documentCount() const { return static_cast<int>(record_.documents.size()); }
    // Both totals come from methods of the record, so how they are summed is changed there, not
    // here.
    qint64 totalChunks() const { return record_.totalChunks(); }
    qint64 totalBytes() const { return record_.totalBytes(); }
    QDateTime createdAt() const { return lumo_qt::dateTime(record_.createdAt); }
    QDateTime updatedAt() const { return lumo_qt::dateTime(record_.updatedAt); }

    bool operator==(const LumoRAGCollectionItem&) const = default;

private:
    LumoRAGCollection record_;
};

// Unlike the items that wrap a record, this one holds converted strings: each text is converted
// once, at construction, and copies of the item then share the QString data.
class LumoRAGChunkItem {
    Q_GADGET
    QML_VALUE_TYPE(ragChunk)
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString collectionID READ collectionID)
    Q_PROPERTY(QString documentID READ documentID)
    Q_PROPERTY(QString filePath READ filePath)
    Q_PROPERTY(QString fileName READ fileName)
    Q_PROPERTY(QString lineOrPage READ lineOrPage)
    Q_PROPERTY(QString content READ content)
    Q_PROPERTY(qint64 tokenCount READ tokenCount)

public:
    LumoRAGChunkItem() = default;
    // By const reference, as the conversion copies the texts anyway and a record passed by value
    // could copy its term frequencies as well. A member added to the class needs its own
    // initializer here, or it keeps its default whatever the record holds.
    explicit LumoRAGChunkItem(const LumoRAGChunk& record)
        : id_(lumo_qt::text(record.id)),
          collectionID_(lumo_qt::text(record.collectionID)),
          documentID_(lumo_qt::text(record.documentID)),
          filePath_(lumo_qt::text(record.filePath)),
          fileName_(lumo_qt::text(record.fileName)),
          lineOrPage_(lumo_qt::text(record.lineOrPage)),
          content_(lumo_qt::text(record.content)),
          tokenCount_(record.tokenCount) {}

    QString id() const { return id_; }
    QString collectionID() const { return collectionID_; }
    QString documentID() const { return documentID_; }
    QString filePath() const { return filePath_; }
    QString fileName() const { return fileName_; }
    QString lineOrPage() const { return lineOrPage_; }
    // The returned QString shares its data with the member, so repeated reads of a long text copy
    // none of it.
    QString content() const { return content_; }
    qint64 tokenCount() const { return tokenCount_; }

    // Two chunks that differ only in their term frequencies are equal here, since the item does
    // not hold them.
    bool operator==(const LumoRAGChunkItem&) const = default;

private:
    // Without the term counts, which no view shows.
    QString id_, collectionID_, documentID_, filePath_, fileName_, lineOrPage_, content_;
    // Without the initializer a default-made item would hold an indeterminate count, and comparing
    // it would read that.
    qint64 tokenCount_ = 0;
};

// The counters of an indexing run as they stood when the record was handed over. The run's later
// steps do not change this item; a view advances by being given a newer one.
class LumoRAGIndexProgressItem {
    Q_GADGET
    QML_VALUE_TYPE(ragIndexProgress)
    Q_PROPERTY(qint64 processedFiles READ processedFiles)
    Q_PROPERTY(qint64 totalFiles READ totalFiles)
    Q_PROPERTY(qint64 indexedFiles READ indexedFiles)
    Q_PROPERTY(qint64 skippedUnchanged READ skippedUnchanged)
    Q_PROPERTY(QString currentFileName READ currentFileName)
    Q_PROPERTY(qint64 totalChunks READ totalChunks)
    Q_PROPERTY(double fractionCompleted READ fractionCompleted)

public:
    LumoRAGIndexProgressItem() = default;
    explicit LumoRAGIndexProgressItem(LumoRAGIndexProgress record) : record_(std::move(record)) {}

    qint64 processedFiles() const { return record_.processedFiles; }
    qint64 totalFiles() const { return record_.totalFiles; }
    qint64 indexedFiles() const { return record_.indexedFiles; }
    qint64 skippedUnchanged() const { return record_.skippedUnchanged; }
    QString currentFileName() const { return lumo_qt::text(record_.currentFileName); }
    qint64 totalChunks() const { return record_.totalChunks; }
    // Asked of the record rather than divided here, so what a run with no files gives is decided
    // in one place.
    double fractionCompleted() const { return record_.fractionCompleted(); }

    bool operator==(const LumoRAGIndexProgressItem&) const = default;

private:
    LumoRAGIndexProgress record_;
};

// Mixes three conversions: plain texts and numbers, a provider given as its raw text, and a date
// that may be absent. The date is a QVariant for that reason, as a QDateTime property could not be
// undefined in QML.
class LumoModelInfoItem {
    Q_GADGET
    QML_VALUE_TYPE(modelInfo)
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString name READ name)
    Q_PROPERTY(QString provider READ provider)
    Q_PROPERTY(qint64 sizeBytes READ sizeBytes)
    Q_PROPERTY(QString quantization READ quantization)
    Q_PROPERTY(QString parameterSize READ parameterSize)
    Q_PROPERTY(QString family READ family)
    Q_PROPERTY(int contextLength READ contextLength)
    Q_PROPERTY(bool isLoaded READ isLoaded)
    Q_PROPERTY(QVariant modifiedAt READ modifiedAt)

public:
    LumoModelInfoItem() = default;
    explicit LumoModelInfoItem(LumoModelInfo record) : record_(std::move(record)) {}

    QString id() const { return lumo_qt::text(record_.id); }
    QString name() const { return lumo_qt::text(record_.name); }
    // The text toRaw gives, read as UTF-8 and not translated here: a key to compare with rather
    // than a label.
    QString provider() const { return QString::fromUtf8(toRaw(record_.provider)); }
    // 64 bits wide, as a model of 4 GiB has 4,294,967,296 bytes, more than a 32-bit int holds. QML
    // reads it as a double, which is exact up to 2^53.
    qint64 sizeBytes() const { return record_.sizeBytes; }
    QString quantization() const { return lumo_qt::text(record_.quantization); }
    QString parameterSize() const { return lumo_qt::text(record_.parameterSize); }
    QString family() const { return lumo_qt::text(record_.family); }
    int contextLength() const { return record_.contextLength; }
    bool isLoaded() const { return record_.isLoaded; }
    // Undefined when the runtime gave no date.
    QVariant modifiedAt() const { return lumo_qt::optionalDateTime(record_.modifiedAt); }

    bool operator==(const LumoModelInfoItem&) const = default;

private:
    LumoModelInfo record_;
};

// One measurement, held whole so that the values shown together belong to the same record. Load,
// temperature and thermal state reach QML as QVariants, so that a missing reading can be told from
// a real 0.
class LumoMemorySnapshotItem {
    Q_GADGET
    QML_VALUE_TYPE(memorySnapshot)
    Q_PROPERTY(qint64 physicalTotalBytes READ physicalTotalBytes)
    Q_PROPERTY(qint64 physicalUsedBytes READ physicalUsedBytes)
    Q_PROPERTY(qint64 compressedBytes READ compressedBytes)
    Q_PROPERTY(qint64 swapUsedBytes READ swapUsedBytes)
    Q_PROPERTY(qint64 swapTotalBytes READ swapTotalBytes)
    Q_PROPERTY(QString pressureLevel READ pressureLevel)
    Q_PROPERTY(bool isRodeDOZRunning READ isRodeDOZRunning)
    Q_PROPERTY(qint64 rodeDOZVirtualPoolBytes READ rodeDOZVirtualPoolBytes)
    Q_PROPERTY(QVariant cpuPercent READ cpuPercent)
    Q_PROPERTY(QVariant gpuPercent READ gpuPercent)
    Q_PROPERTY(QVariant cpuTempCelsius READ cpuTempCelsius)
    Q_PROPERTY(QVariant thermalState READ thermalState)
    Q_PROPERTY(qint64 safeModelBudgetBytes READ safeModelBudgetBytes)
    Q_PROPERTY(QStringList installedBinaries READ installedBinaries)
    Q_PROPERTY(QStringList missingBinaries READ missingBinaries)

public:
    LumoMemorySnapshotItem() = default;
    explicit LumoMemorySnapshotItem(LumoMemorySnapshot record) : record_(std::move(record)) {}

    qint64 physicalTotalBytes() const { return record_.physicalTotalBytes; }
    qint64 physicalUsedBytes() const { return record_.physicalUsedBytes; }
    qint64 compressedBytes() const { return record_.compressedBytes; }
    qint64 swapUsedBytes() const { return record_.swapUsedBytes; }
    qint64 swapTotalBytes() const { return record_.swapTotalBytes; }
    QString pressureLevel() const { return lumo_qt::text(record_.pressureLevel); }
    bool isRodeDOZRunning() const { return record_.isRodeDOZRunning; }
    qint64 rodeDOZVirtualPoolBytes() const { return record_.rodeDOZVirtualPoolBytes; }
    // Undefined while not measured.
    QVariant cpuPercent() const { return lumo_qt::optionalNumber(record_.cpuPercent); }
    // Each reading has its own optional: one may be absent while another is present, so a view
    // tests each for undefined by itself.
    QVariant gpuPercent() const { return lumo_qt::optionalNumber(record_.gpuPercent); }
    QVariant cpuTempCelsius() const { return lumo_qt::optionalNumber(record_.cpuTempCelsius); }
    // Undefined rather than an empty text when absent; pressureLevel above is a plain string and
    // never undefined.
    QVariant thermalState() const { return lumo_qt::optionalText(record_.thermalState); }
    qint64 safeModelBudgetBytes() const { return record_.safeModelBudgetBytes; }
    // The watched executables' names, found and not found, in the engine's order.
    QStringList installedBinaries() const;
    // Both lists are made by a pass over the record on each read, so there is no second copy to
    // keep in step with it.
    QStringList missingBinaries() const;

    bool operator==(const LumoMemorySnapshotItem&) const = default;

private:
    LumoMemorySnapshot record_;
};

// Status, byte counts and fraction come from one record, so a progress bar and the figures beside
// it describe the same moment.
class LumoPullProgressItem {
    Q_GADGET
    QML_VALUE_TYPE(pullProgress)
    Q_PROPERTY(QString status READ status)
    Q_PROPERTY(qint64 completedBytes READ completedBytes)
    Q_PROPERTY(qint64 totalBytes READ totalBytes)
    Q_PROPERTY(double fractionCompleted READ fractionCompleted)

public:
    LumoPullProgressItem() = default;
    explicit LumoPullProgressItem(LumoPullProgress record) : record_(std::move(record)) {}

    QString status() const { return lumo_qt::text(record_.status); }
    qint64 completedBytes() const { return record_.completedBytes; }
    // A plain number, not an optional: a total that is not known cannot show as undefined, only as
    // the number the record holds.
    qint64 totalBytes() const { return record_.totalBytes; }
    // The record's own calculation; how a total of 0 bytes counts is decided there.
    double fractionCompleted() const { return record_.fractionCompleted(); }

    bool operator==(const LumoPullProgressItem&) const = default;

private:
    LumoPullProgress record_;
};

// Declared before the server item, whose discoveredTools property is a list of these.
class LumoMCPToolItem {
    Q_GADGET
    QML_VALUE_TYPE(mcpTool)
    Q_PROPERTY(QString name READ name)
    Q_PROPERTY(QString description READ description)
    Q_PROPERTY(QString inputSchemaJSON READ inputSchemaJSON)

public:
    LumoMCPToolItem() = default;
    explicit LumoMCPToolItem(LumoMCPToolInfo record) : record_(std::move(record)) {}

    QString name() const { return lumo_qt::text(record_.name); }
    QString description() const { return lumo_qt::text(record_.description); }
    // The schema stays JSON text and is not parsed here, so a view that wants its fields has to
    // parse it and allow for text that does not parse.
    QString inputSchemaJSON() const { return lumo_qt::text(record_.inputSchemaJSON); }

    bool operator==(const LumoMCPToolItem&) const = default;

private:
    LumoMCPToolInfo record_;
};

// A server's configuration together with the tools found on it and its last test. QML can only
// read it: a change, such as another isEnabled, is made on a copy of record() and comes back as a
// new item.
class LumoMCPServerItem {
    Q_GADGET
    QML_VALUE_TYPE(mcpServer)
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString name READ name)
    Q_PROPERTY(QString command READ command)
    Q_PROPERTY(QStringList arguments READ arguments)
    Q_PROPERTY(QStringList environmentKeys READ environmentKeys)
    Q_PROPERTY(bool isEnabled READ isEnabled)
    Q_PROPERTY(QList<LumoMCPToolItem> discoveredTools READ discoveredTools)
    Q_PROPERTY(QString lastStatus READ lastStatus)
    Q_PROPERTY(QVariant lastTestedAt READ lastTestedAt)

public:
    LumoMCPServerItem() = default;
    explicit LumoMCPServerItem(LumoMCPServerConfig record) : record_(std::move(record)) {}

    // Refers into this item; a caller that keeps the configuration longer, or changes a field,
    // takes a copy.
    const LumoMCPServerConfig& record() const { return record_; }

    QString id() const { return lumo_qt::text(record_.id); }
    QString name() const { return lumo_qt::text(record_.name); }
    QString command() const { return lumo_qt::text(record_.command); }
    // One entry per argument: joined into one text, an argument that holds a space could no longer
    // be told from two.
    QStringList arguments() const { return lumo_qt::texts(record_.arguments); }
    QStringList environmentKeys() const { return lumo_qt::texts(record_.environmentKeys); }
    bool isEnabled() const { return record_.isEnabled; }
    // The method is const, so the tool records are copied into the items, schema texts included: a
    // server with 30 tools makes 30 such copies per read.
    QList<LumoMCPToolItem> discoveredTools() const {
        return lumo_qt::items<LumoMCPToolItem>(record_.discoveredTools);
    }
    // Plain text whether or not a test took place; lastTestedAt is what tells the two apart.
    QString lastStatus() const { return lumo_qt::text(record_.lastStatus); }
    // Undefined until first tested.
    QVariant lastTestedAt() const { return lumo_qt::optionalDateTime(record_.lastTestedAt); }

    bool operator==(const LumoMCPServerItem&) const = default;

private:
    LumoMCPServerConfig record_;
};

// Carries the tool's complete output. The shortened text for the result panel is made by
// lumo_tool_servers::shownToolResult and is not a property here.
class LumoMCPToolResultItem {
    Q_GADGET
    QML_VALUE_TYPE(mcpToolResult)
    Q_PROPERTY(QString toolName READ toolName)
    Q_PROPERTY(QString output READ output)
    Q_PROPERTY(bool isError READ isError)

public:
    LumoMCPToolResultItem() = default;
    explicit LumoMCPToolResultItem(LumoMCPToolResult record) : record_(std::move(record)) {}

    QString toolName() const { return lumo_qt::text(record_.toolName); }
    // Converts the complete output on each read, so the cost grows with its length and is paid
    // again at each read.
    QString output() const { return lumo_qt::text(record_.output); }
    bool isError() const { return record_.isError; }

    bool operator==(const LumoMCPToolResultItem&) const = default;

private:
    LumoMCPToolResult record_;
};

// None of the properties is a QVariant, so nothing here reads as undefined: a request without a
// model shows the text the record holds for it, not a missing value.
class LumoGatewayRequestLogItem {
    Q_GADGET
    QML_VALUE_TYPE(gatewayRequestLog)
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QDateTime timestamp READ timestamp)
    Q_PROPERTY(QString method READ method)
    Q_PROPERTY(QString path READ path)
    Q_PROPERTY(QString model READ model)
    Q_PROPERTY(qint64 statusCode READ statusCode)
    Q_PROPERTY(double latencyMs READ latencyMs)
    Q_PROPERTY(bool usedRAG READ usedRAG)

public:
    LumoGatewayRequestLogItem() = default;
    explicit LumoGatewayRequestLogItem(LumoGatewayRequestLog record) : record_(std::move(record)) {}

    QString id() const { return lumo_qt::text(record_.id); }
    QDateTime timestamp() const { return lumo_qt::dateTime(record_.timestamp); }
    QString method() const { return lumo_qt::text(record_.method); }
    QString path() const { return lumo_qt::text(record_.path); }
    QString model() const { return lumo_qt::text(record_.model); }
    qint64 statusCode() const { return record_.statusCode; }
    // A double, so that a request of less than a millisecond, such as 0.4, does not read as 0.
    double latencyMs() const { return record_.latencyMs; }
    bool usedRAG() const { return record_.usedRAG; }

    bool operator==(const LumoGatewayRequestLogItem&) const = default;

private:
    LumoGatewayRequestLog record_;
};

// Two answers to one prompt, side A and side B. The metrics are optional for each side separately,
// so a view can show one side finished while the other is not. A vote, or more text in an answer,
// is seen only through a newer item.
class LumoArenaComparisonItem {
    Q_GADGET
    QML_VALUE_TYPE(arenaComparison)
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString prompt READ prompt)
    Q_PROPERTY(QString modelA READ modelA)
    Q_PROPERTY(QString providerA READ providerA)
    Q_PROPERTY(QString modelB READ modelB)
    Q_PROPERTY(QString providerB READ providerB)
    Q_PROPERTY(QString responseA READ responseA)
    Q_PROPERTY(QString reasoningA READ reasoningA)
    Q_PROPERTY(QString responseB READ responseB)
    Q_PROPERTY(QString reasoningB READ reasoningB)
    Q_PROPERTY(QVariant metricsA READ metricsA)
    Q_PROPERTY(QVariant metricsB READ metricsB)
    Q_PROPERTY(QString winner READ winner)
    Q_PROPERTY(QDateTime createdAt READ createdAt)

public:
    LumoArenaComparisonItem() = default;
    explicit LumoArenaComparisonItem(LumoArenaComparison record) : record_(std::move(record)) {}

    QString id() const { return lumo_qt::text(record_.id); }
    QString prompt() const { return lumo_qt::text(record_.prompt); }
    QString modelA() const { return lumo_qt::text(record_.modelA); }
    // Raw text from toRaw, the same form that modelInfo gives for its provider.
    QString providerA() const { return QString::fromUtf8(toRaw(record_.providerA)); }
    QString modelB() const { return lumo_qt::text(record_.modelB); }
    QString providerB() const { return QString::fromUtf8(toRaw(record_.providerB)); }
    QString responseA() const { return lumo_qt::text(record_.responseA); }
    // Kept apart from the response. Both are plain strings, so an empty one does not tell whether
    // the side has finished; its metrics do.
    QString reasoningA() const { return lumo_qt::text(record_.reasoningA); }
    QString responseB() const { return lumo_qt::text(record_.responseB); }
    QString reasoningB() const { return lumo_qt::text(record_.reasoningB); }
    // Undefined until that side finished.
    QVariant metricsA() const {
        // A metrics item inside a QVariant. A view tests it for undefined before it reads a field,
        // as reading a property of undefined is a TypeError in JavaScript.
        return lumo_qt::optionalItem<LumoInferenceMetricsItem>(record_.metricsA);
    }
    QVariant metricsB() const {
        return lumo_qt::optionalItem<LumoInferenceMetricsItem>(record_.metricsB);
    }
    // "modelA", "modelB", "tie", or empty while unvoted.
    QString winner() const {
        // Tested before it is dereferenced, as reading an empty optional is undefined behaviour.
        // The null QString reaches QML as an empty string, so a binding can compare it with text
        // at once.
        return record_.winner ? QString::fromUtf8(toRaw(*record_.winner)) : QString();
    }
    QDateTime createdAt() const { return lumo_qt::dateTime(record_.createdAt); }

    // Both responses and both reasonings take part, so text added to either side makes the item
    // unequal to the one before.
    bool operator==(const LumoArenaComparisonItem&) const = default;

private:
    LumoArenaComparison record_;
};

// One row of the arena's leaderboard: a model and its wins.
class LumoArenaLeaderboardItem {
    Q_GADGET
    QML_VALUE_TYPE(arenaLeaderboardRow)
    Q_PROPERTY(QString model READ model)
    Q_PROPERTY(int wins READ wins)

public:
    LumoArenaLeaderboardItem() = default;
    explicit LumoArenaLeaderboardItem(lumo_arena::LeaderboardRow record)
        : record_(std::move(record)) {}

    // No property gives a rank; a view that shows one takes it from the row's position in its
    // list.
    QString model() const { return lumo_qt::text(record_.model); }
    int wins() const { return record_.wins; }

    bool operator==(const LumoArenaLeaderboardItem&) const = default;

private:
    // A finished row: the wins are passed on as given and not counted again here.
    lumo_arena::LeaderboardRow record_;
};
