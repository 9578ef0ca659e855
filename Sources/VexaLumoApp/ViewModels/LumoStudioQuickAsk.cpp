#include "LumoStudioQuickAsk.hpp"

#include "LumoStudioViewModel.hpp"

LumoStudioQuickAsk::LumoStudioQuickAsk(LumoStudioViewModel& studio)
    : QObject(&studio), studio_(studio) {}

void LumoStudioQuickAsk::setPromptText(std::string text) {
    if (text == promptText_) return;
    promptText_ = std::move(text);
    emit promptTextChanged();
}
