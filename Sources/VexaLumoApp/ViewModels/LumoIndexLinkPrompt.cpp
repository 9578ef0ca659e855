/*
 * Holds the one link target that waits for the user's answer. ask() checks a path and either
 * stores the target or reports the refusal; confirm() passes the stored target to the index
 * callback and cancel() drops it. Each change of the target emits changed(), from which the
 * dialog's properties are read again.
 */
#include "LumoIndexLinkPrompt.hpp"

#include <utility>

LumoIndexLinkPrompt::LumoIndexLinkPrompt(LumoStudioAreaContext context,
                                         std::function<void(const std::filesystem::path&)> index)
    : QObject(&context.owner), context_(std::move(context)), index_(std::move(index)) {}

void LumoIndexLinkPrompt::ask(const std::filesystem::path& path) {
    if (waiting_) {
        context_.logger.warn("Ignored an index link while another waits for an answer", "url");
        return;
    }
    const auto checked = lumo_index_link::check(path);
    if (const auto* refusal = std::get_if<lumo_index_link::Refusal>(&checked)) {
        const std::string text =
            lumo_index_link::refusalText(*refusal, path.native(), context_.language());
        // The log gets the English text whatever language the toast is shown in.
        context_.logger.warn(
            lumo_index_link::refusalText(*refusal, path.native(), VexaLanguage::en), "url");
        context_.showToast(text, true);
        return;
    }
    waiting_ = std::get<lumo_index_link::Target>(checked);
    emit changed();
}

QString LumoIndexLinkPrompt::path() const {
    if (!waiting_) return {};
    return QString::fromStdString(lumo_index_link::shownPath(waiting_->path.native()));
}

lumo_index_link::PromptTexts LumoIndexLinkPrompt::texts() const {
    // With nothing waiting, the texts are those for a file.
    return lumo_index_link::promptTexts(waiting_ && waiting_->isFolder, context_.language());
}

void LumoIndexLinkPrompt::confirm() {
    if (!waiting_) return;
    // The target is taken out before the signal and the callback run, so both meet a closed prompt
    // and a second confirm() does nothing.
    const std::filesystem::path target = std::exchange(waiting_, std::nullopt)->path;
    emit changed();
    context_.logger.info("Indexing " + target.native() + " as a link asked", "url");
    index_(target);
}

void LumoIndexLinkPrompt::cancel() {
    if (!waiting_) return;
    waiting_.reset();
    emit changed();
}
