/*
 * Checks the design views from two sides. The fixture tests load a QML snippet with `load`, look
 * up items inside it by objectName through `child`, and compare their properties with the C++
 * tokens. The remaining tests skip QML: one calls the symbol table directly while a message
 * handler counts its warnings, and the last paints items into an image and reads the pixels back.
 * The version object and the warning counter outlive a single test, so each test that uses one
 * sets it before acting.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <cstdlib>
#include <memory>
#include <string>

#include "VexaKit/Design/VexaDashedStroke.hpp"
#include "VexaKit/Design/VexaGlassTokens.hpp"
#include "VexaKit/Design/VexaGlassTokensObject.hpp"
#include "VexaKit/Design/VexaGroundPaint.hpp"
#include "VexaKit/Design/VexaSymbolsObject.hpp"
#include "VexaKit/Design/VexaVersionObject.hpp"
#include "VexaKitUI/VexaDesignTestSupport.hpp"

namespace {

// Loads QML that imports the VexaKit module and finds items by objectName, offscreen.
class VexaDesignViewsTest : public vexa_test::QmlTest {
protected:
    // Searches the whole subtree and matches the type as well as the name, so an item of the wrong
    // type counts as not found. A miss is reported without ending the test, because a function
    // that returns a value cannot use ASSERT; callers that go on to use the result must check it
    // for null.
    template <class T = QObject>
    static T* child(QObject* root, const char* name) {
        T* found = root->findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(found, nullptr) << "no item named " << name;
        return found;
    }
};

TEST_F(VexaDesignViewsTest, VersionBadgeShowsTheTagOrTheTagWithTheBuild) {
    // The version must be in place before the badge is read. It sits in a shared instance and this
    // test does not put the old value back, so another test that shows a version should set its
    // own.
    VexaVersionObject::instance().setVersion({"1.0.0", "100"});
    struct Case {
        bool showBuild;
        const char* want;
    };
    for (const Case& c : {Case{false, "v1.0.0"}, Case{true, "v1.0.0 (100)"}}) {
        SCOPED_TRACE(c.want);
        const auto badge =
            load(QString("VexaVersionBadge { showBuild: %1 }").arg(c.showBuild ? "true" : "false"));
        // Moving on instead of returning lets the second case run even when the first gives no
        // badge.
        if (badge == nullptr) continue;
        QObject* text = child(badge.get(), "versionBadgeText");
        if (text == nullptr) continue;
        EXPECT_EQ(text->property("text").toString().toStdString(), c.want);
        EXPECT_EQ(badge->property("color").value<QColor>(), toQColor(VexaGlassTokens::surface2));
    }
}

TEST_F(VexaDesignViewsTest, ToastShowsCheckInSuccessOrTriangleInWarning) {
    struct Case {
        bool isError;
        char16_t glyph;
        VexaColor color;
    };
    // The glyphs are private-use code points, which have no printable form of their own, hence the
    // escapes. Both fit in one UTF-16 unit, so a single QChar can hold them in the comparison
    // below.
    const Case cases[] = {{false, u'\ue86c', VexaGlassTokens::success},
                          {true, u'\ue002', VexaGlassTokens::warning}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.isError ? "error" : "success");
        const auto toast = load(QString("VexaToastBanner { message: \"Saved\"; isError: %1 }")
                                    .arg(c.isError ? "true" : "false"));
        if (toast == nullptr) continue;
        QObject* symbol = child(toast.get(), "toastSymbol");
        QObject* message = child(toast.get(), "toastMessage");
        // Both lookups run before this check, so one pass reports every missing item of the
        // banner.
        if (symbol == nullptr || message == nullptr) continue;
        EXPECT_EQ(symbol->property("text").toString(), QString(QChar(c.glyph)));
        EXPECT_EQ(symbol->property("color").value<QColor>(), toQColor(c.color));
        EXPECT_EQ(message->property("text").toString(), "Saved");
    }
}

TEST_F(VexaDesignViewsTest, LongToastMessageWrapsInsteadOfBeingCut) {
    const auto toast = load(
        "VexaToastBanner { maximumWidth: 240; message: 'The gateway could not start because "
        "its port is already in use by another program on this computer.' }");
    ASSERT_NE(toast, nullptr);
    QObject* message = child(toast.get(), "toastMessage");
    ASSERT_NE(message, nullptr);
    // More than one line proves the wrap, and the truncated flag then rules out text that wrapped
    // but was still elided at the end.
    EXPECT_GT(message->property("lineCount").toInt(), 1);
    EXPECT_FALSE(message->property("truncated").toBool());
    // One unit of slack allows for rounding: 240.6 passes, 242 does not.
    EXPECT_LE(toast->property("implicitWidth").toDouble(), 240 + 1);
}

TEST_F(VexaDesignViewsTest, FlowLayoutWrapsThreeFortyWideItemsIntoTwoRows) {
    // Declared before the loaded item so that it is destroyed after it; the item sits under the
    // window's content item until then.
    QQuickWindow window;
    window.resize(200, 200);
    // Two items need 40 + 8 + 40 = 88 of the 100 units; a third would need 136, so it starts a new
    // row.
    const auto root = load(
        "VexaFlowLayout { width: 100; spacing: 8; lineSpacing: 8\n"
        "  Rectangle { objectName: 'a'; implicitWidth: 40; implicitHeight: 20 }\n"
        "  Rectangle { objectName: 'b'; implicitWidth: 40; implicitHeight: 20 }\n"
        "  Rectangle { objectName: 'c'; implicitWidth: 40; implicitHeight: 20 } }");
    auto* flow = qobject_cast<QQuickItem*>(root.get());
    ASSERT_NE(flow, nullptr);
    // This sets the visual parent only. The item needs a window to be polished, while `root` goes
    // on owning it.
    flow->setParentItem(window.contentItem());
    window.show();
    auto* third = child<QQuickItem>(flow, "c");
    ASSERT_NE(third, nullptr);
    // Laid out on the next polish; a generous wait for a slow machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return third->y() > 0; }, 5000));
    // The second item starts after the first and one gap, 40 + 8 = 48. The second row starts at 20
    // + 8 = 28, and with its own 20 the layout is 48 high.
    EXPECT_EQ(child<QQuickItem>(flow, "b")->position(), QPointF(48, 0));
    EXPECT_EQ(third->position(), QPointF(0, 28));
    EXPECT_EQ(flow->implicitHeight(), 48);
    // Hiding the middle item lets the third join the first row.
    child<QQuickItem>(flow, "b")->setVisible(false);
    // The third item stood at y 28, so reaching 0 shows that a new layout pass has run. A hidden
    // item takes neither width nor spacing, which puts the third at 48 and leaves one row of 20.
    EXPECT_TRUE(QTest::qWaitFor([&] { return third->y() == 0; }, 5000));
    EXPECT_EQ(third->position(), QPointF(48, 0));
    EXPECT_EQ(flow->implicitHeight(), 20);
}

TEST_F(VexaDesignViewsTest, TokensAndPalettesReadFromQml) {
    // Reads one value in each of three ways: a plain property, a function that takes a palette
    // value, and an element of a returned list, where index 2 is the third stop.
    const auto object = load(
        "QtObject { property color surface: VexaGlassTokens.surface2\n"
        "  property color accent: VexaProductPalette.accentColor(VexaProductPalette.studio)\n"
        "  property color ground: VexaProductPalette.groundStops('deepCyan')[2] }");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->property("surface").value<QColor>(), toQColor(VexaGlassTokens::surface2));
    // rgba() packs the colour as 0xAARRGGBB, so the leading FF also demands full opacity.
    EXPECT_EQ(object->property("accent").value<QColor>().rgba(), 0xFFA98BFFu);
    EXPECT_EQ(object->property("ground").value<QColor>().rgba(), 0xFF07202Bu);
}

// A message handler is a plain function pointer and cannot capture anything, so the count has to
// live outside the test.
int warningsFromSymbols = 0;
void countSymbolWarnings(QtMsgType type, const QMessageLogContext& context, const QString&) {
    // Filtering by category keeps unrelated Qt warnings out of the count. Messages that arrive
    // while this handler is installed are not passed on.
    if (type == QtWarningMsg && QByteArray(context.category) == "vexa.design.symbols")
        ++warningsFromSymbols;
}

TEST_F(VexaDesignViewsTest, MissingSymbolDrawsThePlaceholderAndWarnsOnce) {
    VexaSymbolsObject* symbols = VexaSymbolsObject::create(nullptr, nullptr);
    warningsFromSymbols = 0;
    // The lookups are made between installing and restoring the handler, and their results are
    // kept in locals. The assertions then run with the previous handler back in place, and a
    // failing one cannot leave the counter installed.
    const QtMessageHandler previous = qInstallMessageHandler(countSymbolWarnings);
    const QString first = symbols->glyph("no.such.symbol");
    const QString again = symbols->glyph("no.such.symbol");
    const QString other = symbols->glyph("another.missing.symbol");
    const QString known = symbols->glyph("trash");
    const QString none = symbols->glyph("");
    qInstallMessageHandler(previous);
    EXPECT_EQ(first, symbols->placeholder());
    EXPECT_EQ(again, symbols->placeholder());
    EXPECT_EQ(other, symbols->placeholder());
    EXPECT_EQ(known, QString(QChar(u'\ue872')));
    EXPECT_TRUE(none.isEmpty());
    // Two different missing names give one warning each; asking again for the first adds none, and
    // neither does the known symbol.
    EXPECT_EQ(warningsFromSymbols, 2);
}

}  // namespace

// The ground and the dashed strokes paint themselves into an image, which the renderer only
// draws: the stops fill the corners, rounded corners stay clear, dashes leave gaps.
TEST(VexaPaintedShapes, GroundAndDashedStrokesPaintWhatTheyStand) {
    // Calls paint directly, with no window or scene. The size is set first because the item has no
    // layout to give it one, and the clear background makes alpha 0 mean that nothing was painted
    // there.
    const auto paint = [](QQuickPaintedItem& item, QSize size) {
        item.setSize(size);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        item.paint(&painter);
        return image;
    };
    // The corner pixels sit half a pixel inside the gradient's ends.
    const auto near = [](QColor got, QColor want) {
        // Two levels out of 255 per channel absorb that half pixel; alpha has to match exactly.
        return std::abs(got.red() - want.red()) <= 2 && std::abs(got.green() - want.green()) <= 2 &&
               std::abs(got.blue() - want.blue()) <= 2 && got.alpha() == want.alpha();
    };
    VexaGroundPaint ground;
    ground.setStops({QColor("#101020"), QColor("#303060"), QColor("#5050a0")});
    const QImage square = paint(ground, {200, 100});
    // First stop at the top left and last at the bottom right: the gradient runs along the
    // diagonal.
    EXPECT_TRUE(near(square.pixelColor(0, 0), QColor("#101020")));
    EXPECT_TRUE(near(square.pixelColor(199, 99), QColor("#5050a0")));
    ground.setCornerRadius(20);
    const QImage rounded = paint(ground, {200, 100});
    // The corner pixel's centre is about 27.6 from the arc's centre at (20, 20), well outside the
    // radius of 20.
    EXPECT_EQ(rounded.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(rounded.pixelColor(100, 50).alpha(), 255);

    VexaDashedStroke line;
    line.setColor(Qt::white);
    line.setLineWidth(2);
    line.setDashPattern({2, 2});
    const QImage dashes = paint(line, {2, 40});
    int lit = 0;
    // Equal dashes and gaps light about half of the 40 rows. The bounds are 20 plus or minus 8, to
    // allow for where the pattern starts and for soft dash ends; a solid line would give 40.
    for (int y = 0; y < 40; ++y) lit += dashes.pixelColor(1, y).alpha() > 128 ? 1 : 0;
    EXPECT_GT(lit, 12);
    EXPECT_LT(lit, 28);

    VexaDashedStroke outline;
    // The line above kept the default shape; this switches the same class to a rounded frame.
    outline.setShape("outline");
    outline.setRadius(12);
    outline.setLineWidth(1.2);
    outline.setDashPattern({5, 3.33});
    const QImage edge = paint(outline, {120, 60});
    EXPECT_EQ(edge.pixelColor(60, 30).alpha(), 0) << "only the edge is drawn";
    EXPECT_EQ(edge.pixelColor(0, 0).alpha(), 0) << "the corner is rounded";
}
