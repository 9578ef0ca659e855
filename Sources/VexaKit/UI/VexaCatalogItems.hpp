// The model catalog as QML reads it: the document's own fields as a value, and its providers and
// models as rows of list models (each row's `item` one of the values below), never a map built
// from the document's JSON. An absent optional field reads as undefined.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>

#include "VexaKit/Cloud/VexaAIModelCatalog.hpp"

// A copied summary of the document: its header values and two counts. It holds no link to the
// models or providers themselves, so it can outlive the document it was built from.
class VexaCatalogDocumentItem {
    // A gadget has no signals, and the properties declare no NOTIFY or WRITE: QML can read the
    // fields, and sees new ones when whoever owns the value replaces it whole.
    Q_GADGET
    QML_VALUE_TYPE(catalogDocument)
    Q_PROPERTY(qint64 schemaVersion READ schemaVersion)
    Q_PROPERTY(QString catalogVersion READ catalogVersion)
    Q_PROPERTY(QString updatedAt READ updatedAt)
    Q_PROPERTY(qint64 ttlSeconds READ ttlSeconds)
    Q_PROPERTY(QString source READ source)
    Q_PROPERTY(int modelCount READ modelCount)
    Q_PROPERTY(int providerCount READ providerCount)

public:
    // A value type has to be default-constructible for Qt's meta-type system; such an item has
    // zero counts and empty strings.
    VexaCatalogDocumentItem() = default;
    explicit VexaCatalogDocumentItem(const VexaAIModelCatalogDocument& document);

    qint64 schemaVersion() const { return schemaVersion_; }
    QString catalogVersion() const { return catalogVersion_; }
    QString updatedAt() const { return updatedAt_; }
    qint64 ttlSeconds() const { return ttlSeconds_; }
    QString source() const { return source_; }
    int modelCount() const { return modelCount_; }
    int providerCount() const { return providerCount_; }

    // Compares the summary only: two documents whose models differ count as equal here if their
    // header values and counts match.
    bool operator==(const VexaCatalogDocumentItem&) const = default;

private:
    // The numbers need these initialisers, since the defaulted constructor could otherwise leave
    // them indeterminate; QString starts out null by itself.
    qint64 schemaVersion_ = 0;
    QString catalogVersion_;
    QString updatedAt_;
    qint64 ttlSeconds_ = 0;
    QString source_;
    int modelCount_ = 0;
    int providerCount_ = 0;
};

// Wraps one whole provider record and converts a field only when it is read, so adding a property
// needs a getter but no new stored member.
class VexaCatalogProviderItem {
    Q_GADGET
    QML_VALUE_TYPE(catalogProvider)
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString name READ name)
    Q_PROPERTY(QString shortName READ shortName)
    Q_PROPERTY(QString deployment READ deployment)
    Q_PROPERTY(bool isLocal READ isLocal)
    Q_PROPERTY(QString apiFormat READ apiFormat)
    Q_PROPERTY(QString defaultBaseUrl READ defaultBaseUrl)
    Q_PROPERTY(QString chatPath READ chatPath)
    Q_PROPERTY(QString modelsPath READ modelsPath)
    Q_PROPERTY(bool requiresApiKey READ requiresApiKey)
    Q_PROPERTY(QString website READ website)
    Q_PROPERTY(QString apiKeyUrl READ apiKeyUrl)
    Q_PROPERTY(QString docsUrl READ docsUrl)
    Q_PROPERTY(QString status READ status)
    Q_PROPERTY(qint64 sortOrder READ sortOrder)
    Q_PROPERTY(QString descriptionEn READ descriptionEn)
    Q_PROPERTY(QString descriptionTr READ descriptionTr)

public:
    VexaCatalogProviderItem() = default;
    // Taken by value and moved, so a caller that hands over a temporary pays for no copy of its
    // strings.
    explicit VexaCatalogProviderItem(VexaAIProviderSpec record) : record_(std::move(record)) {}

    // Gives C++ code the record in its own types; the reference is valid only as long as this
    // item.
    const VexaAIProviderSpec& record() const { return record_; }

    QString id() const;
    QString name() const;
    QString shortName() const;
    QString deployment() const;
    // Asks the record rather than comparing the deployment text here, so QML and C++ share one
    // rule.
    bool isLocal() const { return record_.isLocal(); }
    QString apiFormat() const;
    QString defaultBaseUrl() const;
    QString chatPath() const;
    QString modelsPath() const;
    bool requiresApiKey() const { return record_.requiresApiKey; }
    QString website() const;
    QString apiKeyUrl() const;
    QString docsUrl() const;
    QString status() const;
    qint64 sortOrder() const { return record_.sortOrder; }
    // Both languages are offered side by side; the view picks one.
    QString descriptionEn() const;
    QString descriptionTr() const;

    // Defaulted, so it compares the whole record, including any field without a property.
    bool operator==(const VexaCatalogProviderItem&) const = default;

private:
    VexaAIProviderSpec record_;
};

// Like the provider item, but with optional parts: prices and local facts are QVariant properties
// because a QString or a number could not express absence.
class VexaCatalogModelItem {
    Q_GADGET
    QML_VALUE_TYPE(catalogModel)
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString providerId READ providerId)
    Q_PROPERTY(QString apiModelId READ apiModelId)
    Q_PROPERTY(QStringList aliases READ aliases)
    Q_PROPERTY(QString displayName READ displayName)
    Q_PROPERTY(QString family READ family)
    Q_PROPERTY(QString vendor READ vendor)
    Q_PROPERTY(QString tier READ tier)
    Q_PROPERTY(QString deployment READ deployment)
    Q_PROPERTY(bool isLocal READ isLocal)
    Q_PROPERTY(QString status READ status)
    Q_PROPERTY(qint64 contextWindow READ contextWindow)
    Q_PROPERTY(qint64 maxOutputTokens READ maxOutputTokens)
    Q_PROPERTY(bool supportsTools READ supportsTools)
    Q_PROPERTY(bool supportsVision READ supportsVision)
    Q_PROPERTY(bool supportsReasoning READ supportsReasoning)
    // Per one million tokens, in `currency`; undefined without prices.
    Q_PROPERTY(QVariant currency READ currency)
    Q_PROPERTY(QVariant inputPer1M READ inputPer1M)
    Q_PROPERTY(QVariant outputPer1M READ outputPer1M)
    Q_PROPERTY(QVariant minRamGb READ minRamGb)
    Q_PROPERTY(QVariant recommendedRamGb READ recommendedRamGb)
    Q_PROPERTY(QVariant ollamaTag READ ollamaTag)
    Q_PROPERTY(QVariant lmStudioId READ lmStudioId)
    Q_PROPERTY(QVariant mlxRepo READ mlxRepo)
    Q_PROPERTY(QStringList tags READ tags)
    Q_PROPERTY(qint64 sortOrder READ sortOrder)
    Q_PROPERTY(QString summaryEn READ summaryEn)
    Q_PROPERTY(QString summaryTr READ summaryTr)

public:
    VexaCatalogModelItem() = default;
    explicit VexaCatalogModelItem(VexaAIModelSpec record) : record_(std::move(record)) {}

    const VexaAIModelSpec& record() const { return record_; }

    QString id() const;
    QString providerId() const;
    QString apiModelId() const;
    QStringList aliases() const;
    QString displayName() const;
    QString family() const;
    QString vendor() const;
    QString tier() const;
    QString deployment() const;
    bool isLocal() const { return record_.isLocal(); }
    QString status() const;
    qint64 contextWindow() const { return record_.contextWindow; }
    qint64 maxOutputTokens() const { return record_.maxOutputTokens; }
    // The three flags are flattened out of the record's capabilities, so QML needs no nested
    // object.
    bool supportsTools() const { return record_.capabilities.toolCalling; }
    bool supportsVision() const { return record_.capabilities.vision; }
    bool supportsReasoning() const { return record_.capabilities.reasoning; }
    QVariant currency() const;
    QVariant inputPer1M() const;
    QVariant outputPer1M() const;
    // Undefined both for a model without local facts and for one whose facts leave this value out.
    QVariant minRamGb() const;
    QVariant recommendedRamGb() const;
    QVariant ollamaTag() const;
    QVariant lmStudioId() const;
    QVariant mlxRepo() const;
    QStringList tags() const;
    qint64 sortOrder() const { return record_.sortOrder; }
    QString summaryEn() const;
    QString summaryTr() const;

    bool operator==(const VexaCatalogModelItem&) const = default;

private:
    // The single source for every property, so nothing cached has to be kept in step.
    VexaAIModelSpec record_;
};
