// The settings fields that the settings sheet and the workspaces edit, as QML properties of
// `LumoStudio.settings`. Each setter changes the studio's settings and saves them at once.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <functional>
#include <string>

#include "LumoStudioAreaContext.hpp"

class LumoStudioSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the studio view model")
    // Provider raw values ("ollama", ...) and language raw values ("en", "tr", ...).
    Q_PROPERTY(
        QString selectedProvider READ selectedProvider WRITE setSelectedProvider NOTIFY changed)
    Q_PROPERTY(QString selectedModel READ selectedModel WRITE setSelectedModel NOTIFY changed)
    Q_PROPERTY(double temperature READ temperature WRITE setTemperature NOTIFY changed)
    Q_PROPERTY(double topP READ topP WRITE setTopP NOTIFY changed)
    Q_PROPERTY(int maxTokens READ maxTokens WRITE setMaxTokens NOTIFY changed)
    Q_PROPERTY(QString systemPrompt READ systemPrompt WRITE setSystemPrompt NOTIFY changed)
    Q_PROPERTY(int ragTopK READ ragTopK WRITE setRagTopK NOTIFY changed)
    Q_PROPERTY(int ragChunkChars READ ragChunkChars WRITE setRagChunkChars NOTIFY changed)
    Q_PROPERTY(int ragChunkOverlap READ ragChunkOverlap WRITE setRagChunkOverlap NOTIFY changed)
    Q_PROPERTY(bool gatewayEnabled READ gatewayEnabled WRITE setGatewayEnabled NOTIFY changed)
    Q_PROPERTY(int gatewayPort READ gatewayPort WRITE setGatewayPort NOTIFY changed)
    Q_PROPERTY(bool gatewayInjectActiveRAG READ gatewayInjectActiveRAG WRITE
                   setGatewayInjectActiveRAG NOTIFY changed)
    Q_PROPERTY(
        bool startInMenuBarOnly READ startInMenuBarOnly WRITE setStartInMenuBarOnly NOTIFY changed)
    Q_PROPERTY(bool hideDockIcon READ hideDockIcon WRITE setHideDockIcon NOTIFY changed)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY changed)

public:
    // `save` writes the settings as they stand (the studio's own save).
    LumoStudioSettings(LumoStudioAreaContext context, std::function<void()> save);

    // The whole record, for the views that present it (the language above all).
    const LumoSettings& record() const { return context_.settings; }

    QString selectedProvider() const;
    void setSelectedProvider(const QString& raw);
    QString selectedModel() const;
    void setSelectedModel(const QString& model);
    double temperature() const;
    void setTemperature(double value);
    double topP() const;
    void setTopP(double value);
    int maxTokens() const;
    void setMaxTokens(int value);
    QString systemPrompt() const;
    void setSystemPrompt(const QString& prompt);
    int ragTopK() const;
    void setRagTopK(int value);
    int ragChunkChars() const;
    void setRagChunkChars(int value);
    int ragChunkOverlap() const;
    void setRagChunkOverlap(int value);
    bool gatewayEnabled() const;
    void setGatewayEnabled(bool enabled);
    int gatewayPort() const;
    void setGatewayPort(int port);
    bool gatewayInjectActiveRAG() const;
    void setGatewayInjectActiveRAG(bool inject);
    bool startInMenuBarOnly() const;
    void setStartInMenuBarOnly(bool value);
    bool hideDockIcon() const;
    // Also tells the shell (hideDockIconChanged).
    void setHideDockIcon(bool hidden);
    QString language() const;
    void setLanguage(const QString& raw);

    // The provider's endpoint as requests use it, and the typed text that replaces it.
    Q_INVOKABLE QString endpoint(const QString& provider) const;
    Q_INVOKABLE void setEndpoint(const QString& typed, const QString& provider);

    // Saves even when nothing changed, for the sheet's resets to a value already held.
    Q_INVOKABLE void save() { save_(); }
    // How the settings sheet's cards tell what they did: the studio's toast, and its log.
    void showToast(std::string message, bool isError) const {
        context_.showToast(std::move(message), isError);
    }
    VexaAppLogger& logger() const { return context_.logger; }

signals:
    // Any field changed.
    void changed();
    // The taskbar hint to follow, for the shell.
    void hideDockIconChanged(bool hidden);

private:
    const LumoStudioAreaContext context_;
    const std::function<void()> save_;
};
