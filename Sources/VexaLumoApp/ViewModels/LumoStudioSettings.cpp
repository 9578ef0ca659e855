/*
 * Reads each field straight from the settings in context_ and sends each change through
 * context_.updateSettings as a small lambda that edits the record in place. Text crosses from
 * QString to UTF-8 std::string on the way in and back on the way out. Provider and language names
 * must first match a known raw value, and the port must fit its type; a value that does not is
 * dropped before updateSettings is reached, so the setting stays as it was. Hiding the dock icon
 * also emits its own signal once the setting holds the new value.
 */
#include "LumoStudioSettings.hpp"

#include <utility>

namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }
// Passes the length along, because a string_view need not end in a null character.
QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

}  // namespace

// The base class is initialised before the members, so context.owner is read while context is
// still whole; only then is context moved into context_. The owner becomes the QObject parent and
// so deletes this object with itself.
LumoStudioSettings::LumoStudioSettings(LumoStudioAreaContext context, std::function<void()> save)
    : QObject(&context.owner), context_(std::move(context)), save_(std::move(save)) {}

QString LumoStudioSettings::selectedProvider() const {
    return text(toRaw(context_.settings.selectedProvider));
}

void LumoStudioSettings::setSelectedProvider(const QString& raw) {
    const auto provider = fromRaw<LumoProviderKind>(raw.toStdString());
    if (!provider) return;
    // The lambda refers to locals of this setter, here the optional, so it may be used only until
    // the call returns. The other setters capture in the same way.
    context_.updateSettings([&](LumoSettings& settings) { settings.selectedProvider = *provider; });
}

QString LumoStudioSettings::selectedModel() const { return text(context_.settings.selectedModel); }

void LumoStudioSettings::setSelectedModel(const QString& model) {
    context_.updateSettings(
        [&](LumoSettings& settings) { settings.selectedModel = model.toStdString(); });
}

double LumoStudioSettings::temperature() const { return context_.settings.temperature; }

void LumoStudioSettings::setTemperature(double value) {
    context_.updateSettings([&](LumoSettings& settings) { settings.temperature = value; });
}

double LumoStudioSettings::topP() const { return context_.settings.topP; }

void LumoStudioSettings::setTopP(double value) {
    context_.updateSettings([&](LumoSettings& settings) { settings.topP = value; });
}

int LumoStudioSettings::maxTokens() const { return context_.settings.maxTokens; }

void LumoStudioSettings::setMaxTokens(int value) {
    context_.updateSettings([&](LumoSettings& settings) { settings.maxTokens = value; });
}

QString LumoStudioSettings::systemPrompt() const { return text(context_.settings.systemPrompt); }

void LumoStudioSettings::setSystemPrompt(const QString& prompt) {
    context_.updateSettings(
        [&](LumoSettings& settings) { settings.systemPrompt = prompt.toStdString(); });
}

int LumoStudioSettings::ragTopK() const { return context_.settings.ragTopK; }

void LumoStudioSettings::setRagTopK(int value) {
    context_.updateSettings([&](LumoSettings& settings) { settings.ragTopK = value; });
}

int LumoStudioSettings::ragChunkChars() const { return context_.settings.ragChunkChars; }

void LumoStudioSettings::setRagChunkChars(int value) {
    context_.updateSettings([&](LumoSettings& settings) { settings.ragChunkChars = value; });
}

int LumoStudioSettings::ragChunkOverlap() const { return context_.settings.ragChunkOverlap; }

void LumoStudioSettings::setRagChunkOverlap(int value) {
    context_.updateSettings([&](LumoSettings& settings) { settings.ragChunkOverlap = value; });
}

bool LumoStudioSettings::gatewayEnabled() const { return context_.settings.gatewayEnabled; }

void LumoStudioSettings::setGatewayEnabled(bool enabled) {
    context_.updateSettings([&](LumoSettings& settings) { settings.gatewayEnabled = enabled; });
}

int LumoStudioSettings::gatewayPort() const { return context_.settings.gatewayPort; }

void LumoStudioSettings::setGatewayPort(int port) {
    // The bounds keep the cast below from wrapping: 65536 would become 0 and -1 would become
    // 65535. Both ends are accepted, 0 included.
    if (port < 0 || port > 65535) return;
    context_.updateSettings(
        [&](LumoSettings& settings) { settings.gatewayPort = static_cast<std::uint16_t>(port); });
}

bool LumoStudioSettings::gatewayInjectActiveRAG() const {
    return context_.settings.gatewayInjectActiveRAG;
}

void LumoStudioSettings::setGatewayInjectActiveRAG(bool inject) {
    context_.updateSettings(
        [&](LumoSettings& settings) { settings.gatewayInjectActiveRAG = inject; });
}

bool LumoStudioSettings::startInMenuBarOnly() const { return context_.settings.startInMenuBarOnly; }

void LumoStudioSettings::setStartInMenuBarOnly(bool value) {
    context_.updateSettings([&](LumoSettings& settings) { settings.startInMenuBarOnly = value; });
}

bool LumoStudioSettings::hideDockIcon() const { return context_.settings.hideDockIcon; }

void LumoStudioSettings::setHideDockIcon(bool hidden) {
    // Setting the value already held neither saves nor signals. The other setters here make no
    // such comparison.
    if (hidden == hideDockIcon()) return;
    context_.updateSettings([&](LumoSettings& settings) { settings.hideDockIcon = hidden; });
    // Emitted after the update, so a slot that calls hideDockIcon() reads the new value.
    emit hideDockIconChanged(hidden);
}

QString LumoStudioSettings::language() const { return text(context_.settings.language.rawValue()); }

void LumoStudioSettings::setLanguage(const QString& raw) {
    const auto language = VexaLanguage::fromRawValue(raw.toStdString());
    // An unknown raw value leaves the current language in place instead of falling back to a
    // default.
    if (!language) return;
    context_.updateSettings([&](LumoSettings& settings) { settings.language = *language; });
}

QString LumoStudioSettings::endpoint(const QString& provider) const {
    const auto kind = fromRaw<LumoProviderKind>(provider.toStdString());
    // An unknown provider gives a null QString, which QML sees as empty text.
    return kind ? text(context_.settings.endpoint(*kind)) : QString();
}

void LumoStudioSettings::setEndpoint(const QString& typed, const QString& provider) {
    const auto kind = fromRaw<LumoProviderKind>(provider.toStdString());
    if (!kind) return;
    context_.updateSettings(
        [&](LumoSettings& settings) { settings.setEndpoint(typed.toStdString(), *kind); });
}
