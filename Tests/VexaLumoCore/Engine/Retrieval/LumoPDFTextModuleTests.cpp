/*
 * Checks the loadable PDF module from opening to page text. Opening yields either a module or a
 * string with the reason it failed, and the failures tried are a missing file, a file that is no
 * library and a library without the expected symbol. The copy beside the program is then given a
 * PDF built in memory, a garbage one and one whose pages can't be reached.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include "Support/LumoPDFTestSupport.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaLumoCore/Engine/Retrieval/LumoPDFTextModule.hpp"

namespace fs = std::filesystem;

namespace {

TEST(LumoPDFTextModule, AModuleThatCannotServeGivesThePathAndTheLoadersReason) {
    const vexa_test::TemporaryDirectory folder;
    const fs::path notALibrary = folder.path() / "vexalumo-pdf.so";
    // The file is long enough for the loader to read a full header and reject its contents; a very
    // short one would fail with a different message.
    vexa_test::writeFile(notALibrary, std::string(4096, 'x'));
    struct Case {
        fs::path path;
        // Part of the loader's own reason.
        std::string_view reason;
    };
    // The last row's name has no slash, so the loader looks for it on its library search path.
    const Case cases[] = {
        {folder.path() / "missing" / "vexalumo-pdf.so", "No such file"},
        {notALibrary, "invalid ELF header"},
        // Loads, but is not the module.
        {"libm.so.6", kLumoPDFPageTextsSymbol},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto opened = LumoPDFTextModule::open(c.path);
        const auto* reason = std::get_if<std::string>(&opened);
        ASSERT_NE(reason, nullptr);
        EXPECT_TRUE(reason->starts_with(c.path.string() + " could not be loaded: ")) << *reason;
        EXPECT_NE(reason->find(c.reason), std::string::npos) << *reason;
    }
}

TEST(LumoPDFTextModule, TheModuleBesideTheProgramGivesEveryPageWithItsIndex) {
    EXPECT_EQ(LumoPDFTextModule::besideProgram().filename(), "vexalumo-pdf.so");
    const LumoPDFTextModule* module = LumoPDFTextModule::shared();
    ASSERT_NE(module, nullptr) << LumoPDFTextModule::besideProgram();
    // Repeated calls hand back the same instance.
    EXPECT_EQ(module, LumoPDFTextModule::shared());

    const auto pages = module->pageTexts(lumo_pdf_test::makePDF({"Alpha words.", "", "Gamma."}));
    ASSERT_TRUE(pages.has_value());
    ASSERT_EQ(pages->size(), 3u);
    for (int index = 0; index < 3; ++index) EXPECT_EQ((*pages)[index].pageIndex, index);
    EXPECT_NE((*pages)[0].text.find("Alpha words."), std::string::npos) << (*pages)[0].text;
    // The blank page keeps its place at index 1, and may hold whitespace but no words.
    EXPECT_EQ((*pages)[1].text.find_first_not_of(" \r\n\f"), std::string::npos);
    EXPECT_NE((*pages)[2].text.find("Gamma."), std::string::npos) << (*pages)[2].text;

    EXPECT_FALSE(module->pageTexts("%PDF-1.4\ngarbage").has_value());
    // It opens, but no page can be reached: nothing was read, which a PDF of blank pages is not.
    EXPECT_FALSE(module->pageTexts(lumo_pdf_test::makeLoopingPageTreePDF()).has_value());
}

}  // namespace
