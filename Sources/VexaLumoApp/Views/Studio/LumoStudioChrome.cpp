/*
 * Publishes the texts and figures of the studio's chrome: tabs, gateway state, selected model,
 * memory budget and knowledge base counts. Four areas feed one snapshot, which refresh() rebuilds
 * whole on their signals and announces with a single changed signal if it differs. The
 * conversations take another path: they are the source model of a proxy that lets the leading rows
 * through as the recent chats. The proxy follows that model by itself, so a change in the list
 * does not run refresh().
 */
#include "VexaLumoApp/Views/Studio/LumoStudioChrome.hpp"

#include <QCoreApplication>
#include <QVariantMap>

#include "VexaKit/Design/VexaGlassTokens.hpp"
#include "VexaKit/Design/VexaGlassTokensObject.hpp"
#include "VexaLumoApp/Views/Studio/LumoAreaSlot.hpp"
#include "VexaLumoApp/Views/Studio/LumoShownSettings.hpp"
#include "VexaLumoApp/Views/Studio/LumoStudioChromeRules.hpp"

namespace {

QString qtext(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

LumoLeadingRowsModel::LumoLeadingRowsModel(int limit, QObject* parent)
    : QSortFilterProxyModel(parent), limit_(limit) {}

// The old source must be disconnected before the base call: afterwards sourceModel() is already
// the new one, and the base class's fresh connections would be cut. Setting the same model twice
// therefore does not double the handlers below.
void LumoLeadingRowsModel::setSourceModel(QAbstractItemModel* source) {
    if (sourceModel() != nullptr) disconnect(sourceModel(), nullptr, this, nullptr);
    QSortFilterProxyModel::setSourceModel(source);
    if (source == nullptr) return;
    // Which rows lead depends on their positions, which the proxy does not re-check by itself
    // when rows come, go or move elsewhere in the list.
    const auto recheck = [this] { invalidateFilter(); };
    // Connected after the base class made its own connections, and Qt runs slots in connection
    // order, so the proxy has taken in the change before the filter runs again. With a limit of 5,
    // a row inserted at 0 pushes the old row 4 to 5, which would otherwise stay visible as a
    // sixth.
    connect(source, &QAbstractItemModel::rowsInserted, this, recheck);
    connect(source, &QAbstractItemModel::rowsRemoved, this, recheck);
    connect(source, &QAbstractItemModel::rowsMoved, this, recheck);
    connect(source, &QAbstractItemModel::layoutChanged, this, recheck);
}

bool LumoLeadingRowsModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    // Tests the position in the source and nothing in the row's data: a limit of 5 accepts source
    // rows 0 to 4, and a shorter list passes whole.
    return sourceRow < limit_;
}

LumoStudioChrome::LumoStudioChrome(QObject* parent)
    : QObject(parent), recentChats_(LumoStudioChromeRules::kRecentChatCount, this) {}

// Takes any number of signals of the area and connects each to refresh(). Passing the area already
// held changes nothing and emits nothing.
template <typename Area, typename... Signals>
void LumoStudioChrome::takeArea(QPointer<Area>& slot, Area* area, Signals... refreshingSignals) {
    if (!lumo_views::replaceArea(*this, slot, area, [&](Area& shown) {
            (connect(&shown, refreshingSignals, this, &LumoStudioChrome::refresh), ...);
        }))
        return;
    emit areasChanged();
    refresh();
}

void LumoStudioChrome::setSettings(LumoStudioSettings* settings) {
    takeArea(settings_, settings, &LumoStudioSettings::changed);
}

// Running state and port both appear in the button text, so either signal has to rebuild it.
void LumoStudioChrome::setGateway(LumoStudioGateway* gateway) {
    takeArea(gateway_, gateway, &LumoStudioGateway::isGatewayRunningChanged,
             &LumoStudioGateway::gatewayBoundPortChanged);
}

// Reachability colours and words the status pill; the memory snapshot feeds the budget text and
// the bar.
void LumoStudioChrome::setModels(LumoStudioModels* models) {
    takeArea(models_, models, &LumoStudioModels::endpointReachableChanged,
             &LumoStudioModels::memorySnapshotChanged);
}

void LumoStudioChrome::setVault(LumoStudioVault* vault) {
    takeArea(vault_, vault, &LumoStudioVault::collectionsChanged);
}

// Does not use takeArea(), because no field of the snapshot comes from the conversations. A null
// pointer leaves the recent chats empty.
void LumoStudioChrome::setConversations(LumoStudioConversations* conversations) {
    if (conversations == conversations_) return;
    conversations_ = conversations;
    recentChats_.setSourceModel(conversations);
    emit areasChanged();
}

void LumoStudioChrome::refresh() {
    namespace rules = LumoStudioChromeRules;
    // Stays at its defaults while one of the four areas is null, so removing an area clears
    // everything published here.
    Presentation next;
    // Shown once every area it reads is given; the conversations feed only the list.
    if (settings_ && gateway_ && models_ && vault_) {
        const auto [settings, language, tr] = lumo_views::shownSettings(*settings_);
        const LumoStudioGateway& gateway = *gateway_;
        const auto port = static_cast<std::uint16_t>(gateway.gatewayBoundPort());
        const LumoMemorySnapshot& memory = models_->memorySnapshot();

        for (const rules::TabOption& option : rules::tabOptions(language)) {
            // The enum value goes out as a plain int, which QML can compare with the selected
            // tab's number.
            next.tabOptions.append(QVariantMap{
                {"value", static_cast<int>(option.value)},
                {"title", qtext(option.title)},
                {"symbolName", qtext(option.symbolName)},
                {"helpText", qtext(option.helpText)},
            });
        }
        next.isGatewayRunning = gateway.isGatewayRunning();
        next.gatewayPortText = qtext(rules::gatewayPortText(port));
        next.gatewayPillToolTip = qtext(rules::gatewayPillToolTip(port, language));
        next.quickAskTitle = tr("Quick Ask", "Hızlı Sor");
        next.settingsToolTip =
            tr("Settings & API Keys (Ctrl+,)", "Ayarlar & API Anahtarları (Ctrl+,)");
        next.tabsAccessibleName = tr("Workspaces", "Çalışma alanları");

        next.providerShortName = qtext(std::string(shortName(settings.selectedProvider)));
        next.selectedModel = qtext(settings.selectedModel);
        const rules::StatusPill pill =
            rules::reachabilityPill(models_->endpointReachable(), language);
        next.reachabilityText = qtext(pill.text);
        next.reachabilityColor =
            toQColor(pill.tone == rules::Tone::success ? VexaGlassTokens::success
                                                       : VexaGlassTokens::warning);
        next.budgetLabel = tr("Safe AI Budget", "Güvenli AI Bütçesi");
        next.budgetText =
            qtext(rules::budgetText(memory.safeModelBudgetBytes, memory.physicalTotalBytes));
        // The rules turn the byte counts into fractions; budgetFraction is the figure that
        // budgetMarkerX() takes together with a width.
        const rules::MemoryBar bar = rules::memoryBar(
            memory.physicalTotalBytes, memory.physicalUsedBytes, memory.safeModelBudgetBytes);
        next.usedFraction = bar.usedFraction;
        next.budgetFraction = bar.budgetFraction;
        next.memoryBarAccessibleName =
            tr("Memory in use and the safe AI budget", "Kullanılan bellek ve güvenli AI bütçesi");
        // Reads next.isGatewayRunning, so it has to stay below the line that sets it.
        next.gatewayButtonText =
            qtext(rules::gatewayButtonText(next.isGatewayRunning, port, language));
        next.recentChatsTitle = tr("Recent Chats", "Son Sohbetler");
        next.knowledgeBaseCountsText = qtext(
            rules::knowledgeBaseCountsText(static_cast<std::size_t>(vault_->collectionCount()),
                                           static_cast<std::size_t>(vault_->chunkCount())));
        next.openStudioTitle = tr("Open Studio", "Stüdyoyu Aç");
        next.quitTitle = tr("Quit", "Çıkış");
    }
    // Compares the whole snapshot, tab options included, so a signal that alters no shown value
    // causes no update in QML.
    if (next == shown_) return;
    shown_ = std::move(next);
    emit changed();
}

QString LumoStudioChrome::quickAskToolTip() const {
    // The global hot key that toggles the panel.
    return QStringLiteral("Ctrl+Alt+M");
}

// Keeps no state: the view passes its current width, and a binding on it recomputes the position
// when the bar is resized.
double LumoStudioChrome::budgetMarkerX(double width, double budgetFraction) const {
    return LumoStudioChromeRules::budgetMarkerX(width, budgetFraction);
}

void LumoStudioChrome::openConversation(const QString& id) {
    // Does nothing while no conversations are set; the id is passed on as it came.
    if (conversations_) conversations_->openConversation(id);
}

// Asks the event loop to end and returns, so the calling handler still runs to its end.
void LumoStudioChrome::quitApplication() { QCoreApplication::quit(); }
