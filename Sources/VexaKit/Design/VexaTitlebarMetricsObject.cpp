#include "VexaKit/Design/VexaTitlebarMetricsObject.hpp"

#include "VexaKit/UI/VexaQmlSingleton.hpp"

// The window manager's decorations are known before the first frame, so views start from the
// decorated window's clearances rather than from a placeholder measurement.
VexaTitlebarMetricsObject::VexaTitlebarMetricsObject()
    : metrics_(linuxDecoratedWindowTitlebarMetrics()) {}

VexaTitlebarMetricsObject& VexaTitlebarMetricsObject::instance() {
    static VexaTitlebarMetricsObject metrics;
    return *vexaKeptByCpp(metrics);
}

VexaTitlebarMetricsObject* VexaTitlebarMetricsObject::create(QQmlEngine*, QJSEngine*) {
    return &instance();
}

void VexaTitlebarMetricsObject::setMetrics(const VexaUnifiedTitlebarMetrics& metrics) {
    if (metrics == metrics_) return;
    metrics_ = metrics;
    emit metricsChanged();
}
