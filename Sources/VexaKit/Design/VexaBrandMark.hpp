// The brand mark for QML: `VexaBrandMark { size: 28; style: "currentApp" }`. Style "app" shows the
// emblem of `app` (a raw id), "currentApp" the emblem of the running app, and "trelvinSuite" the
// suite mark with its body gradient and sheen, which is also what an app without a suite identity
// (or an unknown `app`) shows.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QQuickPaintedItem>
#include <QString>

class VexaBrandMark : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(QString style READ style WRITE setStyle NOTIFY styleChanged)
    Q_PROPERTY(QString app READ app WRITE setApp NOTIFY appChanged)

public:
    explicit VexaBrandMark(QQuickItem* parent = nullptr);

    qreal size() const { return size_; }
    void setSize(qreal size);
    QString style() const { return style_; }
    void setStyle(const QString& style);
    QString app() const { return app_; }
    void setApp(const QString& app);

    void paint(QPainter* painter) override;

signals:
    void sizeChanged();
    void styleChanged();
    void appChanged();

private:
    qreal size_ = 28;
    void paintSuiteMark(QPainter& painter);

    QString style_ = QStringLiteral("currentApp");
    QString app_;
};
