/*
 * Gathers the state of six view-model areas into one Presentation that QML reads through the
 * getters. Each setter hands its area to takeArea(), which connects the area's signals to
 * refresh(); refresh() builds a new Presentation and publishes it only if it differs from the
 * last. Until all six areas are set, the default Presentation stands and send() does nothing. Key
 * presses are translated from Qt's values into the rules' types and the answers back into this
 * class's enums.
 */
#include "VexaLumoApp/Views/Chat/LumoChatWorkspace.hpp"

#include <QGuiApplication>
#include <QStyleHints>
#include <algorithm>

#include "VexaKit/Localization/VexaPlatformText.hpp"
#include "VexaLumoApp/Views/Studio/LumoAreaSlot.hpp"
#include "VexaLumoApp/Views/Studio/LumoShownSettings.hpp"

namespace {

namespace rules = lumo_chat_workspace;

// Qt's modifier flags as the rules read them; the keypad's flag is left out, so its keys are the
// same keys.
rules::LumoComposerKeyModifiers keyModifiers(int modifiers) {
    const auto flags = Qt::KeyboardModifiers(modifiers);
    return {.alt = flags.testFlag(Qt::AltModifier),
            .control = flags.testFlag(Qt::ControlModifier),
            .shift = flags.testFlag(Qt::ShiftModifier),
            .meta = flags.testFlag(Qt::MetaModifier)};
}

QString qtext(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// An absent text becomes a null QString, which compares equal to "" in QML.
QString qoptional(const std::optional<std::string>& text) {
    return text ? QString::fromStdString(*text) : QString();
}

}  // namespace

LumoChatWorkspace::LumoChatWorkspace(QObject* parent) : QObject(parent) {}

// The fold expression connects every signal in the pack to refresh(). When replaceArea() returns
// false, nothing is emitted or rebuilt. Otherwise areasChanged tells bindings about the new
// pointer, and refresh() runs at once because the new area's state may differ without any signal
// having fired. The template can live in this source file because the setters below are its only
// users.
template <typename Area, typename... Signals>
void LumoChatWorkspace::takeArea(QPointer<Area>& slot, Area* area, Signals... refreshingSignals) {
    if (!lumo_views::replaceArea(*this, slot, area, [&](Area& shown) {
            (connect(&shown, refreshingSignals, this, [this] { refresh(); }), ...);
        }))
        return;
    emit areasChanged();
    refresh();
}

// Composer edits are followed for the sake of hasText, the only published value taken from this
// area.
void LumoChatWorkspace::setChat(LumoStudioChat* chat) {
    takeArea(chat_, chat, &LumoStudioChat::composerTextChanged);
}

void LumoChatWorkspace::setConversations(LumoStudioConversations* conversations) {
    takeArea(conversations_, conversations, &LumoStudioConversations::selectionChanged,
             &LumoStudioConversations::conversationsChanged);
}

void LumoChatWorkspace::setStreamBuffer(LumoStreamBuffer* buffer) {
    // Only the start and end of a stream: its text reaches the views through the buffer.
    takeArea(streamBuffer_, buffer, &LumoStreamBuffer::isStreamingChanged,
             &LumoStreamBuffer::chatStreamChanged);
}

void LumoChatWorkspace::setModels(LumoStudioModels* models) {
    takeArea(models_, models, &LumoStudioModels::discoveredModelsChanged,
             &LumoStudioModels::endpointReachableChanged);
}

void LumoChatWorkspace::setVault(LumoStudioVault* vault) {
    takeArea(vault_, vault, &LumoStudioVault::collectionsChanged,
             &LumoStudioVault::indexingChanged);
}

// Language, provider and model are all read from the settings, so this one signal is enough to
// translate the texts again and rebuild both menus.
void LumoChatWorkspace::setSettings(LumoStudioSettings* settings) {
    takeArea(settings_, settings, &LumoStudioSettings::changed);
}

QString LumoChatWorkspace::bottomAnchorID() const { return qtext(rules::kBottomAnchorID); }

// The same keys in every language.
QString LumoChatWorkspace::keyHint() const {
    return qtext(vexaPlatformTextRow(VexaPlatformText::composerKeyHint).en);
}

// Rebuilds everything from scratch instead of patching single fields, so no value can be left over
// from an earlier state. A new published value needs a field in Presentation, an assignment here
// and, if it depends on a new source, a signal in the matching setter.
void LumoChatWorkspace::refresh() {
    // Starts from the defaults, so losing an area blanks the published texts and lists. While
    // areas are still being set one by one, the result equals the initial shown_ and changed is
    // not emitted.
    Presentation next;
    if (hasAreas()) {
        const auto [settings, language, tr] = lumo_views::shownSettings(*settings_);
        const auto platform = [language](VexaPlatformText text) {
            return qtext(vexaPlatformText(text, language));
        };
        const LumoStreamBuffer& buffer = *streamBuffer_;
        // Null while no conversation is selected; the direct uses below test for it before reading
        // a field.
        const LumoConversation* shown = conversations_->selectedConversation();
        const auto& discovered = models_->discoveredModels();

        next.endpointReachable = models_->endpointReachable();
        next.hasConversation = shown != nullptr;
        // True only for a selected conversation without messages. With no selection both this and
        // hasConversation are false, so QML can tell the two cases apart.
        next.showsWelcome = shown != nullptr && shown->messages.empty();
        next.shownConversationID = shown != nullptr ? qtext(shown->id) : QString();
        next.isStreaming = buffer.isStreaming();
        // A stream can belong to a conversation other than the shown one. If A streams while B is
        // shown, isStreaming is true but followsStream is false, so B's list does not move with
        // A's text.
        next.followsStream =
            buffer.isStreaming() && shown != nullptr && buffer.activeConversationID() == shown->id;
        next.liveMessageID =
            qoptional(rules::liveMessageID(buffer.isStreaming(), buffer.activeConversationID(),
                                           buffer.streamingMessageID(), shown));
        next.regenerableMessageID =
            qoptional(rules::regenerableMessageID(buffer.isStreaming(), shown));

        next.providerTitle = qtext(shortName(settings.selectedProvider));
        next.providerSymbol = qtext(symbolName(settings.selectedProvider));
        // Lists every provider kind. The label is the display name, while the value is the raw
        // string that identifies the provider to the menu's action.
        for (const LumoProviderKind kind : allCases<LumoProviderKind>()) {
            next.providerMenuRows.append({false, qtext(displayName(kind)), qtext(toRaw(kind)),
                                          kind == settings.selectedProvider});
        }
        next.modelTitle = qtext(settings.selectedModel);
        // Reads next.endpointReachable, so it has to stay below that field's assignment.
        next.modelStatusTone = qtext(toneName(
            rules::modelStatusTone(settings.selectedModel, discovered, next.endpointReachable)));
        for (const rules::LumoModelMenuRow& row :
             rules::modelMenuRows(settings.selectedProvider, settings.selectedModel, discovered,
                                  LumoCatalogEntry::curatedAppleSiliconCatalog(), language)) {
            // The selected flag stays false on these rows, unlike the provider rows above.
            next.modelMenuRows.append({row.isHeader, qtext(row.label), qtext(row.model), false});
        }
        // The two lists differ on purpose: collectionChips holds every collection with its active
        // state, while attachedCollections further down holds only those picked for the shown
        // conversation, so its flag is fixed at true. With no conversation, every chip in the
        // first list is inactive.
        const auto& collections = vault_->ragCollections();
        const auto isActive = [shown](const std::string& id) {
            if (shown == nullptr) return false;
            const auto& ids = shown->activeCollectionIDs;
            return std::find(ids.begin(), ids.end(), id) != ids.end();
        };
        for (const LumoRAGCollection& collection : collections)
            next.collectionChips.append(
                {qtext(collection.id), qtext(collection.name), isActive(collection.id)});
        next.templatesTitle = tr("Templates", "Şablonlar");
        next.exportToolTip = tr("Export Markdown", "Markdown Dışa Aktar");
        next.exportDialogTitle = tr("Export Markdown", "Markdown Dışa Aktar");
        next.sidebarDividerName = tr("Sidebar width", "Kenar çubuğu genişliği");

        for (const LumoRAGCollection& collection :
             rules::activeAttachedCollections(collections, shown))
            next.attachedCollections.append({qtext(collection.id), qtext(collection.name), true});
        // Progress may be absent while indexing is already running; the text is then empty, but
        // the chip row still shows because it asks isIndexingRAG() instead.
        const auto& progress = vault_->ragIndexProgress();
        next.indexingText =
            progress ? qtext(rules::indexingProgressText(*progress, language)) : QString();
        // Depends on attachedCollections, so the loop that fills it must come first.
        next.showsChipRow = !next.attachedCollections.isEmpty() || vault_->isIndexingRAG();
        next.canAttach = !vault_->isIndexingRAG();
        next.hasText = rules::hasText(chat_->composerText());
        next.placeholder =
            tr("Ask VexaLumo anything locally…", "VexaLumo'ya yerel olarak istediğini sor…");
        next.attachToolTip =
            tr("Attach & index a file, PDF, or folder into offline RAG for this chat",
               "Bu sohbet için çevrimdışı RAG'a dosya, PDF veya klasör ekle & indeksle");
        next.keyHintToolTip = platform(VexaPlatformText::composerKeyHintToolTip);
        next.sendToolTip = platform(VexaPlatformText::composerSendToolTip);
        next.stopTitle = tr("Stop", "Durdur");
        next.detachToolTip =
            tr("Detach collection from this chat", "Koleksiyonu bu sohbetten çıkar");
    }
    // Stops needless updates, since many signals change nothing visible: typing from "ab" to "abc"
    // leaves hasText true, so no binding runs. All changing values share one signal, so a field
    // missing from the comparison could go stale in QML.
    if (next == shown_) return;
    // Stored before the signal is emitted, because bindings call the getters while changed is
    // being delivered.
    shown_ = std::move(next);
    emit changed();
}

// Decides from the last published snapshot, so the key acts on the same streaming and text state
// that the composer displays. Before all areas are set, that snapshot says not streaming and no
// text.
int LumoChatWorkspace::returnKeyAction(int modifiers) const {
    const rules::LumoComposerKeyAction action =
        rules::composerReturnAction(keyModifiers(modifiers), shown_.isStreaming, shown_.hasText);
    switch (action) {
        case rules::LumoComposerKeyAction::send:
            return Send;
        case rules::LumoComposerKeyAction::ignore:
            return Ignore;
        case rules::LumoComposerKeyAction::insertNewLine:
            return InsertNewLine;
        case rules::LumoComposerKeyAction::fieldDefault:
            break;
    }
    return FieldDefault;
}

// Works in two steps: the Qt key becomes a LumoListKey, then the rules combine it with the
// modifiers. Keys outside the six listed are passed on as "other" rather than dropped here, so the
// rules alone decide when nothing scrolls.
int LumoChatWorkspace::listScrollAction(int key, int modifiers) const {
    const auto listKey = [key] {
        switch (key) {
            case Qt::Key_Up:
                return rules::LumoListKey::up;
            case Qt::Key_Down:
                return rules::LumoListKey::down;
            case Qt::Key_Home:
                return rules::LumoListKey::home;
            case Qt::Key_End:
                return rules::LumoListKey::end;
            case Qt::Key_PageUp:
                return rules::LumoListKey::pageUp;
            case Qt::Key_PageDown:
                return rules::LumoListKey::pageDown;
            default:
                return rules::LumoListKey::other;
        }
    }();
    switch (rules::messageListScroll(listKey, keyModifiers(modifiers))) {
        case rules::LumoMessageListScroll::lineUp:
            return LineUp;
        case rules::LumoMessageListScroll::lineDown:
            return LineDown;
        case rules::LumoMessageListScroll::toStart:
            return ToStart;
        case rules::LumoMessageListScroll::toEnd:
            return ToEnd;
        case rules::LumoMessageListScroll::pageUp:
            return PageUp;
        case rules::LumoMessageListScroll::pageDown:
            return PageDown;
        case rules::LumoMessageListScroll::none:
            break;
    }
    return NoScroll;
}

double LumoChatWorkspace::steppedContentY(double contentY, double step, double first, double last,
                                          bool down) const {
    return rules::steppedOffset(contentY, step, first, last, down);
}

// Asks the style hints on each call, so a changed wheel setting takes effect at the next key
// press. A setting of 3 lines gives a step of 72.
double LumoChatWorkspace::lineStep() const {
    // Qt's Flickable moves 24 points a wheel line for a notch.
    return QGuiApplication::styleHints()->wheelScrollLines() * 24.0;
}

// Asks the stream buffer itself rather than the published snapshot, so a stream that has just
// begun blocks a second send even before refresh() has run.
void LumoChatWorkspace::send() {
    if (!hasAreas() || streamBuffer_->isStreaming()) return;
    chat_->sendCurrentComposerMessage();
}

// Takes the current time here and hands it to the throttle. The throttle is a member, so scrolling
// in one workspace does not use up the allowance of another.
bool LumoChatWorkspace::admitAutoScroll(bool force) {
    return scrollThrottle_.admit(LumoChatScrollThrottleState::Clock::now(), force);
}
