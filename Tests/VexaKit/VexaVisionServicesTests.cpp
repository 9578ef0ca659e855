/*
 * These tests cover reading text from images, comparing images by feature print and finding the
 * shift between two images. Pictures come from fixture files or are generated as grey pixels, then
 * go to static service functions that return lines, prints or offsets. Recognition is also tested
 * without any image: the retry ladder takes a callback for one attempt, so a test can script
 * failures and record the order. Missing content has different outcomes: text recognition returns
 * no lines, alignment returns a zero shift, and a feature print throws.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "Support/VexaTestPaths.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Vision/VexaVisionServices.hpp"

namespace fs = std::filesystem;

namespace {

const fs::path kFixtures = vexa_test::fixturesDirectory() / "vision";

VexaBitmapImage fixture(std::string_view name) {
    return VexaBitmapImage::fromFile(kFixtures / name);
}

// A grey image of deterministic noise, so every part of it looks different from every other.
std::vector<std::uint8_t> noise(int width, int height, std::uint32_t seed) {
    // The cast widens the product before the multiplication, so large sizes don't overflow int.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height);
    std::uint32_t state = seed;
    for (auto& pixel : pixels) {
        // This is a linear congruential step in which unsigned wrap-around is intended, so one
        // seed gives the same picture everywhere. The pixel takes the top eight bits because the
        // low bits of such a generator repeat after short periods. Seed 7 gives state 1025555898
        // first, and thus a pixel of 61.
        state = state * 1664525u + 1013904223u;
        pixel = static_cast<std::uint8_t>(state >> 24);
    }
    return pixels;
}

// The window of `pixels` whose top-left corner is (left, top).
VexaBitmapImage window(const std::vector<std::uint8_t>& pixels, int fullWidth, int left, int top,
                       int width, int height) {
    // The window must lie inside the source. Past the right edge the index would run on into the
    // next row. In a source 400 wide, the pixel at x 100, y 80 has index 32100.
    std::vector<std::uint8_t> cut;
    for (int y = top; y < top + height; ++y) {
        for (int x = left; x < left + width; ++x) {
            cut.push_back(pixels[static_cast<std::size_t>(y) * fullWidth + x]);
        }
    }
    return VexaBitmapImage::fromGray(width, height, cut);
}

VexaBitmapImage blank(int width, int height, std::uint8_t value) {
    return VexaBitmapImage::fromGray(
        width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height, value));
}

// Gives the line a default box and full confidence, so ladder tests can compare whole results by
// their text.
VexaOCRResult resultWith(const std::string& text) {
    return VexaOCRResult{{VexaOCRLine{text, {}, 1.0f}}};
}

}  // namespace

// Both levels must find the text as one line. The exact boxes may differ between them, so position
// is checked with tolerances around the centre.
TEST(VexaVisionTextRecognition, ReadsTheTextOfAnImageAtBothLevels) {
    const auto image = fixture("hello-42.png");
    for (const bool accurate : {true, false}) {
        const auto result = VexaVisionServices::recognizeText(image, {"en-US"}, accurate);
        ASSERT_EQ(result.lines.size(), 1u) << accurate;
        EXPECT_NE(result.fullText().find("HELLO 42"), std::string::npos) << result.fullText();
        const auto& line = result.lines.front();
        EXPECT_GT(line.confidence, 0.5f);
        EXPECT_LE(line.confidence, 1.0f);
        // Centred text: the box sits around the middle, in lower-left based unit coordinates.
        EXPECT_GT(line.boundingBox.x, 0.1);
        EXPECT_LT(line.boundingBox.x + line.boundingBox.width, 0.9);
        EXPECT_GT(line.boundingBox.y, 0.1);
        EXPECT_LT(line.boundingBox.y + line.boundingBox.height, 0.9);
        EXPECT_NEAR(line.boundingBox.x + line.boundingBox.width / 2, 0.5, 0.1);
        EXPECT_NEAR(line.boundingBox.y + line.boundingBox.height / 2, 0.5, 0.15);
    }
}

TEST(VexaVisionTextRecognition, ReadsTurkishLettersAndSeveralLinesInOrder) {
    // An empty language list is accepted and still reads Turkish letters. The calls below use
    // two-letter, three-letter and regional codes, which all have to be understood.
    const auto turkish = VexaVisionServices::recognizeText(fixture("turkish-words.png"), {}, true);
    EXPECT_EQ(turkish.fullText(), "GÜNEŞLİ ÇİÇEK");

    const auto twoLines =
        VexaVisionServices::recognizeText(fixture("two-lines.png"), {"en", "tr"}, true);
    ASSERT_EQ(twoLines.lines.size(), 2u);
    EXPECT_EQ(twoLines.fullText(), "FIRST LINE\nSECOND LINE");
    // With y counted upwards, the line that is read first has the greater y.
    EXPECT_GT(twoLines.lines[0].boundingBox.y, twoLines.lines[1].boundingBox.y);  // first on top

    const auto transparent =
        VexaVisionServices::recognizeText(fixture("hello-42-transparent.png"), {"eng"}, false);
    EXPECT_NE(transparent.fullText().find("HELLO 42"), std::string::npos) << transparent.fullText();

    const auto small =
        VexaVisionServices::recognizeText(fixture("small-sentence.png"), {"en"}, true);
    EXPECT_NE(small.fullText().find("quick brown fox"), std::string::npos) << small.fullText();
}

TEST(VexaVisionTextRecognition, ImageWithoutTextGivesNoLines) {
    // A white picture and one without pixels are treated alike: an empty result, not an error.
    for (const auto& image : {blank(200, 80, 255), VexaBitmapImage()}) {
        const auto result = VexaVisionServices::recognizeText(image, {"en"}, true);
        EXPECT_TRUE(result.lines.empty());
        EXPECT_EQ(result.fullText(), "");
    }
}

TEST(VexaVisionTextRecognition, LanguagesThatCannotBeLoadedFailEveryAttempt) {
    const auto image = fixture("hello-42.png");
    // The empty name is an entry in the list and fails, unlike an empty list. Names with path
    // parts must end in the same kind of error as an unknown language.
    for (const std::string language : {"xx", "../../etc/passwd", "en/../../x", ""}) {
        try {
            VexaVisionServices::recognizeText(image, {language}, true);
            ADD_FAILURE() << "no error for " << language;
        } catch (const VexaVisionError& error) {
            EXPECT_EQ(error.domain(), "Tesseract") << language;
        }
    }
}

// The ladder has three steps whichever level it starts from. Starting at fast, the last step
// repeats the second, because both the level and the flag already have their final values.
TEST(VexaVisionTextRecognition, LadderTriesAskedLevelThenProcessorThenFast) {
    struct Case {
        bool accurate;
        int failures;  // attempts that fail before one succeeds
        std::vector<VexaRecognitionAttempt> tried;
    };
    using Level = VexaRecognitionLevel;
    const Case cases[] = {
        {true, 0, {{Level::accurate, false}}},
        {true, 1, {{Level::accurate, false}, {Level::accurate, true}}},
        {true, 2, {{Level::accurate, false}, {Level::accurate, true}, {Level::fast, true}}},
        {false, 2, {{Level::fast, false}, {Level::fast, true}, {Level::fast, true}}},
    };
    for (const auto& c : cases) {
        std::vector<VexaRecognitionAttempt> tried;
        const auto result =
            VexaVisionServices::runRecognitionLadder(c.accurate, [&](const auto& attempt) {
                tried.push_back(attempt);
                // The attempt is recorded before this check, so the size includes the current one.
                // With one failure, the first call sees 1 and throws, and the second sees 2 and
                // returns.
                if (static_cast<int>(tried.size()) <= c.failures) {
                    throw VexaVisionError("Tesseract", 2, "attempt failed");
                }
                return resultWith("text");
            });
        EXPECT_EQ(result, resultWith("text"));
        EXPECT_EQ(tried, c.tried) << c.accurate << " " << c.failures;
    }
}

TEST(VexaVisionTextRecognition, LadderThrowsTheErrorOfTheLastAttempt) {
    int attempts = 0;
    try {
        // The return type is spelled out because a body that only throws would be deduced as void.
        // Each error carries its attempt number, so code 3 proves that the last error comes out
        // and not the first.
        VexaVisionServices::runRecognitionLadder(true, [&](const auto&) -> VexaOCRResult {
            ++attempts;
            throw VexaVisionError("Tesseract", attempts, "attempt " + std::to_string(attempts));
        });
        ADD_FAILURE() << "no error";
    } catch (const VexaVisionError& error) {
        EXPECT_EQ(error.code(), 3);
        EXPECT_EQ(error.localizedDescription(), "attempt 3");
    }
    EXPECT_EQ(attempts, 3);
}

// Line feeds go between lines only, so there is none at the end, and an empty result gives empty
// text.
TEST(VexaVisionTextRecognition, FullTextJoinsLinesWithSingleLineFeeds) {
    const VexaOCRResult three{{{"one", {}, 1}, {"two", {}, 1}, {"three", {}, 1}}};
    EXPECT_EQ(three.fullText(), "one\ntwo\nthree");
    EXPECT_EQ(VexaOCRResult{}.fullText(), "");
}

TEST(VexaVisionImages, UnreadableImagesAndWrongSizesFail) {
    EXPECT_THROW(VexaBitmapImage::fromFile(kFixtures / "missing.png"), VexaVisionError);
    const std::string notAnImage = "plain text, not an image";
    EXPECT_THROW(VexaBitmapImage::fromEncoded(std::as_bytes(std::span(notAnImage))),
                 VexaVisionError);
    // A buffer of 15 bytes for 16 pixels is a mistake of the caller and raises a different
    // exception type than unreadable image data. Zero by zero with no bytes fits and gives an
    // empty image.
    EXPECT_THROW(VexaBitmapImage::fromGray(4, 4, std::vector<std::uint8_t>(15)),
                 std::invalid_argument);
    EXPECT_TRUE(VexaBitmapImage::fromGray(0, 0, {}).isEmpty());

    const std::string png = vexa_test::readFile(kFixtures / "hello-42.png");
    const auto decoded = VexaBitmapImage::fromEncoded(std::as_bytes(std::span(png)));
    EXPECT_EQ(decoded.width(), 320);
    EXPECT_EQ(decoded.height(), 80);
}

TEST(VexaVisionFeaturePrint, AlikeImagesAreCloserThanDifferentOnes) {
    const auto hello = VexaVisionServices::featurePrint(fixture("hello-42.png"));
    const auto helloAgain = VexaVisionServices::featurePrint(fixture("hello-42-transparent.png"));
    const auto turkish = VexaVisionServices::featurePrint(fixture("turkish-words.png"));
    // The noise has the same size as the hello picture, so its greater distance comes from content
    // and not from dimensions.
    const auto noisy =
        VexaVisionServices::featurePrint(VexaBitmapImage::fromGray(320, 80, noise(320, 80, 7)));

    // The checks build an order: a picture is at distance 0 from itself, near its transparent
    // variant, further from other text and furthest from noise. Only one fixed threshold is used;
    // the rest are relations.
    EXPECT_FLOAT_EQ(hello.distance(hello), 0.0f);
    EXPECT_LT(hello.distance(helloAgain), 0.2f);
    EXPECT_LT(hello.distance(helloAgain), hello.distance(turkish));
    EXPECT_LT(hello.distance(turkish), hello.distance(noisy));
    EXPECT_FLOAT_EQ(hello.distance(turkish), turkish.distance(hello));
}

TEST(VexaVisionFeaturePrint, ImageWithoutPixelsHasNoFeaturePrint) {
    try {
        VexaVisionServices::featurePrint(VexaBitmapImage());
        ADD_FAILURE() << "no error";
    } catch (const VexaVisionError& error) {
        EXPECT_EQ(error.domain(), "VexaVisionServices");
        EXPECT_EQ(error.code(), 1);
        EXPECT_EQ(error.localizedDescription(), "Could not compute image feature print.");
    }
    // One colour still has a print: it describes a flat image.
    EXPECT_NO_THROW(VexaVisionServices::featurePrint(blank(10, 10, 128)));
}

TEST(VexaVisionTranslationalOffset, FindsTheShiftThatLaysOneImageOntoTheOther) {
    constexpr int kWidth = 400, kHeight = 300;
    const auto scene = noise(kWidth, kHeight, 42);
    // This window stays fixed while the other one moves over the same scene, so the true shift is
    // known exactly. The expected x is left minus 100 and the expected y is 80 minus top.
    const auto from = window(scene, kWidth, 100, 80, 200, 150);
    struct Case {
        int left, top;  // where `to` is cut from the scene
        VexaImageOffset want;
    };
    // In the last case the offsets are 63 - 100 = -37 and 80 - 111 = -31. The windows still share
    // 163 by 119 pixels, which is enough to align on.
    const Case cases[] = {
        {100, 80, {0, 0}},
        // `to` starts 10 to the right: its content must move 10 to the right to lie on `from`.
        {110, 80, {10, 0}},
        {90, 80, {-10, 0}},
        // `to` starts 7 lower: its content moves down, which is -7 with y upwards.
        {100, 87, {0, -7}},
        {63, 111, {-37, -31}},
    };
    for (const auto& c : cases) {
        const auto to = window(scene, kWidth, c.left, c.top, 200, 150);
        EXPECT_EQ(VexaVisionServices::translationalOffset(from, to), c.want)
            << c.left << "," << c.top;
    }
}

// A flat picture matches equally well at any shift, and an empty one has nothing to match. Both
// must give zero rather than an arbitrary offset or an error.
TEST(VexaVisionTranslationalOffset, NothingToAlignOnGivesNoShift) {
    const auto textured = VexaBitmapImage::fromGray(64, 64, noise(64, 64, 1));
    EXPECT_EQ(VexaVisionServices::translationalOffset(textured, blank(64, 64, 200)),
              (VexaImageOffset{0, 0}));
    EXPECT_EQ(VexaVisionServices::translationalOffset(VexaBitmapImage(), textured),
              (VexaImageOffset{0, 0}));
}
