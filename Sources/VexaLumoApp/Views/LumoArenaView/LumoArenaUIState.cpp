/*
 * Rebuilds the Arena screen's state from its sources and passes the screen's actions on to them. A
 * source's signal, a replaced source and the timer all end in refresh(), which builds a whole new
 * presentation, compares it with the published one and signals only a difference. Actions run the
 * other way, straight to the arena object, and what they change comes back through the signals
 * that the follow() overloads connect. Until all four sources are set, refresh() yields an empty
 * presentation and no history rows.
 */
#include "VexaLumoApp/Views/LumoArenaView/LumoArenaUIState.hpp"

#include <chrono>

#include "VexaLumoApp/Views/Studio/LumoAreaSlot.hpp"

namespace {

namespace rules = lumo_arena_view;

// Takes the length from the view, so the text needs no terminating null, and decodes UTF-8, which
// the Turkish letters require.
QString qtext(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// The timer runs from construction on, whether or not sources are set; a tick before they are
// complete finds nothing new to publish.
LumoArenaUIState::LumoArenaUIState(QObject* parent) : QObject(parent) {
    ageTimer_.setInterval(std::chrono::seconds(30));
    connect(&ageTimer_, &QTimer::timeout, this, &LumoArenaUIState::refresh);
    ageTimer_.start();
}

void LumoArenaUIState::setArena(LumoStudioArena* arena) { replaceSource(sources_.arena, arena); }

void LumoArenaUIState::setStreamBuffer(LumoStreamBuffer* buffer) {
    replaceSource(sources_.streamBuffer, buffer);
}

void LumoArenaUIState::setModels(LumoStudioModels* models) {
    replaceSource(sources_.models, models);
}

void LumoArenaUIState::setSettings(LumoStudioSettings* settings) {
    replaceSource(sources_.settings, settings);
}

// Shared by the four setters; the type of `Source` picks the follow() overload. When replaceArea
// returns false, the sides keep what they have and nothing is signalled.
template <typename Source>
void LumoArenaUIState::replaceSource(QPointer<Source>& slot, Source* source) {
    if (!lumo_views::replaceArea(*this, slot, source, [this](Source& shown) { follow(shown); }))
        return;
    // Both sides must have the new set before refresh() runs, because refresh() begins by
    // refreshing them.
    sideA_.setSources(sources_);
    sideB_.setSources(sources_);
    emit sourcesChanged();
    refresh();
}

// The loop needs signals with one common signature, since the braced list deduces a single member
// pointer type. With `this` as context, the connections end when this object is destroyed.
void LumoArenaUIState::follow(LumoStudioArena& arena) {
    for (const auto signal :
         {&LumoStudioArena::promptChanged, &LumoStudioArena::sidesChanged,
          &LumoStudioArena::historyChanged, &LumoStudioArena::currentComparisonChanged})
        connect(&arena, signal, this, [this] { refresh(); });
}

void LumoArenaUIState::follow(LumoStreamBuffer& buffer) {
    // Each piece: the vote bar and the output areas follow whether there is any text.
    for (const auto signal :
         {&LumoStreamBuffer::arenaStateChanged, &LumoStreamBuffer::arenaTextAChanged,
          &LumoStreamBuffer::arenaTextBChanged})
        connect(&buffer, signal, this, [this] { refresh(); });
}

// This object's own presentation takes nothing from the models beyond their presence; the refresh
// matters for the two sides, which it refreshes as well.
void LumoArenaUIState::follow(LumoStudioModels& models) {
    connect(&models, &LumoStudioModels::discoveredModelsChanged, this, [this] { refresh(); });
}

void LumoArenaUIState::follow(LumoStudioSettings& settings) {
    connect(&settings, &LumoStudioSettings::changed, this, [this] { refresh(); });
}

// The drawer flag stays out of Presentation and has its own signal, so opening the drawer rebuilds
// nothing.
void LumoArenaUIState::setHistoryDrawerOpen(bool open) {
    if (open == isHistoryDrawerOpen_) return;
    isHistoryDrawerOpen_ = open;
    emit drawerChanged();
}

void LumoArenaUIState::race() {
    if (sources_.arena) sources_.arena->startArenaRace();
}

void LumoArenaUIState::stop() {
    if (sources_.arena) sources_.arena->stopArenaRace();
}

// The prompt is read live from the arena, while the racing flag is the one last published by
// refresh().
void LumoArenaUIState::submitPrompt() {
    if (sources_.arena && rules::returnStartsRace(sources_.arena->prompt(), shown_.isRacing))
        sources_.arena->startArenaRace();
}

void LumoArenaUIState::vote(const QString& winner) {
    if (sources_.arena) sources_.arena->pickArenaWinner(winner);
}

void LumoArenaUIState::loadComparison(const QString& id) {
    if (sources_.arena) sources_.arena->loadArenaComparisonIntoView(id);
}

void LumoArenaUIState::deleteComparison(const QString& id) {
    if (sources_.arena) sources_.arena->deleteArenaComparison(id);
}

// Builds everything anew on each call instead of patching single fields, so a caller need not say
// what changed.
void LumoArenaUIState::refresh() {
    sideA_.refresh();
    sideB_.refresh();
    Presentation next;
    std::vector<rules::HistoryRow> rows;
    // The pointers may be dereferenced only inside this branch. A source that is destroyed nulls
    // its QPointer, and the next refresh then falls back to the empty presentation.
    if (sources_.complete()) {
        const VexaLanguage language = sources_.settings->record().language;
        const rules::Texts texts = rules::texts(language);
        const LumoStudioArena& arena = *sources_.arena;
        const LumoStreamBuffer& buffer = *sources_.streamBuffer;
        const auto& history = arena.history();

        next.title = qtext(texts.title);
        next.description = qtext(texts.description);
        next.pickWinnerTitle = qtext(texts.pickWinner);
        next.tieTitle = qtext(texts.tie);
        next.drawerTitle = qtext(texts.drawerTitle);
        next.closeName = qtext(texts.closeDrawer);
        next.topModelsTitle = qtext(texts.topModels);
        next.pastComparisonsTitle = qtext(texts.pastComparisons);
        next.emptyHistoryText = qtext(texts.emptyHistory);
        next.deleteName = qtext(texts.deleteComparison);
        next.promptPlaceholder = qtext(texts.promptPlaceholder);
        next.raceTitle = qtext(texts.raceModels);
        next.stopTitle = qtext(texts.stopRace);

        const lumo_arena::WinSummary wins = arena.winSummary();
        next.scoreboardTitle = qtext(rules::scoreboardTitle(history.size(), language));
        for (const rules::Pill& pill : rules::winPills(history.size(), wins, language))
            next.winPills.append(LumoArenaPillItem(pill));

        // Null while no comparison is current; voteTargets then uses the models picked for the two
        // sides.
        const LumoArenaComparison* current = arena.currentComparison();
        next.showsVoteBar =
            rules::showsVoteBar(buffer.arenaContent(LumoStreamBuffer::ArenaSide::a),
                                buffer.arenaContent(LumoStreamBuffer::ArenaSide::b));
        const rules::VoteTargets targets =
            rules::voteTargets(current, arena.modelA(), arena.modelB());
        next.voteTitleA = qtext(targets.titleA);
        next.voteTitleB = qtext(targets.titleB);
        // Stays empty both without a current comparison and for one that has no vote yet.
        if (current != nullptr && current->winner)
            next.currentWinner = qtext(toRaw(*current->winner));

        next.winsA = wins.modelA;
        next.winsB = wins.modelB;
        next.ties = wins.tie;
        for (const lumo_arena::LeaderboardRow& row : rules::topModels(arena.leaderboard()))
            next.topModels.append(LumoArenaLeaderboardItem(row));
        next.hasHistory = !history.empty();
        // One side still streaming is enough: if A has finished and B has not, the race is still
        // on.
        next.isRacing = buffer.arenaIsStreamingA() || buffer.arenaIsStreamingB();
        next.canRace = rules::canRace(arena.prompt());

        // Read once for all rows, so their ages are measured from the same moment, in the whole
        // seconds that historyRow takes.
        const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
        rows.reserve(history.size());
        for (const LumoArenaComparison& comparison : history)
            rows.push_back(
                rules::historyRow(comparison, arena.currentComparisonID(), now, language));
    }
    // Must come before the early return: the rows are not part of Presentation, so a tick that
    // only ages them leaves `next` equal to `shown_`. It also stands outside the branch above, so
    // that incomplete sources empty the list.
    historyRows_.show<LumoArenaHistoryRowItem>(rows);
    if (next == shown_) return;
    shown_ = std::move(next);
    emit changed();
}
