#include "LumoStudioSettings.hpp"

#include "LumoStudioViewModel.hpp"

namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }
QString text(std::string_view value) {
    return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

}  // namespace

LumoStudioSettings::LumoStudioSettings(LumoStudioViewModel& studio)
    : QObject(&studio), studio_(studio) {}

QString LumoStudioSettings::selectedProvider() const {
    return text(toRaw(studio_.settingsRecord().selectedProvider));
}

void LumoStudioSettings::setSelectedProvider(const QString& raw) {
    const auto provider = fromRaw<LumoProviderKind>(raw.toStdString());
    if (!provider) return;
    studio_.updateSettings([&](LumoSettings& settings) { settings.selectedProvider = *provider; });
}

QString LumoStudioSettings::selectedModel() const {
    return text(studio_.settingsRecord().selectedModel);
}

void LumoStudioSettings::setSelectedModel(const QString& model) {
    studio_.updateSettings(
        [&](LumoSettings& settings) { settings.selectedModel = model.toStdString(); });
}

double LumoStudioSettings::temperature() const { return studio_.settingsRecord().temperature; }

void LumoStudioSettings::setTemperature(double value) {
    studio_.updateSettings([&](LumoSettings& settings) { settings.temperature = value; });
}

double LumoStudioSettings::topP() const { return studio_.settingsRecord().topP; }

void LumoStudioSettings::setTopP(double value) {
    studio_.updateSettings([&](LumoSettings& settings) { settings.topP = value; });
}

int LumoStudioSettings::maxTokens() const { return studio_.settingsRecord().maxTokens; }

void LumoStudioSettings::setMaxTokens(int value) {
    studio_.updateSettings([&](LumoSettings& settings) { settings.maxTokens = value; });
}

QString LumoStudioSettings::systemPrompt() const {
    return text(studio_.settingsRecord().systemPrompt);
}

void LumoStudioSettings::setSystemPrompt(const QString& prompt) {
    studio_.updateSettings(
        [&](LumoSettings& settings) { settings.systemPrompt = prompt.toStdString(); });
}

int LumoStudioSettings::ragTopK() const { return studio_.settingsRecord().ragTopK; }

void LumoStudioSettings::setRagTopK(int value) {
    studio_.updateSettings([&](LumoSettings& settings) { settings.ragTopK = value; });
}

int LumoStudioSettings::ragChunkChars() const { return studio_.settingsRecord().ragChunkChars; }

void LumoStudioSettings::setRagChunkChars(int value) {
    studio_.updateSettings([&](LumoSettings& settings) { settings.ragChunkChars = value; });
}

int LumoStudioSettings::ragChunkOverlap() const { return studio_.settingsRecord().ragChunkOverlap; }

void LumoStudioSettings::setRagChunkOverlap(int value) {
    studio_.updateSettings([&](LumoSettings& settings) { settings.ragChunkOverlap = value; });
}

bool LumoStudioSettings::gatewayEnabled() const { return studio_.settingsRecord().gatewayEnabled; }

void LumoStudioSettings::setGatewayEnabled(bool enabled) {
    studio_.updateSettings([&](LumoSettings& settings) { settings.gatewayEnabled = enabled; });
}

int LumoStudioSettings::gatewayPort() const { return studio_.settingsRecord().gatewayPort; }

void LumoStudioSettings::setGatewayPort(int port) {
    if (port < 0 || port > 65535) return;
    studio_.updateSettings(
        [&](LumoSettings& settings) { settings.gatewayPort = static_cast<std::uint16_t>(port); });
}

bool LumoStudioSettings::gatewayInjectActiveRAG() const {
    return studio_.settingsRecord().gatewayInjectActiveRAG;
}

void LumoStudioSettings::setGatewayInjectActiveRAG(bool inject) {
    studio_.updateSettings(
        [&](LumoSettings& settings) { settings.gatewayInjectActiveRAG = inject; });
}

bool LumoStudioSettings::startInMenuBarOnly() const {
    return studio_.settingsRecord().startInMenuBarOnly;
}

void LumoStudioSettings::setStartInMenuBarOnly(bool value) {
    studio_.updateSettings([&](LumoSettings& settings) { settings.startInMenuBarOnly = value; });
}

bool LumoStudioSettings::hideDockIcon() const { return studio_.settingsRecord().hideDockIcon; }

void LumoStudioSettings::setHideDockIcon(bool hidden) {
    if (hidden == hideDockIcon()) return;
    studio_.updateSettings([&](LumoSettings& settings) { settings.hideDockIcon = hidden; });
    emit studio_.hideDockIconChanged(hidden);
}

QString LumoStudioSettings::language() const {
    return text(studio_.settingsRecord().language.rawValue());
}

void LumoStudioSettings::setLanguage(const QString& raw) {
    const auto language = VexaLanguage::fromRawValue(raw.toStdString());
    if (!language) return;
    studio_.updateSettings([&](LumoSettings& settings) { settings.language = *language; });
}

QString LumoStudioSettings::endpoint(const QString& provider) const {
    const auto kind = fromRaw<LumoProviderKind>(provider.toStdString());
    return kind ? text(studio_.settingsRecord().endpoint(*kind)) : QString();
}

void LumoStudioSettings::setEndpoint(const QString& typed, const QString& provider) {
    const auto kind = fromRaw<LumoProviderKind>(provider.toStdString());
    if (!kind) return;
    studio_.updateSettings(
        [&](LumoSettings& settings) { settings.setEndpoint(typed.toStdString(), *kind); });
}
