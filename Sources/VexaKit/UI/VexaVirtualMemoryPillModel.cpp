/*
 * Gives QML the text, symbol and colours of a small memory indicator, computed from a summary and
 * a language. A changed input is stored and announced, then update() rebuilds the cached
 * presentation and signals only if it differs; the accessors convert from that cache.
 */
#include "VexaKit/UI/VexaVirtualMemoryPillModel.hpp"

#include "VexaKit/Design/VexaGlassTokensObject.hpp"
#include "VexaKit/System/VexaSuiteApp.hpp"
#include "VexaKit/UI/VexaQtJSON.hpp"
#include "VexaKit/UI/VexaQtText.hpp"
#include "VexaKit/UI/VexaSuiteViewFormat.hpp"

VexaVirtualMemoryPillModel::VexaVirtualMemoryPillModel(QObject* parent) : QObject(parent) {
    // Fills the cache before any input is set, since the setters ignore values equal to the
    // defaults.
    update();
}

void VexaVirtualMemoryPillModel::setSummary(const VexaVirtualMemorySummaryItem& summary) {
    if (summary == summary_) return;
    summary_ = summary;
    emit inputsChanged();
    update();
}

QString VexaVirtualMemoryPillModel::language() const { return vexa_qt::text(language_.rawValue()); }

void VexaVirtualMemoryPillModel::setLanguage(const QString& raw) {
    const VexaLanguage language = vexaLanguageNamed(raw);
    if (language == language_) return;
    language_ = language;
    emit inputsChanged();
    update();
}

void VexaVirtualMemoryPillModel::update() {
    // An item without a record is presented as a default-constructed summary.
    auto shown =
        presentVirtualMemoryPill(summary_.record().value_or(VexaVirtualMemorySummary{}), language_);
    if (shown == shown_) return;
    shown_ = std::move(shown);
    emit presentationChanged();
}

QString VexaVirtualMemoryPillModel::title() const { return vexa_qt::text(shown_.title); }
QString VexaVirtualMemoryPillModel::tooltip() const { return vexa_qt::text(shown_.tooltip); }
QString VexaVirtualMemoryPillModel::symbol() const { return vexa_qt::text(shown_.symbol); }
QColor VexaVirtualMemoryPillModel::tint() const { return toQColor(shown_.tint); }

QColor VexaVirtualMemoryPillModel::fill() const {
    // Fill and border are both derived from the current tint, so they change with it under the
    // same signal.
    return toQColor(vexa_suite_format::faded(shown_.tint, 0.2));
}

QColor VexaVirtualMemoryPillModel::border() const {
    return toQColor(vexa_suite_format::faded(shown_.tint, 0.45));
}

void VexaVirtualMemoryPillModel::openRAMApp() const { launch(VexaSuiteApp::rodeDOZ); }
