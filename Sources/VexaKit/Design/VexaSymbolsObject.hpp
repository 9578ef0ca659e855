// Symbol glyphs for QML: `VexaSymbols.glyph("trash")` and the icon font's family, which the
// VexaSymbol item draws with. A name missing from the table gives the placeholder glyph and one
// warning per name, so a gap shows on screen and in the log without flooding it.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QSet>
#include <QString>
#include <mutex>

class QJSEngine;
class QQmlEngine;

class VexaSymbolsObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(VexaSymbols)
    QML_SINGLETON
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    Q_PROPERTY(QString placeholder READ placeholder CONSTANT)

public:
    static VexaSymbolsObject* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    QString fontFamily() const;
    QString placeholder() const;
    // Empty for an empty name.
    Q_INVOKABLE QString glyph(const QString& name);
    Q_INVOKABLE bool contains(const QString& name) const;

private:
    VexaSymbolsObject() = default;

    std::mutex lock_;
    QSet<QString> reportedMissing_;
};
