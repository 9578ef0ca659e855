// The credits header pill's state for QML: `VexaCreditsHeaderPillUIState { store:
// VexaCreditsAccountStore; language: "tr" }` gives its label, tooltip and tones, kept up to date
// as the account store and the interface language change, and whether its wallet popover is
// open.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>
#include <QString>

#include "VexaKit/UI/VexaLanguageAwareUIState.hpp"

class VexaCreditsAccountStore;

class VexaCreditsHeaderPillUIState : public VexaLanguageAwareUIState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(VexaCreditsAccountStore* store READ store WRITE setStore NOTIFY storeChanged)
    // A language code; empty follows the interface language.
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(bool isPopoverPresented READ isPopoverPresented WRITE setPopoverPresented NOTIFY
                   isPopoverPresentedChanged)
    // The language the texts are in: `language`, else the interface language now.
    Q_PROPERTY(QString effectiveLanguage READ effectiveLanguage NOTIFY lookChanged)
    Q_PROPERTY(QString label READ label NOTIFY lookChanged)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY lookChanged)
    // Glass-token colour names: the dot, the border (empty for borderSubtle) and the alert mark.
    Q_PROPERTY(QString dotTone READ dotTone NOTIFY lookChanged)
    Q_PROPERTY(QString borderTone READ borderTone NOTIFY lookChanged)
    Q_PROPERTY(double borderOpacity READ borderOpacity NOTIFY lookChanged)
    Q_PROPERTY(bool showsAlert READ showsAlert NOTIFY lookChanged)
    Q_PROPERTY(QString alertTone READ alertTone NOTIFY lookChanged)

public:
    explicit VexaCreditsHeaderPillUIState(QObject* parent = nullptr);

    VexaCreditsAccountStore* store() const { return store_; }
    void setStore(VexaCreditsAccountStore* store);
    QString language() const { return language_; }
    void setLanguage(const QString& language);
    bool isPopoverPresented() const { return isPopoverPresented_; }
    void setPopoverPresented(bool presented);
    // A click on the pill.
    Q_INVOKABLE void togglePopover() { setPopoverPresented(!isPopoverPresented_); }

    QString effectiveLanguage() const { return effectiveLanguage_; }
    QString label() const { return label_; }
    QString tooltip() const { return tooltip_; }
    QString dotTone() const { return dotTone_; }
    QString borderTone() const { return borderTone_; }
    double borderOpacity() const { return borderOpacity_; }
    bool showsAlert() const { return showsAlert_; }
    QString alertTone() const { return alertTone_; }

signals:
    void storeChanged();
    void languageChanged();
    void isPopoverPresentedChanged();
    void lookChanged();

private:
    void update();

    QPointer<VexaCreditsAccountStore> store_;
    QString language_;
    bool isPopoverPresented_ = false;
    QString effectiveLanguage_;
    QString label_;
    QString tooltip_;
    QString dotTone_;
    QString borderTone_;
    double borderOpacity_ = 1;
    bool showsAlert_ = false;
    QString alertTone_;
};
