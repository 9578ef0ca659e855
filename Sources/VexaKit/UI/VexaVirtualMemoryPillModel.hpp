// The virtual-memory header pill for QML: `VexaVirtualMemoryPillModel { summary: …;
// language: "tr" }` gives its title, tooltip, symbol and tint; `openRAMApp()` is its tap when the
// host has no handler of its own.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QObject>
#include <QString>

#include "VexaKit/UI/VexaSuiteItems.hpp"
#include "VexaKit/UI/VexaVirtualMemoryPillRules.hpp"

class VexaVirtualMemoryPillModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        VexaVirtualMemorySummaryItem summary READ summary WRITE setSummary NOTIFY inputsChanged)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY inputsChanged)
    Q_PROPERTY(QString title READ title NOTIFY presentationChanged)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY presentationChanged)
    Q_PROPERTY(QString symbol READ symbol NOTIFY presentationChanged)
    Q_PROPERTY(bool poolActive READ poolActive NOTIFY presentationChanged)
    Q_PROPERTY(QColor tint READ tint NOTIFY presentationChanged)
    Q_PROPERTY(QColor fill READ fill NOTIFY presentationChanged)
    Q_PROPERTY(QColor border READ border NOTIFY presentationChanged)

public:
    explicit VexaVirtualMemoryPillModel(QObject* parent = nullptr);

    VexaVirtualMemorySummaryItem summary() const { return summary_; }
    void setSummary(const VexaVirtualMemorySummaryItem& summary);
    QString language() const;
    void setLanguage(const QString& raw);
    QString title() const;
    QString tooltip() const;
    QString symbol() const;
    bool poolActive() const { return shown_.poolActive; }
    QColor tint() const;
    QColor fill() const;
    QColor border() const;

    // Brings the running RAM app forward, else opens it; nothing when it is not installed.
    Q_INVOKABLE void openRAMApp() const;

signals:
    void inputsChanged();
    void presentationChanged();

private:
    void update();

    VexaVirtualMemorySummaryItem summary_;
    VexaLanguage language_ = VexaLanguage::en;
    VexaVirtualMemoryPillPresentation shown_;
};
