// emblem-export run from outside, as a person or a script runs it.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QString>
#include <set>

#include "Support/VexaTestPaths.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Design/Emblems/VexaEmblemRenderer.hpp"
#include "VexaKitUI/VexaDesignTestSupport.hpp"

namespace {

// The default of -1 stands for a run that gave no usable exit code, and cannot be mistaken for the
// 0 and 2 the tests expect.
struct ExportRun {
    int exitCode = -1;
    QString errors;
};

// Runs the built program and waits for it. The arguments go over as a list with no shell between,
// so spaces in a path do no harm. A program that fails to start or overruns the deadline gives the
// default result, and the QProcess destructor kills one that is still running.
ExportRun exportEmblems(const QStringList& arguments) {
    QProcess process;
    // Starts from the current environment so that the child keeps its search paths, then picks the
    // Qt platform that needs no display.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(environment);
    process.start(QString::fromStdString(vexa_test::builtProgram("emblem-export").string()), arguments);
    // A generous deadline: a busy machine renders 75 emblems slowly.
    if (!process.waitForFinished(120'000)) return {};
    // After a crash the exit code has no meaning, so it is passed on only for a normal exit.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardError())};
}

TEST(EmblemExport, WritesOnePngPerAppNamedByItsCaseName) {
    VEXA_REQUIRE_GUI_APPLICATION();
    const vexa_test::TemporaryDirectory folder;
    // Only the temporary folder exists yet; the program has to create this one. The contact sheet
    // goes beside it so that it does not add to the 75 files.
    const QString out = QString::fromStdString((folder.path() / "emblems").string());
    const QString sheet = QString::fromStdString((folder.path() / "sheet.png").string());
    const ExportRun run = exportEmblems({out, "--size", "48", "--contact-sheet", sheet});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();

    const QStringList files = QDir(out).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 75);
    std::set<QByteArray> hashes;
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(file.endsWith(".png"));
        // Drops ".png" and lowers the rest to reach the raw value: "rodeDOZ.png" becomes
        // "rodedoz".
        const auto identity = fromRaw<VexaAppIdentity>(file.chopped(4).toLower().toStdString());
        ASSERT_TRUE(identity.has_value());
        QFile png(QDir(out).filePath(file));
        ASSERT_TRUE(png.open(QIODevice::ReadOnly));
        const QByteArray data = png.readAll();
        // Matching the renderer byte for byte also proves that each file carries the right
        // identity's name.
        EXPECT_EQ(data, VexaEmblemRenderer::pngData(*identity, 48));
        EXPECT_EQ(QImage::fromData(data, "PNG").size(), QSize(48, 48));
        hashes.insert(QCryptographicHash::hash(data, QCryptographicHash::Sha256));
    }
    EXPECT_EQ(hashes.size(), 75u);
    // The loop above lowers the names, so their exact capitals are checked here.
    for (const char* name : {"vexaLumo.png", "vexaDesk.png", "rodeDOZ.png", "vexaSMART.png",
                             "zadaZoredEzodori.png", "vexaPDF.png"})
        EXPECT_TRUE(files.contains(name)) << name;
    EXPECT_FALSE(QImage(sheet).isNull());
}

TEST(EmblemExport, RefusesBadArgumentsWithAUsageErrorAndWritesNothing) {
    VEXA_REQUIRE_GUI_APPLICATION();
    const vexa_test::TemporaryDirectory folder;
    const QString out = QString::fromStdString((folder.path() / "emblems").string());
    // In turn: no folder, zero, negative, trailing text, too large, too large for a 32-bit int,
    // and a second folder.
    const QStringList cases[] = {
        {},
        {out, "--size", "0"},
        {out, "--size", "-3"},
        {out, "--size", "12px"},
        {out, "--size", "4097"},
        {out, "--size", "99999999999"},
        {out, out + "-second"},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const ExportRun run = exportEmblems(arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(run.errors.contains("usage: emblem-export OUT_DIR"));
    }
    // Checked after every run: arguments must be refused before the output folder is made.
    EXPECT_FALSE(QDir(out).exists());
}

}  // namespace
