// One suite app's emblem for QML: `VexaAppEmblem { app: "vexalumo"; size: 18 }`, drawn from the
// renderer's cache at scale 2 and framed size by size, centred. A template emblem is tinted in
// `tint`; otherwise it shows in its own white-glass colours. The brand mark draws through it too.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>

#include "VexaKit/Design/Emblems/VexaAppIdentity.hpp"

class VexaAppEmblem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(qreal size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(bool asTemplate READ asTemplate WRITE setAsTemplate NOTIFY asTemplateChanged)
    Q_PROPERTY(QColor tint READ tint WRITE setTint NOTIFY tintChanged)

public:
    explicit VexaAppEmblem(QQuickItem* parent = nullptr);

    QString app() const { return app_; }
    void setApp(const QString& app);
    qreal size() const { return size_; }
    void setSize(qreal size);
    bool asTemplate() const { return asTemplate_; }
    void setAsTemplate(bool asTemplate);
    QColor tint() const { return tint_; }
    void setTint(const QColor& tint);

    void paint(QPainter* painter) override;

signals:
    void appChanged();
    void sizeChanged();
    void asTemplateChanged();
    void tintChanged();

private:
    QString app_;
    qreal size_ = 18;
    bool asTemplate_ = false;
    QColor tint_ = Qt::white;
};

// Draws the emblem of `pointSize` points (at scale 2) into a square of that size centred in
// `bounds`; a template emblem takes the tint's colour, its own alpha kept.
void vexaPaintAppEmblem(QPainter& painter, const QRectF& bounds, VexaAppIdentity identity,
                        qreal pointSize, bool asTemplate = false, const QColor& tint = Qt::white);

// The emblem's glyph in one colour, n by n pixels: the template form, for tray glyphs.
QImage vexaTintedEmblem(VexaAppIdentity identity, int pixelSize, const QColor& tint);
