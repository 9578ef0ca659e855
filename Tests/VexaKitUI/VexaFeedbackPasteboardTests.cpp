/*
 * Checks what readScreenshotFromPasteboard makes of the clipboard when it is untouched or when
 * another process holds text, PNG, BMP or broken image data. ownClipboard writes the bytes to a
 * file, starts a helper program on it and returns once this process sees the offered type; the
 * caller keeps the returned handle while it reads. The X server has to be running and named in the
 * environment before the QGuiApplication is built, and the application has to exist before the
 * clipboard is used.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <QBuffer>
#include <QClipboard>
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <regex>
#include <string>

#include "Support/VexaTestPaths.hpp"
#include "Support/VexaTestSupport.hpp"
#include "Support/VexaXvfbServer.hpp"
#include "VexaKit/System/VexaChildProcess.hpp"
#include "VexaKit/UI/VexaFeedbackPasteboard.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"

using vexa_test::TemporaryDirectory;

namespace {

std::string encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

// Another X client holding the clipboard with `bytes` under `mimeType` until it goes.
std::shared_ptr<VexaChildProcess> ownClipboard(const std::string& mimeType,
                                               const std::string& bytes,
                                               const TemporaryDirectory& folder) {
    // The path is the same on every call with one folder, so the owners in a test take turns
    // instead of overlapping.
    const auto file = folder.path() / "clip.bin";
    vexa_test::writeFile(file, bytes);
    auto owner = VexaChildProcess::launch(vexa_test::builtProgram("clipboard-owner").string(), {mimeType, file.string()});
    std::string said;
    // The word may arrive in pieces, so output is gathered in `said` and searched as a whole.
    // Polling for 100 ms at a time lets the deadline be checked even when the helper is silent,
    // and a read of 0 bytes means it closed its output, so waiting longer is pointless.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (said.find("ready\n") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        pollfd entry{owner->standardOutput().get(), POLLIN, 0};
        if (::poll(&entry, 1, 100) <= 0) continue;
        char buffer[64];
        const ssize_t got = ::read(entry.fd, buffer, sizeof buffer);
        if (got == 0) break;
        if (got > 0) said.append(buffer, static_cast<std::size_t>(got));
    }
    if (said.find("ready\n") == std::string::npos) {
        ADD_FAILURE() << "the clipboard owner did not start";
        return nullptr;
    }
    // The change reaches this process as an X event, which its event loop has to take in.
    const QString format = QString::fromStdString(mimeType);
    if (!QTest::qWaitFor(
            [&] {
                const QMimeData* data = QGuiApplication::clipboard()->mimeData();
                return data != nullptr && data->hasFormat(format);
            },
            30000)) {
        ADD_FAILURE() << "the clipboard never offered " << mimeType;
        return nullptr;
    }
    return owner;
}

}  // namespace

TEST(VexaFeedbackPasteboard, ReadsTheImageAnotherProgramCopied) {
    // Qt allows one application object per process, and one made earlier may run on another
    // platform plugin.
    if (QCoreApplication::instance() != nullptr) {
        GTEST_SKIP() << "needs a process of its own for the GUI application";
    }
    std::optional<vexa_test::XvfbServer> server;
    try {
        server.emplace();
    } catch (const std::exception& error) {
        GTEST_SKIP() << "no X server for the clipboard: " << error.what();
    }
    // Qt picks its platform plugin and connects to the display inside the QGuiApplication
    // constructor, so both variables must be set by then.
    setenv("DISPLAY", server->name().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // QGuiApplication keeps references to argc and argv, which must outlive it; static storage
    // guarantees that.
    static int argc = 1;
    static char name[] = "VexaKitUITests";
    static char* argv[] = {name, nullptr};
    QGuiApplication application(argc, argv);

    // Without an image: nothing to attach, whatever else is copied.
    EXPECT_FALSE(VexaFeedbackService::readScreenshotFromPasteboard());
    TemporaryDirectory folder;
    {
        const auto owner = ownClipboard("text/plain", "just words", folder);
        ASSERT_TRUE(owner);
        EXPECT_FALSE(VexaFeedbackService::readScreenshotFromPasteboard());
    }

    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 90));
    // Encoded once, since the same bytes serve as clipboard content and as the expected result.
    const std::string png = encoded(image, "PNG");

    // PNG data is taken byte for byte.
    {
        const auto owner = ownClipboard("image/png", png, folder);
        ASSERT_TRUE(owner);
        const auto screenshot = VexaFeedbackService::readScreenshotFromPasteboard();
        ASSERT_TRUE(screenshot);
        EXPECT_EQ(screenshot->data, png);
        EXPECT_EQ(screenshot->mimeType, "image/png");
        EXPECT_TRUE(std::regex_match(screenshot->filename, std::regex("clipboard-[0-9]+\\.png")))
            << screenshot->filename;
        EXPECT_TRUE(vexa_json::canonicalUUID(screenshot->id));
    }
    // Another image format becomes PNG with the same pixels.
    {
        const auto owner = ownClipboard("image/bmp", encoded(image, "BMP"), folder);
        ASSERT_TRUE(owner);
        const auto screenshot = VexaFeedbackService::readScreenshotFromPasteboard();
        ASSERT_TRUE(screenshot);
        // The eight-byte signature that opens a PNG file, which shows that the BMP was re-encoded
        // and not passed through.
        EXPECT_TRUE(screenshot->data.starts_with("\x89PNG\r\n\x1a\n"));
        const QImage read = QImage::fromData(QByteArray::fromStdString(screenshot->data), "PNG");
        // The decoder may choose another pixel format, and images of different formats do not
        // compare equal, hence the conversion first.
        EXPECT_EQ(read.convertToFormat(QImage::Format_RGB32), image);
    }
    // Bytes that only claim to be an image give nothing.
    {
        const auto owner = ownClipboard("image/bmp", "not an image", folder);
        ASSERT_TRUE(owner);
        EXPECT_FALSE(VexaFeedbackService::readScreenshotFromPasteboard());
    }
}
