// The brand mark for QML: `VexaBrandMark { size: 28; style: "currentApp" }`. Draws the suite
// mark with its body gradient and sheen. The suite apps' own emblems are not drawn here yet, so
// every style shows the suite mark, which is what an app without a suite identity shows.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QQuickPaintedItem>
#include <QString>

class VexaBrandMark : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(QString style READ style WRITE setStyle NOTIFY styleChanged)

public:
    explicit VexaBrandMark(QQuickItem* parent = nullptr);

    qreal size() const { return size_; }
    void setSize(qreal size);
    QString style() const { return style_; }
    void setStyle(const QString& style);

    void paint(QPainter* painter) override;

signals:
    void sizeChanged();
    void styleChanged();

private:
    qreal size_ = 28;
    QString style_ = QStringLiteral("currentApp");
};
