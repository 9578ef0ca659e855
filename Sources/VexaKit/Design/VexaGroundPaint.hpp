// A palette's ground, painted: a diagonal gradient through its three stops, a soft glow from the
// top-leading corner, and optionally rounded corners. VexaGroundBackground places it. Painted
// into an image when its size or colours change, so a renderer on its own thread draws only
// that image and never reads the item.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QList>
#include <QQuickPaintedItem>
#include <QVariantList>

class VexaGroundPaint : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    // The gradient's three stops, from the top-leading corner to the bottom-trailing one.
    Q_PROPERTY(QVariantList stops READ stops WRITE setStops NOTIFY changed)
    Q_PROPERTY(QColor glow READ glow WRITE setGlow NOTIFY changed)
    Q_PROPERTY(QColor glowEnd READ glowEnd WRITE setGlowEnd NOTIFY changed)
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY changed)

public:
    explicit VexaGroundPaint(QQuickItem* parent = nullptr);

    QVariantList stops() const;
    void setStops(const QVariantList& stops);
    QColor glow() const { return glow_; }
    void setGlow(const QColor& glow);
    QColor glowEnd() const { return glowEnd_; }
    void setGlowEnd(const QColor& glowEnd);
    qreal cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(qreal radius);

    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    QList<QColor> stops_;
    QColor glow_ = Qt::transparent;
    QColor glowEnd_ = Qt::transparent;
    qreal cornerRadius_ = 0;
};
