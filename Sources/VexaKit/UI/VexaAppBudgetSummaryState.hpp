// The app budget summary's rows for QML: `VexaAppBudgetSummaryState { appName: …; budget: …;
// warnings: …; language: "tr" }` gives the title, the cap badge, the today and month rows and
// the gateway's warnings, rebuilt whenever an input changes.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QList>
#include <QObject>
#include <QString>

#include "VexaKit/UI/VexaCloudItems.hpp"
#include "VexaKit/UI/VexaCreditsViewRules.hpp"

// One spending row: its title, value text and, with a cap, the bar's ratio and tone.
class VexaSpendingRowItem {
    Q_GADGET
    QML_VALUE_TYPE(spendingRow)
    Q_PROPERTY(QString title READ title)
    Q_PROPERTY(QString valueText READ valueText)
    Q_PROPERTY(bool hasCap READ hasCap)
    Q_PROPERTY(double ratio READ ratio)
    // A glass-token colour name.
    Q_PROPERTY(QString tone READ tone)

public:
    VexaSpendingRowItem() = default;
    explicit VexaSpendingRowItem(vexa_credits_views::SpendingRow row) : row_(std::move(row)) {}

    QString title() const;
    QString valueText() const;
    bool hasCap() const { return row_.hasCap; }
    double ratio() const { return row_.ratio; }
    QString tone() const;

    bool operator==(const VexaSpendingRowItem&) const = default;

private:
    vexa_credits_views::SpendingRow row_;
};

// One budget warning as a row: the gateway's message (plain text) with its tone and symbol.
class VexaWarningRowItem {
    Q_GADGET
    QML_VALUE_TYPE(warningRow)
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString message READ message)
    Q_PROPERTY(bool isCritical READ isCritical)
    Q_PROPERTY(QString tone READ tone)
    Q_PROPERTY(QString symbol READ symbol)

public:
    VexaWarningRowItem() = default;
    explicit VexaWarningRowItem(vexa_credits_views::WarningRow row) : row_(std::move(row)) {}

    QString id() const;
    QString message() const;
    bool isCritical() const { return row_.isCritical; }
    QString tone() const;
    QString symbol() const;

    bool operator==(const VexaWarningRowItem&) const = default;

private:
    vexa_credits_views::WarningRow row_;
};

class VexaAppBudgetSummaryState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString appName READ appName WRITE setAppName NOTIFY inputsChanged)
    Q_PROPERTY(VexaAppBudgetItem budget READ budget WRITE setBudget NOTIFY inputsChanged)
    Q_PROPERTY(
        QList<VexaBudgetWarningItem> warnings READ warnings WRITE setWarnings NOTIFY inputsChanged)
    // A language code; empty is the interface language.
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY inputsChanged)

    Q_PROPERTY(QString title READ title NOTIFY summaryChanged)
    Q_PROPERTY(QString badgeText READ badgeText NOTIFY summaryChanged)
    Q_PROPERTY(QString badgeTone READ badgeTone NOTIFY summaryChanged)
    Q_PROPERTY(QString noBudgetText READ noBudgetText NOTIFY summaryChanged)
    Q_PROPERTY(QList<VexaSpendingRowItem> rows READ rows NOTIFY summaryChanged)
    Q_PROPERTY(QList<VexaWarningRowItem> warningRows READ warningRows NOTIFY summaryChanged)

public:
    explicit VexaAppBudgetSummaryState(QObject* parent = nullptr);

    QString appName() const { return appName_; }
    void setAppName(const QString& appName);
    VexaAppBudgetItem budget() const { return budget_; }
    void setBudget(const VexaAppBudgetItem& budget);
    QList<VexaBudgetWarningItem> warnings() const { return warnings_; }
    void setWarnings(const QList<VexaBudgetWarningItem>& warnings);
    QString language() const { return language_; }
    void setLanguage(const QString& language);

    QString title() const;
    // Empty without a badge.
    QString badgeText() const;
    QString badgeTone() const;
    // Empty with a budget.
    QString noBudgetText() const;
    QList<VexaSpendingRowItem> rows() const;
    QList<VexaWarningRowItem> warningRows() const;

signals:
    void inputsChanged();
    void summaryChanged();

private:
    void update();

    QString appName_;
    VexaAppBudgetItem budget_;
    QList<VexaBudgetWarningItem> warnings_;
    QString language_;
    vexa_credits_views::BudgetSummary summary_;
};
