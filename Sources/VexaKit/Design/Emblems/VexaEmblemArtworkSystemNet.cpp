#include <array>

#include "VexaKit/Design/Emblems/VexaEmblemArtwork.hpp"
#include "VexaKit/Design/Emblems/VexaFlatDraw.hpp"

namespace VexaEmblemArtworkSystemNet {

using namespace vexa_emblem_path;

namespace {

// A ring of arc with an accent segment around a diamond.
void drawVexaClean(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    constexpr QPointF kCentre(50, 50);
    canvas.stroke(arc(kCentre, 25, -50, 215), tone.primary(), 5);
    canvas.stroke(arc(kCentre, 25, 235, 290), tone.accent(), 5);
    canvas.fill(polygon({{50, 34}, {62, 50}, {50, 66}, {38, 50}}), tone.primary());
    canvas.fill(disc(50, 50, 7), tone.cutout(1));
}

// A memory chip: body, three pins per side and the die.
void drawRodeDOZ(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.fill(roundedRect(31, 31, 38, 38, 6), tone.primary());
    for (const double offset : {-10.0, 0.0, 10.0}) {
        const double along = 50 + offset;
        canvas.fill(centeredRect({along, 25.5}, 4.6, 7, 1.6), tone.mid());
        canvas.fill(centeredRect({along, 74.5}, 4.6, 7, 1.6), tone.mid());
        canvas.fill(centeredRect({25.5, along}, 7, 4.6, 1.6), tone.mid());
        canvas.fill(centeredRect({74.5, along}, 7, 4.6, 1.6), tone.mid());
    }
    canvas.fill(roundedRect(41, 41, 18, 18, 3), tone.onPrimaryAccent());
}

// A heartbeat line across a ringed disc, ending in a dot.
void drawReriDevev(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.fillAndStroke(disc(50, 50, 54), tone.soft(), tone.primary(), 3.6);
    canvas.stroke(polyline({{27, 52}, {38, 52}, {43, 39}, {50, 64}, {56, 45}, {60, 52}, {65, 52}}),
                  tone.primary(), 3.6);
    canvas.fill(disc(70.5, 52, 7), tone.accent());
}

// A stop sign with an X.
void drawVexaKill(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    constexpr QPointF kCentre(50, 50);
    QPainterPath octagon;
    for (int corner = 0; corner < 8; ++corner) {
        const QPointF point = polar(kCentre, 29, 22.5 + 45.0 * corner);
        if (corner == 0)
            octagon.moveTo(point);
        else
            octagon.lineTo(point);
    }
    octagon.closeSubpath();
    canvas.fill(octagon, tone.primary());
    canvas.stroke(line({41, 41}, {59, 59}), tone.cutout(1), 5.5);
    canvas.stroke(line({59, 41}, {41, 59}), tone.cutout(1), 5.5);
}

// A battery with a lightning bolt.
void drawVexaVolt(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.fillAndStroke(roundedRect(22, 32, 50, 36, 7), tone.soft(), tone.primary(), 3.4);
    canvas.fill(roundedRect(74, 43, 5, 14, 2), tone.primary());
    canvas.fill(polygon({{50, 35}, {37, 52}, {46, 52}, {43, 65}, {57, 47}, {48, 47}, {52, 35}}),
                tone.highlight());
}

// A screen behind a screen that holds a ringed dot, on a stand.
void drawVexaDisplay(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.fill(roundedRect(34, 22, 44, 30, 6), tone.mid());
    const QPainterPath front = roundedRect(22, 32, 46, 32, 6);
    canvas.fillApart(front, tone.primary(), 2.4);
    canvas.stroke(disc(45, 48, 16), tone.cutout(1), 3);
    canvas.fill(disc(45, 48, 7), tone.accent());
    canvas.fill(roundedRect(33, 69, 24, 5, 2.5), tone.primaryAlpha(0.8));
}

// A mouse with its wheel and button line, and two signal arcs at its side.
void drawVexaInput(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    constexpr QPointF kSignal(50, 42.5);
    canvas.fill(roundedRect(28, 29.5, 26, 44, 13), tone.primary());
    canvas.stroke(line({30, 46.5}, {52, 46.5}), tone.cutout(1), 2.4);
    canvas.fill(centeredRect({41, 37.5}, 4.6, 9, 2.3), tone.onPrimaryAccent());
    canvas.stroke(arc(kSignal, 12, -45, 45), tone.accent(), 3.6);
    canvas.stroke(arc(kSignal, 20, -45, 45), tone.mid(), 3.6);
}

// Four window tiles, one of them the accent.
void drawZadaZoredEzodori(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.fill(roundedRect(22, 22, 26, 26, 6), tone.primary());
    canvas.stroke(line({29, 30}, {41, 30}), tone.cutout(0.9), 3);
    canvas.fill(roundedRect(52, 22, 26, 26, 6), tone.primaryAlpha(0.36));
    canvas.fill(roundedRect(22, 52, 26, 26, 6), tone.primaryAlpha(0.36));
    canvas.fill(roundedRect(52, 52, 26, 26, 6), tone.accentAlpha(0.95));
    canvas.fill(disc(65, 65, 7), tone.cutout(1));
}

// The monitor with two opposite arrows.
void drawVexaRemote(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    VexaFlatDraw::displayFrame(canvas);
    canvas.strokeArrow({33, 38}, {65, 38}, 7.8, tone.primary(), 3.6);
    canvas.strokeArrow({67, 51}, {35, 51}, 7.8, tone.accent(), 3.6);
}

// A device sending two signal arcs to a slim device.
void drawVexaLink(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    constexpr QPointF kSignal(46, 48);
    canvas.fill(roundedRect(22, 28, 22, 40, 5), tone.primary());
    canvas.fill(centeredRect({33, 62}, 8, 2.6, 1.3), tone.cutout(1));
    canvas.stroke(arc(kSignal, 7, -40, 40), tone.accent(), 3.4);
    canvas.stroke(arc(kSignal, 14, -40, 40), tone.accent(), 3.4);
    canvas.fill(roundedRect(66, 32, 12, 32, 4), tone.mid());
}

// Three quarter arcs spreading from a dot at the lower left.
void drawVexaBeam(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    constexpr QPointF kSource(28, 72);
    canvas.stroke(arc(kSource, 44, -90, 0), tone.mid(), 5);
    canvas.stroke(arc(kSource, 30, -90, 0), tone.primary(), 5);
    canvas.stroke(arc(kSource, 16, -90, 0), tone.accent(), 5);
    canvas.fill(disc(kSource.x(), kSource.y(), 10), tone.primary());
}

// An antenna: a dot between two pairs of arcs, on a mast and base.
void drawVexaNet(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    constexpr QPointF kTop(50, 37);
    canvas.stroke(line({50, 44}, {50, 70}), tone.primary(), 4.6);
    canvas.fill(roundedRect(37, 69, 26, 6, 3), tone.primary());
    canvas.stroke(arc(kTop, 11, 140, 220), tone.accent(), 3.6);
    canvas.stroke(arc(kTop, 11, -40, 40), tone.accent(), 3.6);
    canvas.stroke(arc(kTop, 19, 140, 220), tone.mid(), 3.6);
    canvas.stroke(arc(kTop, 19, -40, 40), tone.mid(), 3.6);
    canvas.fill(disc(kTop.x(), kTop.y(), 9), tone.highlight());
}

// The split shield with a ringed centre above a link.
void drawVexaDNS(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    VexaFlatDraw::splitShield(canvas);
    canvas.stroke(disc(50, 42, 17), tone.cutout(1), 3);
    canvas.fill(disc(50, 42, 8), tone.accent());
    canvas.stroke(line({41, 59}, {59, 59}), tone.cutout(1), 2.6);
    canvas.fill(disc(40, 59, 6.5), tone.cutout(1));
    canvas.fill(disc(60, 59, 6.5), tone.cutout(1));
}

// A globe with a diamond badge standing apart at its lower right.
void drawVexaProxy(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.fillAndStroke(disc(45, 45, 44), tone.soft(), tone.primary(), 3.4);
    canvas.stroke(line({23, 45}, {67, 45}), tone.primary(), 2.6);
    canvas.stroke(ellipse(36, 23, 18, 44), tone.primary(), 2.6);
    const QPainterPath badge = polygon({{66, 53}, {79, 66}, {66, 79}, {53, 66}});
    canvas.fillApart(badge, tone.accent(), 2.4);
    canvas.fill(disc(66, 66, 6), tone.cutout(1));
}

// The full shield with two rings round a centre.
void drawVexaTor(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.fill(VexaFlatDraw::fullShield(), tone.primary());
    canvas.stroke(disc(50, 47, 31), tone.cutout(1), 3);
    canvas.stroke(disc(50, 47, 17), tone.cutout(0.8), 3);
    canvas.fill(disc(50, 47, 6.5), tone.onPrimaryAccent());
}

// A chevron above a down arrow onto a bar.
void drawVexaDownloader(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.stroke(polyline({{38, 23}, {50, 30}, {62, 23}}), tone.accent(), 4.5);
    canvas.strokeArrow({50, 38}, {50, 62}, 14.8, tone.primary(), 6);
    canvas.fill(roundedRect(26, 69, 48, 6.5, 3.25), tone.mid());
}

// A ringed disc holding a down arrow and an up arrow.
void drawVexaTorrent(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.fillAndStroke(disc(50, 50, 54), tone.soft(), tone.primary(), 3.4);
    canvas.strokeArrow({42, 34}, {42, 65}, 9.9, tone.primary(), 4);
    canvas.strokeArrow({58, 66}, {58, 35}, 9.9, tone.accent(), 4);
}

// A paper plane flying up and right, with two speed lines.
void drawVexaMan(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.fill(polygon({{77, 23}, {23, 44}, {43, 53}}), tone.primary());
    canvas.fill(polygon({{77, 23}, {43, 53}, {55, 72}}), tone.mid());
    canvas.stroke(line({74, 26}, {45, 51}), tone.cutout(1), 2.4);
    canvas.stroke(line({24, 63}, {33, 56}), tone.accent(), 3.4);
    canvas.stroke(line({31, 75}, {41, 67}), tone.accent(), 3.4);
}

// A terminal window with a prompt and a cursor.
void drawVexaTerm(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.fillAndStroke(roundedRect(21, 25, 58, 50, 8), tone.soft(), tone.stroke(), 2);
    canvas.stroke(polyline({{33, 40}, {43, 50}, {33, 60}}), tone.primary(), 5);
    canvas.stroke(line({50, 60}, {66, 60}), tone.accent(), 5);
}

// Three database slabs with indicator dots.
void drawVexaDB(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    constexpr std::array<double, 3> kTops{22, 42, 62};
    for (std::size_t index = 0; index < kTops.size(); ++index) {
        canvas.fill(roundedRect(24, kTops[index], 52, 16, 8),
                    index == 1 ? tone.mid() : tone.primary());
        canvas.fill(disc(33, kTops[index] + 8, 5), tone.cutout(1));
    }
    canvas.fill(roundedRect(46, 28, 22, 4.2, 2.1), tone.onPrimaryAccent());
}

// Two server units under two broadcast arcs.
void drawVexaServe(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    constexpr QPointF kSignal(50, 37);
    canvas.stroke(arc(kSignal, 7.5, -145, -35), tone.accent(), 3.4);
    canvas.stroke(arc(kSignal, 15, -145, -35), tone.mid(), 3.4);
    canvas.fill(roundedRect(24, 41, 52, 16, 5), tone.primary());
    canvas.fill(roundedRect(24, 61, 52, 16, 5), tone.mid());
    canvas.fill(disc(32, 49, 5), tone.onPrimaryAccent());
    canvas.fill(disc(32, 69, 5), tone.cutout(1));
    canvas.stroke(line({43, 49}, {68, 49}), tone.cutout(0.8), 2.8);
    canvas.stroke(line({43, 69}, {68, 69}), tone.cutout(0.8), 2.8);
}

// The split shield with a keyhole holding a dot.
void drawVexaPass(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    VexaFlatDraw::splitShield(canvas);
    canvas.fill(disc(50, 43, 14), tone.cutout(1));
    canvas.fill(polygon({{46, 46}, {54, 46}, {56.5, 63}, {43.5, 63}}), tone.cutout(1));
    canvas.fill(disc(50, 43, 5.5), tone.accent());
}

// An isometric box with slats on its right face.
void drawVexaContainer(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.fill(polygon({{50, 22}, {75, 35}, {50, 48}, {25, 35}}), tone.primary());
    canvas.fill(polygon({{25, 35}, {50, 48}, {50, 78}, {25, 65}}),
                tone.primaryAlpha(tone.isWhiteGlass ? 0.65 : 0.72));
    canvas.fill(polygon({{50, 48}, {75, 35}, {75, 65}, {50, 78}}),
                tone.isWhiteGlass ? tone.primaryAlpha(0.38) : tone.accentAlpha(0.92));
    canvas.stroke(line({55, 56.5}, {70, 48.7}), tone.cutout(0.9), 2.6);
    canvas.stroke(line({55, 66}, {70, 58.2}), tone.cutout(0.9), 2.6);
}

// A drive with an eject mark, a label bar and a light.
void drawVexaDisk(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.fill(roundedRect(21, 30, 58, 40, 8), tone.primary());
    canvas.fill(polygon({{30, 47}, {38, 38.5}, {46, 47}}), tone.cutout(1));
    canvas.fill(roundedRect(30, 50.5, 16, 3.4, 1.7), tone.cutout(1));
    canvas.fill(roundedRect(53, 40, 19, 5, 2.5), tone.onPrimaryAccent());
    canvas.fill(disc(69, 61, 5), tone.cutout(1));
}

// A ring node with a hole, centred on a point.
void ringNode(VexaEmblemCanvas& canvas, QPointF centre, const VexaFlatPaint& paint) {
    canvas.fill(disc(centre.x(), centre.y(), 12.5), paint);
    canvas.fill(disc(centre.x(), centre.y(), 5), canvas.tone().cutout(1));
}

// A trunk with two ring nodes and a branch curving to a third.
void drawVexaGit(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.stroke(line({36, 28}, {36, 72}), tone.primary(), 4.5);
    QPainterPath branch;
    branch.moveTo(36, 62);
    branch.cubicTo(36, 48, 64, 52, 64, 38);
    canvas.stroke(branch, tone.accent(), 4.5);
    ringNode(canvas, {36, 27}, tone.primary());
    ringNode(canvas, {36, 73}, tone.primary());
    ringNode(canvas, {64, 34}, tone.accent());
}

// The full shield with brick lines and a centre brick.
void drawVexaWall(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.fill(VexaFlatDraw::fullShield(), tone.primary());
    // Courses end 4.5 units inside the shield's edge; the joints alternate between courses.
    const std::array<QPainterPath, 9> joints{
        line({31.8, 38}, {68.2, 38}), line({34, 49}, {66, 49}), line({38.8, 60}, {61.2, 60}),
        line({50, 29}, {50, 38}),     line({43, 38}, {43, 49}), line({57, 38}, {57, 49}),
        line({50, 49}, {50, 60}),     line({45, 60}, {45, 67}), line({55, 60}, {55, 67})};
    for (const QPainterPath& joint : joints) canvas.stroke(joint, tone.cutout(1), 2.2);
    canvas.fill(roundedRect(44.1, 39.1, 11.8, 8.8, 1),
                tone.isWhiteGlass ? VexaFlatPaint::cutout(0.5) : tone.accent());
}

// A screen over a base, holding a square inside a cut square.
void drawVexaVM(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.fill(roundedRect(28, 58, 44, 19, 5), tone.mid());
    const QPainterPath screen = roundedRect(22, 22, 56, 42, 7);
    canvas.fillApart(screen, tone.primary(), 2.4);
    canvas.fill(roundedRect(38, 31, 24, 24, 4), tone.cutout(1));
    canvas.fill(roundedRect(43, 36, 14, 14, 2.5), tone.accent());
}

// A phone behind a phone with a speaker slot and a ringed camera.
void drawVexaPhone(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.fill(roundedRect(46, 21, 28, 47, 7), tone.mid());
    const QPainterPath front = roundedRect(27, 31, 28, 47, 7);
    canvas.fillApart(front, tone.primary(), 2.4);
    canvas.fill(centeredRect({41, 36.5}, 9, 2.6, 1.3), tone.cutout(1));
    canvas.stroke(disc(41, 48, 11), tone.cutout(1), 2.4);
    canvas.fill(disc(41, 48, 5.6), tone.accent());
}

// A lifebuoy with four bands.
void drawVexaRescue(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    constexpr QPointF kCentre(50, 50);
    canvas.stroke(disc(50, 50, 40), tone.primary(), 11);
    const VexaFlatPaint band = tone.isWhiteGlass ? VexaFlatPaint::cutout(0.62) : tone.accent();
    for (const double angle : {-90.0, 0.0, 90.0, 180.0})
        canvas.stroke(arc(kCentre, 20, angle - 9, angle + 9), band, 11);
}

// A drive with a platter ring, a pulse line, a label bar and a light.
void drawVexaSMART(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.fill(roundedRect(21, 26, 58, 48, 8), tone.primary());
    canvas.stroke(disc(37, 45, 17), tone.cutout(1), 3);
    canvas.stroke(polyline({{50, 45}, {55, 45}, {58, 38}, {62, 52}, {65, 45}, {71, 45}}),
                  tone.cutout(1), 2.6);
    canvas.fill(roundedRect(28, 62, 24, 4.6, 2.3), tone.onPrimaryAccent());
    canvas.fill(disc(70, 64, 4.6), tone.cutout(1));
}

// The split shield with a diamond.
void drawVexaVPN(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    VexaFlatDraw::splitShield(canvas);
    canvas.fill(polygon({{50, 37}, {60, 49}, {50, 61}, {40, 49}}), tone.onPrimaryAccent());
}

// The full shield with a clock: a circular arrow, hands and a hub.
void drawVexaBackup(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    constexpr QPointF kCentre(50, 47);
    canvas.fill(VexaFlatDraw::fullShield(), tone.primary());
    canvas.stroke(arc(kCentre, 14, -50, 220), tone.cutout(1), 3);
    canvas.fill(arrowHead(polar(polar(kCentre, 14, -50), 3, -140), -140, 7.5, 9), tone.cutout(1));
    canvas.stroke(line(kCentre, {50, 38.5}), tone.cutout(1), 3);
    canvas.stroke(line(kCentre, {56.5, 50.5}), tone.cutout(1), 3);
    canvas.fill(disc(kCentre.x(), kCentre.y(), 6), tone.accent());
}

constexpr std::array<VexaEmblemDrawing, 32> kDrawings{{
    {VexaAppIdentity::vexaClean, drawVexaClean},
    {VexaAppIdentity::rodeDOZ, drawRodeDOZ},
    {VexaAppIdentity::reriDevev, drawReriDevev},
    {VexaAppIdentity::vexaKill, drawVexaKill},
    {VexaAppIdentity::vexaVolt, drawVexaVolt},
    {VexaAppIdentity::vexaDisplay, drawVexaDisplay},
    {VexaAppIdentity::vexaInput, drawVexaInput},
    {VexaAppIdentity::zadaZoredEzodori, drawZadaZoredEzodori},
    {VexaAppIdentity::vexaRemote, drawVexaRemote},
    {VexaAppIdentity::vexaLink, drawVexaLink},
    {VexaAppIdentity::vexaBeam, drawVexaBeam},
    {VexaAppIdentity::vexaNet, drawVexaNet},
    {VexaAppIdentity::vexaDNS, drawVexaDNS},
    {VexaAppIdentity::vexaProxy, drawVexaProxy},
    {VexaAppIdentity::vexaTor, drawVexaTor},
    {VexaAppIdentity::vexaDownloader, drawVexaDownloader},
    {VexaAppIdentity::vexaTorrent, drawVexaTorrent},
    {VexaAppIdentity::vexaMan, drawVexaMan},
    {VexaAppIdentity::vexaTerm, drawVexaTerm},
    {VexaAppIdentity::vexaDB, drawVexaDB},
    {VexaAppIdentity::vexaServe, drawVexaServe},
    {VexaAppIdentity::vexaPass, drawVexaPass},
    {VexaAppIdentity::vexaContainer, drawVexaContainer},
    {VexaAppIdentity::vexaDisk, drawVexaDisk},
    {VexaAppIdentity::vexaGit, drawVexaGit},
    {VexaAppIdentity::vexaWall, drawVexaWall},
    {VexaAppIdentity::vexaVM, drawVexaVM},
    {VexaAppIdentity::vexaPhone, drawVexaPhone},
    {VexaAppIdentity::vexaRescue, drawVexaRescue},
    {VexaAppIdentity::vexaSMART, drawVexaSMART},
    {VexaAppIdentity::vexaVPN, drawVexaVPN},
    {VexaAppIdentity::vexaBackup, drawVexaBackup},
}};

}  // namespace

bool draw(VexaAppIdentity identity, VexaEmblemCanvas& canvas) {
    return vexaDrawFromTable(kDrawings, identity, canvas);
}

}  // namespace VexaEmblemArtworkSystemNet
