// What the credits header pill shows for QML: `VexaCreditsHeaderPillModel { store:
// VexaCreditsAccountStore; language: "tr" }` gives its label and tooltip, kept up to date as the
// account store changes.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QPointer>
#include <QString>

class VexaCreditsAccountStore;

class VexaCreditsHeaderPillModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(VexaCreditsAccountStore* store READ store WRITE setStore NOTIFY storeChanged)
    // A language code; empty follows the app's current language.
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(QString label READ label NOTIFY textsChanged)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY textsChanged)

public:
    explicit VexaCreditsHeaderPillModel(QObject* parent = nullptr);

    VexaCreditsAccountStore* store() const { return store_; }
    void setStore(VexaCreditsAccountStore* store);
    QString language() const { return language_; }
    void setLanguage(const QString& language);
    QString label() const { return label_; }
    QString tooltip() const { return tooltip_; }

signals:
    void storeChanged();
    void languageChanged();
    void textsChanged();

private:
    void refresh();

    QPointer<VexaCreditsAccountStore> store_;
    QString language_;
    QString label_;
    QString tooltip_;
};
