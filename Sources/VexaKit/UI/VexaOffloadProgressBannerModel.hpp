// The offload progress banner for QML: `VexaOffloadProgressBannerModel { progress: …;
// language: "tr"; compact: false; hasCancel: true }` gives every text, colour and pill the banner
// draws for the RAM app's progress record. It sends nothing: the buttons call back the host.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>

#include "VexaKit/UI/VexaOffloadProgressBannerRules.hpp"
#include "VexaKit/UI/VexaSuiteItems.hpp"

class VexaOffloadPhasePillItem {
    Q_GADGET
    QML_VALUE_TYPE(offloadPhasePill)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString symbol MEMBER symbol)
    Q_PROPERTY(QColor tint MEMBER tint)
    Q_PROPERTY(QColor fill MEMBER fill)
    Q_PROPERTY(bool semibold MEMBER semibold)
    // "done", "active" or "pending".
    Q_PROPERTY(QString state MEMBER state)

public:
    QString title;
    QString symbol;
    QColor tint;
    QColor fill;
    bool semibold = false;
    QString state;
    bool operator==(const VexaOffloadPhasePillItem&) const = default;
};

class VexaOffloadProgressBannerModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        RodeDOZOffloadProgressItem progress READ progress WRITE setProgress NOTIFY inputsChanged)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY inputsChanged)
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY inputsChanged)
    // Whether the host handles Cancel while the run goes on, and the close button afterwards.
    Q_PROPERTY(bool hasCancel READ hasCancel WRITE setHasCancel NOTIFY inputsChanged)
    Q_PROPERTY(bool hasDismiss READ hasDismiss WRITE setHasDismiss NOTIFY inputsChanged)

    Q_PROPERTY(QColor accent READ accent NOTIFY presentationChanged)
    Q_PROPERTY(QColor cardFill READ cardFill NOTIFY presentationChanged)
    Q_PROPERTY(QColor cardBorder READ cardBorder NOTIFY presentationChanged)
    Q_PROPERTY(QColor badgeFill READ badgeFill NOTIFY presentationChanged)
    Q_PROPERTY(QColor barStart READ barStart NOTIFY presentationChanged)
    Q_PROPERTY(bool showsActivity READ showsActivity NOTIFY presentationChanged)
    Q_PROPERTY(QString badge READ badge NOTIFY presentationChanged)
    Q_PROPERTY(QString phaseTitle READ phaseTitle NOTIFY presentationChanged)
    // Empty when not shown.
    Q_PROPERTY(QString byteFigures READ byteFigures NOTIFY presentationChanged)
    Q_PROPERTY(QString percentText READ percentText NOTIFY presentationChanged)
    // The share done, within 0 to 1.
    Q_PROPERTY(double fraction READ fraction NOTIFY presentationChanged)
    Q_PROPERTY(QString detail READ detail NOTIFY presentationChanged)
    // "none", "cancel" or "close".
    Q_PROPERTY(QString button READ button NOTIFY presentationChanged)
    Q_PROPERTY(QString cancelTitle READ cancelTitle NOTIFY presentationChanged)
    // The close button's tooltip and name.
    Q_PROPERTY(QString closeTitle READ closeTitle NOTIFY presentationChanged)
    Q_PROPERTY(QColor track READ track CONSTANT)
    Q_PROPERTY(QList<VexaOffloadPhasePillItem> pills READ pills NOTIFY presentationChanged)

public:
    explicit VexaOffloadProgressBannerModel(QObject* parent = nullptr);

    RodeDOZOffloadProgressItem progress() const { return progress_; }
    void setProgress(const RodeDOZOffloadProgressItem& progress);
    QString language() const;
    void setLanguage(const QString& raw);
    bool compact() const { return compact_; }
    void setCompact(bool compact);
    bool hasCancel() const { return hasCancel_; }
    void setHasCancel(bool hasCancel);
    bool hasDismiss() const { return hasDismiss_; }
    void setHasDismiss(bool hasDismiss);

    QColor accent() const;
    QColor cardFill() const;
    QColor cardBorder() const;
    QColor badgeFill() const;
    QColor barStart() const;
    bool showsActivity() const { return shown_.showsActivity; }
    QString badge() const;
    QString phaseTitle() const;
    QString byteFigures() const;
    QString percentText() const;
    double fraction() const { return shown_.fraction; }
    QString detail() const;
    QString button() const;
    QString cancelTitle() const;
    QString closeTitle() const;
    QColor track() const;
    QList<VexaOffloadPhasePillItem> pills() const;

    // The progress bar's fill for `fraction` of a bar of `width`.
    Q_INVOKABLE double fillWidth(double fraction, double width) const;

signals:
    void inputsChanged();
    void presentationChanged();

private:
    void update();

    RodeDOZOffloadProgressItem progress_;
    VexaLanguage language_ = VexaLanguage::en;
    bool compact_ = false;
    bool hasCancel_ = false;
    bool hasDismiss_ = false;
    VexaOffloadBannerPresentation shown_;
};
