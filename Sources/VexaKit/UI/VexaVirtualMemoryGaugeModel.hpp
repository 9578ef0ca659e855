// The virtual-memory gauge card for QML: `VexaVirtualMemoryGaugeModel { summary: …;
// language: "tr"; accentColor: …; sourceApp: "VexaLumo" }` gives the card's badges, gauges, tiles
// and buttons; `press(kind)` sends a button's command, reporting Smart Offload, Thaw and a failed
// Disk Lab write by `feedback(message)`.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <vector>

#include "VexaKit/UI/VexaSuiteItems.hpp"
#include "VexaKit/UI/VexaVirtualMemoryGaugeRules.hpp"

class VexaMemoryGaugeItem {
    Q_GADGET
    QML_VALUE_TYPE(memoryGauge)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString valueText MEMBER valueText)
    Q_PROPERTY(double fraction MEMBER fraction)
    // The fill's gradient runs from the tint to the tint at a lower opacity.
    Q_PROPERTY(QColor tint MEMBER tint)
    Q_PROPERTY(QColor tintEnd MEMBER tintEnd)

public:
    QString title;
    QString valueText;
    double fraction = 0;
    QColor tint;
    QColor tintEnd;
    bool operator==(const VexaMemoryGaugeItem&) const = default;
};

class VexaMemoryTileItem {
    Q_GADGET
    QML_VALUE_TYPE(memoryTile)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QString value MEMBER value)
    // Empty: no detail line.
    Q_PROPERTY(QString detail MEMBER detail)
    Q_PROPERTY(QColor valueColor MEMBER valueColor)

public:
    QString label;
    QString value;
    QString detail;
    QColor valueColor;
    bool operator==(const VexaMemoryTileItem&) const = default;
};

class VexaMemoryCardButtonItem {
    Q_GADGET
    QML_VALUE_TYPE(memoryCardButton)
    // The command kind's raw value.
    Q_PROPERTY(QString kind MEMBER kind)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString symbol MEMBER symbol)
    Q_PROPERTY(bool isActive MEMBER isActive)

public:
    QString kind;
    QString title;
    QString symbol;
    bool isActive = false;
    bool operator==(const VexaMemoryCardButtonItem&) const = default;
};

class VexaVirtualMemoryGaugeModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        VexaVirtualMemorySummaryItem summary READ summary WRITE setSummary NOTIFY inputsChanged)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY inputsChanged)
    // The physical gauge's tint, the embedding app's own.
    Q_PROPERTY(QColor accentColor READ accentColor WRITE setAccentColor NOTIFY inputsChanged)
    // The embedding app by its raw value: the sender of every command.
    Q_PROPERTY(QString sourceApp READ sourceApp WRITE setSourceApp NOTIFY inputsChanged)

    Q_PROPERTY(bool vmActive READ vmActive NOTIFY presentationChanged)
    Q_PROPERTY(QColor statusColor READ statusColor NOTIFY presentationChanged)
    Q_PROPERTY(QColor statusFill READ statusFill NOTIFY presentationChanged)
    Q_PROPERTY(QString title READ title NOTIFY presentationChanged)
    Q_PROPERTY(QString statusBadge READ statusBadge NOTIFY presentationChanged)
    // Empty when the RAM app's live status was not used.
    Q_PROPERTY(QString liveBadge READ liveBadge NOTIFY presentationChanged)
    Q_PROPERTY(QColor liveFill READ liveFill CONSTANT)
    // The gauges' track.
    Q_PROPERTY(QColor track READ track CONSTANT)
    // Empty without virtual capacity.
    Q_PROPERTY(QString effectiveBadge READ effectiveBadge NOTIFY presentationChanged)
    Q_PROPERTY(QList<VexaMemoryGaugeItem> gauges READ gauges NOTIFY presentationChanged)
    Q_PROPERTY(QList<VexaMemoryTileItem> tiles READ tiles NOTIFY presentationChanged)
    Q_PROPERTY(QList<VexaMemoryCardButtonItem> buttons READ buttons NOTIFY buttonsChanged)

public:
    explicit VexaVirtualMemoryGaugeModel(QObject* parent = nullptr);

    VexaVirtualMemorySummaryItem summary() const { return summary_; }
    void setSummary(const VexaVirtualMemorySummaryItem& summary);
    QString language() const;
    void setLanguage(const QString& raw);
    QColor accentColor() const { return accentColor_; }
    void setAccentColor(const QColor& color);
    QString sourceApp() const;
    void setSourceApp(const QString& raw);

    bool vmActive() const { return shown_.vmActive; }
    QColor statusColor() const;
    QColor statusFill() const;
    QString title() const;
    QString statusBadge() const;
    QString liveBadge() const;
    QColor liveFill() const;
    QColor track() const;
    QString effectiveBadge() const;
    QList<VexaMemoryGaugeItem> gauges() const;
    QList<VexaMemoryTileItem> tiles() const;
    QList<VexaMemoryCardButtonItem> buttons() const { return buttons_; }

    // Looks for the RAM app's tool and installation again.
    Q_INVOKABLE void refresh();
    // The button of a command kind's raw value: Smart Offload and Thaw run through the bus;
    // Disk Lab writes and announces its command at once.
    Q_INVOKABLE void press(const QString& kind);
    Q_INVOKABLE double fillWidth(double fraction, double width) const;

signals:
    void inputsChanged();
    void presentationChanged();
    void buttonsChanged();
    void feedback(const QString& message);

private:
    void update();

    VexaVirtualMemorySummaryItem summary_;
    VexaLanguage language_ = VexaLanguage::en;
    QColor accentColor_;
    VexaSuiteApp sourceApp_ = VexaSuiteApp::vexaLumo;
    VexaVirtualMemoryGaugePresentation shown_;
    QList<VexaMemoryCardButtonItem> buttons_;
};
