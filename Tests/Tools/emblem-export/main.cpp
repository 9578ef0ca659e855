// emblem-export: every suite app's emblem as a PNG, for people and for checks from outside.
//   emblem-export OUT_DIR [--size PX] [--contact-sheet FILE]
// Writes OUT_DIR/<case name>.png (vexaLumo.png, vexaDesk.png, ...), PX by PX pixels (default
// 256, at most 4096), in the white-glass style. --contact-sheet also writes all 75 on one PNG,
// on the app's ground, each with its name and the design box's 20-80 guide square.
// Exit codes: 0 written, 1 a file could not be written, 2 usage error.
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <array>
#include <cstdio>

#include "VexaKit/Design/Emblems/VexaAppIdentity.hpp"
#include "VexaKit/Design/Emblems/VexaEmblemImageRequest.hpp"
#include "VexaKit/Design/Emblems/VexaEmblemRenderer.hpp"
#include "VexaKit/Design/VexaGlassTokensObject.hpp"
#include "VexaKit/Design/VexaProductPalette.hpp"
#include "VexaKit/Design/VexaUIFont.hpp"

namespace {

// The case names in identity order; each lower-cased is the raw id.
constexpr std::array<const char*, 75> kCaseNames{
    "vexaDesk",         "vexaShift",  "vexaMeta",  "vexaNeat",       "vexaRetitle",
    "vexaTray",         "vexaLaunch", "vexaClip",  "vexaPad",        "vexaNotePlus",
    "vexaFind",         "vexaFlow",   "vexaStage", "vexaTab",        "vexaPop",
    "vexaNotch",        "vexaFocus",  "vexaTask",  "vexaWake",       "vexaTweak",
    "vexaTools",        "vexaUpdate", "vexaZip",   "vexaLumo",       "vexaMail",
    "vexaSheet",        "vexaFinder", "vexaView",  "vexaShot",       "vexaCam",
    "vexaStudio",       "vexaCut",    "vexaPlay",  "vexaConvert",    "vexaPDF",
    "vexaRead",         "vexaMixer",  "vexaMusic", "vexaVoice",      "vexaWave",
    "vexaCanvas",       "vexaDesign", "vexaPhoto", "vexaClean",      "rodeDOZ",
    "reriDevev",        "vexaKill",   "vexaVolt",  "vexaDisplay",    "vexaInput",
    "zadaZoredEzodori", "vexaRemote", "vexaLink",  "vexaBeam",       "vexaNet",
    "vexaDNS",          "vexaProxy",  "vexaTor",   "vexaDownloader", "vexaTorrent",
    "vexaMan",          "vexaTerm",   "vexaDB",    "vexaServe",      "vexaPass",
    "vexaContainer",    "vexaDisk",   "vexaGit",   "vexaWall",       "vexaVM",
    "vexaPhone",        "vexaRescue", "vexaSMART", "vexaVPN",        "vexaBackup",
};

// Goes to the parser as the text default of --size, so it passes through the same number and range
// check as a typed value.
constexpr int kDefaultSize = 256;

// Contact sheet: cells of an emblem over its name, ten to a row.
constexpr int kColumns = 10;
// The cell sizes below depend on this: 168 wide leaves 12 pixels on each side of the emblem, and
// 178 high leaves 34 below it for the 24-pixel label that starts 2 pixels down.
constexpr int kEmblemPixels = 144;
constexpr int kCellWidth = 168;
constexpr int kCellHeight = 178;
constexpr int kMargin = 16;

// Where design coordinate d lands in an emblem bitmap of n pixels (the renderer's mapping).
double designToPixel(double d, int n) { return n / 2.0 + (d - 50) * n * 0.88 / 60; }

// The row count is rounded up so that a part-filled last row still gets its space: 75 names give
// (75 + 9) / 10 = 8 rows, the last with five cells. The sheet is then 1712 by 1456 pixels.
QImage contactSheet() {
    const int rows = (static_cast<int>(kCaseNames.size()) + kColumns - 1) / kColumns;
    QImage sheet(kMargin * 2 + kColumns * kCellWidth, kMargin * 2 + rows * kCellHeight,
                 QImage::Format_ARGB32_Premultiplied);
    const VexaGroundStops stops = groundStops(VexaProductPalette::deepViolet);
    sheet.fill(toQColor(stops.middle));
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    // A size in pixels keeps the labels within their fixed 24-pixel boxes whatever the screen's
    // DPI.
    font.setPixelSize(13);
    painter.setFont(font);
    // With 144 pixels, design 20 lands at 72 - 30 * 144 * 0.88 / 60 = 8.64 and design 80 at
    // 135.36, so the guide square is 126.72 pixels wide.
    const double guideFrom = designToPixel(20, kEmblemPixels);
    const double guideTo = designToPixel(80, kEmblemPixels);
    for (std::size_t index = 0; index < kCaseNames.size(); ++index) {
        // The picture and its label are paired by index alone, so kCaseNames must keep the order
        // of allCases; a swapped entry would put a name under another app's emblem.
        const auto identity = allCases<VexaAppIdentity>()[index];
        const int column = static_cast<int>(index) % kColumns;
        const int row = static_cast<int>(index) / kColumns;
        // Index 23 (vexaLumo) is column 3, row 2, so its emblem starts at x = 16 + 504 + 12 = 532
        // and y = 16 + 356 = 372.
        const QPointF origin(kMargin + column * kCellWidth + (kCellWidth - kEmblemPixels) / 2.0,
                             kMargin + row * kCellHeight);
        // Set again for each cell, because the label below leaves its own pen on the painter. The
        // guide is drawn before the emblem, which therefore covers it where the two overlap.
        painter.setPen(QPen(QColor(255, 255, 255, 40), 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(origin + QPointF(guideFrom, guideFrom),
                                QSizeF(guideTo - guideFrom, guideTo - guideFrom)));
        painter.drawImage(origin, VexaEmblemRenderer::renderBitmap(identity, kEmblemPixels));
        painter.setPen(QColor(255, 255, 255, 200));
        // The text box reaches 10 pixels past the emblem on both sides, 164 in all, which stays
        // inside the 168-pixel cell.
        painter.drawText(
            QRectF(origin.x() - 10, origin.y() + kEmblemPixels + 2, kEmblemPixels + 20, 24),
            Qt::AlignHCenter | Qt::AlignTop,
            QString::number(index) + QLatin1Char(' ') + kCaseNames[index]);
    }
    return sheet;
}

// Empty data fails before the file is opened, so a failed encoding does not truncate a PNG that is
// already there. A short write counts as a failure too.
bool writeFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    return !data.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName("emblem-export");
    vexaInstallUIFont();
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addPositionalArgument("OUT_DIR", "the folder that receives one PNG per app");
    parser.addOption({"size", "pixels per side, 1 to 4096", "PX", QString::number(kDefaultSize)});
    parser.addOption({"contact-sheet", "also write all emblems on one PNG", "FILE"});
    parser.process(application);

    bool isNumber = false;
    // Text that is not a whole number, such as "12.5", leaves isNumber false and is refused below.
    const int size = parser.value("size").toInt(&isNumber);
    if (parser.positionalArguments().size() != 1 || !isNumber || size < 1 ||
        size > kVexaEmblemMaxPNGPixels) {
        std::fprintf(stderr,
                     "usage: emblem-export OUT_DIR [--size PX] [--contact-sheet FILE]\n"
                     "  PX is a whole number from 1 to %d\n",
                     kVexaEmblemMaxPNGPixels);
        return 2;
    }
    const QDir folder(parser.positionalArguments().first());
    // Creates missing parent folders as well, and succeeds if the folder already exists.
    if (!folder.mkpath(".")) {
        std::fprintf(stderr, "emblem-export: cannot create %s\n", qPrintable(folder.path()));
        return 1;
    }
    // Stops at the first file that fails; those written before it stay in the folder.
    for (std::size_t index = 0; index < kCaseNames.size(); ++index) {
        const QString path = folder.filePath(QString::fromLatin1(kCaseNames[index]) + ".png");
        if (!writeFile(path,
                       VexaEmblemRenderer::pngData(allCases<VexaAppIdentity>()[index], size))) {
            std::fprintf(stderr, "emblem-export: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    // The sheet is drawn only when asked for, and --size has no effect on it. Its path is used as
    // given, not placed under OUT_DIR, and the file suffix selects the image format.
    if (parser.isSet("contact-sheet") && !contactSheet().save(parser.value("contact-sheet"))) {
        std::fprintf(stderr, "emblem-export: cannot write the contact sheet\n");
        return 1;
    }
    return 0;
}
