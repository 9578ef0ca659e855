// Whether the pointer is over the view that owns this object. A row or button keeps one of its
// own and sets it from its hover handler; its fill, border and chevron read it.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>

class LumoHoverState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isHovered READ isHovered WRITE setIsHovered NOTIFY isHoveredChanged)

public:
    explicit LumoHoverState(QObject* parent = nullptr) : QObject(parent) {}

    bool isHovered() const { return isHovered_; }
    void setIsHovered(bool isHovered);

signals:
    void isHoveredChanged();

private:
    bool isHovered_ = false;
};
