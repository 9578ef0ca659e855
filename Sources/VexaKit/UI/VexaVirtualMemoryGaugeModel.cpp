/*
 * Feeds a QML card from a memory summary, a language and an accent colour, and sends the card's
 * commands. A changed input is stored and announced by inputsChanged; then update() recomputes the
 * cached presentation, and refresh() recomputes the cached button list where the input affects it.
 * Both compare the new result with the cached one and signal a change only when they differ. The
 * read accessors convert the cached presentation to Qt types on demand. In the other direction,
 * press() turns a button's raw kind into a command and reports back through feedback.
 */
#include "VexaKit/UI/VexaVirtualMemoryGaugeModel.hpp"

#include "VexaKit/Design/VexaGlassTokensObject.hpp"
#include "VexaKit/UI/VexaQtJSON.hpp"
#include "VexaKit/UI/VexaQtText.hpp"
#include "VexaKit/UI/VexaSuiteCommandRunner.hpp"
#include "VexaKit/UI/VexaSuiteQuickActionsRules.hpp"
#include "VexaKit/UI/VexaSuiteViewFormat.hpp"
#include "VexaKit/Utilities/VexaRawValue.hpp"

namespace {

VexaColor fromQColor(const QColor& color) {
    return {color.redF(), color.greenF(), color.blueF(), color.alphaF()};
}

}  // namespace

VexaVirtualMemoryGaugeModel::VexaVirtualMemoryGaugeModel(QObject* parent)
    : QObject(parent), accentColor_(toQColor(VexaGlassTokens::accentViolet)) {
    // Both caches are filled here because the setters return early on a value equal to the
    // default; setting the language to English on a new model, for instance, recomputes nothing.
    update();
    refresh();
}

void VexaVirtualMemoryGaugeModel::setSummary(const VexaVirtualMemorySummaryItem& summary) {
    if (summary == summary_) return;
    summary_ = summary;
    // Emitted before the caches are rebuilt, so a direct handler of inputsChanged that reads the
    // gauges or buttons still gets the previous ones.
    emit inputsChanged();
    update();
    refresh();
}

QString VexaVirtualMemoryGaugeModel::language() const {
    return vexa_qt::text(language_.rawValue());
}

void VexaVirtualMemoryGaugeModel::setLanguage(const QString& raw) {
    const VexaLanguage language = vexaLanguageNamed(raw);
    if (language == language_) return;
    language_ = language;
    emit inputsChanged();
    update();
    refresh();
}

void VexaVirtualMemoryGaugeModel::setAccentColor(const QColor& color) {
    if (color == accentColor_) return;
    accentColor_ = color;
    emit inputsChanged();
    // The buttons carry no colour, so refresh() isn't needed here.
    update();
}

QString VexaVirtualMemoryGaugeModel::sourceApp() const { return vexa_qt::text(toRaw(sourceApp_)); }

void VexaVirtualMemoryGaugeModel::setSourceApp(const QString& raw) {
    // A raw value that names no app leaves the current sender in place and emits nothing.
    const auto app = fromRaw<VexaSuiteApp>(raw.toStdString());
    if (!app || *app == sourceApp_) return;
    sourceApp_ = *app;
    // Neither cache depends on the sender; press() reads it when a command goes out.
    emit inputsChanged();
}

void VexaVirtualMemoryGaugeModel::update() {
    // A summary item that yields no record is shown as a default-constructed summary, so the card
    // still has its gauges and tiles.
    auto shown = vexa_memory_gauge::present(summary_.record().value_or(VexaVirtualMemorySummary{}),
                                            language_, fromQColor(accentColor_));
    if (shown == shown_) return;
    shown_ = std::move(shown);
    emit presentationChanged();
}

void VexaVirtualMemoryGaugeModel::refresh() {
    const VexaSuiteApp ram = VexaSuiteApp::rodeDOZ;
    // Asked anew on every call, then used twice: an installed app counts as reachable even without
    // its command-line tool, while the tool without the app gives no Disk Lab button.
    const bool installed = isInstalled(ram);
    QList<VexaMemoryCardButtonItem> items;
    for (const auto& button :
         vexa_memory_gauge::buttons(summary_.record().value_or(VexaVirtualMemorySummary{}),
                                    language_, isCLIAvailable(ram) || installed, installed)) {
        items.append({vexa_qt::text(toRaw(button.kind)), vexa_qt::text(button.title),
                      vexa_qt::text(button.symbol), button.isActive});
    }
    if (items == buttons_) return;
    buttons_ = std::move(items);
    emit buttonsChanged();
}

void VexaVirtualMemoryGaugeModel::press(const QString& raw) {
    const auto kind = fromRaw<VexaSuiteCommandKind>(raw.toStdString());
    if (!kind) return;
    // Copied so that the callback words its message in the language of the press, even if the
    // property changes before the result arrives.
    const VexaLanguage language = language_;
    const VexaSuiteApp ram = VexaSuiteApp::rodeDOZ;
    if (*kind == VexaSuiteCommandKind::ramOpenDiskLab) {
        // Nothing is reported when all went well or the RAM app is missing; a command file that
        // could not be written is, as the command bus reports it.
        const auto outcome = vexa_suite_quick_actions::deliverQueued(
            vexa_suite_quick_actions::makeEnvelope(*kind, sourceApp_, ram), true,
            vexa_suite_commands::machineEffects());
        if (outcome == vexa_suite_quick_actions::QueueOutcome::writeFailed)
            emit feedback(
                vexa_qt::text(vexa_suite_quick_actions::sendFailedMessage(ram, language)));
        return;
    }
    // Other command kinds parse correctly too, but this card ignores them without feedback.
    if (*kind != VexaSuiteCommandKind::ramSmartOffload && *kind != VexaSuiteCommandKind::ramThawAll)
        return;
    vexa_suite_commands::execute(
        this, *kind, sourceApp_, ram, [this, kind, language](const VexaSuiteCommandResult& result) {
            emit feedback(
                vexa_qt::text(vexa_memory_gauge::commandOutcomeMessage(*kind, result, language)));
        });
}

double VexaVirtualMemoryGaugeModel::fillWidth(double fraction, double width) const {
    return vexa_suite_format::barFillWidth(fraction, width, vexa_memory_gauge::kMinimumFill);
}

QColor VexaVirtualMemoryGaugeModel::statusColor() const { return toQColor(shown_.statusColor); }

QColor VexaVirtualMemoryGaugeModel::statusFill() const {
    return toQColor(vexa_suite_format::faded(shown_.statusColor, 0.22));
}

QString VexaVirtualMemoryGaugeModel::title() const { return vexa_qt::text(shown_.title); }
QString VexaVirtualMemoryGaugeModel::statusBadge() const {
    return vexa_qt::text(shown_.statusBadge);
}

QString VexaVirtualMemoryGaugeModel::liveBadge() const {
    return shown_.showsLiveBadge ? vexa_qt::text(vexa_memory_gauge::kLiveBadge) : QString();
}

QColor VexaVirtualMemoryGaugeModel::liveFill() const {
    return toQColor(vexa_suite_format::faded(VexaGlassTokens::success, 0.18));
}

QColor VexaVirtualMemoryGaugeModel::track() const { return toQColor(VexaColor::white(0.08)); }

QString VexaVirtualMemoryGaugeModel::effectiveBadge() const {
    return vexa_qt::text(shown_.effectiveBadge.value_or(""));
}

QList<VexaMemoryGaugeItem> VexaVirtualMemoryGaugeModel::gauges() const {
    QList<VexaMemoryGaugeItem> items;
    for (const auto& gauge : shown_.gauges) {
        // Filled by position: the two colours share a type, so swapping them or reordering the
        // item's members would still compile and reverse the gradient.
        items.append({vexa_qt::text(gauge.title), vexa_qt::text(gauge.valueText), gauge.fraction,
                      toQColor(gauge.tint), toQColor(vexa_suite_format::faded(gauge.tint, 0.55))});
    }
    return items;
}

QList<VexaMemoryTileItem> VexaVirtualMemoryGaugeModel::tiles() const {
    QList<VexaMemoryTileItem> items;
    for (const auto& tile : shown_.tiles) {
        // Label, value and detail are all strings filled by position, so their order must match
        // the item's declaration.
        items.append({vexa_qt::text(tile.label), vexa_qt::text(tile.value),
                      vexa_qt::text(tile.detail.value_or("")), toQColor(tile.valueColor)});
    }
    return items;
}
