// The segment under the pointer for one segmented control (-1 when none), fed by each
// segment's hover handler; a late leave of the previous segment keeps the new one.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>

#include "VexaLumoApp/Views/LumoGlassControls/LumoSegmentedRules.hpp"

class LumoSegmentHoverState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int hoveredIndex READ hoveredIndex NOTIFY hoveredIndexChanged)

public:
    explicit LumoSegmentHoverState(QObject* parent = nullptr) : QObject(parent) {}

    int hoveredIndex() const { return tracker_.hoveredIndex().value_or(-1); }
    Q_INVOKABLE void enter(int index);
    Q_INVOKABLE void leave(int index);

signals:
    void hoveredIndexChanged();

private:
    LumoSegmentHoverTracker tracker_;
};
