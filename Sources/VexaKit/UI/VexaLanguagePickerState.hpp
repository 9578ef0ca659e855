// The follow-system flag and the menu of the kit's language picker and language menu button, for
// QML: `VexaLanguagePickerState { language: "tr" }` lists the choices in that language, and
// `choose(value)` runs the selection steps and reports the resulting language by `selected`.
// Made once per control; it never changes its own `language`, which the embedding view passes.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QList>
#include <QObject>
#include <QString>

#include "VexaKit/Localization/VexaLanguage.hpp"

// One item of the language menu.
class VexaLanguageMenuItem {
    Q_GADGET
    QML_VALUE_TYPE(languageMenuItem)
    // "system" or a language's raw value.
    Q_PROPERTY(QString value MEMBER value)
    Q_PROPERTY(QString title MEMBER title)
    // The menu button's check mark.
    Q_PROPERTY(bool checked MEMBER checked)

public:
    QString value;
    QString title;
    bool checked = false;
    bool operator==(const VexaLanguageMenuItem&) const = default;
};

class VexaLanguagePickerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The language the embedding view treats as current (a raw value; an unknown one reads as
    // English).
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(bool isFollowingSystem READ isFollowingSystem NOTIFY isFollowingSystemChanged)
    Q_PROPERTY(QList<VexaLanguageMenuItem> entries READ entries NOTIFY menuChanged)
    // "system" or the raw value that is selected, its item's title and its row in `entries`.
    Q_PROPERTY(QString selection READ selection NOTIFY menuChanged)
    Q_PROPERTY(QString selectionTitle READ selectionTitle NOTIFY menuChanged)
    Q_PROPERTY(int selectionIndex READ selectionIndex NOTIFY menuChanged)
    // "Language" / "Dil": the picker's default title and the menu button's tooltip.
    Q_PROPERTY(QString defaultTitle READ defaultTitle NOTIFY languageChanged)
    // The menu button's chip: "EN", "TR", "PT-PT", "ZH-TW".
    Q_PROPERTY(QString chipText READ chipText NOTIFY languageChanged)

public:
    explicit VexaLanguagePickerState(QObject* parent = nullptr);

    QString language() const;
    void setLanguage(const QString& language);
    bool isFollowingSystem() const { return isFollowingSystem_; }
    QList<VexaLanguageMenuItem> entries() const;
    QString selection() const;
    QString selectionTitle() const;
    int selectionIndex() const;
    QString defaultTitle() const;
    QString chipText() const;

    // The width a picker without a title is held to, from its natural width.
    Q_INVOKABLE double heldWidth(double natural) const;
    // Reads the flag again from the stored preference; publishes only a change.
    Q_INVOKABLE void syncFromDefaults();
    // The selection steps for "system" or a raw value; then `selected` with the resulting
    // language. An unknown value does nothing.
    Q_INVOKABLE void choose(const QString& value);

signals:
    void languageChanged();
    void isFollowingSystemChanged();
    void menuChanged();
    // The resulting language's raw value, after each selection.
    void selected(const QString& language);

private:
    void setFollowingSystem(bool following);

    VexaLanguage language_ = VexaLanguage::en;
    bool isFollowingSystem_;
};
