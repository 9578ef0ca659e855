#include <array>

#include "VexaKit/Design/Emblems/VexaEmblemArtwork.hpp"

namespace VexaEmblemArtworkProductivity {

using namespace vexa_emblem_path;

namespace {

// Four desktop tiles: a wide one and a narrow accent one above, two mid ones below.
void drawVexaDesk(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.fill(roundedRect(22, 24, 32, 24, 5), tone.primary());
    canvas.stroke(line({29, 36}, {47, 36}), tone.cutout(0.9), 3.2);
    canvas.fill(roundedRect(58, 24, 20, 24, 5), tone.accent());
    canvas.fill(roundedRect(22, 52, 20, 24, 5), tone.mid());
    canvas.fill(roundedRect(46, 52, 32, 24, 5), tone.mid());
    canvas.stroke(line({53, 64}, {71, 64}), tone.cutout(0.7), 3.2);
}

// Two stacked cards and a badge with a right arrow.
void drawVexaShift(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.fill(roundedRect(36, 22, 40, 28, 6), tone.mid());
    canvas.fill(roundedRect(24, 31, 40, 28, 6), tone.primary());
    canvas.stroke(line({31, 41}, {54, 41}), tone.cutout(0.8), 3.2);
    canvas.stroke(line({31, 49.5}, {46, 49.5}), tone.cutout(0.8), 3.2);
    canvas.fill(disc(66, 66, 21), tone.accent());
    canvas.strokeArrow({59, 66}, {72.5, 66}, 7, tone.cutout(1), 3);
}

// A lens crossed by a slash over a wider cut band.
void drawVexaMeta(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.fillAndStroke(disc(50, 50, 50), tone.soft(), tone.primary(), 4);
    canvas.fill(disc(50, 50, 24), tone.mid());
    canvas.fill(disc(50, 50, 10), tone.primary());
    const QPainterPath slash = line({31, 69}, {69, 31});
    canvas.stroke(slash, tone.cutout(1), 10);
    canvas.stroke(slash, tone.highlight(), 4.4);
}

// Three stacked trays, the front one with a handle slot.
void drawVexaNeat(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.fill(roundedRect(31, 23, 38, 18, 5), tone.primaryAlpha(0.28));
    canvas.fill(roundedRect(26.5, 35, 47, 20, 5.5), tone.mid());
    canvas.fill(roundedRect(22, 49, 56, 28, 7), tone.primary());
    canvas.fill(centeredRect({50, 61.5}, 18, 5.2, 2.6), tone.onPrimaryAccent());
}

// A text field with a caret above a full row and a shorter row with an accent end.
void drawVexaRetitle(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.fillAndStroke(roundedRect(22, 24, 56, 22, 6), tone.soft(), tone.primary(), 2.6);
    canvas.fill(roundedRect(29, 32.5, 24, 5, 2.5), tone.primary());
    canvas.stroke(line({58, 29.5}, {58, 40.5}), tone.accent(), 2.6);
    canvas.fill(roundedRect(22, 54, 56, 7, 3.5), tone.primary());
    canvas.fill(roundedRect(22, 67, 40, 7, 3.5), tone.mid());
    canvas.fill(roundedRect(66, 67, 12, 7, 3.5), tone.accent());
}

// A card with an arrow down into an open shelf.
void drawVexaTray(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.fill(roundedRect(34, 21, 32, 26, 5), tone.mid());
    canvas.strokeArrow({50, 29}, {50, 57}, 12, tone.highlight(), 4.6);
    canvas.stroke(openShelf(24, 50, 76, 76, 7), tone.primary(), 5);
}

// Four outlined squares around a filled centre square.
void drawVexaLaunch(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    for (const QPointF corner :
         {QPointF(23, 23), QPointF(61, 23), QPointF(23, 61), QPointF(61, 61)})
        canvas.stroke(roundedRect(corner.x(), corner.y(), 16, 16, 4.5), tone.primary(), 3);
    canvas.fillAndStroke(roundedRect(41, 41, 18, 18, 5),
                         tone.isWhiteGlass ? tone.mid() : tone.accent(), tone.primary(), 3);
}

// A clipboard: the board, then the clip standing apart from it.
void drawVexaClip(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.fill(roundedRect(25, 26, 50, 53, 7), tone.primary());
    canvas.stroke(line({34, 46}, {66, 46}), tone.cutout(0.85), 3.4);
    canvas.stroke(line({34, 56}, {66, 56}), tone.cutout(0.85), 3.4);
    canvas.stroke(line({34, 66}, {55, 66}), tone.cutout(0.85), 3.4);
    const QPainterPath clip = roundedRect(37, 20, 26, 13, 4.5);
    canvas.fillApart(clip, tone.accent(), 2.4);
    canvas.fill(centeredRect({50, 25}, 11, 3.2, 1.6), tone.cutout(1));
}

// A notepad with text lines and an inset box.
void drawVexaPad(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.fill(roundedRect(24, 22, 52, 56, 8), tone.primary());
    canvas.stroke(line({32, 33}, {68, 33}), tone.cutout(0.8), 3.2);
    canvas.stroke(line({32, 42}, {68, 42}), tone.cutout(0.8), 3.2);
    canvas.fill(roundedRect(32, 51, 15, 17, 3.5), tone.onPrimaryAccent());
    canvas.stroke(line({53, 55}, {68, 55}), tone.cutout(0.6), 3.2);
    canvas.stroke(line({53, 64}, {63, 64}), tone.cutout(0.6), 3.2);
}

// A note card and, standing apart, a badge with a plus.
void drawVexaNotePlus(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.fill(roundedRect(22, 22, 44, 50, 7), tone.primary());
    canvas.stroke(line({30, 33}, {58, 33}), tone.cutout(0.85), 3.2);
    canvas.stroke(line({30, 42}, {58, 42}), tone.cutout(0.85), 3.2);
    canvas.stroke(line({30, 51}, {46, 51}), tone.cutout(0.85), 3.2);
    const QPainterPath badge = disc(64, 64, 25);
    canvas.fillApart(badge, tone.accent(), 2.6);
    canvas.stroke(line({64, 57}, {64, 71}), tone.cutout(1), 3.4);
    canvas.stroke(line({57, 64}, {71, 64}), tone.cutout(1), 3.4);
}

// A magnifier with a glint on its lens.
void drawVexaFind(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.fillAndStroke(disc(45, 45, 36), tone.soft(), tone.primary(), 5);
    canvas.stroke(line({59, 59}, {73, 73}), tone.primary(), 9);
    canvas.stroke(arc({45, 45}, 11, 190, 255), tone.accent(), 3);
}

// A node whose two curves lead to an accent node and a primary node.
void drawVexaFlow(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    QPainterPath upper;
    upper.moveTo(30, 50);
    upper.cubicTo(50, 50, 50, 31, 70, 31);
    QPainterPath lower;
    lower.moveTo(30, 50);
    lower.cubicTo(50, 50, 50, 69, 70, 69);
    canvas.stroke(upper, tone.mid(), 4);
    canvas.stroke(lower, tone.mid(), 4);
    canvas.fill(centeredRect({29, 50}, 16, 16, 4.5), tone.primary());
    canvas.fill(disc(70, 31, 15), tone.accent());
    canvas.fill(disc(70, 69, 15), tone.primary());
}

// A tall pane beside two stacked panes.
void drawVexaStage(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.fill(roundedRect(22, 24, 27, 52, 6), tone.primary());
    canvas.fill(roundedRect(53, 24, 25, 24, 6), tone.accent());
    canvas.fill(roundedRect(53, 52, 25, 24, 6), tone.mid());
}

// A window with a tab on its top-left edge, its body at (x, y).
QPainterPath tabbedWindow(double x, double y) {
    return roundedRect(x, y, 44, 34, 5).united(roundedRect(x, y - 5, 17, 10, 3));
}

// Three stacked tabbed windows, the front one with a title bar and a text line.
void drawVexaTab(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.fill(tabbedWindow(34, 26), tone.primaryAlpha(0.26));
    canvas.fill(tabbedWindow(28, 34), tone.mid());
    canvas.fill(tabbedWindow(22, 42), tone.primary());
    canvas.fill(roundedRect(27, 46.5, 34, 4.6, 2.3), tone.onPrimaryAccent());
    canvas.stroke(line({29, 60}, {53, 60}), tone.cutout(0.75), 3.2);
}

// A popover capsule with three dots and a pointer, above two bars.
void drawVexaPop(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.fill(roundedRect(22, 23, 56, 22, 11), tone.primary());
    canvas.fill(polygon({{43, 44}, {57, 44}, {50, 53}}), tone.primary());
    canvas.fill(disc(36, 34, 6.5), tone.cutout(1));
    canvas.fill(disc(50, 34, 6.5), tone.onPrimaryAccent());
    canvas.fill(disc(64, 34, 6.5), tone.cutout(1));
    canvas.fill(roundedRect(25, 60, 50, 6.5, 3.25), tone.mid());
    canvas.fill(roundedRect(25, 70, 32, 6.5, 3.25), tone.accent());
}

// A screen with a notch at its top edge, over a base bar.
void drawVexaNotch(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.fillAndStroke(roundedRect(21, 25, 58, 42, 8), tone.soft(), tone.primary(), 3);
    canvas.fill(roundedRect(36, 23.5, 28, 11, 4.5), tone.primary());
    canvas.fill(centeredRect({46.5, 29.2}, 12, 3.6, 1.8), tone.cutout(0.8));
    canvas.fill(disc(57.5, 29.2, 4.2), tone.onPrimaryAccent());
    canvas.fill(roundedRect(34, 71, 32, 5, 2.5), tone.mid());
}

// A stopwatch whose progress arc starts at twelve o'clock.
void drawVexaFocus(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    constexpr QPointF kCentre(50, 54);
    canvas.fill(roundedRect(44.5, 21, 11, 7, 2.5), tone.primary());
    canvas.stroke(line({50, 27}, {50, 31}), tone.primary(), 3.4);
    canvas.fillAndStroke(disc(kCentre.x(), kCentre.y(), 44), tone.soft(), tone.mid(), 4);
    canvas.stroke(arc(kCentre, 22, -90, 135), tone.highlight(), 4);
    canvas.stroke(line(kCentre, {50, 40}), tone.primary(), 3);
    canvas.stroke(line(kCentre, {60, 59.5}), tone.primary(), 3);
    canvas.fill(disc(kCentre.x(), kCentre.y(), 6.5), tone.accent());
}

// A checklist card over a back card, and a badge with a check mark.
void drawVexaTask(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.fill(roundedRect(33, 20, 44, 46, 7), tone.mid());
    const QPainterPath card = roundedRect(22, 28, 46, 50, 7);
    canvas.fillApart(card, tone.primary(), 2.2);
    // Rows fade downwards; the first dot is the accent.
    struct Row {
        double y;
        double lineEnd;
        double alpha;
    };
    constexpr std::array<Row, 3> kRows{{{40, 59, 0.9}, {52, 59, 0.7}, {64, 50, 0.5}}};
    for (std::size_t index = 0; index < kRows.size(); ++index) {
        const Row& row = kRows[index];
        canvas.fill(disc(31, row.y, 5.6),
                    index == 0 ? tone.onPrimaryAccent() : tone.cutout(row.alpha));
        canvas.stroke(line({38, row.y}, {row.lineEnd, row.y}), tone.cutout(row.alpha), 3.4);
    }
    const QPainterPath badge = disc(66, 66, 22);
    canvas.fillApart(badge, tone.accent(), 2.5);
    canvas.stroke(polyline({{59.5, 66.5}, {64, 71}, {72.5, 61.5}}), tone.cutout(1), 3.4);
}

// A steaming cup with its handle on a saucer.
void drawVexaWake(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.stroke(arc({66, 50}, 7.5, -80, 80), tone.primary(), 4.5);
    QPainterPath cup;
    cup.moveTo(28, 40);
    cup.lineTo(68, 40);
    cup.lineTo(66, 57);
    cup.cubicTo(65, 64, 60, 68, 53, 68);
    cup.lineTo(43, 68);
    cup.cubicTo(36, 68, 31, 64, 30, 57);
    cup.closeSubpath();
    canvas.fill(cup, tone.primary());
    canvas.fill(roundedRect(23, 71, 52, 6, 3), tone.mid());
    for (const double x : {38.0, 48.0, 58.0}) {
        QPainterPath steam;
        steam.moveTo(x, 34);
        steam.cubicTo(x - 4, 30, x + 4, 27, x, 22);
        canvas.stroke(steam, tone.accent(), 2.6);
    }
}

// An on switch over an off switch.
void drawVexaTweak(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.fill(roundedRect(22, 24, 56, 24, 12), tone.primary());
    canvas.fill(disc(66, 36, 17), tone.cutout(1));
    canvas.fill(disc(66, 36, 7), tone.accent());
    canvas.fill(roundedRect(22, 53, 56, 24, 12), tone.primaryAlpha(0.32));
    canvas.fill(disc(34, 65, 17), tone.cutout(1));
}

// A wrench and a screwdriver crossed, the screwdriver over a cut band.
void drawVexaTools(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.stroke(line({31, 69}, {61, 39}), tone.primary(), 8);
    canvas.fill(disc(67, 33, 22), tone.primary());
    // The jaw opens along the shaft, away from the handle.
    QPainter& painter = canvas.painter();
    painter.save();
    painter.translate(67, 33);
    painter.rotate(-45);
    canvas.fill(roundedRect(1, -4, 14, 8, 1.5), tone.cutout(1));
    canvas.fill(disc(1, 0, 8), tone.cutout(1));
    painter.restore();
    canvas.stroke(line({42, 42}, {58, 58}), tone.cutout(1), 12);
    canvas.stroke(line({31, 31}, {63, 63}), tone.accent(), 5);
    canvas.fill(disc(68, 68, 15), tone.accent());
}

// A circular arrow around an up arrow.
void drawVexaUpdate(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    constexpr QPointF kCentre(50, 50);
    canvas.stroke(arc(kCentre, 24, -45, 235), tone.primary(), 5);
    canvas.fill(arrowHead(polar(polar(kCentre, 24, 235), 6, 325), 325, 11, 14), tone.primary());
    canvas.strokeArrow({50, 62}, {50, 39.5}, 11, tone.accent(), 5);
}

// An archive of three bands with a zipper strip down the middle.
void drawVexaZip(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.fill(roundedRect(24, 22, 52, 17, 6), tone.primary());
    canvas.fill(roundedRect(24, 41.5, 52, 17, 3), tone.mid());
    canvas.fill(roundedRect(24, 61, 52, 17, 6), tone.primary());
    const QPainterPath strip = roundedRect(44, 22, 12, 56, 4);
    canvas.fillApart(strip, tone.accent(), 2.2);
    canvas.fill(roundedRect(46.5, 49, 7, 15, 3.5), tone.cutout(1));
}

// A hub with six spokes to alternating primary and accent nodes.
void drawVexaLumo(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    constexpr QPointF kCentre(50, 50);
    constexpr std::array<double, 6> kAngles{-90, -30, 30, 90, 150, 210};
    for (const double angle : kAngles)
        canvas.stroke(line(kCentre, polar(kCentre, 23.5, angle)), tone.mid(), 3);
    for (std::size_t index = 0; index < kAngles.size(); ++index) {
        const QPointF end = polar(kCentre, 23.5, kAngles[index]);
        canvas.fill(disc(end.x(), end.y(), 11), index % 2 == 0 ? tone.primary() : tone.accent());
    }
    canvas.fill(ellipse(40.5, 40.5, 19, 19), tone.primary());
    canvas.fill(ellipse(46.2, 46.2, 7.6, 7.6), tone.cutout(1));
}

// A letter behind an envelope with a V flap.
void drawVexaMail(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.fill(roundedRect(31, 20, 38, 34, 4.5), tone.isWhiteGlass ? tone.mid() : tone.accent());
    const QPainterPath envelope = roundedRect(22, 40, 56, 38, 7);
    canvas.fillApart(envelope, tone.primary(), 2.4);
    canvas.stroke(polyline({{26, 45}, {50, 62}, {74, 45}}), tone.cutout(1), 3.4);
}

// A header bar over a 2 by 2 grid of cells.
void drawVexaSheet(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.fill(roundedRect(22, 22, 56, 14, 5), tone.primary());
    canvas.fill(roundedRect(22, 40, 26, 17, 4), tone.mid());
    canvas.fill(roundedRect(52, 40, 26, 17, 4), tone.accent());
    canvas.fill(roundedRect(22, 61, 26, 17, 4), tone.primaryAlpha(0.28));
    canvas.fill(roundedRect(52, 61, 26, 17, 4), tone.mid());
}

// A folder: its tab and back behind two panes, the right one with two lines.
void drawVexaFinder(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.fill(roundedRect(22, 23, 23, 12, 4).united(roundedRect(22, 28, 56, 48, 7)), tone.mid());
    canvas.fill(roundedRect(22, 38, 27, 38, 6), tone.primary());
    canvas.fill(roundedRect(51, 38, 27, 38, 6), tone.primaryAlpha(0.75));
    canvas.stroke(line({57, 49}, {72, 49}), tone.onPrimaryAccent(), 3.2);
    canvas.stroke(line({57, 58}, {68, 58}), tone.cutout(0.7), 3.2);
}

constexpr std::array<VexaEmblemDrawing, 27> kDrawings{{
    {VexaAppIdentity::vexaDesk, drawVexaDesk},
    {VexaAppIdentity::vexaShift, drawVexaShift},
    {VexaAppIdentity::vexaMeta, drawVexaMeta},
    {VexaAppIdentity::vexaNeat, drawVexaNeat},
    {VexaAppIdentity::vexaRetitle, drawVexaRetitle},
    {VexaAppIdentity::vexaTray, drawVexaTray},
    {VexaAppIdentity::vexaLaunch, drawVexaLaunch},
    {VexaAppIdentity::vexaClip, drawVexaClip},
    {VexaAppIdentity::vexaPad, drawVexaPad},
    {VexaAppIdentity::vexaNotePlus, drawVexaNotePlus},
    {VexaAppIdentity::vexaFind, drawVexaFind},
    {VexaAppIdentity::vexaFlow, drawVexaFlow},
    {VexaAppIdentity::vexaStage, drawVexaStage},
    {VexaAppIdentity::vexaTab, drawVexaTab},
    {VexaAppIdentity::vexaPop, drawVexaPop},
    {VexaAppIdentity::vexaNotch, drawVexaNotch},
    {VexaAppIdentity::vexaFocus, drawVexaFocus},
    {VexaAppIdentity::vexaTask, drawVexaTask},
    {VexaAppIdentity::vexaWake, drawVexaWake},
    {VexaAppIdentity::vexaTweak, drawVexaTweak},
    {VexaAppIdentity::vexaTools, drawVexaTools},
    {VexaAppIdentity::vexaUpdate, drawVexaUpdate},
    {VexaAppIdentity::vexaZip, drawVexaZip},
    {VexaAppIdentity::vexaLumo, drawVexaLumo},
    {VexaAppIdentity::vexaMail, drawVexaMail},
    {VexaAppIdentity::vexaSheet, drawVexaSheet},
    {VexaAppIdentity::vexaFinder, drawVexaFinder},
}};

}  // namespace

bool draw(VexaAppIdentity identity, VexaEmblemCanvas& canvas) {
    return vexaDrawFromTable(kDrawings, identity, canvas);
}

}  // namespace VexaEmblemArtworkProductivity
