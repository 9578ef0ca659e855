// Image analysis for sibling apps: text recognition (Tesseract, English and Turkish), a feature
// print that tells how alike two images look, and the shift that lays one image onto another.
// Stateless; every call blocks its thread, so callers run it off the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "VexaKit/Localization/VexaPlainError.hpp"

struct Pix;

// A failure of the image analysis: `domain` names who reported it ("VexaVisionServices" for
// this code's own errors, "Leptonica" for image decoding, "Tesseract" for recognition).
class VexaVisionError : public VexaPlainError {
public:
    VexaVisionError(std::string domain, int code, const std::string& description);

    const std::string& domain() const { return domain_; }
    int code() const { return code_; }
    using VexaPlainError::localizedDescription;
    std::string localizedDescription() const { return what(); }

    static constexpr int kFeaturePrintUnavailable = 1;

private:
    std::string domain_;
    int code_;
};

// A decoded bitmap; copies share the pixels, which never change. The default one is empty.
class VexaBitmapImage {
public:
    VexaBitmapImage() = default;

    // PNG, JPEG, TIFF, BMP, GIF or WebP from a file or from memory. Throws VexaVisionError.
    static VexaBitmapImage fromFile(const std::filesystem::path& file);
    static VexaBitmapImage fromEncoded(std::span<const std::byte> bytes);
    // 8-bit grey pixels, row by row from the top; 0 by 0 gives the empty image.
    // Throws std::invalid_argument when the pixel count does not match.
    static VexaBitmapImage fromGray(int width, int height, std::span<const std::uint8_t> pixels);

    int width() const;
    int height() const;
    bool isEmpty() const { return !pix_; }

    // The Leptonica image (not owned by the caller); null when empty.
    Pix* pix() const { return pix_.get(); }

private:
    explicit VexaBitmapImage(Pix* adopted);
    std::shared_ptr<Pix> pix_;
};

// A rectangle in normalized image coordinates: 0 to 1 on each axis, origin at the lower left.
struct VexaNormalizedRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const VexaNormalizedRect&) const = default;
};

struct VexaOCRLine {
    std::string text;
    VexaNormalizedRect boundingBox;
    float confidence = 0;  // 0 to 1
    bool operator==(const VexaOCRLine&) const = default;
};

struct VexaOCRResult {
    std::vector<VexaOCRLine> lines;  // in reading order

    // The lines' texts joined with line feeds.
    std::string fullText() const;
    bool operator==(const VexaOCRResult&) const = default;
};

// A compact description of an image's look; a smaller distance means more alike images.
struct VexaImageFeaturePrint {
    std::vector<float> elements;

    // Euclidean distance: 0 for the same look, up to 2 for opposite ones.
    float distance(const VexaImageFeaturePrint& other) const;
    bool operator==(const VexaImageFeaturePrint&) const = default;
};

// A shift in pixels: x to the right, y upwards (the lower-left origin of the bounding boxes).
struct VexaImageOffset {
    double dx = 0;
    double dy = 0;
    bool operator==(const VexaImageOffset&) const = default;
};

enum class VexaRecognitionLevel { fast, accurate };

// One step of the recognition ladder.
struct VexaRecognitionAttempt {
    VexaRecognitionLevel level = VexaRecognitionLevel::accurate;
    bool processorOnly = false;
    bool operator==(const VexaRecognitionAttempt&) const = default;
};

namespace VexaVisionServices {

// Recognizes the text of the image, trying in turn: the asked level, the same level on the
// processor only, the fast level on the processor only; the first to succeed wins, and when
// all fail the last error is thrown. `languages` are language codes ("en", "tr-TR", or the
// recognizer's own "eng", "tur"); none means English and Turkish. An image without text gives
// no lines. Throws VexaVisionError.
VexaOCRResult recognizeText(const VexaBitmapImage& image, const std::vector<std::string>& languages,
                            bool accurate);

// The ladder alone: runs `attempt` for each step until one returns.
VexaOCRResult runRecognitionLadder(
    bool accurate, const std::function<VexaOCRResult(const VexaRecognitionAttempt&)>& attempt);

// Throws VexaVisionError (domain "VexaVisionServices", code 1) when the image has no pixels.
VexaImageFeaturePrint featurePrint(const VexaBitmapImage& image);

// The shift that, applied to `to`, lays it onto `from`. (0, 0) when either image has nothing
// to align on (empty or of one colour).
VexaImageOffset translationalOffset(const VexaBitmapImage& from, const VexaBitmapImage& to);

}  // namespace VexaVisionServices
