// The glass controls' rules for QML: `LumoGlassControls.shortLabel(date, language)`, the
// stepper's readout and clicks, segment matching, texts in the language a control is given,
// and the controls' own colours. Stateless; one instance serves every engine.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

class QJSEngine;
class QQmlEngine;

class LumoGlassControlsObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(LumoGlassControls)
    QML_SINGLETON
    Q_PROPERTY(QColor trackFill MEMBER trackFill_ CONSTANT)
    Q_PROPERTY(QColor wellFill MEMBER wellFill_ CONSTANT)
    Q_PROPERTY(QColor selectedLabel MEMBER selectedLabel_ CONSTANT)
    Q_PROPERTY(QColor hoverWash MEMBER hoverWash_ CONSTANT)
    Q_PROPERTY(double pillFillOpacity MEMBER pillFillOpacity_ CONSTANT)
    Q_PROPERTY(double pillBorderOpacity MEMBER pillBorderOpacity_ CONSTANT)
    Q_PROPERTY(double readoutBorderOpacity MEMBER readoutBorderOpacity_ CONSTANT)
    Q_PROPERTY(double focusBorderOpacity MEMBER focusBorderOpacity_ CONSTANT)
    Q_PROPERTY(double pillTintOpacity MEMBER pillTintOpacity_ CONSTANT)
    Q_PROPERTY(double pillTintBorderOpacity MEMBER pillTintBorderOpacity_ CONSTANT)
    Q_PROPERTY(double dotGlowOpacity MEMBER dotGlowOpacity_ CONSTANT)
    Q_PROPERTY(double disabledSymbolOpacity MEMBER disabledSymbolOpacity_ CONSTANT)
    Q_PROPERTY(QString monospacedFamily READ monospacedFamily CONSTANT)

public:
    static LumoGlassControlsObject* create(QQmlEngine*, QJSEngine*);

    // The system's fixed-pitch family, for titles and readouts drawn in the monospaced design.
    static QString monospacedFamily();

    // `language` is a language's raw value ("en", "tr"); an unknown one reads as English.
    Q_INVOKABLE QString text(const QString& en, const QString& tr, const QString& language) const;
    // A text of the platform table by its name ("welcomeHeadline"); a name the table lacks is a
    // fault of the view, reported on the console, and reads empty.
    Q_INVOKABLE QString platformText(const QString& name, const QString& language) const;
    // A workspace's full name ("Models & Memory") by its LumoStudio.Tab value, as its tab's help
    // tag gives it: what the workspace's own scroll bars are named after.
    Q_INVOKABLE QString workspaceName(int tab, const QString& language) const;
    Q_INVOKABLE QString shortLabel(const QDateTime& date, const QString& language) const;
    Q_INVOKABLE QString shortLabelForAge(qint64 ageSeconds, const QString& language) const;

    Q_INVOKABLE QString stepperReadout(qint64 value, const QString& unit) const;
    Q_INVOKABLE bool canStepDown(qint64 value, qint64 lower, qint64 upper) const;
    Q_INVOKABLE bool canStepUp(qint64 value, qint64 lower, qint64 upper) const;
    Q_INVOKABLE qint64 steppedDown(qint64 value, qint64 lower, qint64 upper, qint64 step) const;
    Q_INVOKABLE qint64 steppedUp(qint64 value, qint64 lower, qint64 upper, qint64 step) const;

    // The position of the option value equal to `selection` (numbers compare by value), -1 for
    // none.
    Q_INVOKABLE int segmentIndex(const QVariantList& optionValues, const QVariant& selection) const;
    // `helpText` undefined or null means none: the title is the help tag.
    Q_INVOKABLE QString segmentHelpText(const QString& title, const QVariant& helpText) const;

    // Optional fields (symbol names, help texts) are undefined or null for none; an empty text
    // is a value like any other.
    Q_INVOKABLE bool isSet(const QVariant& optional) const;
    // The text of an optional field; empty for none.
    Q_INVOKABLE QString textOf(const QVariant& optional) const;

    // The colour with its opacity scaled by `opacity`: "the accent at 0.32".
    Q_INVOKABLE QColor tinted(const QColor& color, double opacity) const;

private:
    LumoGlassControlsObject();

    QColor trackFill_;
    QColor wellFill_;
    QColor selectedLabel_;
    QColor hoverWash_;
    double pillFillOpacity_;
    double pillBorderOpacity_;
    double readoutBorderOpacity_;
    double focusBorderOpacity_;
    double pillTintOpacity_;
    double pillTintBorderOpacity_;
    double dotGlowOpacity_;
    double disabledSymbolOpacity_;
};
