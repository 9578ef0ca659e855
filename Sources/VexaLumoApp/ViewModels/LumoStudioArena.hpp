// The Arena of `LumoStudio.arena`: the prompt, both sides' provider and model (starting as the
// settings' own), the stored races newest first and the race shown. The race flow fills the
// history; the sides' live text is in the stream buffer.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "VexaLumoCore/Models/LumoArena.hpp"
#include "VexaLumoCore/Models/LumoProviderKind.hpp"

class LumoStudioViewModel;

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

public:
    // Loads the history; both sides start with the settings' provider and model.
    explicit LumoStudioArena(LumoStudioViewModel& studio);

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

    const std::vector<LumoArenaComparison>& history() const { return history_; }
    // Replaces the history and saves it (a failure is logged).
    void setHistory(std::vector<LumoArenaComparison> history);
    int historyCount() const { return static_cast<int>(history_.size()); }
    const std::optional<std::string>& currentComparisonID() const { return currentComparisonID_; }
    void setCurrentComparisonID(std::optional<std::string> id);
    QString currentComparisonIDValue() const;

signals:
    void promptChanged();
    void sidesChanged();
    void historyChanged();
    void currentComparisonChanged();

private:
    void setProvider(LumoProviderKind& side, const QString& raw);
    void setModel(std::string& side, const QString& model);

    LumoStudioViewModel& studio_;
    std::string prompt_;
    LumoProviderKind providerA_;
    std::string modelA_;
    LumoProviderKind providerB_;
    std::string modelB_;
    std::vector<LumoArenaComparison> history_;
    std::optional<std::string> currentComparisonID_;
};
