// The Arena screen's values as QML reads them: a tinted pill and one history row. A tone is
// "accent", "success", "warning", "muted" or "secondary"; the QML maps it to its token.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>

#include "VexaLumoApp/Views/LumoArenaView/LumoArenaViewRules.hpp"

namespace lumo_arena_view {
// Converts the rules' plain C++ values into value types that QML can read. The item constructors
// turn UTF-8 strings into QString and pass tones through toneText, which reads the name as Latin-1
// with an explicit length and so relies on plain ASCII names. The items are independent copies: a
// later change to the source record shows only once new items are built.
inline QString toneText(Tone tone) {
    const std::string_view name = toneName(tone);
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}
}  // namespace lumo_arena_view

// A pill with its tone already turned into a name, so QML needs no knowledge of the C++ enum.
class LumoArenaPillItem {
    Q_GADGET
    QML_VALUE_TYPE(arenaPill)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(QString tone MEMBER tone)

public:
    // Qt's meta-type system needs a default constructor to create values of a gadget type.
    LumoArenaPillItem() = default;
    // Explicit, so a rules pill never turns into a QML item unnoticed.
    explicit LumoArenaPillItem(const lumo_arena_view::Pill& pill)
        : text(QString::fromStdString(pill.text)), tone(lumo_arena_view::toneText(pill.tone)) {}

    QString text;
    QString tone;
    // Lets a list of pills be compared, which the screen's check for changes depends on.
    bool operator==(const LumoArenaPillItem&) const = default;
};

// One past comparison, already worded for display: verdict and age arrive as finished text in the
// screen's language, so a language change or passing time needs a new item.
class LumoArenaHistoryRowItem {
    Q_GADGET
    QML_VALUE_TYPE(arenaHistoryRow)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString prompt MEMBER prompt)
    Q_PROPERTY(QString modelA MEMBER modelA)
    Q_PROPERTY(QString modelB MEMBER modelB)
    Q_PROPERTY(QString verdict MEMBER verdict)
    Q_PROPERTY(QString verdictTone MEMBER verdictTone)
    Q_PROPERTY(bool verdictIsStrong MEMBER verdictIsStrong)
    Q_PROPERTY(QString age MEMBER age)
    Q_PROPERTY(bool isCurrent MEMBER isCurrent)

public:
    LumoArenaHistoryRowItem() = default;
    // Copies field by field; only the two tones and strings change their form, and no wording is
    // decided here.
    explicit LumoArenaHistoryRowItem(const lumo_arena_view::HistoryRow& row)
        : id(QString::fromStdString(row.id)),
          prompt(QString::fromStdString(row.prompt)),
          modelA(QString::fromStdString(row.modelA)),
          modelB(QString::fromStdString(row.modelB)),
          verdict(QString::fromStdString(row.verdict)),
          verdictTone(lumo_arena_view::toneText(row.verdictTone)),
          verdictIsStrong(row.verdictIsStrong),
          age(QString::fromStdString(row.age)),
          isCurrent(row.isCurrent) {}

    QString id;
    QString prompt;
    QString modelA;
    QString modelB;
    QString verdict;
    QString verdictTone;
    // The flags have initializers because a default-made row would otherwise hold indeterminate
    // values.
    bool verdictIsStrong = false;
    QString age;
    bool isCurrent = false;
    bool operator==(const LumoArenaHistoryRowItem&) const = default;
};
