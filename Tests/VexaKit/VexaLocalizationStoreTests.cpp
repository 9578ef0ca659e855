/*
 * Checks how VexaLocalizationStore picks the text for a call that supplies English, Turkish and
 * perhaps a key. A custom override comes first in any language; then English and Turkish use the
 * call's own texts, while other languages search their packs folder by folder, then the parent
 * language's, and end at English. Packs are read from disk into cached catalogs, so a changed file
 * shows up after a reload or a folder registration.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Support/VexaTestPaths.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/Localization/VexaLocalizationStore.hpp"

namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture object for each test, so every test gets its own root_ and packs
// written there don't reach the next one.
class VexaLocalizationStoreTest : public testing::Test {
protected:
    fs::path folder(const std::string& name) { return root_.path() / name; }
    // Writes the file without telling a store; the folder still has to be passed in or registered.
    // The file name selects the language, as in de.json.
    void pack(const std::string& folderName, const std::string& file, const std::string& json) {
        vexa_test::writeFile(folder(folderName) / file, json);
    }

    vexa_test::TemporaryDirectory root_;
};

}  // namespace

TEST_F(VexaLocalizationStoreTest, EnglishAndTurkishComeFromTheCallSite) {
    VexaLocalizationStore store;
    EXPECT_EQ(store.resolve(std::nullopt, "Save", "Kaydet", VexaLanguage::en), "Save");
    EXPECT_EQ(store.resolve(std::nullopt, "Save", "Kaydet", VexaLanguage::tr), "Kaydet");
    // An empty Turkish text counts as missing and gives English, but a single space is kept as a
    // real text.
    EXPECT_EQ(store.resolve(std::nullopt, "Save", "", VexaLanguage::tr), "Save");
    EXPECT_EQ(store.resolve(std::nullopt, "Save", " ", VexaLanguage::tr), " ");
    // Without a French pack the result is English, never the Turkish text.
    EXPECT_EQ(store.resolve(std::nullopt, "Save", "Kaydet", VexaLanguage::fr), "Save");
}

TEST_F(VexaLocalizationStoreTest, EarlierFolderWinsAndLaterFoldersStillContribute) {
    pack("late", "de.json", R"({"strings": {"Save": "Sichern", "Open": "Öffnen"}})");
    pack("early", "de.json", R"({"Save": "Speichern"})");
    VexaLocalizationStore store({folder("late")});
    // A registered folder goes ahead of those given to the constructor. The search is made per
    // text, so "Open", which early lacks, still comes from late. The two files also show both pack
    // shapes, with a strings object and flat.
    store.registerSearchDirectory(folder("early"));
    EXPECT_EQ(store.resolve(std::nullopt, "Save", "Kaydet", VexaLanguage::de), "Speichern");
    EXPECT_EQ(store.resolve(std::nullopt, "Open", "Aç", VexaLanguage::de), "Öffnen");
}

TEST_F(VexaLocalizationStoreTest, UserCustomFolderBeatsTheSharedSuiteFolder) {
    // These folders belong to the store class and not to root_, and a store searches them without
    // being given any. A fr.json left there would change the French results expected by other
    // tests here.
    vexa_test::writeFile(VexaLocalizationStore::sharedSuiteLocalizationsDirectory() / "fr.json",
                         R"({"Save": "Sauver", "Open": "Ouvrir"})");
    vexa_test::writeFile(VexaLocalizationStore::customLanguagePacksDirectory() / "fr.json",
                         R"({"Save": "Enregistrer"})");
    VexaLocalizationStore store;
    EXPECT_EQ(store.resolve(std::nullopt, "Save", "Kaydet", VexaLanguage::fr), "Enregistrer");
    EXPECT_EQ(store.resolve(std::nullopt, "Open", "Aç", VexaLanguage::fr), "Ouvrir");
}

TEST_F(VexaLocalizationStoreTest, GermanTemplateFillsCountsAndFrenchFallsBackToEnglish) {
    pack("packs", "de.json",
         R"({"code": "de", "templates": {"Deleted {0} files": "{0} Dateien gelöscht"}})");
    VexaLocalizationStore store({folder("packs")});
    // The count is already inside the English text; the template recovers 12 from it and puts it
    // into the German one. French has no pack, so the call's English comes back unchanged.
    EXPECT_EQ(store.resolve(std::nullopt, "Deleted 12 files", "12 dosya silindi", VexaLanguage::de),
              "12 Dateien gelöscht");
    EXPECT_EQ(store.resolve(std::nullopt, "Deleted 12 files", "12 dosya silindi", VexaLanguage::fr),
              "Deleted 12 files");
}

TEST_F(VexaLocalizationStoreTest, RegionalLanguagesFallBackToTheirParentThenEnglish) {
    // "Save" is in pt-PT itself, "Open" is found in its parent pt-BR, and "Close" is in neither
    // and ends as English. zh-Hant has no pack at all and still gets its parent's text.
    pack("packs", "pt-BR.json", R"({"Save": "Salvar", "Open": "Abrir"})");
    pack("packs", "pt-PT.json", R"({"Save": "Guardar"})");
    pack("packs", "zh-Hans.json", R"({"Save": "保存"})");
    VexaLocalizationStore store({folder("packs")});
    EXPECT_EQ(store.resolve(std::nullopt, "Save", "", VexaLanguage::ptPT), "Guardar");
    EXPECT_EQ(store.resolve(std::nullopt, "Open", "", VexaLanguage::ptPT), "Abrir");
    EXPECT_EQ(store.resolve(std::nullopt, "Close", "", VexaLanguage::ptPT), "Close");
    EXPECT_EQ(store.resolve(std::nullopt, "Save", "", VexaLanguage::zhHant), "保存");
    EXPECT_EQ(store.resolve(std::nullopt, "Save", "", VexaLanguage::ja), "Save");  // no parent
}

TEST_F(VexaLocalizationStoreTest, CustomOverrideWinsInEveryLanguage) {
    pack("packs", "de.json", R"({"Cancel": "Abbrechen"})");
    pack("custom", "override.json", R"({"Cancel": "Stop it", "Save": ""})");
    VexaLocalizationStore store({folder("packs")});
    // The override is loaded by path and tied to no language, so it also replaces the call's own
    // English and Turkish texts.
    store.loadJSONPack(folder("custom") / "override.json");
    for (const VexaLanguage language : VexaLanguage::allCases()) {
        EXPECT_EQ(store.resolve(std::nullopt, "Cancel", "İptal", language), "Stop it")
            << language.rawValue();
    }
    EXPECT_EQ(store.resolve(std::nullopt, "Save", "Kaydet", VexaLanguage::tr),
              "Kaydet");  // empty override ignored
    // Clearing uncovers the packs beneath; the German catalog was not altered by the override.
    store.clearCustomPack();
    EXPECT_EQ(store.resolve(std::nullopt, "Cancel", "İptal", VexaLanguage::de), "Abbrechen");
}

TEST_F(VexaLocalizationStoreTest, CustomOverridePackShapeAndFailuresKeepThePreviousMap) {
    pack("custom", "pack.json",
         R"({"code": "xx", "strings": {"Cancel": "Nope"}, "templates": {"A {0}": "B {0}"}})");
    pack("custom", "broken.json", R"({"strings": {"Cancel": 5}})");
    pack("custom", "garbage.json", "not json");
    VexaLocalizationStore store;
    // The code "xx" names no supported language, and the pack loads all the same.
    store.loadJSONPack(folder("custom") / "pack.json");
    EXPECT_EQ(store.resolve(std::nullopt, "Cancel", "", VexaLanguage::en), "Nope");
    EXPECT_EQ(store.resolve(std::nullopt, "A 1", "", VexaLanguage::en), "A 1");  // templates unused
    // Three kinds of failure: a value that isn't text, a file that isn't JSON, and no file. Each
    // throws and leaves the earlier override in force, so the old map may be replaced only after
    // the new one has been read completely.
    for (const char* bad : {"broken.json", "garbage.json", "missing.json"}) {
        EXPECT_THROW(store.loadJSONPack(folder("custom") / bad), VexaLocalizationError) << bad;
        EXPECT_EQ(store.resolve(std::nullopt, "Cancel", "", VexaLanguage::en), "Nope") << bad;
    }
}

TEST_F(VexaLocalizationStoreTest, BrokenPacksAreSkippedAndOtherFoldersStillServe) {
    pack("first", "de.json", R"({"isRTL": "no", "strings": {"Save": "Kaputt"}})");
    pack("second", "de.json", "{ not json");
    pack("third", "de.json", R"({"Save": "Speichern"})");
    // A pack with one wrong member is dropped whole: isRTL is text in the first, so "Kaputt" is
    // not used although its strings are well formed. Neither bad pack throws or stops the search.
    VexaLocalizationStore store({folder("first"), folder("second"), folder("third")});
    EXPECT_EQ(store.resolve(std::nullopt, "Save", "", VexaLanguage::de), "Speichern");
}

TEST_F(VexaLocalizationStoreTest, FlatFileWithACodeMemberIsReadInFull) {
    // With no strings or templates member the file is read as flat, so "code" is a text to
    // translate here and not the pack's language code.
    pack("packs", "es.json", R"({"code": "Código", "Save": "Guardar"})");
    VexaLocalizationStore store({folder("packs")});
    EXPECT_EQ(store.resolve(std::nullopt, "code", "", VexaLanguage::es), "Código");
    EXPECT_EQ(store.resolve(std::nullopt, "Save", "", VexaLanguage::es), "Guardar");
}

TEST_F(VexaLocalizationStoreTest, CatalogsAreCachedUntilReloadOrRegistration) {
    pack("packs", "nl.json", R"({"Save": "Opslaan"})");
    VexaLocalizationStore store({folder("packs")});
    // Reads the Dutch pack now, so the rewrite below stays unseen until reloadCatalogs drops the
    // cached copy.
    store.preloadIfNeeded(VexaLanguage::nl);
    pack("packs", "nl.json", R"({"Save": "Bewaren"})");
    EXPECT_EQ(store.resolve(std::nullopt, "Save", "", VexaLanguage::nl), "Opslaan");
    store.reloadCatalogs();
    EXPECT_EQ(store.resolve(std::nullopt, "Save", "", VexaLanguage::nl), "Bewaren");

    pack("packs", "nl.json", R"({"Save": "Wegschrijven"})");
    store.registerSearchDirectory(folder("packs"));  // already known: only drops the cache
    EXPECT_EQ(store.resolve(std::nullopt, "Save", "", VexaLanguage::nl), "Wegschrijven");
    pack("packs", "nl.json", R"({"Save": "Noteren"})");
    // Names the same folder with a trailing dot; this too drops the cache, so the rewritten file
    // is read.
    store.registerSearchDirectory(folder("packs") / ".");
    EXPECT_EQ(store.resolve(std::nullopt, "Save", "", VexaLanguage::nl), "Noteren");
}

TEST_F(VexaLocalizationStoreTest, VexaTextUsesTheSharedStore) {
    // The shared store outlives this test and its temporary folder, unlike the local stores used
    // elsewhere.
    VexaLocalizationStore::shared().registerSearchDirectory(folder("packs"));
    pack("packs", "de.json", R"({"templates": {"Deleted {0} files": "{0} Dateien gelöscht"}})");
    // The pack was written after its folder was registered, so the reload drops any German catalog
    // cached without it.
    VexaLocalizationStore::shared().reloadCatalogs();
    EXPECT_EQ(vexaText("Deleted 12 files", "12 dosya silindi", VexaLanguage::de),
              "12 Dateien gelöscht");
    EXPECT_EQ(vexaText("Deleted 12 files", "12 dosya silindi", VexaLanguage::tr),
              "12 dosya silindi");
    // A key that isn't found doesn't end the search; the English text is still tried against the
    // templates.
    EXPECT_EQ(vexaText("Deleted 12 files", "12 dosya silindi", "missing.key", VexaLanguage::de),
              "12 Dateien gelöscht");
}

namespace {
// Returns compressed bytes, not readable text; a std::string can carry them, zero bytes included.
std::string lzfseFixture(const std::string& name) {
    return vexa_test::readFile(vexa_test::fixturesDirectory() / "lzfse" / name);
}
}  // namespace

TEST_F(VexaLocalizationStoreTest, CompressedPackIsPreferredOverThePlainOne) {
    pack("packs", "de.json.lzfse", lzfseFixture("de.json.lzfse"));
    pack("packs", "de.json", R"({"New Chat": "Plain pack text", "Only plain": "Nur flach"})");
    VexaLocalizationStore store({folder("packs")});
    EXPECT_EQ(store.resolve(std::nullopt, "New Chat", "Yeni Sohbet", VexaLanguage::de),
              "Neuer Chat");
    // Within one folder the two files are not merged. Once the compressed pack loads, the plain
    // one is left out, so a text found there alone ends as English.
    EXPECT_EQ(store.resolve(std::nullopt, "Only plain", "", VexaLanguage::de), "Only plain");
}

TEST_F(VexaLocalizationStoreTest, CorruptCompressedPackFallsBackToThePlainOne) {
    std::string corrupt = lzfseFixture("de.json.lzfse");
    // Cutting the data in half makes decompression fail while the file still exists under the
    // preferred name.
    corrupt.resize(corrupt.size() / 2);
    pack("packs", "de.json.lzfse", corrupt);
    pack("packs", "de.json", R"({"New Chat": "Plain pack text"})");
    pack("later", "de.json.lzfse", lzfseFixture("de.json.lzfse"));
    VexaLocalizationStore store({folder("packs"), folder("later")});
    // The plain file takes the broken one's place in its folder and so still beats the intact pack
    // in later. "Settings" is missing from it and comes from that later folder.
    EXPECT_EQ(store.resolve(std::nullopt, "New Chat", "", VexaLanguage::de), "Plain pack text");
    EXPECT_EQ(store.resolve(std::nullopt, "Settings", "", VexaLanguage::de), "Einstellungen");
}

TEST_F(VexaLocalizationStoreTest, CompressedCustomOverridePackLoads) {
    // The upper-case ending checks that compression is recognised whatever the case of the
    // extension.
    pack("custom", "override.json.LZFSE", lzfseFixture("de.json.lzfse"));
    pack("custom", "broken.json.lzfse", "bvx2 not really");
    VexaLocalizationStore store;
    store.loadJSONPack(folder("custom") / "override.json.LZFSE");
    EXPECT_EQ(store.resolve(std::nullopt, "New Chat", "Yeni Sohbet", VexaLanguage::tr),
              "Neuer Chat");
    EXPECT_THROW(store.loadJSONPack(folder("custom") / "broken.json.lzfse"), VexaLocalizationError);
    // The failed load left the first override in place, and it applies to English as well.
    EXPECT_EQ(store.resolve(std::nullopt, "New Chat", "Yeni Sohbet", VexaLanguage::en),
              "Neuer Chat");
}
