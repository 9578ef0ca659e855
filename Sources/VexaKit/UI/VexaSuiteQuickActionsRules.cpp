/*
 * Turns a fixed table of suite commands into the chips a strip shows, and turns the result of a
 * tap into a message. chips() filters the table by the current app, by which siblings are at hand,
 * by the compact flag and by the counts, and makeChip() fills in the texts and the path for each
 * row that passes. A tap then takes one of two ways: a run-and-wait chip ends in
 * runOutcomeMessage(), while a queue chip's envelope passes through deliverQueued() and its
 * outcome through queueOutcomeMessage(). No state is kept between calls; system checks and actions
 * come in as callbacks.
 */
#include "VexaKit/UI/VexaSuiteQuickActionsRules.hpp"

#include <fmt/format.h>

#include "VexaKit/Design/VexaGlassTokens.hpp"
#include "VexaKit/Design/VexaSuiteTints.hpp"
#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"

namespace vexa_suite_quick_actions {

namespace {

using Chip = VexaSuiteQuickActionChip;

// One row of the strip's table; the texts in English and Turkish.
struct Row {
    // This number is more than a label: makeChip() and chips() test for 2 and 4 to add counts and
    // to hide the thaw chip, so renumbering a row moves that behaviour to another command.
    int row;
    VexaSuiteApp target;
    VexaSuiteCommandKind kind;
    const char* titleEN;
    const char* titleTR;
    const char* symbol;
    VexaColor tint;
    const char* helpEN;
    const char* helpTR;
    const char* successEN;
    const char* successTR;
    // Rows that open a window of the sibling are left out of the compact row.
    bool studioOnly;
};

// Order within one target is the order on screen, but the order of the targets comes from
// kTargets. A row whose target is not listed there would not be shown.
const Row kRows[] = {
    {1, VexaSuiteApp::rodeDOZ, VexaSuiteCommandKind::ramSmartOffload, "Smart RAM Offload",
     "Akıllı RAM Aç", "bolt.fill", VexaSuiteTints::ramViolet,
     "Trigger RodeDOZ smart memory offload in the background",
     "Arka planda RodeDOZ akıllı bellek rahatlatmayı çalıştır", "Sent Smart RAM Offload to RodeDOZ",
     "RodeDOZ Akıllı RAM Açma tetiklendi", false},
    {2, VexaSuiteApp::rodeDOZ, VexaSuiteCommandKind::ramThawAll, "Thaw Apps", "Donukları Uyandır",
     "sun.max.fill", VexaGlassTokens::warning, "Resume all apps frozen by RodeDOZ",
     "RodeDOZ tarafından dondurulan tüm uygulamaları uyandır", "Sent Thaw All command to RodeDOZ",
     "RodeDOZ tüm donukları uyandırma komutu gönderildi", false},
    {3, VexaSuiteApp::rodeDOZ, VexaSuiteCommandKind::ramOpenDiskLab, "Virtual Disk Lab",
     "Sanal Disk Lab", "externaldrive.badge.timemachine", VexaSuiteTints::ramViolet,
     "Open RodeDOZ Virtual Disk & mmap Pool Lab",
     "RodeDOZ Sanal Disk ve Bellek Havuzu Laboratuvarını aç", "Opening RodeDOZ Virtual Disk Lab",
     "RodeDOZ Sanal Disk Laboratuvarı açılıyor", true},
    {4, VexaSuiteApp::vexaKill, VexaSuiteCommandKind::killAllFrozen, "Kill Frozen",
     "Donmuşları Öldür", "xmark.octagon.fill", VexaGlassTokens::danger,
     "Terminate unresponsive or frozen apps via VexaKill",
     "Yanıt vermeyen/donmuş uygulamaları VexaKill ile sonlandır",
     "Sent Kill All Frozen command to VexaKill",
     "VexaKill'e donmuş uygulamaları öldürme komutu gönderildi", false},
    {5, VexaSuiteApp::vexaKill, VexaSuiteCommandKind::killOpenCrosshair, "Target Window",
     "Pencere Hedefle", "scope", VexaSuiteTints::killRose,
     "Activate VexaKill crosshair to click-kill any frozen window",
     "Herhangi bir donmuş pencereyi tıklayıp öldürmek için VexaKill nişangahını aç",
     "VexaKill window targeter activated", "VexaKill pencere hedefleme nişangahı açıldı", false},
    {6, VexaSuiteApp::vexaKill, VexaSuiteCommandKind::killToggleQuickHUD, "Quick Kill HUD",
     "Hızlı Öldür HUD", "bolt.circle.fill", VexaSuiteTints::killRose,
     "Toggle VexaKill floating Quick Kill HUD", "VexaKill yüzen Hızlı Öldürme panelini aç/kapat",
     "Toggled VexaKill Quick HUD", "VexaKill Hızlı Öldür HUD açıldı/kapatıldı", false},
    {7, VexaSuiteApp::vexaKill, VexaSuiteCommandKind::killOpenAnalytics24h, "24h Usage",
     "24s Analiz", "chart.bar.xaxis", VexaSuiteTints::killRose,
     "Open VexaKill 24h CPU / RAM / Disk analytics",
     "VexaKill 24 saatlik CPU / RAM / Disk analizini aç", "Opening VexaKill 24h Analytics",
     "VexaKill 24 Saatlik Analiz açılıyor", true},
    {8, VexaSuiteApp::reriDevev, VexaSuiteCommandKind::pulseToggleHUD, "Pulse HUD", "Pulse HUD",
     "rectangle.inset.topright.filled", VexaSuiteTints::pulseCyan,
     "Show or hide the ReriDevev floating desktop telemetry HUD",
     "ReriDevev masaüstü yüzen sensör HUD'unu aç/kapat", "Toggled ReriDevev Floating HUD",
     "ReriDevev Masaüstü HUD açıldı/kapatıldı", false},
    {9, VexaSuiteApp::reriDevev, VexaSuiteCommandKind::pulseOpenThermalsPower, "Thermals & Fan",
     "Sıcaklık & Fan", "thermometer.medium", VexaSuiteTints::pulseCyan,
     "Open ReriDevev live thermal sensors, fan RPM & power view",
     "ReriDevev canlı sıcaklık sensörleri, fan RPM ve güç ekranını aç",
     "Opening ReriDevev Thermals & Power", "ReriDevev Sıcaklık ve Fan ekranı açılıyor", true},
};

// "Thaw Apps" with a count of 3 becomes "Thaw Apps (3)"; the count goes after the title in both
// languages.
std::string withCount(std::string title, std::int64_t count) {
    return title + " (" + fmt::format("{}", count) + ")";
}

// The initializer goes by position, so it has to follow the field order of
// VexaSuiteQuickActionChip. Its last, empty entry is notInstalledMessage, which is filled in below
// for queue chips.
Chip makeChip(const Row& row, const VexaSuiteQuickActionsInput& input) {
    const VexaLanguage language = input.language;
    // The path depends on the command kind alone: a headless feature is run and waited for, and
    // every other kind is queued. Whether the target comes to the front is a separate question,
    // answered by executionStyle().
    const bool queued = !isHeadlessFeature(row.kind);
    Chip chip{row.row,
              row.target,
              row.kind,
              vexaText(row.titleEN, row.titleTR, language),
              row.symbol,
              vexaText(row.helpEN, row.helpTR, language),
              row.tint,
              false,
              queued ? VexaSuiteActionPath::queue : VexaSuiteActionPath::runAndWait,
              executionStyle(row.kind) == VexaSuiteCommandExecutionStyle::openUI,
              vexaText(row.successEN, row.successTR, language),
              {}};
    if (queued) {
        const std::string app(id(row.target));
        chip.notInstalledMessage =
            vexaText(app + " is not installed", app + " kurulu değil", language);
    }
    // chips() drops row 2 when the count is absent or below 1, so a thaw chip from there shows at
    // least "(1)".
    if (row.row == 2) chip.title = withCount(chip.title, input.frozenAppCount.value_or(0));
    // Unlike the thaw chip, this one stays when there is nothing to count; it then keeps its plain
    // title and no emphasis. With 2 problematic apps it reads "Kill Frozen (2)" and is emphasized.
    // The dereference below relies on this test, since an absent count reads as 0.
    if (row.row == 4 && input.problematicCount.value_or(0) >= 1) {
        chip.title = withCount(chip.title, *input.problematicCount);
        chip.emphasized = true;
    }
    return chip;
}

}  // namespace

// Example: VexaLumo shows a compact strip, the three targets are at hand and no counts have come.
// Rows 3, 7 and 9 go because they are studio-only and row 2 because it has nothing to thaw, which
// leaves rows 1, 4, 5, 6 and 8.
std::vector<Chip> chips(const VexaSuiteQuickActionsInput& input,
                        const std::function<bool(VexaSuiteApp)>& hasToolOrInstall) {
    std::vector<Chip> list;
    for (const VexaSuiteApp target : kTargets) {
        // The callback is asked at most once per target, before its rows are looked at, so the
        // answer holds for that target's whole group of chips.
        if (target == input.currentApp || !hasToolOrInstall(target)) continue;
        for (const Row& row : kRows) {
            if (row.target != target) continue;
            if (row.studioOnly && input.compact) continue;
            if (row.row == 2 && input.frozenAppCount.value_or(0) < 1) continue;
            list.push_back(makeChip(row, input));
        }
    }
    return list;
}

std::string studioBarLabel(VexaLanguage language) {
    return vexaText("Suite Actions", "Suite Hızlı İşlemler", language);
}

std::string runOutcomeMessage(const Chip& chip, const VexaSuiteCommandResult& result,
                              VexaLanguage language) {
    // Tested before the success flag, so a failed run that gave a summary reports that text and
    // not the general CLI message.
    if (!result.summary.empty()) return result.summary;
    if (result.succeeded) return chip.successMessage;
    const std::string app(id(chip.target));
    return vexaText(app + " CLI is unavailable", app + " CLI bulunamadı", language);
}

// The order matters: the command is written before the target is started or notified, so it is
// already in place when either happens.
QueueOutcome deliverQueued(const VexaSuiteCommandEnvelope& envelope, bool activate,
                           const QueueEffects& effects) {
    const VexaSuiteApp target = envelope.targetApp;
    // Read once and used for both decisions below, so a target that starts or quits in between
    // cannot switch this call to the other branch.
    const bool running = effects.isRunning(target);
    // A running target is accepted without asking isInstalled(), so one started from an unusual
    // place still gets its command.
    if (!running && !effects.isInstalled(target)) return QueueOutcome::notInstalled;
    if (!effects.enqueue(envelope)) return QueueOutcome::writeFailed;
    if (!running) {
        // isInstalled() alone does not settle whether the target can be started; that takes an
        // installed entry. This return comes after the write, so notInstalled does not mean that
        // no command was stored.
        if (!effects.hasInstalledEntry(target)) return QueueOutcome::notInstalled;
        // Starting it tells whether its program ran: a start that failed is not reported as
        // sent. A started app comes up in front as the window manager decides.
        return effects.launch(target) ? QueueOutcome::sent : QueueOutcome::launchFailed;
    }
    effects.postCommandNotification(target);
    // The result of launch() is ignored here: the command is already written and announced, so
    // failing to bring the window forward does not change the outcome.
    if (activate) effects.launch(target);
    return QueueOutcome::sent;
}

std::string sendFailedMessage(VexaSuiteApp target, VexaLanguage language) {
    const std::string app(id(target));
    return vexaText("Failed to send command to " + app + ".",
                    app + " uygulamasına komut gönderilemedi.", language);
}

std::string queueOutcomeMessage(const Chip& chip, QueueOutcome outcome, VexaLanguage language) {
    switch (outcome) {
        case QueueOutcome::sent:
            return chip.successMessage;
        case QueueOutcome::writeFailed:
            return sendFailedMessage(chip.target, language);
        case QueueOutcome::notInstalled:
        case QueueOutcome::launchFailed:
            break;
    }
    // A missing app and a failed start share this text. It is filled in for queue chips only, so a
    // run-and-wait chip passed with either outcome would give an empty message.
    return chip.notInstalledMessage;
}

// Id and time are taken on each call, so two taps on the same chip give two distinct commands.
VexaSuiteCommandEnvelope makeEnvelope(VexaSuiteCommandKind kind, VexaSuiteApp from,
                                      VexaSuiteApp to) {
    return {
        vexa_json::makeUUID(), vexa_json::nowSeconds(), from, to, kind, std::nullopt, std::nullopt,
        std::nullopt};
}

}  // namespace vexa_suite_quick_actions
