/*
 * Loads the glass controls from short QML snippets into a real window, sends them mouse and key
 * events and reads the results back from properties of the control and its named child items. Each
 * test starts with show, since child and click work on whatever it loaded last. Calling show again
 * replaces both control and window, so item pointers from before are dead and only copied numbers
 * can be compared. Hover and menu state is waited for, because it may change only once events have
 * been processed. The last test needs no window and loads a plain object directly.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QPointF>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QVariant>
#include <memory>

#include "VexaKitUI/VexaDesignTestSupport.hpp"

namespace {

// Loads a glass control into an offscreen window, so it lays out and takes real clicks.
class LumoGlassControlViewsTest : public vexa_test::QmlTest {
protected:
    // The body comes after the import line, so it may begin with further imports. Key events and
    // focus need an active window, hence the wait before returning. The result is null when the
    // QML doesn't load, and the window is then left as it was.
    QQuickItem* show(const QString& body) {
        item_ = load<QQuickItem>("import VexaLumo\n" + body);
        if (item_ == nullptr) return nullptr;
        window_ = std::make_unique<QQuickWindow>();
        window_->resize(640, 200);
        item_->setParentItem(window_->contentItem());
        window_->show();
        window_->requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
        return item_.get();
    }

    // A missing item is recorded as a failure, but the test runs on with null. That is why a
    // pointer kept for later use is asserted first.
    QQuickItem* child(const char* name) const {
        QQuickItem* found = vexa_test::findItem(item_.get(), QString::fromUtf8(name));
        EXPECT_NE(found, nullptr) << "no item named " << name;
        return found;
    }

    // The assertion leaves only this helper, not the calling test, so a null target fails the test
    // but its later lines still run.
    void click(QQuickItem* target) {
        ASSERT_NE(target, nullptr);
        vexa_test::clickCentre(window_.get(), target);
    }

    // The control is taken out of the scene before the window is destroyed, and only then deleted
    // through its own pointer.
    void TearDown() override {
        if (item_) item_->setParentItem(nullptr);
        window_.reset();
        item_.reset();
    }

    // This pointer owns the control. setParentItem makes the window's content item its visual
    // parent only and doesn't hand over ownership.
    std::unique_ptr<QQuickItem> item_;
    std::unique_ptr<QQuickWindow> window_;
};

// A point of the test window that no control reaches.
constexpr QPoint kAway{600, 180};

// The selection of 1234 matches no option, so the picker starts with nothing chosen. Only 16K has
// a help text of its own, which the help test relies on.
constexpr const char* kContextPicker = R"(
LumoGlassSegmentedControl {
    options: [{value: 4096, title: "4K"}, {value: 8192, title: "8K"},
              {value: 16384, title: "16K", helpText: "16,384 tokens"}, {value: 32768, title: "32K"}]
    selection: 1234
})";

TEST_F(LumoGlassControlViewsTest, SegmentedSelectionOfNoOptionShowsNoPillUntilASegmentIsClicked) {
    QQuickItem* control = show(kContextPicker);
    ASSERT_NE(control, nullptr);
    QQuickItem* pill = child("segmentPill");
    ASSERT_NE(pill, nullptr);
    // No match is -1 here, since 0 would mean the first segment.
    EXPECT_EQ(control->property("selectedIndex").toInt(), -1);
    EXPECT_FALSE(pill->isVisible());
    for (const char* name : {"segment-4K", "segment-8K", "segment-16K", "segment-32K"}) {
        // isSelected and checked are read separately throughout: a button can change its checked
        // state on a click by itself, so one being right doesn't prove the other.
        EXPECT_FALSE(child(name)->property("isSelected").toBool()) << name;
        EXPECT_FALSE(child(name)->property("checked").toBool()) << name;
    }

    click(child("segment-16K"));
    // The click is written back to the control's own selection as the option's value, 16384, while
    // selectedIndex gives its position, 2.
    EXPECT_EQ(control->property("selection").toInt(), 16384);
    EXPECT_EQ(control->property("selectedIndex").toInt(), 2);
    EXPECT_TRUE(pill->isVisible());
    EXPECT_TRUE(child("segment-16K")->property("isSelected").toBool());
    EXPECT_TRUE(child("segment-16K")->property("checked").toBool());

    // Choosing the selected segment again writes the same value; another one moves the pill.
    click(child("segment-16K"));
    EXPECT_EQ(control->property("selection").toInt(), 16384);
    click(child("segment-4K"));
    EXPECT_EQ(control->property("selection").toInt(), 4096);
    EXPECT_FALSE(child("segment-16K")->property("isSelected").toBool());
    EXPECT_FALSE(child("segment-16K")->property("checked").toBool());
    EXPECT_TRUE(child("segment-4K")->property("checked").toBool());

    // A selection the caller sets moves the check as well.
    control->setProperty("selection", 32768);
    // By now several clicks have changed the checked states. In QML a direct write to a property
    // ends its binding, so this shows that checked still follows selection after user input.
    EXPECT_TRUE(child("segment-32K")->property("checked").toBool());
    EXPECT_FALSE(child("segment-4K")->property("checked").toBool());
}

TEST_F(LumoGlassControlViewsTest, SegmentedArrowKeysMoveTheChoiceAndStopAtTheEnds) {
    QQuickItem* control = show(kContextPicker);
    ASSERT_NE(control, nullptr);
    // The click does two jobs: it selects 8192 as the starting point and gives the segment the
    // focus that the arrow keys need.
    click(child("segment-8K"));
    struct Step {
        Qt::Key key;
        int selection;
    };
    // From 8192, Right gives 16384 and then 32768. The third Right stays at 32768 instead of
    // wrapping round to 4096, and Left goes back to 16384.
    for (const Step& step : {Step{Qt::Key_Right, 16384}, Step{Qt::Key_Right, 32768},
                             Step{Qt::Key_Right, 32768}, Step{Qt::Key_Left, 16384}}) {
        QTest::keyClick(window_.get(), step.key);
        EXPECT_EQ(control->property("selection").toInt(), step.selection);
    }
    // Focus has to move along with the choice, otherwise the next arrow key would start from the
    // segment clicked first.
    EXPECT_TRUE(child("segment-16K")->hasActiveFocus());
}

TEST_F(LumoGlassControlViewsTest, SegmentHoverWashesOnlyTheSegmentUnderThePointer) {
    QQuickItem* control = show(kContextPicker);
    ASSERT_NE(control, nullptr);
    // Selecting 4K leaves both segments hovered below unselected, so hover is tested apart from
    // selection.
    control->setProperty("selection", 4096);
    // Mouse events take whole window coordinates, so the centre is mapped from the item to the
    // scene and rounded.
    auto centreOf = [](QQuickItem* item) {
        return item->mapToScene({item->width() / 2, item->height() / 2}).toPoint();
    };
    // Qt drops a move to where the pointer already is: start away from every segment.
    QTest::mouseMove(window_.get(), kAway);
    QTest::mouseMove(window_.get(), centreOf(child("segment-8K")));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return child("segment-8K")->property("isHovered").toBool(); }));
    QTest::mouseMove(window_.get(), centreOf(child("segment-16K")));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return child("segment-16K")->property("isHovered").toBool(); }));
    // There is no wait here on purpose: once 16K is hovered, 8K must already have given up its
    // hover, so two segments aren't washed at once.
    EXPECT_FALSE(child("segment-8K")->property("isHovered").toBool());
    QTest::mouseMove(window_.get(), kAway);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !child("segment-16K")->property("isHovered").toBool(); }));
}

TEST_F(LumoGlassControlViewsTest, SegmentHelpTagIsItsHelpTextElseItsTitle) {
    ASSERT_NE(show(kContextPicker), nullptr);
    EXPECT_EQ(child("segment-16K")->property("help").toString(), "16,384 tokens");
    EXPECT_EQ(child("segment-8K")->property("help").toString(), "8K");
}

TEST_F(LumoGlassControlViewsTest, SegmentedTrackIsPaddedAndWidensForLongTitles) {
    QQuickItem* empty = show("LumoGlassSegmentedControl { options: [] }");
    ASSERT_NE(empty, nullptr);
    // With no segments inside, the 6 by 6 that remains is the padding of the track alone.
    EXPECT_DOUBLE_EQ(empty->implicitWidth(), 6);
    EXPECT_DOUBLE_EQ(empty->implicitHeight(), 6);

    QQuickItem* shortTitles = show(kContextPicker);
    ASSERT_NE(shortTitles, nullptr);
    // The width is copied because the next show deletes this control.
    const double shortWidth = shortTitles->implicitWidth();
    QQuickItem* longTitle = show(R"(LumoGlassSegmentedControl {
        options: [{value: 1, title: "Bağlam uzunluğu çok uzun bir başlık"}, {value: 2, title: "8K"}]
    })");
    ASSERT_NE(longTitle, nullptr);
    // Two options come out wider than the four short ones, so the width follows the titles and not
    // just the number of segments.
    EXPECT_GT(longTitle->implicitWidth(), shortWidth);
}

TEST_F(LumoGlassControlViewsTest, StepperPlusStepsToTheBoundThenDisables) {
    QQuickItem* row = show(R"(LumoGlassStepperRow {
        title: "Top-K"; value: 7; lower: 0; upper: 20; step: 5
    })");
    ASSERT_NE(row, nullptr);
    QQuickItem* plus = child("stepperPlus");
    QQuickItem* minus = child("stepperMinus");
    QQuickItem* readout = child("stepperReadout");
    ASSERT_TRUE(plus && minus && readout);
    // The steps are 7 to 12 to 17, and then 22 is held at the upper bound of 20. Plus must still
    // be enabled before each click, as a click on a disabled button would do nothing and only the
    // text would look wrong.
    for (const char* want : {"12", "17", "20"}) {
        ASSERT_TRUE(plus->isEnabled()) << "before " << want;
        click(plus);
        EXPECT_EQ(readout->property("text").toString().toStdString(), want);
    }
    EXPECT_FALSE(plus->isEnabled());
    // This click lands on the disabled button and has to leave the value at 20. Minus then takes a
    // full step down to 15.
    click(plus);
    EXPECT_EQ(row->property("value").toLongLong(), 20);
    EXPECT_TRUE(minus->isEnabled());
    click(minus);
    EXPECT_EQ(row->property("value").toLongLong(), 15);
}

TEST_F(LumoGlassControlViewsTest, StepperReadoutShowsTheValueAndUnitUnchanged) {
    struct Case {
        const char* body;
        const char* readout;
        bool minusEnabled;
        bool plusEnabled;
    };
    // Values outside the bounds are shown as they are: -5 leaves only plus enabled, and 40 only
    // minus. The Turkish row checks that 12000 isn't grouped as 12.000.
    const Case cases[] = {
        {"value: 900; unit: 'chars'; lower: 100; upper: 4000; step: 100", "900 chars", true, true},
        {"value: -5; lower: 0; upper: 20", "-5", false, true},
        {"value: 12000; lower: 256; upper: 32768; step: 256; language: 'tr'", "12000", true, true},
        {"value: 40; lower: 0; upper: 20; step: 5", "40", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        ASSERT_NE(show(QString("LumoGlassStepperRow { title: 'Sample'; %1 }").arg(c.body)),
                  nullptr);
        EXPECT_EQ(child("stepperReadout")->property("text").toString().toStdString(), c.readout);
        EXPECT_EQ(child("stepperMinus")->isEnabled(), c.minusEnabled);
        EXPECT_EQ(child("stepperPlus")->isEnabled(), c.plusEnabled);
    }
}

TEST_F(LumoGlassControlViewsTest, SearchFieldClearButtonFollowsTheTextAndEmptiesIt) {
    QQuickItem* field = show("LumoGlassSearchField { placeholder: 'Filter documents' }");
    ASSERT_NE(field, nullptr);
    QQuickItem* text = child("searchFieldText");
    QQuickItem* clear = child("searchFieldClear");
    ASSERT_TRUE(text && clear);
    EXPECT_FALSE(clear->isVisible());

    // The click goes to the inner text item, while focus is read from the outer field, so the
    // field has to pass that state on.
    click(text);
    EXPECT_TRUE(field->property("isFocused").toBool());
    QTest::keyClick(window_.get(), Qt::Key_A);
    EXPECT_EQ(field->property("text").toString(), "a");
    EXPECT_TRUE(clear->isVisible());
    QTest::keyClick(window_.get(), Qt::Key_Return);  // does nothing
    EXPECT_EQ(field->property("text").toString(), "a");

    click(clear);
    // The text exists twice, on the field and on the inner item. Both are checked, since clearing
    // one alone would leave the other with the old letter.
    EXPECT_EQ(field->property("text").toString(), "");
    EXPECT_EQ(text->property("text").toString(), "");
    EXPECT_FALSE(clear->isVisible());

    // Text set by the caller shows the button too, and taking it away hides it.
    field->setProperty("text", "rag");
    // Setting the text from outside must still reach the inner item after the user has typed and
    // cleared, so typing may not cut the link between the two.
    EXPECT_EQ(text->property("text").toString(), "rag");
    EXPECT_TRUE(clear->isVisible());
    field->setProperty("text", "");
    EXPECT_FALSE(clear->isVisible());
}

TEST_F(LumoGlassControlViewsTest, StatusPillShowsTheDotInPlaceOfItsSymbol) {
    struct Case {
        const char* body;
        bool dot;
        bool symbol;
    };
    // The dot wins when both are given. For the symbol it counts whether symbolName was set, not
    // what it holds: an empty name still shows the symbol item, and only leaving the property out
    // hides it.
    const Case cases[] = {
        {"showDot: true; symbolName: 'bolt.fill'", true, false},
        {"showDot: false; symbolName: 'bolt.fill'", false, true},
        {"showDot: false; symbolName: ''", false, true},
        {"showDot: false", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        ASSERT_NE(show(QString("LumoStatusPill { text: 'Running'; %1 }").arg(c.body)), nullptr);
        EXPECT_EQ(child("statusPillDot")->isVisible(), c.dot);
        EXPECT_EQ(child("statusPillSymbol")->isVisible(), c.symbol);
        // The pill has to be wide enough for its text, whichever of the two leads it.
        EXPECT_EQ(child("statusPillText")->property("truncated").toBool(), false);
    }
}

TEST_F(LumoGlassControlViewsTest, DropdownTitleIsCutInTheMiddleOnlyPastItsWidthLimit) {
    const QString title = "qwen2.5-coder:32b-instruct-q4_K_M";
    ASSERT_NE(
        show(QString("LumoGlassDropdownButton { title: '%1'; maxLabelWidth: 80 }").arg(title)),
        nullptr);
    // The limit applies to the label, not to the whole button, so the title's own width is what
    // must stay within 80.
    EXPECT_TRUE(child("dropdownTitle")->property("truncated").toBool());
    EXPECT_LE(child("dropdownTitle")->width(), 80);
    // Taken as a number before the next show replaces item_. The same title without a limit must
    // then make the button wider.
    const double limitedWidth = item_->implicitWidth();

    ASSERT_NE(show(QString("LumoGlassDropdownButton { title: '%1' }").arg(title)), nullptr);
    EXPECT_FALSE(child("dropdownTitle")->property("truncated").toBool());
    EXPECT_GT(item_->implicitWidth(), limitedWidth);
}

TEST_F(LumoGlassControlViewsTest, DropdownLeadsWithTheDotThenTheSymbolThenTheTitle) {
    ASSERT_NE(show("LumoGlassDropdownButton { title: 'Ollama'; statusDotColor: 'green'; "
                   "symbolName: 'cpu' }"),
              nullptr);
    QQuickItem* dot = child("dropdownStatusDot");
    QQuickItem* symbol = child("dropdownSymbol");
    QQuickItem* title = child("dropdownTitle");
    ASSERT_TRUE(dot && symbol && title);
    EXPECT_TRUE(dot->isVisible());
    // x is measured from the parent item, so these comparisons give the visible order only as long
    // as all three share one parent.
    EXPECT_LT(dot->x(), symbol->x());
    EXPECT_LT(symbol->x(), title->x());

    ASSERT_NE(show("LumoGlassDropdownButton { title: 'Ollama' }"), nullptr);
    EXPECT_FALSE(child("dropdownStatusDot")->isVisible());
    EXPECT_FALSE(child("dropdownSymbol")->isVisible());
}

TEST_F(LumoGlassControlViewsTest, DropdownBrightensWhileThePointerIsOverIt) {
    ASSERT_NE(show("LumoGlassDropdownButton { title: 'Model' }"), nullptr);
    QTest::mouseMove(window_.get(), kAway);
    // Waiting for the unhovered state first makes sure that the change seen next comes from the
    // move onto the button.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !item_->property("isHovered").toBool(); }));
    const QPoint centre = item_->mapToScene({item_->width() / 2, item_->height() / 2}).toPoint();
    QTest::mouseMove(window_.get(), centre);
    EXPECT_TRUE(QTest::qWaitFor([&] { return item_->property("isHovered").toBool(); }));
    QTest::mouseMove(window_.get(), kAway);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !item_->property("isHovered").toBool(); }));
}

TEST_F(LumoGlassControlViewsTest, DropdownOpensItsMenuOnClick) {
    // QML wants all imports before the root object, so the extra one for MenuItem leads the body.
    // The item is declared inside the button and serves as the content of its menu.
    ASSERT_NE(show("import QtQuick.Controls.Basic\n"
                   "LumoGlassDropdownButton { title: 'Model'; MenuItem { text: 'llama3' } }"),
              nullptr);
    EXPECT_FALSE(item_->property("menuOpen").toBool());
    click(item_.get());
    // Opening isn't expected to be finished when the click returns, so the test polls for up to
    // five seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return item_->property("menuOpen").toBool(); }, 5000));
}

TEST_F(LumoGlassControlViewsTest, RelativeTimeReachesQmlInTheGivenLanguage) {
    // The object isn't visual, so it is loaded without a window. ofDate is a binding on date and
    // is worked out again when the test sets that property below.
    const auto holder = load(R"(import VexaLumo
        QtObject {
            property date date
            readonly property string age: LumoGlassControls.shortLabelForAge(3599, "tr")
            readonly property string ofDate: LumoGlassControls.shortLabel(date, "en")
            readonly property string unknownLanguage: LumoGlassControls.shortLabelForAge(60, "xx")
        })");
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->property("age").toString(), "59dk");
    // An unknown language code falls back to English: 60 seconds give "1m", not "1dk".
    EXPECT_EQ(holder->property("unknownLanguage").toString(), "1m");
    // Two days and 30 seconds are 172830 seconds, which cut down to 2 days. Time passing during
    // the test only adds to the age, and the next label is almost a day away.
    holder->setProperty("date", QDateTime::currentDateTimeUtc().addSecs(-86400 * 2 - 30));
    EXPECT_EQ(holder->property("ofDate").toString(), "2d");
}

}  // namespace
