/*
 * Turns image files or raw grey pixels into shared bitmaps, then reads their text, reduces them to
 * comparable prints or finds the shift between two of them. Recognition, prints and alignment each
 * work on an 8-bit grey copy, so colour and transparency are settled in one place. Text goes from
 * language codes to recognizer names and then through a ladder of attempts, each with its own
 * recognizer. Alignment searches small versions of both images first and refines the result at
 * each larger size. Library failures become VexaVisionError; the only state kept between calls is
 * a one-time log setting and a constant language table.
 */
#include "VexaKit/Vision/VexaVisionServices.hpp"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>

namespace {

constexpr std::string_view kOwnDomain = "VexaVisionServices";
constexpr std::string_view kImageDomain = "Leptonica";
constexpr std::string_view kRecognizerDomain = "Tesseract";

// Codes count separately in each domain: 1 is an unreadable image under Leptonica but an
// unavailable language under Tesseract. Since it does not return, callers may use the checked
// pointer right after the call.
[[noreturn]] void fail(std::string_view domain, int code, const std::string& description) {
    throw VexaVisionError(std::string(domain), code, description);
}

// pixDestroy wants the address of a pointer so that it can null it; here that is only the
// parameter's own copy. The same deleter serves the unique handles below and the shared pointer in
// VexaBitmapImage.
struct PixDestroyer {
    void operator()(Pix* pix) const { pixDestroy(&pix); }
};
using PixHandle = std::unique_ptr<Pix, PixDestroyer>;

// Leptonica reports every failure on standard error as well; the errors reach callers here.
void quietImageLibrary() {
    // The severity is one setting for the whole process, so it is set once, however many threads
    // load images at the same time.
    static std::once_flag once;
    std::call_once(once, [] { setMsgSeverity(L_SEVERITY_NONE); });
}

// An 8-bit grey copy; transparent parts count as white, as they show on a light background.
PixHandle grayCopy(Pix* pix) {
    PixHandle opaque;
    // Only a 32-bit image with four samples per pixel carries alpha. The blended image is held in
    // `opaque` to the end of the function, because `pix` then merely borrows it for the conversion
    // below.
    if (pixGetDepth(pix) == 32 && pixGetSpp(pix) == 4) {
        opaque.reset(pixAlphaBlendUniform(pix, 0xffffff00));
        if (!opaque) fail(kImageDomain, 2, "The image could not be converted.");
        pix = opaque.get();
    }
    // The 0 asks for a result without a colormap, so each byte read later is a grey value and not
    // an index into a palette.
    PixHandle gray(pixConvertTo8(pix, 0));
    if (!gray) fail(kImageDomain, 2, "The image could not be converted.");
    return gray;
}

// A grey image as plain numbers for the registration search.
struct GrayPlane {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // rows from the top

    // Does no range check: callers must keep x below width and y below height.
    std::uint8_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

GrayPlane planeOf(const VexaBitmapImage& image) {
    const PixHandle gray = grayCopy(image.pix());
    GrayPlane plane{pixGetWidth(gray.get()), pixGetHeight(gray.get()), {}};
    plane.pixels.reserve(static_cast<std::size_t>(plane.width) *
                         static_cast<std::size_t>(plane.height));
    const l_uint32* data = pixGetData(gray.get());
    // Rows are padded to whole 32-bit words, so the step between rows is not the width: a row of 5
    // grey pixels takes 2 words, or 8 bytes. GET_DATA_BYTE also takes care of the byte order
    // within a word.
    const int wordsPerLine = pixGetWpl(gray.get());
    for (int y = 0; y < plane.height; ++y) {
        const l_uint32* line = data + static_cast<std::ptrdiff_t>(y) * wordsPerLine;
        for (int x = 0; x < plane.width; ++x) {
            plane.pixels.push_back(static_cast<std::uint8_t>(GET_DATA_BYTE(line, x)));
        }
    }
    return plane;
}

// Each pixel the mean of a 2 by 2 block.
GrayPlane halved(const GrayPlane& plane) {
    // An odd last column or row is dropped: 135 rows become 67. The loops below therefore never
    // read past the edge of the larger plane.
    GrayPlane half{plane.width / 2, plane.height / 2, {}};
    half.pixels.reserve(static_cast<std::size_t>(half.width) *
                        static_cast<std::size_t>(half.height));
    for (int y = 0; y < half.height; ++y) {
        for (int x = 0; x < half.width; ++x) {
            const int sum = plane.at(2 * x, 2 * y) + plane.at(2 * x + 1, 2 * y) +
                            plane.at(2 * x, 2 * y + 1) + plane.at(2 * x + 1, 2 * y + 1);
            // Adding 2 rounds to the nearest value instead of down: a sum of 6 gives 2, not 1. The
            // largest sum, 1020, gives 255, so the result fits a byte.
            half.pixels.push_back(static_cast<std::uint8_t>((sum + 2) / 4));
        }
    }
    return half;
}

// An empty plane counts as uniform, since all_of is true for no elements and front() is then not
// reached.
bool isUniform(const GrayPlane& plane) {
    return std::all_of(plane.pixels.begin(), plane.pixels.end(),
                       [&](std::uint8_t value) { return value == plane.pixels.front(); });
}

// Normalized cross-correlation of `a` with `b` moved by (sx, sy), over the part where they
// overlap; absent when the overlap is too small or flat to compare.
std::optional<double> correlation(const GrayPlane& a, const GrayPlane& b, int sx, int sy) {
    // The overlap is in the coordinates of `a`; the pixel of `b` under (x, y) is (x - sx, y - sy).
    // With both 100 wide and sx = 30, columns 30 to 99 of `a` meet columns 0 to 69 of `b`; with sx
    // = -30, columns 0 to 69 of `a` meet 30 to 99 of `b`.
    const int left = std::max(0, sx);
    const int top = std::max(0, sy);
    const int right = std::min(a.width, b.width + sx);
    const int bottom = std::min(a.height, b.height + sy);
    if (right <= left || bottom <= top) return std::nullopt;
    const long long count = static_cast<long long>(right - left) * (bottom - top);
    const long long smaller = std::min(static_cast<long long>(a.width) * a.height,
                                       static_cast<long long>(b.width) * b.height);
    // At least a quarter of the smaller image must overlap, or a thin strip could match by chance
    // and win. Two 64 by 64 planes shifted by (32, 32) share 1024 of 4096 pixels, which is just
    // enough.
    if (count * 4 < smaller) return std::nullopt;

    double sumA = 0, sumB = 0, sumAA = 0, sumBB = 0, sumAB = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const double va = a.at(x, y);
            const double vb = b.at(x - sx, y - sy);
            sumA += va;
            sumB += vb;
            sumAA += va * va;
            sumBB += vb * vb;
            sumAB += va * vb;
        }
    }
    const double n = static_cast<double>(count);
    // Both variances and the numerator below carry the same factor n squared, which cancels in the
    // quotient. For a = {0, 10} and b = {0, 20}, the variances are 100 and 400 and the numerator
    // is 200, so the result is 200 / 200 = 1: a difference in contrast does not lower the score.
    const double varianceA = n * sumAA - sumA * sumA;
    const double varianceB = n * sumBB - sumB * sumB;
    if (varianceA <= 0 || varianceB <= 0) return std::nullopt;
    return (n * sumAB - sumA * sumB) / std::sqrt(varianceA * varianceB);
}

struct Shift {
    int x = 0;
    int y = 0;
};

// The best shift within `radius` of `center`; ties go to the shift closest to no shift.
std::optional<Shift> bestShift(const GrayPlane& a, const GrayPlane& b, Shift center, int radiusX,
                               int radiusY) {
    // Tries each shift in the window, so the cost grows with the window's area times the overlap.
    // The result is absent only when no shift in the window could be scored.
    std::optional<Shift> best;
    double bestScore = -std::numeric_limits<double>::infinity();
    long long bestLength = 0;
    for (int sy = center.y - radiusY; sy <= center.y + radiusY; ++sy) {
        for (int sx = center.x - radiusX; sx <= center.x + radiusX; ++sx) {
            const auto score = correlation(a, b, sx, sy);
            if (!score) continue;
            // Squared distance from (0, 0), not from `center`: in a repeating pattern where (1, 0)
            // and (5, 0) score the same, (1, 0) wins.
            const long long length =
                static_cast<long long>(sx) * sx + static_cast<long long>(sy) * sy;
            if (*score > bestScore || (*score == bestScore && length < bestLength)) {
                best = Shift{sx, sy};
                bestScore = *score;
                bestLength = length;
            }
        }
    }
    return best;
}

// Tesseract's name for a language code: "en", "en-US" and "eng" all give "eng".
std::string recognizerLanguage(std::string_view code) {
    // The transparent comparator std::less<> lets find() take a string_view without building a
    // string for each lookup.
    static const std::map<std::string, std::string, std::less<>> kNames{
        {"ar", "ara"},          {"az", "aze"},    {"bg", "bul"}, {"ca", "cat"},
        {"cs", "ces"},          {"da", "dan"},    {"de", "deu"}, {"el", "ell"},
        {"en", "eng"},          {"es", "spa"},    {"fa", "fas"}, {"fi", "fin"},
        {"fr", "fra"},          {"he", "heb"},    {"hi", "hin"}, {"hr", "hrv"},
        {"hu", "hun"},          {"id", "ind"},    {"it", "ita"}, {"ja", "jpn"},
        {"ko", "kor"},          {"ms", "msa"},    {"nb", "nor"}, {"nl", "nld"},
        {"no", "nor"},          {"pl", "pol"},    {"pt", "por"}, {"ro", "ron"},
        {"ru", "rus"},          {"sk", "slk"},    {"sv", "swe"}, {"th", "tha"},
        {"tr", "tur"},          {"uk", "ukr"},    {"vi", "vie"}, {"zh-hans", "chi_sim"},
        {"zh-hant", "chi_tra"}, {"zh", "chi_sim"}};

    std::string lower;
    for (const char c : code) {
        // Converts ASCII letters only, whatever the locale, and treats both separators alike:
        // "EN_us" becomes "en-us".
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : (c == '_' ? '-' : c));
    }
    // Only letters and separators: the name becomes part of a data file's path.
    const bool plain = !lower.empty() && std::all_of(lower.begin(), lower.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || c == '-';
    });
    // Refuses an empty code as well as digits, dots, slashes and the plus sign, which would split
    // one name into two in the joined list.
    if (!plain) {
        fail(kRecognizerDomain, 1,
             "The recognition language \"" + std::string(code) + "\" is not available.");
    }
    // Drops the last part of the tag until a name is found: "zh-hant-tw" is shortened to "zh-hant"
    // and gives "chi_tra", while "zh-tw" falls back to "zh" and gives "chi_sim". `tag` is a view
    // into `lower`, which must stay unchanged during the loop.
    for (std::string_view tag = lower; !tag.empty();) {
        if (const auto found = kNames.find(tag); found != kNames.end()) return found->second;
        const auto dash = tag.rfind('-');
        if (dash == std::string_view::npos) break;
        tag = tag.substr(0, dash);
    }
    // Tesseract's own names ("eng", "chi_sim") pass as they are.
    std::string own = lower;
    // Undoes the separator change above, so "chi_sim", which became "chi-sim", is itself again. An
    // unknown code passes here too; the recognizer's Init decides whether it can be loaded.
    std::replace(own.begin(), own.end(), '-', '_');
    return own;
}

// Removes duplicates after the mapping and keeps the order of first use: "en", "tr-TR", "eng" give
// "eng+tur". One unacceptable code fails the whole list.
std::string recognizerLanguages(const std::vector<std::string>& languages) {
    std::vector<std::string> names;
    for (const auto& code : languages) {
        std::string name = recognizerLanguage(code);
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    if (names.empty()) return "eng+tur";
    std::string joined;
    for (const auto& name : names) joined += (joined.empty() ? "" : "+") + name;
    return joined;
}

// GetUTF8Text returns an array made with new[], which the default deleter of unique_ptr<char>
// would free with the wrong form of delete.
struct TextDeleter {
    void operator()(char* text) const { delete[] text; }
};

// Small images are read at twice their size at the accurate level: the recognizer reads
// letters best when they are some 20 to 40 pixels tall.
constexpr int kUpscaleBelow = 1600;

// Builds a new recognizer for each attempt, so a retry or another thread inherits nothing from an
// earlier one, at the price of loading the language data again.
VexaOCRResult recognizeOnce(const VexaBitmapImage& image, const std::string& languages,
                            const VexaRecognitionAttempt& attempt) {
    // Tesseract runs on the processor alone, so a processor-only attempt is a plain retry.
    const bool accurate = attempt.level == VexaRecognitionLevel::accurate;
    // The two lists are matched by position, so an entry added to one needs its partner in the
    // other. They go in through Init so that they already hold while the languages load.
    const std::vector<std::string> names{"debug_file", "tessedit_do_invert"};
    const std::vector<std::string> values{"/dev/null", accurate ? "1" : "0"};

    tesseract::TessBaseAPI recognizer;
    if (recognizer.Init(nullptr, languages.c_str(), tesseract::OEM_LSTM_ONLY, nullptr, 0, &names,
                        &values, false) != 0) {
        fail(kRecognizerDomain, 1,
             "The recognition languages \"" + languages + "\" could not be loaded.");
    }
    recognizer.SetPageSegMode(tesseract::PSM_AUTO);

    PixHandle prepared = grayCopy(image.pix());
    // Goes by the longer side: 1599 by 900 is read at 3198 by 1800, while 1600 by 900 stays as it
    // is.
    if (accurate &&
        std::max(pixGetWidth(prepared.get()), pixGetHeight(prepared.get())) < kUpscaleBelow) {
        PixHandle larger(pixScale(prepared.get(), 2.0f, 2.0f));
        if (!larger) fail(kImageDomain, 2, "The image could not be converted.");
        prepared = std::move(larger);
    }
    const int width = pixGetWidth(prepared.get());
    const int height = pixGetHeight(prepared.get());
    // SetSourceResolution acts on the image already set, so it has to come after SetImage and
    // before Recognize. 144 is twice the customary 72 dots per inch; 288 doubles it again for the
    // enlarged image.
    recognizer.SetImage(prepared.get());
    // Images without a stated resolution are taken as screen captures at 2x.
    if (pixGetXRes(image.pix()) <= 0) recognizer.SetSourceResolution(accurate ? 288 : 144);
    if (recognizer.Recognize(nullptr) != 0) {
        fail(kRecognizerDomain, 2, "The text of the image could not be recognized.");
    }

    VexaOCRResult result;
    // The caller owns the iterator, which reads the recognizer's results. Declared after
    // `recognizer`, it is destroyed before it.
    const std::unique_ptr<tesseract::ResultIterator> lines(recognizer.GetIterator());
    if (!lines || lines->Empty(tesseract::RIL_TEXTLINE)) return result;
    do {
        const std::unique_ptr<char, TextDeleter> raw(lines->GetUTF8Text(tesseract::RIL_TEXTLINE));
        // In a do-while loop, continue jumps to the condition, so Next still moves on to the
        // following line.
        if (!raw) continue;
        std::string text = raw.get();
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        if (text.empty()) continue;
        int left = 0, top = 0, right = 0, bottom = 0;
        // The box comes in pixels of the prepared image with y downwards. In an image 200 high, a
        // line from 20 to 50 gets y = 1 - 50 / 200 = 0.75 and height 0.15. Dividing by the
        // prepared size also cancels the enlargement.
        lines->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom);
        const double w = width, h = height;
        result.lines.push_back(VexaOCRLine{
            .text = std::move(text),
            .boundingBox = {left / w, 1.0 - bottom / h, (right - left) / w, (bottom - top) / h},
            .confidence =
                std::clamp(lines->Confidence(tesseract::RIL_TEXTLINE) / 100.0f, 0.0f, 1.0f),
        });
    } while (lines->Next(tesseract::RIL_TEXTLINE));
    return result;
}

// A print has 32 * 32 = 1024 elements. Prints made with different sides do not compare
// meaningfully, as their elements stand for different places.
constexpr int kFeaturePrintSide = 32;

}  // namespace

VexaVisionError::VexaVisionError(std::string domain, int code, const std::string& description)
    : VexaPlainError(description), domain_(std::move(domain)), code_(code) {}

// Takes over the caller's reference, which must not be destroyed elsewhere. The shared pointer
// runs the deleter even if its own allocation fails.
VexaBitmapImage::VexaBitmapImage(Pix* adopted) : pix_(adopted, PixDestroyer{}) {}

VexaBitmapImage VexaBitmapImage::fromFile(const std::filesystem::path& file) {
    quietImageLibrary();
    Pix* pix = pixRead(file.c_str());
    if (!pix) fail(kImageDomain, 1, "The image \"" + file.string() + "\" could not be read.");
    return VexaBitmapImage(pix);
}

VexaBitmapImage VexaBitmapImage::fromEncoded(std::span<const std::byte> bytes) {
    quietImageLibrary();
    // No bytes are a failure here, unlike in fromGray, where a zero side gives the empty image.
    Pix* pix = bytes.empty()
                   ? nullptr
                   : pixReadMem(reinterpret_cast<const l_uint8*>(bytes.data()), bytes.size());
    if (!pix) fail(kImageDomain, 1, "The image data could not be read.");
    return VexaBitmapImage(pix);
}

VexaBitmapImage VexaBitmapImage::fromGray(int width, int height,
                                          std::span<const std::uint8_t> pixels) {
    // Negative sides are ruled out before the casts, which would wrap them: -1 by -1 would come
    // out as 1 and match a single pixel.
    if (width < 0 || height < 0 ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        throw std::invalid_argument("The pixel count does not match the image size.");
    }
    if (width == 0 || height == 0) return VexaBitmapImage();
    quietImageLibrary();
    Pix* pix = pixCreate(width, height, 8);
    if (!pix) fail(kImageDomain, 2, "The image could not be created.");
    // Hands the image to its owner before the pixels are filled in.
    VexaBitmapImage image(pix);
    l_uint32* data = pixGetData(pix);
    const int wordsPerLine = pixGetWpl(pix);
    for (int y = 0; y < height; ++y) {
        l_uint32* line = data + static_cast<std::ptrdiff_t>(y) * wordsPerLine;
        for (int x = 0; x < width; ++x) {
            SET_DATA_BYTE(line, x, pixels[static_cast<std::size_t>(y) * width + x]);
        }
    }
    return image;
}

int VexaBitmapImage::width() const { return pix_ ? pixGetWidth(pix_.get()) : 0; }

int VexaBitmapImage::height() const { return pix_ ? pixGetHeight(pix_.get()) : 0; }

std::string VexaOCRResult::fullText() const {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i].text;
    }
    return text;
}

// Missing elements count as 0, so prints of unequal length can be compared. A print of unit length
// is at distance 1 from an empty one and at 2 from its own negative.
float VexaImageFeaturePrint::distance(const VexaImageFeaturePrint& other) const {
    const std::size_t count = std::max(elements.size(), other.elements.size());
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double a = i < elements.size() ? elements[i] : 0.0;
        const double b = i < other.elements.size() ? other.elements[i] : 0.0;
        sum += (a - b) * (a - b);
    }
    return static_cast<float>(std::sqrt(sum));
}

namespace VexaVisionServices {

VexaOCRResult runRecognitionLadder(
    bool accurate, const std::function<VexaOCRResult(const VexaRecognitionAttempt&)>& attempt) {
    const VexaRecognitionLevel asked =
        accurate ? VexaRecognitionLevel::accurate : VexaRecognitionLevel::fast;
    // For the fast level the last two steps are identical, so it amounts to one try and two
    // retries.
    const VexaRecognitionAttempt ladder[] = {
        {asked, false}, {asked, true}, {VexaRecognitionLevel::fast, true}};
    std::exception_ptr lastError;
    for (const auto& step : ladder) {
        try {
            return attempt(step);
        } catch (const VexaVisionError&) {
            // Only vision errors lead to the next step; an exception of another type leaves at
            // once. The pointer keeps the error alive after the handler ends.
            lastError = std::current_exception();
        }
    }
    // Reached only after each step has thrown, so `lastError` is set, as rethrow_exception
    // requires.
    std::rethrow_exception(lastError);
}

VexaOCRResult recognizeText(const VexaBitmapImage& image, const std::vector<std::string>& languages,
                            bool accurate) {
    // Resolved before the empty check and outside the ladder: a bad code is reported even for an
    // empty image, and is not retried.
    const std::string names = recognizerLanguages(languages);
    if (image.isEmpty()) return {};
    return runRecognitionLadder(accurate, [&](const VexaRecognitionAttempt& attempt) {
        return recognizeOnce(image, names, attempt);
    });
}

VexaImageFeaturePrint featurePrint(const VexaBitmapImage& image) {
    if (image.isEmpty()) {
        fail(kOwnDomain, VexaVisionError::kFeaturePrintUnavailable,
             "Could not compute image feature print.");
    }
    const PixHandle gray = grayCopy(image.pix());
    // Both sides are forced to 32 whatever the proportions, so images of any size give prints of
    // equal length.
    const PixHandle small(pixScaleToSize(gray.get(), kFeaturePrintSide, kFeaturePrintSide));
    if (!small) fail(kImageDomain, 2, "The image could not be converted.");

    VexaImageFeaturePrint print;
    print.elements.reserve(kFeaturePrintSide * kFeaturePrintSide);
    const l_uint32* data = pixGetData(small.get());
    const int wordsPerLine = pixGetWpl(small.get());
    for (int y = 0; y < kFeaturePrintSide; ++y) {
        const l_uint32* line = data + static_cast<std::ptrdiff_t>(y) * wordsPerLine;
        for (int x = 0; x < kFeaturePrintSide; ++x) {
            print.elements.push_back(static_cast<float>(GET_DATA_BYTE(line, x)));
        }
    }
    // Zero mean and unit length: the print describes shapes, not brightness or contrast.
    double mean = 0;
    // A picture half 100 and half 140 becomes -20 and 20; its length is sqrt(1024 * 400) = 640, so
    // the elements are -1/32 and 1/32. Half 50 and half 250 ends at the same values.
    for (const float value : print.elements) mean += value;
    mean /= static_cast<double>(print.elements.size());
    double length = 0;
    for (float& value : print.elements) {
        value = static_cast<float>(value - mean);
        length += static_cast<double>(value) * value;
    }
    length = std::sqrt(length);
    for (float& value : print.elements) {
        // An image of one grey has length 0 and gets an all-zero print instead of a division by
        // zero.
        value = length > 0 ? static_cast<float>(value / length) : 0.0f;
    }
    return print;
}

VexaImageOffset translationalOffset(const VexaBitmapImage& from, const VexaBitmapImage& to) {
    if (from.isEmpty() || to.isEmpty()) return {};
    // Index 0 holds the full size and each further index half the one before. Both lists grow
    // together, so a shift at one index has the same scale in both.
    std::vector<GrayPlane> fromLevels{planeOf(from)};
    std::vector<GrayPlane> toLevels{planeOf(to)};
    if (isUniform(fromLevels.front()) || isUniform(toLevels.front())) return {};

    // Halve both until the search over every shift at the top level is cheap.
    constexpr int kTopSide = 64;
    constexpr int kSmallestSide = 8;
    // Two 1920 by 1080 images go through 960 by 540 down to 60 by 33 and stop, six levels in all.
    // The second test stops earlier for narrow images, so that halving leaves no side under 8
    // pixels.
    while (true) {
        const GrayPlane& a = fromLevels.back();
        const GrayPlane& b = toLevels.back();
        if (std::max({a.width, a.height, b.width, b.height}) <= kTopSide) break;
        if (std::min({a.width, a.height, b.width, b.height}) < 2 * kSmallestSide) break;
        // `a` refers into the vector that grows here, so it must not be used after this line; `b`
        // stays valid until the next one.
        fromLevels.push_back(halved(a));
        toLevels.push_back(halved(b));
    }

    const GrayPlane& topA = fromLevels.back();
    const GrayPlane& topB = toLevels.back();
    // At 60 by 33 this tries shifts of up to 30 across and 16 down, 61 * 33 = 2013 in all.
    auto shift = bestShift(topA, topB, {0, 0}, std::min(topA.width, topB.width) / 2,
                           std::min(topA.height, topB.height) / 2);
    if (!shift) return {};
    // Starts one below the top level, ends at 0, and does not run at all when there is a single
    // level. A true shift of 15 shows as 7 or 8 one level up; doubled to 14 or 16, it is within
    // the 2 pixels searched around it.
    for (std::size_t level = fromLevels.size() - 1; level-- > 0;) {
        const auto refined =
            bestShift(fromLevels[level], toLevels[level], {shift->x * 2, shift->y * 2}, 2, 2);
        if (!refined) return {};
        shift = refined;
    }
    // `to` moved by the shift lies on `from`; y turns upwards.
    return {static_cast<double>(shift->x), static_cast<double>(-shift->y)};
}

}  // namespace VexaVisionServices
