#include "VexaKit/Design/VexaExposedRegionRepaint.hpp"

#include <QEvent>
#include <QPaintEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRectangleNode>
#include <QSGRendererInterface>

namespace {

// Above everything the window shows, the popups' overlay included.
constexpr qreal kAboveAll = 1e9;

// A see-through rectangle over the area to draw again, marked changed at every request: the
// software renderer then repaints there every node under it, down to the window's background.
// It draws nothing itself and takes no input.
class ExposedRegionPatch : public QQuickItem {
public:
    explicit ExposedRegionPatch(QQuickItem& parent) : QQuickItem(&parent) {
        setFlag(ItemHasContents);
        setZ(kAboveAll);
    }

    // `area` in window coordinates.
    void redraw(const QRect& area) {
        pending_ = pending_.united(area);
        update();
    }

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override {
        auto* node = static_cast<QSGRectangleNode*>(old);
        if (node == nullptr) {
            node = window()->createRectangleNode();
            node->setColor(Qt::transparent);
        }
        node->setRect(mapRectFromScene(QRectF(pending_)));
        // Also when the area is the same as last time: the mark is what makes the repaint.
        node->markDirty(QSGNode::DirtyMaterial);
        pending_ = {};
        return node;
    }

private:
    QRect pending_;
};

class ExposedRegionWatch : public QObject {
public:
    explicit ExposedRegionWatch(QQuickWindow& window) : QObject(&window), window_(window) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Qt hands the system's expose of a window that is already on screen to the window
        // as a paint event of the region to draw again; Qt Quick itself ignores it.
        if (event->type() != QEvent::Paint) return false;
        const QSGRendererInterface* renderer = window_.rendererInterface();
        if (renderer == nullptr) return false;  // no frame yet: the first one draws it all
        if (renderer->graphicsApi() != QSGRendererInterface::Software) {
            window_.update();  // the GPU's frame is drawn whole
            return false;
        }
        if (!patch_) patch_ = new ExposedRegionPatch(*window_.contentItem());
        patch_->redraw(static_cast<QPaintEvent*>(event)->region().boundingRect());
        return false;
    }

private:
    QQuickWindow& window_;
    QPointer<ExposedRegionPatch> patch_;  // owned by the content item
};

}  // namespace

void vexaRepaintExposedRegions(QQuickWindow& window) { new ExposedRegionWatch(window); }
