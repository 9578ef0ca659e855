// The Arena of `LumoStudio.arena`: the prompt, both sides' provider and model (starting as the
// settings' own), racing both sides on one prompt, votes, and the stored races newest first
// (at most 40, in memory as in the file). The sides' live text is in the stream buffer.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "LumoArenaRules.hpp"
#include "LumoStreamBuffer.hpp"
#include "LumoStudioAreaContext.hpp"
#include "LumoWorkspaceItems.hpp"
#include "VexaKit/UI/VexaAsyncTask.hpp"
#include "VexaKit/UI/VexaRecordListModel.hpp"
#include "VexaLumoCore/Engine/Inference/StreamingInferenceEngine.hpp"
#include "VexaLumoCore/Models/LumoArena.hpp"
#include "VexaLumoCore/Models/LumoChatRequest.hpp"
#include "VexaLumoCore/Models/LumoProviderKind.hpp"
#include "VexaLumoCore/Services/LumoArenaHistoryStore.hpp"

class LumoStudioArena : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the studio view model")
    Q_PROPERTY(QString arenaPrompt READ promptValue WRITE setPrompt NOTIFY promptChanged)
    // Provider raw values.
    Q_PROPERTY(QString arenaProviderA READ providerAValue WRITE setProviderA NOTIFY sidesChanged)
    Q_PROPERTY(QString arenaModelA READ modelAValue WRITE setModelA NOTIFY sidesChanged)
    Q_PROPERTY(QString arenaProviderB READ providerBValue WRITE setProviderB NOTIFY sidesChanged)
    Q_PROPERTY(QString arenaModelB READ modelBValue WRITE setModelB NOTIFY sidesChanged)
    // Empty while no race is shown.
    Q_PROPERTY(QString currentArenaComparisonID READ currentComparisonIDValue NOTIFY
                   currentComparisonChanged)
    Q_PROPERTY(int historyCount READ historyCount NOTIFY historyChanged)
    // Rows of LumoArenaComparisonItem, newest first.
    Q_PROPERTY(VexaRecordListModel* arenaHistory READ historyRows CONSTANT)
    // LumoArenaComparisonItem of the race shown; undefined when none is or its id matches none.
    Q_PROPERTY(
        QVariant currentArenaComparison READ currentComparisonValue NOTIFY currentComparisonChanged)
    // Most wins first.
    Q_PROPERTY(QList<LumoArenaLeaderboardItem> arenaModelLeaderboard READ leaderboardItems NOTIFY
                   historyChanged)
    Q_PROPERTY(int winsA READ winsA NOTIFY historyChanged)
    Q_PROPERTY(int winsB READ winsB NOTIFY historyChanged)
    Q_PROPERTY(int ties READ ties NOTIFY historyChanged)

public:
    // Both sides start with the settings' provider and model; no history until takeStored.
    // Races stream through `streamBuffer`; the history is saved in `historyStore`.
    LumoStudioArena(LumoStudioAreaContext context, LumoArenaHistoryStore& historyStore,
                    LumoStreamBuffer& streamBuffer,
                    const StreamingInferenceEngine& inferenceEngine);
    // The stored history, read off the main thread; races run meanwhile come first, and are
    // saved with it.
    void takeStored(std::vector<LumoArenaComparison> stored);

    const std::string& prompt() const { return prompt_; }
    QString promptValue() const { return QString::fromStdString(prompt_); }
    void setPrompt(const QString& prompt);

    LumoProviderKind providerA() const { return providerA_; }
    LumoProviderKind providerB() const { return providerB_; }
    const std::string& modelA() const { return modelA_; }
    const std::string& modelB() const { return modelB_; }
    QString providerAValue() const { return QString::fromUtf8(toRaw(providerA_)); }
    QString providerBValue() const { return QString::fromUtf8(toRaw(providerB_)); }
    QString modelAValue() const { return QString::fromStdString(modelA_); }
    QString modelBValue() const { return QString::fromStdString(modelB_); }
    void setProviderA(const QString& raw);
    void setProviderB(const QString& raw);
    void setModelA(const QString& model);
    void setModelB(const QString& model);
    // Both sides' models at once (a model-list refresh sets them).
    void setModels(std::string modelA, std::string modelB);

    const std::vector<LumoArenaComparison>& history() const { return history_; }
    // Replaces the history and saves it (a failure is logged); before takeStored the save
    // waits, so it cannot write over the stored history.
    void setHistory(std::vector<LumoArenaComparison> history);
    int historyCount() const { return static_cast<int>(history_.size()); }
    const std::optional<std::string>& currentComparisonID() const { return currentComparisonID_; }
    void setCurrentComparisonID(std::optional<std::string> id);
    QString currentComparisonIDValue() const;
    // The comparison shown; null when none is.
    const LumoArenaComparison* currentComparison() const;
    QVariant currentComparisonValue() const;
    VexaRecordListModel* historyRows() { return &historyRows_; }
    QList<LumoArenaLeaderboardItem> leaderboardItems() const {
        return lumo_qt::items<LumoArenaLeaderboardItem>(leaderboard());
    }
    lumo_arena::WinSummary winSummary() const { return lumo_arena::winSummary(history_); }
    std::vector<lumo_arena::LeaderboardRow> leaderboard() const {
        return lumo_arena::leaderboard(history_);
    }
    int winsA() const { return winSummary().modelA; }
    int winsB() const { return winSummary().modelB; }
    int ties() const { return winSummary().tie; }

    // Stops a running race, then streams both sides on the trimmed prompt into a new
    // comparison at the front of the history; a blank prompt does nothing.
    Q_INVOKABLE void startArenaRace();
    // Cancels both sides and saves what they have so far into the current comparison.
    Q_INVOKABLE void stopArenaRace();
    void pickArenaWinner(LumoArenaWinner winner);
    // "modelA", "modelB" or "tie".
    Q_INVOKABLE void pickArenaWinner(const QString& winnerRaw);
    Q_INVOKABLE void loadArenaComparisonIntoView(const QString& id);
    Q_INVOKABLE void deleteArenaComparison(const QString& id);

signals:
    void promptChanged();
    void sidesChanged();
    void historyChanged();
    void currentComparisonChanged();

private:
    using Side = LumoStreamBuffer::ArenaSide;

    void startSide(Side side, LumoChatRequest request, const std::string& comparisonID);
    // Copies both sides from the stream buffer into the comparison and saves.
    void syncArenaComparison(const std::string& id);
    VexaAsyncTask& task(Side side) { return side == Side::a ? sideA_ : sideB_; }
    void setProvider(LumoProviderKind& side, const QString& raw);
    void setModel(std::string& side, const QString& model);
    void keepNewest();
    void save();

    const LumoStudioAreaContext context_;
    LumoArenaHistoryStore& historyStore_;
    LumoStreamBuffer& streamBuffer_;
    const StreamingInferenceEngine& inferenceEngine_;
    std::string prompt_;
    LumoProviderKind providerA_;
    std::string modelA_;
    LumoProviderKind providerB_;
    std::string modelB_;
    std::vector<LumoArenaComparison> history_;
    bool holdsStored_ = false;
    bool saveWaits_ = false;
    std::optional<std::string> currentComparisonID_;
    VexaRecordListModel historyRows_{this};

    // Stopping moves both generations on: a stopped side never touches a newer race.
    VexaAsyncTask sideA_{this};
    VexaAsyncTask sideB_{this};
};
