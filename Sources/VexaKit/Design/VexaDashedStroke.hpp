// A dashed stroke, painted: a vertical line down the middle of the item (a budget marker, a
// legend swatch) or an outline along its edge with rounded corners (a drop zone). Painted into
// an image when its size or looks change, so a renderer on its own thread draws only that image
// and never reads the item.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QList>
#include <QQuickPaintedItem>

class VexaDashedStroke : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(qreal lineWidth READ lineWidth WRITE setLineWidth NOTIFY changed)
    // Dash and gap lengths in units of the line width, as QPen takes them.
    Q_PROPERTY(QList<qreal> dashPattern READ dashPattern WRITE setDashPattern NOTIFY changed)
    Q_PROPERTY(bool roundCap READ roundCap WRITE setRoundCap NOTIFY changed)
    // "line": top to bottom through the middle; "outline": inside the edge, corners of `radius`.
    Q_PROPERTY(QString shape READ shape WRITE setShape NOTIFY changed)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)

public:
    explicit VexaDashedStroke(QQuickItem* parent = nullptr);

    QColor color() const { return color_; }
    void setColor(const QColor& color);
    qreal lineWidth() const { return lineWidth_; }
    void setLineWidth(qreal width);
    QList<qreal> dashPattern() const { return dashPattern_; }
    void setDashPattern(const QList<qreal>& pattern);
    bool roundCap() const { return roundCap_; }
    void setRoundCap(bool round);
    QString shape() const { return shape_; }
    void setShape(const QString& shape);
    qreal radius() const { return radius_; }
    void setRadius(qreal radius);

    void paint(QPainter* painter) override;

signals:
    void changed();

private:
    QColor color_ = Qt::white;
    qreal lineWidth_ = 1;
    QList<qreal> dashPattern_{1, 1};
    bool roundCap_ = false;
    QString shape_ = QStringLiteral("line");
    qreal radius_ = 0;
};
