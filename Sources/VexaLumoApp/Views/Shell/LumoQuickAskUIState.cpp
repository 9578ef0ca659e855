/*
 * Turns the state of five studio areas into values that QML can bind to, and sends the panel's
 * clicks back to those areas. A setter connects an area's signals to one of two rebuilds:
 * refresh() for the texts, menus and dot, or the lighter refreshAnswer() for what changes while
 * typing or streaming. Both build a fresh snapshot, compare it with the last one and emit their
 * signal only on a difference. refresh() ends by running refreshAnswer(), so a complete set of
 * areas fills both. The copy button's label runs beside this on copied_ and copiedTimer_, with a
 * signal of its own.
 */
#include "VexaLumoApp/Views/Shell/LumoQuickAskUIState.hpp"

#include <QClipboard>
#include <QGuiApplication>

#include "VexaKit/Design/VexaGlassTokens.hpp"
#include "VexaKit/Design/VexaGlassTokensObject.hpp"
#include "VexaKit/Localization/VexaPlatformText.hpp"
#include "VexaLumoApp/Views/Studio/LumoAreaSlot.hpp"
#include "VexaLumoApp/Views/Studio/LumoShownSettings.hpp"

namespace rules = LumoQuickAskPanelRules;

namespace {

QString qtext(const std::string& text) { return QString::fromStdString(text); }

// Keeps the order of the rows and wraps each in a QVariant, the form in which QML reads them from
// a QVariantList.
QVariantList menuItems(const std::vector<rules::MenuRow>& rows) {
    QVariantList items;
    items.reserve(static_cast<qsizetype>(rows.size()));
    for (const rules::MenuRow& row : rows) {
        items.append(QVariant::fromValue(
            LumoQuickAskMenuRowItem{qtext(row.id), qtext(row.label), qtext(row.modelName)}));
    }
    return items;
}

// Gives the exact strings that answerState publishes, so a renamed string has to change in the QML
// that compares it too.
QString answerStateName(rules::AnswerState state) {
    switch (state) {
        case rules::AnswerState::error:
            return QStringLiteral("error");
        case rules::AnswerState::hint:
            return QStringLiteral("hint");
        case rules::AnswerState::waiting:
            return QStringLiteral("waiting");
        case rules::AnswerState::answer:
            return QStringLiteral("answer");
    }
    // Reached only by a value outside the four enumerators; it matches the default state of
    // AnswerPresentation.
    return QStringLiteral("hint");
}

}  // namespace

LumoQuickAskUIState::LumoQuickAskUIState(QObject* parent) : QObject(parent) {
    // Single shot, because settleCopied() works out a new wait after each timeout instead of
    // ticking at a fixed rate.
    copiedTimer_.setSingleShot(true);
    connect(&copiedTimer_, &QTimer::timeout, this, &LumoQuickAskUIState::settleCopied);
}

QColor LumoQuickAskUIState::promptWellFill() { return toQColor(rules::kPromptWellFill); }
QColor LumoQuickAskUIState::reasoningWellFill() { return toQColor(rules::kReasoningWellFill); }
QColor LumoQuickAskUIState::sendFill() { return toQColor(rules::kSendFill); }
QColor LumoQuickAskUIState::sendSymbol() { return toQColor(rules::kSendSymbol); }
QColor LumoQuickAskUIState::strongText() { return toQColor(rules::kStrongText); }

// The prompt text decides canSend and nothing in the menus or texts, so its signal goes to
// refreshAnswer() and a keystroke does not rebuild the menus.
void LumoQuickAskUIState::setQuickAsk(LumoStudioQuickAsk* quickAsk) {
    if (!lumo_views::replaceArea(*this, quickAsk_, quickAsk, [this](LumoStudioQuickAsk& shown) {
            connect(&shown, &LumoStudioQuickAsk::promptTextChanged, this,
                    &LumoQuickAskUIState::refreshAnswer);
        }))
        return;
    takeArea();
}

void LumoQuickAskUIState::setStreamBuffer(LumoStreamBuffer* buffer) {
    if (!lumo_views::replaceArea(*this, streamBuffer_, buffer, [this](LumoStreamBuffer& shown) {
            // The list deduces one type for all its elements, so a signal added here must have the
            // same signature as the others. Streamed text arrives often, hence the lighter
            // rebuild.
            for (const auto signal :
                 {&LumoStreamBuffer::quickStateChanged, &LumoStreamBuffer::quickContentChanged,
                  &LumoStreamBuffer::quickReasoningChanged})
                connect(&shown, signal, this, &LumoQuickAskUIState::refreshAnswer);
        }))
        return;
    takeArea();
}

void LumoQuickAskUIState::setModels(LumoStudioModels* models) {
    if (!lumo_views::replaceArea(*this, models_, models, [this](LumoStudioModels& shown) {
            connect(&shown, &LumoStudioModels::discoveredModelsChanged, this,
                    &LumoQuickAskUIState::refresh);
            connect(&shown, &LumoStudioModels::endpointReachableChanged, this,
                    &LumoQuickAskUIState::refresh);
        }))
        return;
    takeArea();
}

// Both signals matter for the RAG pill: another chat may become selected, or the selected one may
// change its collections.
void LumoQuickAskUIState::setConversations(LumoStudioConversations* conversations) {
    if (!lumo_views::replaceArea(*this, conversations_, conversations,
                                 [this](LumoStudioConversations& shown) {
                                     connect(&shown, &LumoStudioConversations::selectionChanged,
                                             this, &LumoQuickAskUIState::refresh);
                                     connect(&shown, &LumoStudioConversations::conversationsChanged,
                                             this, &LumoQuickAskUIState::refresh);
                                 }))
        return;
    takeArea();
}

void LumoQuickAskUIState::setSettings(LumoStudioSettings* settings) {
    if (!lumo_views::replaceArea(*this, settings_, settings, [this](LumoStudioSettings& shown) {
            connect(&shown, &LumoStudioSettings::changed, this, &LumoQuickAskUIState::refresh);
        }))
        return;
    takeArea();
}

// Shared end of the five setters, run only when the pointer really changed. Until the fifth area
// is set, refresh() finds hasAreas() false and publishes empty values.
void LumoQuickAskUIState::takeArea() {
    emit areasChanged();
    refresh();
}

void LumoQuickAskUIState::setAccent(const QColor& accent) {
    if (accent == accent_) return;
    accent_ = accent;
    emit accentChanged();
    // The status dot may be showing the accent, so the snapshot has to be rebuilt with the new
    // colour.
    refresh();
}

void LumoQuickAskUIState::refresh() {
    // Starts from the defaults, so without all areas the texts and menus become empty instead of
    // keeping old values.
    Presentation next;
    if (hasAreas()) {
        // settings refers to the area's own record and is not a copy, so it is used within this
        // call and not kept.
        const auto [settings, language, tr] = lumo_views::shownSettings(*settings_);
        const std::vector<LumoModelInfo>& discovered = models_->discoveredModels();

        next.title = tr("Quick Ask", "Hızlı Sor");
        next.selectedModel = qtext(settings.selectedModel);
        const rules::DotTone dot =
            rules::statusDotTone(discovered, settings.selectedModel, models_->endpointReachable());
        // The accent comes from QML and not from the tokens; a tone that is neither success nor
        // accent falls to the warning colour.
        next.statusDotColor = dot == rules::DotTone::success  ? toQColor(VexaGlassTokens::success)
                              : dot == rules::DotTone::accent ? accent_
                                                              : toQColor(VexaGlassTokens::warning);
        next.installedModelsTitle = tr("Installed Models", "Kurulu Modeller");
        next.curatedPresetsTitle = tr("Curated Presets", "Hızlı Seçimler");
        next.installedModels =
            menuItems(rules::installedModelRows(discovered, settings.selectedModel));
        next.curatedPresets =
            menuItems(rules::curatedPresetRows(LumoCatalogEntry::curatedAppleSiliconCatalog()));
        // The collections a Quick Ask answer is grounded in.
        const LumoConversation* grounding = conversations_->selectedConversation();
        // No selected chat counts as zero collections. Three active ones give "RAG 3", while zero
        // gives no value and so an empty string.
        next.ragPillText = qtext(
            rules::ragPillText(grounding != nullptr ? grounding->activeCollectionIDs.size() : 0)
                .value_or(std::string()));
        next.closeName = tr("Close", "Kapat");
        next.placeholder = qtext(vexaPlatformText(VexaPlatformText::quickAskPlaceholder, language));
        next.promptName = tr("Quick Ask prompt", "Hızlı Sor istemi");
        next.sendName = tr("Send", "Gönder");
        next.stopName = tr("Stop", "Durdur");
        next.hint = tr("Press Return to stream a local answer. Press Escape anytime to dismiss.",
                       "Yerel yanıt akışı için Return'e basın. Kapatmak için istediğiniz an "
                       "Esc'ye basın.");
        next.reasoningTitle = tr("Thinking (<think>)", "Düşünme (<think>)");
        next.streamingText = tr("Streaming…", "Yanıtlanıyor…");
        next.answerName = tr("Answer", "Yanıt");
        next.continueTitle = tr("Continue in Studio", "Stüdyoda Devam Et");
        next.copyTitle = tr("Copy", "Kopyala");
        next.copiedTitle = tr("Copied", "Kopyalandı");
    }
    // copyTitle() is notified by copiedAnswerChanged and not by changed, so a switch of language
    // needs that signal as well. The comparison must come before next is moved into shown_, after
    // which the old titles are gone.
    const bool copyTextChanged =
        next.copyTitle != shown_.copyTitle || next.copiedTitle != shown_.copiedTitle;
    // No early return here, unlike in refreshAnswer(): the answer must be rebuilt even when the
    // texts are the same, as when a new stream buffer was set.
    if (!(next == shown_)) {
        shown_ = std::move(next);
        emit changed();
    }
    if (copyTextChanged) emit copiedAnswerChanged();
    refreshAnswer();
}

void LumoQuickAskUIState::refreshAnswer() {
    AnswerPresentation next;
    if (hasAreas()) {
        const LumoStreamBuffer& buffer = *streamBuffer_;
        // An error outranks any text in the choice of state, yet showsCopy below depends on the
        // content alone, so a partial answer can still be copied after a failure.
        const rules::AnswerArea area =
            rules::answerArea(buffer.quickError().has_value(), buffer.quickContent(),
                              buffer.quickReasoning(), buffer.quickIsStreaming());
        next.canSend = rules::canSend(quickAsk_->promptText());
        next.isStreaming = buffer.quickIsStreaming();
        next.state = answerStateName(area.state);
        next.showsReasoning = area.showsReasoning;
        // The two code points are the warning sign and the selector that asks for its emoji form.
        if (buffer.quickError()) next.errorLine = qtext("\u26A0\uFE0F " + *buffer.quickError());
        if (buffer.quickMetrics())
            next.metricsText = qtext(rules::metricsText(*buffer.quickMetrics()));
        next.showsCopy = !buffer.quickContent().empty();
    }
    // Signals that leave the outcome unchanged end here, so QML does not re-evaluate its bindings
    // for them.
    if (next == answer_) return;
    answer_ = std::move(next);
    emit answerChanged();
}

QString LumoQuickAskUIState::copyTitle() const {
    return copied_.isCopied() ? shown_.copiedTitle : shown_.copyTitle;
}

QString LumoQuickAskUIState::copySymbol() const {
    return copied_.isCopied() ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc");
}

// This and the three actions below need just the one area they call and do nothing while it is
// null; copyAnswer() asks for all five.
void LumoQuickAskUIState::selectModel(const QString& name) {
    if (models_) models_->selectModel(name);
}

void LumoQuickAskUIState::send() {
    if (quickAsk_) quickAsk_->runQuickAskPrompt();
}

void LumoQuickAskUIState::stop() {
    if (quickAsk_) quickAsk_->stopQuickAsk();
}

void LumoQuickAskUIState::continueInStudio() {
    if (quickAsk_) quickAsk_->continueQuickAskInStudio();
}

void LumoQuickAskUIState::copyAnswer() {
    if (!hasAreas()) return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QString::fromStdString(streamBuffer_->quickContent()));
    // Read before press() switches the flag on, to tell a first click from a repeated one.
    const bool wasCopied = copied_.isCopied();
    copied_.press(rules::CopiedFlag::Clock::now());
    // Arms the timer for the reset that press() has just scheduled; without this call the label
    // would stay on "Copied".
    settleCopied();
    // A click during the spell changes no label and so needs no signal. With clicks at 0 and 1000
    // ms the second is silent, the label returns at 1400 ms, and the timer is then set for the
    // second reset at 2400 ms.
    if (!wasCopied) emit copiedAnswerChanged();
}

// Runs after a click and on each timeout. If the timeout comes a little early, nothing is due yet
// and the timer is simply set again for the rest.
void LumoQuickAskUIState::settleCopied() {
    const auto now = rules::CopiedFlag::Clock::now();
    if (copied_.settle(now)) emit copiedAnswerChanged();
    if (const auto next = copied_.nextReset()) {
        // Rounds up, so that 0.4 ms left waits 1 ms; rounding down would give 0 and wake before
        // the reset is due. The max below keeps an overdue reset from giving a negative interval.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - now);
        copiedTimer_.start(std::max<std::chrono::milliseconds>(wait, std::chrono::milliseconds(0)));
    }
}
