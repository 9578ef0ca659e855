/*
 * Paints the flat emblems of the media family and finds the right one for an identity. The lookup
 * goes through one constant table to a drawing function, which takes its paints from the canvas's
 * tone and places shapes by fixed coordinates around the centre (50, 50), with y growing
 * downwards. Later shapes land on top of earlier ones, so the order of calls inside a drawing is
 * part of the picture. Nothing is remembered between calls, and the one drawing that turns the
 * painter puts it back before it returns.
 */
#include <array>

#include "VexaKit/Design/Emblems/VexaEmblemArtwork.hpp"
#include "VexaKit/Design/Emblems/VexaFlatDraw.hpp"

namespace VexaEmblemArtworkMedia {

using namespace vexa_emblem_path;

namespace {

// A picture card with two mountains and a sun.
void drawVexaView(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.fill(roundedRect(21, 24, 58, 52, 8), tone.primary());
    // The far mountain goes first: its base runs from x 46 to 73 and the near one's from 27 to 57,
    // so the near one must be painted over the overlap.
    canvas.fill(polygon({{46, 68}, {60, 50}, {73, 68}}), tone.cutout(0.45));
    canvas.fill(polygon({{27, 68}, {42, 45}, {57, 68}}), tone.cutout(1));
    canvas.fill(disc(63, 36, 9), tone.onPrimaryAccent());
}

// Four corner brackets around a lens.
void drawVexaShot(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.stroke(polyline({{23, 35}, {23, 23}, {35, 23}}), tone.primary(), 4);
    canvas.stroke(polyline({{65, 23}, {77, 23}, {77, 35}}), tone.primary(), 4);
    canvas.stroke(polyline({{77, 65}, {77, 77}, {65, 77}}), tone.primary(), 4);
    canvas.stroke(polyline({{35, 77}, {23, 77}, {23, 65}}), tone.primary(), 4);
    canvas.fill(disc(50, 50, 28), tone.mid());
    canvas.fill(disc(50, 50, 11), tone.highlight());
}

// An iris: blade lines round a ring that holds the pupil.
void drawVexaCam(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    constexpr QPointF kCentre(50, 50);
    // The last argument of disc is a diameter, unlike the radius given to arc and polar: 56
    // reaches 28 units out, so blades ending at 26 stay inside.
    canvas.fill(disc(50, 50, 56), tone.primary());
    for (int blade = 0; blade < 6; ++blade) {
        // Blades start at twelve o'clock and step clockwise by 60 degrees. The outer end is turned
        // 38 degrees further than the inner one, which gives the iris its twist: blade 0 runs from
        // -90 to -52.
        const double angle = -90 + 60.0 * blade;
        canvas.stroke(line(polar(kCentre, 12.5, angle), polar(kCentre, 26, angle + 38)),
                      tone.cutout(0.9), 2.4);
    }
    // Painted after the blades to cover their inner ends: the ring spans radii 9 to 13 and the
    // blades begin at 12.5.
    canvas.stroke(disc(50, 50, 22), tone.cutout(1), 4);
    canvas.fill(disc(50, 50, 17.5), tone.accent());
}

// The monitor with a play triangle and a recording dot.
void drawVexaStudio(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    // The shared frame has to come first, since the triangle and the dot sit on top of it.
    VexaFlatDraw::displayFrame(canvas);
    canvas.fill(polygon({{45, 36}, {45, 54}, {60, 45}}), tone.primary());
    canvas.fill(disc(31, 34, 6), tone.accent());
}

// A timeline: two rows of clips over a base bar, and the playhead.
void drawVexaCut(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.fill(roundedRect(22, 31, 20, 12, 3), tone.primary());
    canvas.fill(roundedRect(45, 31, 15, 12, 3), tone.primaryAlpha(0.65));
    canvas.fill(roundedRect(63, 31, 15, 12, 3), tone.primaryAlpha(0.36));
    canvas.fill(roundedRect(22, 47, 12, 12, 3), tone.primaryAlpha(0.38));
    canvas.fill(roundedRect(37, 47, 24, 12, 3), tone.mid());
    canvas.fill(roundedRect(64, 47, 14, 12, 3), tone.primaryAlpha(0.8));
    canvas.fill(roundedRect(22, 64, 56, 6, 3), tone.primaryAlpha(0.24));
    // The playhead comes after the clips because it crosses both rows and the base bar; its
    // marker's tip at y 29 overlaps the line's start at 28, so no gap shows.
    canvas.stroke(line({53, 28}, {53, 76}), tone.highlight(), 2.6);
    canvas.fill(polygon({{47, 21}, {59, 21}, {53, 29}}), tone.highlight());
}

// A player screen with a play triangle and a progress bar.
void drawVexaPlay(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.fill(roundedRect(21, 24, 58, 52, 9), tone.primary());
    canvas.fill(polygon({{44, 33}, {44, 53}, {61, 43}}), tone.cutout(1));
    canvas.stroke(line({31, 65}, {69, 65}), tone.cutout(0.5), 3.6);
    // Same start as the track below it, but ending at 50: 19 of 38 units, so playback stands at
    // one half.
    canvas.stroke(line({31, 65}, {50, 65}), tone.onPrimaryAccent(), 3.6);
}

// An arc from one angle to another (clockwise) with an arrowhead at its end.
void circlingArrow(VexaEmblemCanvas& canvas, QPointF centre, double radius, double from, double to,
                   const VexaFlatPaint& paint) {
    canvas.stroke(arc(centre, radius, from, to), paint, 4.6);
    // For clockwise travel the tangent at the arc's end points to `to` + 90. The head is placed 5
    // units further along that tangent, so it extends past the stroke instead of sitting on its
    // end.
    canvas.fill(arrowHead(polar(polar(centre, radius, to), 5, to + 90), to + 90, 10, 13), paint);
}

// Two arrows circling a diamond.
void drawVexaConvert(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    constexpr QPointF kCentre(50, 50);
    // The two arcs are the same shape half a turn apart (190 and 10, 315 and 135). Each sweeps 125
    // degrees, which leaves 55 degrees between them for an arrowhead.
    circlingArrow(canvas, kCentre, 23, 190, 315, tone.primary());
    circlingArrow(canvas, kCentre, 23, 10, 135, tone.mid());
    canvas.fill(polygon({{50, 40}, {60, 50}, {50, 60}, {40, 50}}), tone.accent());
}

// The folded page with three text lines.
void drawVexaPDF(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    VexaFlatDraw::foldedSheet(canvas);
    canvas.stroke(line({35, 50}, {65, 50}), tone.cutout(0.8), 3.4);
    canvas.stroke(line({35, 59}, {65, 59}), tone.cutout(0.8), 3.4);
    canvas.stroke(line({35, 68}, {54, 68}), tone.cutout(0.8), 3.4);
}

// An open book with text on the left page and a ribbon on the right.
void drawVexaRead(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    QPainterPath left;
    // The page's inner edge stops at 48.5, short of the middle at 50, so that the page and its
    // mirror image stay apart along the spine.
    left.moveTo(48.5, 31);
    left.cubicTo(41, 26, 31, 25, 22, 27);
    left.lineTo(22, 72);
    left.cubicTo(31, 70, 41, 71, 48.5, 76);
    left.closeSubpath();
    canvas.fill(left, tone.primary());
    canvas.fill(mirrored(left), tone.mid());
    canvas.stroke(line({28, 40}, {43, 41.5}), tone.cutout(0.8), 2.8);
    canvas.stroke(line({28, 49}, {43, 50.5}), tone.cutout(0.8), 2.8);
    canvas.stroke(line({28, 58}, {39, 59}), tone.cutout(0.8), 2.8);
    canvas.fill(polygon({{62, 22}, {70, 22}, {70, 45}, {66, 41}, {62, 45}}), tone.highlight());
}

// Three fader tracks with their levels and knobs.
void drawVexaMixer(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    struct Fader {
        double x;
        double level;
        VexaFlatPaint fill;
    };
    // A level is the y of the knob, so a smaller number means a higher setting: 36 is the highest
    // of the three.
    const std::array<Fader, 3> faders{
        {{32, 50, tone.accent()}, {50, 36, tone.primaryAlpha(0.8)}, {68, 58, tone.accent()}}};
    for (const Fader& fader : faders) {
        canvas.fill(centeredRect({fader.x, 50}, 7, 54, 3.5), tone.primaryAlpha(0.24));
        // The filled part runs from the knob down to 77, the foot of the track (50 + 54 / 2). A
        // level of 50 gives a height of 27; a level above 77 would make the height negative.
        canvas.fill(roundedRect(fader.x - 3.5, fader.level, 7, 77 - fader.level, 3.5), fader.fill);
    }
    for (const Fader& fader : faders)
        canvas.fill(centeredRect({fader.x, fader.level}, 15, 9, 3), tone.primary());
}

// A note head, tilted as printed notes are, centred on a point.
QPainterPath noteHead(QPointF centre) {
    // The ellipse is built around the origin and QTransform applies the rotation before the
    // translation, so the head turns about its own middle and then moves to the centre. With y
    // downwards, -20 lifts its right side.
    QTransform tilt;
    tilt.translate(centre.x(), centre.y());
    tilt.rotate(-20);
    return tilt.map(ellipse(-8, -5.8, 16, 11.6));
}

// Two notes joined by a beam.
void drawVexaMusic(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.stroke(line({40.5, 67}, {40.5, 33}), tone.primary(), 4);
    canvas.stroke(line({70.5, 61}, {70.5, 27}), tone.primary(), 4);
    canvas.fill(noteHead({33.5, 69}), tone.primary());
    canvas.fill(noteHead({63.5, 63}), tone.primary());
    // The beam's ends match the outer edges of the 4-wide stems (40.5 - 2 and 70.5 + 2), and the
    // stem tops at 33 and 27 fall within its thickness, which hides them.
    canvas.fill(polygon({{38.5, 30}, {72.5, 23}, {72.5, 32}, {38.5, 39}}), tone.accent());
}

// A microphone in its holder, with a sound bar on each side.
void drawVexaVoice(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.fill(roundedRect(41, 22, 18, 32, 9), tone.primary());
    // From 0 to 180 clockwise is the lower half of the circle. Its lowest point is 44 + 15 = 59,
    // exactly where the stand begins.
    canvas.stroke(arc({50, 44}, 15, 0, 180), tone.mid(), 3.6);
    canvas.stroke(line({50, 59}, {50, 72}), tone.primary(), 3.6);
    canvas.fill(roundedRect(38, 71, 24, 5.5, 2.75), tone.primary());
    canvas.stroke(line({25, 36}, {25, 52}), tone.accent(), 4);
    canvas.stroke(line({75, 36}, {75, 52}), tone.accent(), 4);
}

// A waveform of seven bars crossed by a thin playhead.
void drawVexaWave(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    struct Bar {
        double height;
        bool isPrimary;
    };
    constexpr std::array<Bar, 7> kBars{
        {{16, false}, {30, true}, {46, true}, {56, true}, {38, true}, {26, false}, {14, false}}};
    for (std::size_t index = 0; index < kBars.size(); ++index) {
        const Bar& bar = kBars[index];
        // Centres run from 26 to 74 in steps of 8, symmetric about 50; a different number of bars
        // needs a new start or step to stay centred.
        canvas.fill(centeredRect({26 + 8.0 * static_cast<double>(index), 50}, 5.4, bar.height, 2.7),
                    bar.isPrimary ? tone.primary() : tone.mid());
    }
    // At x 54 the line fits between the fourth and fifth bars, whose facing edges are at 52.7 and
    // 55.3.
    canvas.stroke(line({54, 21}, {54, 79}), tone.highlight(), 1.8);
}

// A pen curve with its guide line, handles and anchors.
void drawVexaCanvas(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    QPainterPath curve;
    curve.moveTo(26, 66);
    // The curve's top is at y (66 + 3 * 22 + 3 * 22 + 66) / 8 = 33, so the guide line at 33
    // touches it there. Moving the control points means moving the guide and its handles too.
    curve.cubicTo(34, 22, 66, 22, 74, 66);
    canvas.stroke(curve, tone.primary(), 4);
    canvas.stroke(line({31, 33}, {69, 33}), tone.mid(), 2.4);
    canvas.fill(disc(31, 33, 7.5), tone.accent());
    canvas.fill(disc(69, 33, 7.5), tone.accent());
    canvas.fill(centeredRect({26, 66}, 9.5, 9.5, 1.8), tone.primary());
    canvas.fill(centeredRect({74, 66}, 9.5, 9.5, 1.8), tone.primary());
}

// Three squares crossed by a ruler at -45 degrees.
void drawVexaDesign(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.fill(roundedRect(23, 23, 24, 24, 5), tone.mid());
    canvas.fill(roundedRect(53, 23, 24, 24, 5), tone.accent());
    canvas.fill(roundedRect(23, 53, 24, 24, 5), tone.mid());
    QPainter& painter = canvas.painter();
    // The ruler is drawn in coordinates centred on the box and turned; without the matching
    // restore, whatever is painted next would be shifted and rotated as well.
    painter.save();
    painter.translate(50, 50);
    painter.rotate(-45);
    // This stroke straddles the ruler's edge and the fill then covers its inner half, leaving a
    // 2.5-unit band that separates the ruler from the squares.
    canvas.stroke(roundedRect(-29, -7, 58, 14, 3), tone.cutout(1), 5);
    canvas.fill(roundedRect(-29, -7, 58, 14, 3), tone.primary());
    constexpr std::array<double, 5> kTicks{-21.2, -11.2, -1.2, 8.8, 18.8};
    for (std::size_t index = 0; index < kTicks.size(); ++index) {
        // Even ticks are long and odd ones short, 8 and 5 units from a start just outside the
        // ruler's edge at -7.
        const double end = index % 2 == 0 ? 0.5 : -2.5;
        canvas.stroke(line({kTicks[index], -7.5}, {kTicks[index], end}), tone.cutout(1), 2.2);
    }
    painter.restore();
}

// A camera: top hump, body and a lens inside a cut ring.
void drawVexaPhoto(VexaEmblemCanvas& canvas) {
    const VexaEmblemTone& tone = canvas.tone();
    canvas.fill(roundedRect(37, 24, 26, 13, 4), tone.mid());
    canvas.fill(roundedRect(21, 31, 58, 45, 9), tone.primary());
    canvas.stroke(disc(50, 54, 27), tone.cutout(1), 4);
    canvas.fill(disc(50, 54, 19), tone.primary());
    canvas.fill(disc(46, 50, 5), tone.onPrimaryAccent());
    canvas.fill(disc(69, 40, 5.2), tone.onPrimaryAccent());
}

// Entries are matched by identity, not by position. Keep the size equal to the number of rows: too
// small does not compile, and too large adds a zeroed entry, which is vexaDesk with a null
// function pointer.
constexpr std::array<VexaEmblemDrawing, 16> kDrawings{{
    {VexaAppIdentity::vexaView, drawVexaView},
    {VexaAppIdentity::vexaShot, drawVexaShot},
    {VexaAppIdentity::vexaCam, drawVexaCam},
    {VexaAppIdentity::vexaStudio, drawVexaStudio},
    {VexaAppIdentity::vexaCut, drawVexaCut},
    {VexaAppIdentity::vexaPlay, drawVexaPlay},
    {VexaAppIdentity::vexaConvert, drawVexaConvert},
    {VexaAppIdentity::vexaPDF, drawVexaPDF},
    {VexaAppIdentity::vexaRead, drawVexaRead},
    {VexaAppIdentity::vexaMixer, drawVexaMixer},
    {VexaAppIdentity::vexaMusic, drawVexaMusic},
    {VexaAppIdentity::vexaVoice, drawVexaVoice},
    {VexaAppIdentity::vexaWave, drawVexaWave},
    {VexaAppIdentity::vexaCanvas, drawVexaCanvas},
    {VexaAppIdentity::vexaDesign, drawVexaDesign},
    {VexaAppIdentity::vexaPhoto, drawVexaPhoto},
}};

}  // namespace

// A range test on declaration order, so a new media identity must be declared between vexaView and
// vexaPhoto and also given a row in kDrawings.
bool isMedia(VexaAppIdentity identity) {
    const auto index = static_cast<int>(identity);
    return index >= static_cast<int>(VexaAppIdentity::vexaView) &&
           index <= static_cast<int>(VexaAppIdentity::vexaPhoto);
}

// The lookup's result is dropped, so an identity without a row paints nothing and the caller is
// not told; isMedia is the way to ask beforehand.
void draw(VexaAppIdentity identity, VexaEmblemCanvas& canvas) {
    vexaDrawFromTable(kDrawings, identity, canvas);
}

}  // namespace VexaEmblemArtworkMedia
