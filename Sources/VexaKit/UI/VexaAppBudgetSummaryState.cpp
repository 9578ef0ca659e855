/*
 * Turns an app's name, budget, warnings and language into the texts and rows that QML binds to.
 * Each setter ignores an equal value; otherwise it stores the new one, emits inputsChanged and
 * rebuilds the summary through update(). The getters convert from that one stored summary on each
 * read, so they agree with each other between rebuilds.
 */
#include "VexaKit/UI/VexaAppBudgetSummaryState.hpp"

#include "VexaKit/UI/VexaQtJSON.hpp"

using vexa_credits_views::toneName;
using vexa_qt::text;

QString VexaSpendingRowItem::title() const { return text(row_.title); }
QString VexaSpendingRowItem::valueText() const { return text(row_.valueText); }
QString VexaSpendingRowItem::tone() const { return text(toneName(row_.tone)); }

QString VexaWarningRowItem::id() const { return text(row_.id); }
QString VexaWarningRowItem::message() const { return text(row_.message); }
QString VexaWarningRowItem::tone() const { return text(toneName(row_.tone)); }
QString VexaWarningRowItem::symbol() const { return text(row_.symbol); }

VexaAppBudgetSummaryState::VexaAppBudgetSummaryState(QObject* parent) : QObject(parent) {
    // Builds from the default inputs, so the getters have a presented summary before any setter
    // runs.
    update();
}

void VexaAppBudgetSummaryState::setAppName(const QString& appName) {
    if (appName == appName_) return;
    appName_ = appName;
    emit inputsChanged();
    update();
}

void VexaAppBudgetSummaryState::setBudget(const VexaAppBudgetItem& budget) {
    if (budget == budget_) return;
    budget_ = budget;
    // Emitted before the rebuild: a directly connected handler reads the new budget but still the
    // previous summary, and should wait for summaryChanged to read rows.
    emit inputsChanged();
    update();
}

void VexaAppBudgetSummaryState::setWarnings(const QList<VexaBudgetWarningItem>& warnings) {
    if (warnings == warnings_) return;
    warnings_ = warnings;
    emit inputsChanged();
    update();
}

void VexaAppBudgetSummaryState::setLanguage(const QString& language) {
    if (language == language_) return;
    language_ = language;
    emit inputsChanged();
    update();
}

QString VexaAppBudgetSummaryState::title() const { return text(summary_.title); }

QString VexaAppBudgetSummaryState::badgeText() const {
    return summary_.badge ? text(summary_.badge->text) : QString();
}

QString VexaAppBudgetSummaryState::badgeTone() const {
    return summary_.badge ? text(toneName(summary_.badge->tone)) : QString();
}

QString VexaAppBudgetSummaryState::noBudgetText() const {
    return text(summary_.noBudgetText.value_or(""));
}

QList<VexaSpendingRowItem> VexaAppBudgetSummaryState::rows() const {
    return vexa_qt::items<VexaSpendingRowItem>(summary_.rows);
}

QList<VexaWarningRowItem> VexaAppBudgetSummaryState::warningRows() const {
    return vexa_qt::items<VexaWarningRowItem>(summary_.warnings);
}

void VexaAppBudgetSummaryState::update() {
    std::vector<VexaBudgetWarning> warnings;
    for (const VexaBudgetWarningItem& item : warnings_) warnings.push_back(item.record());
    // A code that fromRawValue does not recognise falls back to the current language, looked up
    // again at each rebuild.
    const VexaLanguage language =
        VexaLanguage::fromRawValue(language_.toStdString()).value_or(VexaLanguage::current());
    auto next = vexa_credits_views::presentBudgetSummary(appName_.toStdString(), budget_.record(),
                                                         warnings, language);
    // An input change that leaves the presented result equal stops here, so bindings on the
    // summary are not re-evaluated.
    if (next == summary_) return;
    summary_ = std::move(next);
    emit summaryChanged();
}
