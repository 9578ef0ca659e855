/*
 * Feeds a progress banner in QML. A setter stores one input, announces it and calls update, which
 * computes the whole presentation in one go and keeps it in shown_. The getters that draw on
 * shown_ convert its parts to Qt types, so they agree with each other between updates. Two signals
 * divide the work: inputsChanged for what the view passes in, presentationChanged for what it
 * draws. An input that changes without altering the result raises only the first.
 */
#include "VexaKit/UI/VexaOffloadProgressBannerModel.hpp"

#include "VexaKit/Design/VexaGlassTokensObject.hpp"
#include "VexaKit/UI/VexaQtJSON.hpp"
#include "VexaKit/UI/VexaQtText.hpp"
#include "VexaKit/UI/VexaSuiteViewFormat.hpp"

namespace {

QString stateName(VexaOffloadPillState state) {
    switch (state) {
        case VexaOffloadPillState::done:
            return "done";
        case VexaOffloadPillState::active:
            return "active";
        case VexaOffloadPillState::pending:
            break;
    }
    return "pending";
}

}  // namespace

VexaOffloadProgressBannerModel::VexaOffloadProgressBannerModel(QObject* parent) : QObject(parent) {
    // Fills shown_ for the first read; no listener can be connected yet, so a signal sent here
    // reaches no one.
    update();
}

void VexaOffloadProgressBannerModel::setProgress(const RodeDOZOffloadProgressItem& progress) {
    if (progress == progress_) return;
    progress_ = progress;
    emit inputsChanged();
    update();
}

QString VexaOffloadProgressBannerModel::language() const {
    return vexa_qt::text(language_.rawValue());
}

void VexaOffloadProgressBannerModel::setLanguage(const QString& raw) {
    const VexaLanguage language = vexaLanguageNamed(raw);
    if (language == language_) return;
    language_ = language;
    emit inputsChanged();
    update();
}

void VexaOffloadProgressBannerModel::setCompact(bool compact) {
    if (compact == compact_) return;
    compact_ = compact;
    emit inputsChanged();
    update();
}

void VexaOffloadProgressBannerModel::setHasCancel(bool hasCancel) {
    if (hasCancel == hasCancel_) return;
    hasCancel_ = hasCancel;
    emit inputsChanged();
    update();
}

void VexaOffloadProgressBannerModel::setHasDismiss(bool hasDismiss) {
    if (hasDismiss == hasDismiss_) return;
    hasDismiss_ = hasDismiss;
    emit inputsChanged();
    update();
}

void VexaOffloadProgressBannerModel::update() {
    // Without a record the banner is computed from a default progress value, so there is a
    // presentation even then.
    auto shown =
        vexa_offload_banner::present(progress_.record().value_or(RodeDOZOffloadLiveProgress{}),
                                     language_, compact_, hasCancel_, hasDismiss_);
    // A changed input may still give an equal presentation; then nothing is announced and QML does
    // not read the getters again.
    if (shown == shown_) return;
    shown_ = std::move(shown);
    emit presentationChanged();
}

QColor VexaOffloadProgressBannerModel::accent() const { return toQColor(shown_.accent); }

QColor VexaOffloadProgressBannerModel::cardFill() const {
    // The card, border, badge and bar colours all derive from the one accent, so a new accent
    // recolours them together.
    return toQColor(vexa_suite_format::faded(shown_.accent, 0.12));
}

QColor VexaOffloadProgressBannerModel::cardBorder() const {
    return toQColor(vexa_suite_format::faded(shown_.accent, 0.4));
}

QColor VexaOffloadProgressBannerModel::badgeFill() const {
    return toQColor(vexa_suite_format::faded(shown_.accent, 0.24));
}

QColor VexaOffloadProgressBannerModel::barStart() const {
    return toQColor(vexa_suite_format::faded(shown_.accent, 0.75));
}

QString VexaOffloadProgressBannerModel::badge() const { return vexa_qt::text(shown_.badge); }

QString VexaOffloadProgressBannerModel::phaseTitle() const {
    return vexa_qt::text(shown_.phaseTitle);
}

QString VexaOffloadProgressBannerModel::byteFigures() const {
    return vexa_qt::text(shown_.byteFigures.value_or(""));
}

QString VexaOffloadProgressBannerModel::percentText() const {
    return vexa_qt::text(shown_.percentText);
}

QString VexaOffloadProgressBannerModel::detail() const {
    return vexa_qt::text(shown_.detail.value_or(""));
}

QString VexaOffloadProgressBannerModel::button() const {
    switch (shown_.button) {
        case VexaOffloadBannerButton::cancel:
            return "cancel";
        case VexaOffloadBannerButton::close:
            return "close";
        case VexaOffloadBannerButton::none:
            break;
    }
    // The switch has no default case, so a compiler can warn when the enum gains a value.
    return "none";
}

QString VexaOffloadProgressBannerModel::cancelTitle() const {
    return vexa_qt::text(shown_.cancelTitle);
}

QString VexaOffloadProgressBannerModel::closeTitle() const {
    return vexa_qt::text(shown_.closeTitle);
}

// Does not depend on the presentation, so it stays the same while the accent changes.
QColor VexaOffloadProgressBannerModel::track() const { return toQColor(VexaColor::white(0.1)); }

QList<VexaOffloadPhasePillItem> VexaOffloadProgressBannerModel::pills() const {
    QList<VexaOffloadPhasePillItem> items;
    for (const auto& pill : shown_.pills) {
        // The fields are filled by position, so this order must match the one
        // VexaOffloadPhasePillItem expects.
        items.append({vexa_qt::text(pill.title), vexa_qt::text(pill.symbol), toQColor(pill.tint),
                      toQColor(pill.fill), pill.semibold, stateName(pill.state)});
    }
    return items;
}

double VexaOffloadProgressBannerModel::fillWidth(double fraction, double width) const {
    // The fraction and width come from the caller, while the minimum fill is supplied here so that
    // views need not know it.
    return vexa_suite_format::barFillWidth(fraction, width, vexa_offload_banner::kMinimumFill);
}
