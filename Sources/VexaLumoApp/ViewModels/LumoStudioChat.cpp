#include "LumoStudioChat.hpp"

#include "LumoStudioViewModel.hpp"

LumoStudioChat::LumoStudioChat(LumoStudioViewModel& studio) : QObject(&studio), studio_(studio) {}

void LumoStudioChat::setComposerText(std::string text) {
    if (text == composerText_) return;
    composerText_ = std::move(text);
    emit composerTextChanged();
}

void LumoStudioChat::stopStreaming() {
    LumoStreamBuffer& buffer = *studio_.streamBuffer();
    if (!buffer.isStreaming()) return;
    buffer.finishChatStream();
    studio_.publishLiveSuiteTile();
}
