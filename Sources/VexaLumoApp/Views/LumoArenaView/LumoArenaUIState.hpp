// The Arena screen's own state object and QML adapter: `LumoArenaUIState { arena: LumoStudio.arena;
// streamBuffer: LumoStudio.streamBuffer; models: LumoStudio.models; settings: LumoStudio.settings
// }` publishes the screen's texts in the settings' language, the header's pills, the vote bar, the
// drawer's tiles, leaderboard and history rows, and one LumoArenaSideState per column; it holds the
// drawer flag and takes the screen's actions. Made when the screen is first shown and dropped with
// it; it saves nothing.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include "VexaKit/UI/VexaRecordListModel.hpp"
#include "VexaLumoApp/ViewModels/LumoWorkspaceItems.hpp"
#include "VexaLumoApp/Views/LumoArenaView/LumoArenaSideState.hpp"
#include "VexaLumoApp/Views/LumoArenaView/LumoArenaViewItems.hpp"

// Gives QML a snapshot to bind to: the getters below read `shown_`, which refresh() replaces as a
// whole, so bindings never see half of an update. Setting a source stores it, hands the set to
// both sides and refreshes; the sources may arrive in whatever order QML assigns them. Three
// things live outside the snapshot: the drawer flag with its own signal, the history rows in a
// list model of their own, and the two side objects, which publish for themselves. The invokable
// actions do not touch the snapshot directly.
class LumoArenaUIState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LumoStudioArena* arena READ arena WRITE setArena NOTIFY sourcesChanged)
    Q_PROPERTY(LumoStreamBuffer* streamBuffer READ streamBuffer WRITE setStreamBuffer NOTIFY
                   sourcesChanged)
    Q_PROPERTY(LumoStudioModels* models READ models WRITE setModels NOTIFY sourcesChanged)
    Q_PROPERTY(LumoStudioSettings* settings READ settings WRITE setSettings NOTIFY sourcesChanged)
    Q_PROPERTY(LumoArenaSideState* sideA READ sideA CONSTANT)
    Q_PROPERTY(LumoArenaSideState* sideB READ sideB CONSTANT)
    Q_PROPERTY(bool isHistoryDrawerOpen READ isHistoryDrawerOpen WRITE setHistoryDrawerOpen NOTIFY
                   drawerChanged)

    // Texts.
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString description READ description NOTIFY changed)
    Q_PROPERTY(QString pickWinnerTitle READ pickWinnerTitle NOTIFY changed)
    Q_PROPERTY(QString tieTitle READ tieTitle NOTIFY changed)
    Q_PROPERTY(QString drawerTitle READ drawerTitle NOTIFY changed)
    Q_PROPERTY(QString closeName READ closeName NOTIFY changed)
    Q_PROPERTY(QString topModelsTitle READ topModelsTitle NOTIFY changed)
    Q_PROPERTY(QString pastComparisonsTitle READ pastComparisonsTitle NOTIFY changed)
    Q_PROPERTY(QString emptyHistoryText READ emptyHistoryText NOTIFY changed)
    Q_PROPERTY(QString deleteName READ deleteName NOTIFY changed)
    Q_PROPERTY(QString promptPlaceholder READ promptPlaceholder NOTIFY changed)
    Q_PROPERTY(QString raceTitle READ raceTitle NOTIFY changed)
    Q_PROPERTY(QString stopTitle READ stopTitle NOTIFY changed)

    // The header.
    Q_PROPERTY(QString scoreboardTitle READ scoreboardTitle NOTIFY changed)
    Q_PROPERTY(QList<LumoArenaPillItem> winPills READ winPills NOTIFY changed)

    // The vote bar: "modelA", "modelB", "tie" or empty.
    Q_PROPERTY(bool showsVoteBar READ showsVoteBar NOTIFY changed)
    Q_PROPERTY(QString voteTitleA READ voteTitleA NOTIFY changed)
    Q_PROPERTY(QString voteTitleB READ voteTitleB NOTIFY changed)
    Q_PROPERTY(QString currentWinner READ currentWinner NOTIFY changed)

    // The drawer.
    Q_PROPERTY(int winsA READ winsA NOTIFY changed)
    Q_PROPERTY(int winsB READ winsB NOTIFY changed)
    Q_PROPERTY(int ties READ ties NOTIFY changed)
    Q_PROPERTY(QList<LumoArenaLeaderboardItem> topModels READ topModels NOTIFY changed)
    Q_PROPERTY(bool hasHistory READ hasHistory NOTIFY changed)
    // Rows of LumoArenaHistoryRowItem, newest first.
    Q_PROPERTY(VexaRecordListModel* historyRows READ historyRows CONSTANT)

    // The prompt bar.
    Q_PROPERTY(bool isRacing READ isRacing NOTIFY changed)
    Q_PROPERTY(bool canRace READ canRace NOTIFY changed)

public:
    // Leaves the sources null; the screen's values stay at their defaults until QML has set all
    // four.
    explicit LumoArenaUIState(QObject* parent = nullptr);

    // The source getters return null when the source was never set or has since been destroyed, as
    // QPointer tracks the object without owning it.
    LumoStudioArena* arena() const { return sources_.arena; }
    void setArena(LumoStudioArena* arena);
    LumoStreamBuffer* streamBuffer() const { return sources_.streamBuffer; }
    void setStreamBuffer(LumoStreamBuffer* buffer);
    LumoStudioModels* models() const { return sources_.models; }
    void setModels(LumoStudioModels* models);
    LumoStudioSettings* settings() const { return sources_.settings; }
    void setSettings(LumoStudioSettings* settings);
    // Points to a member, so the address holds for this object's whole life, which is what lets
    // the property be CONSTANT. The caller must not delete it.
    LumoArenaSideState* sideA() { return &sideA_; }
    LumoArenaSideState* sideB() { return &sideB_; }
    bool isHistoryDrawerOpen() const { return isHistoryDrawerOpen_; }
    void setHistoryDrawerOpen(bool open);

    // From here on the getters return copies of the published snapshot and compute nothing; a new
    // value needs a refresh() first.
    QString title() const { return shown_.title; }
    QString description() const { return shown_.description; }
    QString pickWinnerTitle() const { return shown_.pickWinnerTitle; }
    QString tieTitle() const { return shown_.tieTitle; }
    QString drawerTitle() const { return shown_.drawerTitle; }
    QString closeName() const { return shown_.closeName; }
    QString topModelsTitle() const { return shown_.topModelsTitle; }
    QString pastComparisonsTitle() const { return shown_.pastComparisonsTitle; }
    QString emptyHistoryText() const { return shown_.emptyHistoryText; }
    QString deleteName() const { return shown_.deleteName; }
    QString promptPlaceholder() const { return shown_.promptPlaceholder; }
    QString raceTitle() const { return shown_.raceTitle; }
    QString stopTitle() const { return shown_.stopTitle; }
    QString scoreboardTitle() const { return shown_.scoreboardTitle; }
    QList<LumoArenaPillItem> winPills() const { return shown_.winPills; }
    // Follows the text in the stream buffer, not the current comparison, so the bar can show while
    // `currentWinner` is empty.
    bool showsVoteBar() const { return shown_.showsVoteBar; }
    QString voteTitleA() const { return shown_.voteTitleA; }
    QString voteTitleB() const { return shown_.voteTitleB; }
    QString currentWinner() const { return shown_.currentWinner; }
    // The win counts come from the arena's summary of its history, not from the race on screen.
    int winsA() const { return shown_.winsA; }
    int winsB() const { return shown_.winsB; }
    int ties() const { return shown_.ties; }
    QList<LumoArenaLeaderboardItem> topModels() const { return shown_.topModels; }
    bool hasHistory() const { return shown_.hasHistory; }
    // The model object stays the same and its rows are replaced, so views can keep their binding
    // to it.
    VexaRecordListModel* historyRows() { return &historyRows_; }
    bool isRacing() const { return shown_.isRacing; }
    bool canRace() const { return shown_.canRace; }

    // Goes through the setter, so that drawerChanged is emitted.
    Q_INVOKABLE void toggleHistoryDrawer() { setHistoryDrawerOpen(!isHistoryDrawerOpen_); }
    // Race Models / Stop Race.
    Q_INVOKABLE void race();
    // Does nothing without an arena, like the other actions here.
    Q_INVOKABLE void stop();
    // Return in the prompt field: races only with a prompt and while no side streams.
    Q_INVOKABLE void submitPrompt();
    // "modelA", "modelB" or "tie", for the current comparison.
    Q_INVOKABLE void vote(const QString& winner);
    // Takes the id of a comparison, as a history row carries it, and leaves the lookup to the
    // arena.
    Q_INVOKABLE void loadComparison(const QString& id);
    Q_INVOKABLE void deleteComparison(const QString& id);

signals:
    // One signal serves all four source properties, so setting one makes QML read the other three
    // again too.
    void sourcesChanged();
    void drawerChanged();
    // Covers the whole snapshot: one differing field notifies the bindings of all its properties.
    // Row changes in `historyRows` do not raise it.
    void changed();

private:
    // All that `changed` announces. A new field needs its default here, a value in refresh(), and
    // a getter with its property; the defaulted comparison then includes it without further work.
    struct Presentation {
        QString title;
        QString description;
        QString pickWinnerTitle;
        QString tieTitle;
        QString drawerTitle;
        QString closeName;
        QString topModelsTitle;
        QString pastComparisonsTitle;
        QString emptyHistoryText;
        QString deleteName;
        QString promptPlaceholder;
        QString raceTitle;
        QString stopTitle;
        QString scoreboardTitle;
        QList<LumoArenaPillItem> winPills;
        // The defaults are also what the screen shows while a source is missing, so they must suit
        // an empty screen.
        bool showsVoteBar = false;
        QString voteTitleA;
        QString voteTitleB;
        QString currentWinner;
        int winsA = 0;
        int winsB = 0;
        int ties = 0;
        QList<LumoArenaLeaderboardItem> topModels;
        bool hasHistory = false;
        bool isRacing = false;
        bool canRace = false;
        // Compares field by field, lists included, so the item types held in the lists need an
        // operator== of their own.
        bool operator==(const Presentation&) const = default;
    };

    // Safe to call at any time, with sources missing too; when nothing differs it emits no
    // `changed`.
    void refresh();
    // Follows `source` in `slot` instead of the one before, then shows what the sources give.
    template <typename Source>
    void replaceSource(QPointer<Source>& slot, Source* source);
    // One overload for each source type, connecting the signals whose changes the screen or its
    // sides must show. A new source type needs its own overload, or replaceSource will not compile
    // for it.
    void follow(LumoStudioArena& arena);
    void follow(LumoStreamBuffer& buffer);
    void follow(LumoStudioModels& models);
    void follow(LumoStudioSettings& settings);

    // Non-owning pointers; the sides receive this set again whenever one of them is replaced.
    LumoArenaSources sources_;
    // Both a member and a QObject child. Members are destroyed before the QObject base deletes its
    // children, so the side has left the child list by then and is not deleted twice.
    LumoArenaSideState sideA_{LumoArenaSideState::Side::a, this};
    LumoArenaSideState sideB_{LumoArenaSideState::Side::b, this};
    bool isHistoryDrawerOpen_ = false;
    // Starts out equal to the presentation of incomplete sources. With three of the four set, for
    // example, refresh() finds no difference and `changed` stays silent.
    Presentation shown_;
    // Kept out of Presentation because the ages move with time alone, and that should not notify
    // every text binding.
    VexaRecordListModel historyRows_{this};
    // The rows' ages move on with the clock.
    QTimer ageTimer_;
};
