/*
 * Turns symbol names into one-character strings for the icon font by asking the symbol table. The
 * only state is the set of names already reported missing, which glyph fills under a lock;
 * contains asks the same table but neither logs nor records.
 */
#include "VexaKit/Design/VexaSymbolsObject.hpp"

#include <QLoggingCategory>

#include "VexaKit/Design/VexaSymbolTable.hpp"
#include "VexaKit/UI/VexaQmlSingleton.hpp"

Q_LOGGING_CATEGORY(vexaSymbolsLog, "vexa.design.symbols")

VexaSymbolsObject* VexaSymbolsObject::create(QQmlEngine*, QJSEngine*) {
    static VexaSymbolsObject instance;
    return vexaKeptByCpp(instance);
}

QString VexaSymbolsObject::fontFamily() const {
    return QString::fromUtf8(kVexaSymbolFontFamily.data(),
                             static_cast<qsizetype>(kVexaSymbolFontFamily.size()));
}

QString VexaSymbolsObject::placeholder() const { return QString(QChar(kVexaSymbolPlaceholder)); }

QString VexaSymbolsObject::glyph(const QString& name) {
    // No symbol asked for: nothing to draw and nothing missing.
    if (name.isEmpty()) return {};
    if (const auto codepoint = vexaSymbolCodepoint(name.toStdString())) {
        return QString(QChar(*codepoint));
    }
    bool firstTime = false;
    {
        // Lookup and insert share one lock, so two threads asking for the same missing name cannot
        // both count as first. The warning is written after the lock is released.
        const std::lock_guard guard(lock_);
        if (!reportedMissing_.contains(name)) {
            reportedMissing_.insert(name);
            firstTime = true;
        }
    }
    if (firstTime) qCWarning(vexaSymbolsLog) << "no glyph for the symbol" << name;
    return placeholder();
}

bool VexaSymbolsObject::contains(const QString& name) const {
    return vexaSymbolCodepoint(name.toStdString()).has_value();
}
