/*
 * Checks the symbol table from both ends: its codepoints against the installed icon font, and the
 * names used in QML against its lookup. Together these tests cover the way from a name in a view
 * to a glyph on screen. They need the font at a fixed system path and the source tree on disk,
 * because the last test reads the QML files themselves.
 */
#include <gtest/gtest.h>

#include <QRawFont>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "Support/VexaTestPaths.hpp"
#include "VexaKit/Design/VexaSymbolTable.hpp"
#include "VexaKitUI/VexaDesignTestSupport.hpp"

namespace {

const char* const kMaterialFont =
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";

TEST(VexaSymbolTable, EveryGlyphExistsInTheIconFont) {
    VEXA_REQUIRE_GUI_APPLICATION();
    const QRawFont font(QString::fromUtf8(kMaterialFont), 24);
    // Stops here, since an invalid font would make each entry below fail as well and bury the
    // cause.
    ASSERT_TRUE(font.isValid()) << "the Material Design icons font is not installed";
    EXPECT_EQ(font.familyName().toStdString(), kVexaSymbolFontFamily);
    EXPECT_TRUE(font.supportsCharacter(QChar(kVexaSymbolPlaceholder)));
    std::set<std::string_view> names;
    for (const VexaSymbolEntry& entry : vexaSymbolEntries()) {
        SCOPED_TRACE(std::string(entry.name));
        EXPECT_TRUE(names.insert(entry.name).second) << "listed twice";
        EXPECT_TRUE(font.supportsCharacter(QChar(entry.codepoint)));
        // An entry mapped to the placeholder would look just like an unknown symbol.
        EXPECT_NE(entry.codepoint, kVexaSymbolPlaceholder);
    }
}

TEST(VexaSymbolTable, LooksUpWholeNamesOnly) {
    EXPECT_EQ(vexaSymbolCodepoint("exclamationmark.triangle.fill"), u'\ue002');
    EXPECT_EQ(vexaSymbolCodepoint("checkmark.circle.fill"), u'\ue86c');
    // An empty name, the beginning of a listed name, a different capital and a trailing blank:
    // none may match.
    for (const char* name : {"", "checkmark.circle", "Checkmark", "trash "}) {
        EXPECT_EQ(vexaSymbolCodepoint(name), std::nullopt) << name;
    }
}

// Every symbol a QML file names (`symbol: "…"`, also in a conditional) has a glyph, so no view
// ships a placeholder.
TEST(VexaSymbolTable, EverySymbolTheQmlSourcesNameIsInTheTable) {
    const std::filesystem::path root =
        vexa_test::sourceDirectory();
    // The word boundary keeps out longer property names that merely end in "symbol".
    const std::regex symbolLine(R"(\bsymbol\s*:)");
    const std::regex quoted(R"re("([^"]*)")re");
    int symbolLines = 0;
    for (const char* folder : {"Sources", "Tests/Tools"}) {
        for (const auto& file : std::filesystem::recursive_directory_iterator(root / folder)) {
            if (file.path().extension() != ".qml") continue;
            std::ifstream in(file.path());
            std::string line;
            int number = 0;
            while (std::getline(in, line)) {
                ++number;
                if (!std::regex_search(line, symbolLine)) continue;
                ++symbolLines;
                // Takes each quoted string on the line, so `symbol: open ? "a" : "b"` has both "a"
                // and "b" checked.
                for (std::sregex_iterator it(line.begin(), line.end(), quoted), end; it != end;
                     ++it) {
                    const std::string name = (*it)[1];
                    EXPECT_TRUE(vexaSymbolCodepoint(name).has_value())
                        << file.path().string() << ":" << number << " names \"" << name << "\"";
                }
            }
        }
    }
    EXPECT_GT(symbolLines, 0) << "no QML file names a symbol: the walk looks in the wrong place";
}

}  // namespace
