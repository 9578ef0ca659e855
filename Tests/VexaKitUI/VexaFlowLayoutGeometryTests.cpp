/*
 * Checks how a flow layout breaks children into rows, in two steps that must agree. Measuring
 * takes child sizes and an optional width and gives the size the flow needs; placing takes the
 * same sizes with the final bounds and gives each child's top-left corner. Both take the gap
 * inside a row first and the gap between rows second, and they differ in one respect: placing
 * forgives a small overshoot.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

#include "VexaKit/Design/VexaFlowLayoutGeometry.hpp"

// GoogleTest finds PrintTo through the argument's own namespace, so both overloads stand outside
// the unnamed namespace below.
void PrintTo(const VexaPoint& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
void PrintTo(const VexaSize& s, std::ostream* os) { *os << s.width << "x" << s.height; }

namespace {

// A proposed width comes back unchanged, even for no children or for a child of 150 in 100; only
// the height is worked out, as the row heights plus one gap between rows.
TEST(VexaFlowLayoutGeometry, MeasuresRowsThatWrapAtTheProposedWidth) {
    struct Case {
        const char* name;
        std::vector<VexaSize> children;
        std::optional<double> width;
        VexaSize want;
    };
    const Case cases[] = {
        {"empty with a width", {}, 100, {100, 0}},
        {"empty without a width", {}, std::nullopt, {0, 0}},
        // The second child ends at 88 and shares the row; the third would end at 136.
        {"three of forty in a hundred", {{40, 20}, {40, 20}, {40, 20}}, 100, {100, 20 + 8 + 20}},
        {"row as tall as its tallest", {{40, 10}, {40, 30}, {40, 5}}, 100, {100, 30 + 8 + 5}},
        {"unbounded is one row, widest without trailing spacing",
         {{40, 20}, {40, 20}, {40, 20}},
         std::nullopt,
         {136, 20}},
        {"a wide child gets its own row",
         {{30, 10}, {150, 12}, {30, 10}},
         100,
         {100, 10 + 8 + 12 + 8 + 10}},
        {"a wide first child is never preceded by an empty row", {{150, 12}}, 100, {100, 12}},
        // Measuring wraps at any overshoot, even the half point placing forgives.
        {"overshoot by a quarter point wraps", {{50, 10}, {42.25, 10}}, 100, {100, 28}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VexaSize got = measureFlow(c.children, c.width, {8, 8});
        EXPECT_EQ(got, c.want);
    }
}

// With a gap of 8 after the first 50, a child of 42.4 ends at 100.4 and stays in a width of 100,
// while one of 42.6 ends at 100.6 and wraps. The height of the bounds stops nothing: that wrapped
// child lands at 18 in bounds 10 high.
TEST(VexaFlowLayoutGeometry, PlacesChildrenFromTheTopLeadingCornerWithHalfPointTolerance) {
    struct Case {
        const char* name;
        std::vector<VexaSize> children;
        VexaRect bounds;
        std::vector<VexaPoint> want;
    };
    const Case cases[] = {
        {"three of forty",
         {{40, 20}, {40, 20}, {40, 20}},
         {10, 5, 100, 48},
         {{10, 5}, {58, 5}, {10, 33}}},
        {"overshoot within half a point stays",
         {{50, 10}, {42.4, 10}},
         {0, 0, 100, 10},
         {{0, 0}, {58, 0}}},
        {"overshoot beyond half a point wraps",
         {{50, 10}, {42.6, 10}},
         {0, 0, 100, 10},
         {{0, 0}, {0, 18}}},
        {"wide child after others wraps and overflows",
         {{30, 10}, {150, 14}, {30, 10}},
         {0, 0, 100, 50},
         {{0, 0}, {0, 18}, {0, 40}}},
        {"line spacing below the tallest",
         {{40, 10}, {40, 30}, {60, 5}},
         {0, 0, 100, 50},
         {{0, 0}, {48, 0}, {0, 38}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(placeFlow(c.children, c.bounds, {8, 8}), c.want);
    }
}

// Unequal gaps would expose a swap: the second child starts at 40 + 4, and the third, which would
// end at 128, drops to 10 + 20.
TEST(VexaFlowLayoutGeometry, SpacingAndLineSpacingAreSeparate) {
    const std::vector<VexaSize> children{{40, 10}, {40, 10}, {40, 10}};
    EXPECT_EQ(measureFlow(children, 100, {4, 20}), (VexaSize{100, 10 + 20 + 10}));
    EXPECT_EQ(placeFlow(children, {0, 0, 100, 40}, {4, 20}),
              (std::vector<VexaPoint>{{0, 0}, {44, 0}, {0, 30}}));
}

}  // namespace
