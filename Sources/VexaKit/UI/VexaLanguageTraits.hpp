// A language's locale tag and reading direction for QML, behind the kit's locale and layout
// direction containers: `VexaLanguageTraits { language: "he" }` reads right to left.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>

#include "VexaKit/Localization/VexaLanguage.hpp"

class VexaLanguageTraits : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // A raw value; an unknown one reads as English.
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    // The language's tag as a locale identifier ("pt-BR").
    Q_PROPERTY(QString localeIdentifier READ localeIdentifier NOTIFY languageChanged)
    Q_PROPERTY(Qt::LayoutDirection layoutDirection READ layoutDirection NOTIFY languageChanged)
    Q_PROPERTY(bool isRightToLeft READ isRightToLeft NOTIFY languageChanged)

public:
    explicit VexaLanguageTraits(QObject* parent = nullptr) : QObject(parent) {}

    QString language() const;
    void setLanguage(const QString& language);
    QString localeIdentifier() const;
    Qt::LayoutDirection layoutDirection() const;
    bool isRightToLeft() const { return layoutDirection() == Qt::RightToLeft; }

signals:
    void languageChanged();

private:
    VexaLanguage language_ = VexaLanguage::en;
};
