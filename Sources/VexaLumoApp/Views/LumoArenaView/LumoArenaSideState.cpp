/*
 * Prepares what one of the two arena columns displays and passes the user's choices on to the
 * arena. refresh reads the sources into a new Presentation, compares it with the shown one and
 * signals only a difference. selectProvider and selectModel write to the arena without touching
 * the shown values, so a choice appears here with the next refresh. The custom tag popover's draft
 * and open flag live outside the Presentation and have their own signal. side_ decides throughout
 * whether the A or the B half is read or written.
 */
#include "VexaLumoApp/Views/LumoArenaView/LumoArenaSideState.hpp"

#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaLumoApp/Views/Shell/LumoQuickAskPanelRules.hpp"

namespace {

namespace rules = lumo_arena_view;

QString qtext(std::string_view text) {
    // A string_view need not end in a null character, so the length is passed along with the
    // pointer.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString outputName(rules::Output output) {
    switch (output) {
        case rules::Output::error:
            return QStringLiteral("error");
        case rules::Output::placeholder:
            return QStringLiteral("placeholder");
        case rules::Output::streaming:
            return QStringLiteral("streaming");
        case rules::Output::answer:
            // answer leaves the switch for the final return, which gives the function a result on
            // every path; without a default, compilers can warn when a new enumerator is not
            // handled.
            break;
    }
    return QStringLiteral("answer");
}

QString borderName(rules::Border border) {
    switch (border) {
        case rules::Border::winner:
            return QStringLiteral("winner");
        case rules::Border::streaming:
            return QStringLiteral("streaming");
        case rules::Border::subtle:
            break;
    }
    return QStringLiteral("subtle");
}

}  // namespace

LumoArenaSideState::LumoArenaSideState(Side side, QObject* parent) : QObject(parent), side_(side) {}

void LumoArenaSideState::setSources(const LumoArenaSources& sources) {
    sources_ = sources;
    // Refreshing at once keeps the column from showing values of the previous sources.
    refresh();
}

QString LumoArenaSideState::label() const {
    return side_ == Side::a ? QStringLiteral("Model A") : QStringLiteral("Model B");
}

void LumoArenaSideState::setCustomDraft(const QString& draft) {
    // Ignoring an equal value stops a text field bound both ways from echoing the signal back in a
    // loop.
    if (draft == customDraft_) return;
    customDraft_ = draft;
    emit popoverChanged();
}

bool LumoArenaSideState::canApplyCustom() const {
    // This is the same check applyCustom makes, so the two agree on which drafts are accepted.
    return rules::customTag(customDraft_.toStdString()).has_value();
}

void LumoArenaSideState::selectProvider(const QString& raw) {
    if (!sources_.arena) return;
    LumoStudioArena& arena = *sources_.arena;
    side_ == Side::a ? arena.setProviderA(raw) : arena.setProviderB(raw);
}

void LumoArenaSideState::selectModel(const QString& name) {
    if (!sources_.arena) return;
    LumoStudioArena& arena = *sources_.arena;
    side_ == Side::a ? arena.setModelA(name) : arena.setModelB(name);
}

void LumoArenaSideState::openCustomPopover() {
    // Each opening starts from the model on display, which discards text left over from a
    // cancelled edit.
    customDraft_ = shown_.model;
    isCustomPopoverPresented_ = true;
    emit popoverChanged();
}

void LumoArenaSideState::applyCustom() {
    const auto tag = rules::customTag(customDraft_.toStdString());
    // A draft that yields no tag leaves the popover open with its text, so it can be corrected.
    if (!tag) return;
    // The tag returned by customTag is selected, not the raw draft.
    selectModel(QString::fromStdString(*tag));
    isCustomPopoverPresented_ = false;
    emit popoverChanged();
}

void LumoArenaSideState::cancelCustom() {
    if (!isCustomPopoverPresented_) return;
    isCustomPopoverPresented_ = false;
    emit popoverChanged();
}

void LumoArenaSideState::refresh() {
    // With incomplete sources the block below is skipped and this default Presentation is what
    // gets compared and shown, clearing earlier content.
    Presentation next;
    if (sources_.complete()) {
        const VexaLanguage language = sources_.settings->record().language;
        const rules::Texts texts = rules::texts(language);
        const LumoStudioArena& arena = *sources_.arena;
        const LumoStreamBuffer& buffer = *sources_.streamBuffer;
        const auto bufferSide =
            side_ == Side::a ? LumoStreamBuffer::ArenaSide::a : LumoStreamBuffer::ArenaSide::b;
        const LumoProviderKind provider = side_ == Side::a ? arena.providerA() : arena.providerB();
        const std::string& model = side_ == Side::a ? arena.modelA() : arena.modelB();
        const auto& discovered = sources_.models->discoveredModels();

        next.providerTitle = qtext(shortName(provider));
        next.providerSymbol = qtext(symbolName(provider));
        // Each row pairs the display name with the raw value, the form selectProvider hands to the
        // arena, and flags the provider now in use.
        for (const LumoProviderKind kind : allCases<LumoProviderKind>())
            next.providerRows.append(
                {false, qtext(displayName(kind)), qtext(toRaw(kind)), kind == provider});
        next.model = qtext(model);
        next.isModelLoaded = rules::isModelLoaded(discovered, model);
        // The installed header appears only if models were discovered, whereas the curated header
        // further down is added regardless.
        if (!discovered.empty())
            next.modelMenuRows.append({true, qtext(texts.installedModels), {}, false});
        for (const auto& row : LumoQuickAskPanelRules::installedModelRows(discovered, model))
            next.modelMenuRows.append({false, qtext(row.label), qtext(row.modelName), false});
        next.modelMenuRows.append({true, qtext(texts.curatedCatalog), {}, false});
        for (const rules::MenuRow& row :
             rules::catalogRows(LumoCatalogEntry::curatedAppleSiliconCatalog()))
            next.modelMenuRows.append({false, qtext(row.label), qtext(row.model), false});
        next.customModelTagTitle = qtext(texts.customModelTag);
        // The label is fixed text and only the part after the dot follows the language, as in
        // "Model A · " and then the translated title.
        next.customPopoverTitle = label() + QStringLiteral(" · ") + qtext(texts.customTag);
        next.cancelTitle = qtext(texts.cancel);
        next.applyTitle = qtext(texts.apply);
        next.placeholder = qtext(texts.placeholder);
        next.streamingText = qtext(texts.streaming);

        const LumoArenaComparison* current = arena.currentComparison();
        const auto want = side_ == Side::a ? LumoArenaWinner::modelA : LumoArenaWinner::modelB;
        // Without a current comparison neither side wins; with one, the winner can equal the
        // wanted value of one side at most.
        next.isWinner = current != nullptr && current->winner == want;
        next.isStreaming =
            side_ == Side::a ? buffer.arenaIsStreamingA() : buffer.arenaIsStreamingB();
        // Both flags must be set on next before this line, since the border is derived from them.
        next.border = borderName(rules::columnBorder(next.isWinner, next.isStreaming));
        const auto& error = buffer.arenaError(bufferSide);
        // outputArea learns only whether an error exists; its text goes separately into errorLine.
        const rules::OutputArea area =
            rules::outputArea(error.has_value(), buffer.arenaContent(bufferSide),
                              buffer.arenaReasoning(bufferSide), next.isStreaming);
        next.output = outputName(area.state);
        next.showsReasoning = area.showsReasoning;
        if (error) next.errorLine = QStringLiteral("⚠️ ") + qtext(*error);
        // Until metrics exist for this side the pill list stays empty.
        if (const auto& metrics = buffer.arenaMetrics(bufferSide)) {
            for (const rules::Pill& pill : rules::metricPills(*metrics))
                next.metricPills.append(LumoArenaPillItem(pill));
        }
    }
    // Comparing the whole Presentation lets refresh be called freely, for instance on repeated
    // buffer updates, without waking the view when nothing visible changed.
    if (next == shown_) return;
    // The new values are stored before the signal, so slots that read them back see the current
    // state.
    shown_ = std::move(next);
    emit changed();
}
