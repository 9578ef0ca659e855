#include "LumoStudioArena.hpp"

#include "LumoStudioViewModel.hpp"

LumoStudioArena::LumoStudioArena(LumoStudioViewModel& studio)
    : QObject(&studio),
      studio_(studio),
      providerA_(studio.settingsRecord().selectedProvider),
      modelA_(studio.settingsRecord().selectedModel),
      providerB_(studio.settingsRecord().selectedProvider),
      modelB_(studio.settingsRecord().selectedModel),
      history_(studio.store().loadArenaHistory()) {}

void LumoStudioArena::setPrompt(const QString& prompt) {
    std::string text = prompt.toStdString();
    if (text == prompt_) return;
    prompt_ = std::move(text);
    emit promptChanged();
}

void LumoStudioArena::setProviderA(const QString& raw) { setProvider(providerA_, raw); }
void LumoStudioArena::setProviderB(const QString& raw) { setProvider(providerB_, raw); }
void LumoStudioArena::setModelA(const QString& model) { setModel(modelA_, model); }
void LumoStudioArena::setModelB(const QString& model) { setModel(modelB_, model); }

void LumoStudioArena::setProvider(LumoProviderKind& side, const QString& raw) {
    const auto provider = fromRaw<LumoProviderKind>(raw.toStdString());
    if (!provider || *provider == side) return;
    side = *provider;
    emit sidesChanged();
}

void LumoStudioArena::setModel(std::string& side, const QString& model) {
    std::string text = model.toStdString();
    if (text == side) return;
    side = std::move(text);
    emit sidesChanged();
}

void LumoStudioArena::setHistory(std::vector<LumoArenaComparison> history) {
    history_ = std::move(history);
    studio_.saveLoggingFailure("Failed to save arena history: ",
                               [&] { studio_.store().saveArenaHistory(history_); });
    emit historyChanged();
}

void LumoStudioArena::setCurrentComparisonID(std::optional<std::string> id) {
    if (id == currentComparisonID_) return;
    currentComparisonID_ = std::move(id);
    emit currentComparisonChanged();
}

QString LumoStudioArena::currentComparisonIDValue() const {
    return currentComparisonID_ ? QString::fromStdString(*currentComparisonID_) : QString();
}
