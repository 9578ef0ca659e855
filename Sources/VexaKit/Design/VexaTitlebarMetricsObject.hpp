// The title-bar clearances for QML: header rows and sidebars read `VexaTitlebarMetrics.…` and
// follow when the window's measurement changes.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>

#include "VexaKit/Design/VexaUnifiedTitlebarMetrics.hpp"

class QJSEngine;
class QQmlEngine;

class VexaTitlebarMetricsObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(VexaTitlebarMetrics)
    QML_SINGLETON
    Q_PROPERTY(double leadingClearance READ leadingClearance NOTIFY metricsChanged)
    Q_PROPERTY(double trafficLightCenterY READ trafficLightCenterY NOTIFY metricsChanged)
    Q_PROPERTY(double trafficLightBottomY READ trafficLightBottomY NOTIFY metricsChanged)
    Q_PROPERTY(double sidebarTopClearance READ sidebarTopClearance NOTIFY metricsChanged)
    Q_PROPERTY(bool isFullScreen READ isFullScreen NOTIFY metricsChanged)
    Q_PROPERTY(double standardHeight READ standardHeight CONSTANT)

public:
    static VexaTitlebarMetricsObject* create(QQmlEngine* engine, QJSEngine* scriptEngine);
    static VexaTitlebarMetricsObject& instance();

    const VexaUnifiedTitlebarMetrics& metrics() const { return metrics_; }
    double leadingClearance() const { return metrics_.leadingClearance; }
    double trafficLightCenterY() const { return metrics_.trafficLightCenterY; }
    double trafficLightBottomY() const { return metrics_.trafficLightBottomY; }
    double sidebarTopClearance() const { return metrics_.sidebarTopClearance; }
    bool isFullScreen() const { return metrics_.isFullScreen; }
    static double standardHeight() { return VexaUnifiedTitlebarMetrics::standardHeight; }

    // Views redraw only on a real change: a resize that leaves the buttons alone costs nothing.
    void setMetrics(const VexaUnifiedTitlebarMetrics& metrics);

signals:
    void metricsChanged();

private:
    VexaTitlebarMetricsObject();

    VexaUnifiedTitlebarMetrics metrics_;
};
