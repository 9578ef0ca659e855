// The emblem views: VexaAppEmblem and the brand mark, painted offscreen into bitmaps.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "VexaKit/Design/Emblems/VexaAppEmblem.hpp"
#include "VexaKit/Design/Emblems/VexaEmblemRenderer.hpp"
#include "VexaKit/Design/VexaBrandMark.hpp"
#include "VexaKitUI/VexaDesignTestSupport.hpp"

namespace {

template <class Item>
QImage painted(Item& item, qreal side) {
    item.setWidth(side);
    item.setHeight(side);
    QImage bitmap(static_cast<int>(side), static_cast<int>(side),
                  QImage::Format_ARGB32_Premultiplied);
    bitmap.fill(Qt::transparent);
    QPainter painter(&bitmap);
    item.paint(&painter);
    return bitmap;
}

QImage brandMark(const QString& style, const QString& app = {}) {
    VexaBrandMark mark;
    mark.setSize(64);
    mark.setStyle(style);
    mark.setApp(app);
    return painted(mark, 64);
}

class VexaAppEmblemTest : public testing::Test {
protected:
    void SetUp() override {
        VEXA_REQUIRE_GUI_APPLICATION();
        desktopFileName_ = QGuiApplication::desktopFileName();
    }
    void TearDown() override { QGuiApplication::setDesktopFileName(desktopFileName_); }

    QString desktopFileName_;
};

TEST_F(VexaAppEmblemTest, BrandMarkShowsTheAppsEmblemOrElseTheSuiteMark) {
    const QImage suite = brandMark("trelvinSuite");
    const QImage lumo = brandMark("app", "vexalumo");
    ASSERT_TRUE(suite != lumo);
    // The emblem's hub hole at the centre, the hub around it.
    EXPECT_EQ(lumo.pixelColor(32, 32).alpha(), 0);
    EXPECT_GT(lumo.pixelColor(32, 26).alpha(), 200);
    EXPECT_TRUE(brandMark("app", "vexadesk") != lumo);
    EXPECT_EQ(brandMark("app", "no such app"), suite);

    QGuiApplication::setDesktopFileName("vexalumo");
    EXPECT_EQ(brandMark("currentApp"), lumo);
    // A program that is no suite app shows the suite mark, not an empty space.
    QGuiApplication::setDesktopFileName(QString());
    EXPECT_EQ(brandMark("currentApp"), suite);
}

TEST_F(VexaAppEmblemTest, EmblemViewDrawsItsAppCentredAndTintsATemplate) {
    VexaAppEmblem emblem;
    emblem.setApp("vexalumo");
    emblem.setSize(64);
    EXPECT_EQ(emblem.implicitWidth(), 64);
    // Framed 64 by 64 in the middle of 96: nothing outside the frame, the hole at the centre, the
    // hub (design y 43.5) above it.
    const QImage plain = painted(emblem, 96);
    EXPECT_EQ(plain.pixelColor(8, 48).alpha(), 0);
    EXPECT_EQ(plain.pixelColor(47, 47).alpha(), 0);
    EXPECT_GT(plain.pixelColor(47, 41).alpha(), 240);
    EXPECT_EQ(plain.pixelColor(47, 41).rgb() & 0xFFFFFF, 0xFFFFFFu);

    emblem.setAsTemplate(true);
    emblem.setTint(QColor(255, 0, 0));
    const QImage tinted = painted(emblem, 96);
    EXPECT_EQ(tinted.pixelColor(47, 41).rgb() & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(tinted.pixelColor(47, 41).alpha(), plain.pixelColor(47, 41).alpha());

    VexaAppEmblem unknown;
    unknown.setApp("VexaLumo");
    EXPECT_EQ(painted(unknown, 20), [] {
        QImage clear(20, 20, QImage::Format_ARGB32_Premultiplied);
        clear.fill(Qt::transparent);
        return clear;
    }());
}

}  // namespace
