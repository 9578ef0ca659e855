/*
 * Checks the launch-at-login switch through the desktop entry it keeps in the autostart folder,
 * then the permission kinds and the permission answers. The switch has no state apart from that
 * file: setEnabled writes or removes it, and isEnabled judges whatever contents it finds,
 * including text a test has put there. The permission tests tie each kind to its raw name and
 * settings link, and expect access to be reported as granted with no settings page to open.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "Support/VexaTestSupport.hpp"
#include "VexaKit/System/VexaSystemPermissions.hpp"
#include "VexaKit/Utilities/VexaPaths.hpp"

namespace fs = std::filesystem;

namespace {

// Starts and ends each test without an autostart folder, so no entry carries over. remove_all
// accepts a missing path and also removes a plain file, which one test puts in the folder's place.
// It deletes everything under that path, so configHome() has to point at a disposable place during
// the run.
class VexaLaunchAtLoginTest : public testing::Test {
protected:
    void SetUp() override { fs::remove_all(autostartFolder()); }
    void TearDown() override { fs::remove_all(autostartFolder()); }

    static fs::path autostartFolder() { return vexa_paths::configHome() / "autostart"; }
};

}  // namespace

TEST_F(VexaLaunchAtLoginTest, WritesAndRemovesTheAutostartEntryOfTheRunningProgram) {
    const fs::path file = vexa_paths::configHome() / "autostart" / "vexalumo.desktop";
    EXPECT_EQ(VexaLaunchAtLogin::autostartFilePath(), file);
    EXPECT_FALSE(VexaLaunchAtLogin::isEnabled());

    ASSERT_TRUE(VexaLaunchAtLogin::setEnabled(true));
    EXPECT_TRUE(VexaLaunchAtLogin::isEnabled());
    const std::string contents = vexa_test::readFile(file);
    EXPECT_TRUE(contents.starts_with("[Desktop Entry]\n")) << contents;
    EXPECT_NE(contents.find("Type=Application\n"), std::string::npos);
    // /proc/self/exe links to the running program, here the test binary itself. The quotes keep a
    // path with spaces together as one argument.
    const std::string exec = "Exec=\"" + fs::read_symlink("/proc/self/exe").string() + "\"\n";
    EXPECT_NE(contents.find(exec), std::string::npos) << contents;

    ASSERT_TRUE(VexaLaunchAtLogin::setEnabled(false));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(VexaLaunchAtLogin::isEnabled());
    // Switching off what is already off counts as success, so callers need not ask isEnabled
    // first.
    EXPECT_TRUE(VexaLaunchAtLogin::setEnabled(false));  // already off
}

TEST_F(VexaLaunchAtLoginTest, EntriesSwitchedOffOrHiddenReadAsDisabled) {
    struct Case {
        std::string_view contents;
        bool enabled;
    };
    // An entry counts as enabled only with an Exec line in the [Desktop Entry] group and no key
    // there that switches it off. The group matters both ways: Exec under [Other] does not enable,
    // and Hidden=true under [Desktop Action x] does not disable.
    constexpr Case kCases[] = {
        {"[Desktop Entry]\nType=Application\nExec=/usr/bin/VexaLumo\n", true},
        {"[Desktop Entry]\nExec=/usr/bin/VexaLumo\nHidden=true\n", false},
        {"[Desktop Entry]\nExec=/usr/bin/VexaLumo\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nType=Application\n", false},
        {"[Other]\nExec=/usr/bin/VexaLumo\n", false},
        {"[Desktop Entry]\nExec=/usr/bin/VexaLumo\n[Desktop Action x]\nHidden=true\n", true},
    };
    for (const auto& c : kCases) {
        vexa_test::writeFile(VexaLaunchAtLogin::autostartFilePath(), c.contents);
        EXPECT_EQ(VexaLaunchAtLogin::isEnabled(), c.enabled) << c.contents;
    }
    ASSERT_TRUE(VexaLaunchAtLogin::setEnabled(true));  // replaces a hidden entry
    EXPECT_TRUE(VexaLaunchAtLogin::isEnabled());
}

TEST_F(VexaLaunchAtLoginTest, ReportsFailureWhenTheEntryCannotBeWritten) {
    // The autostart folder is a file: nothing can be written below it.
    vexa_test::writeFile(autostartFolder(), "in the way");
    EXPECT_FALSE(VexaLaunchAtLogin::setEnabled(true));
    EXPECT_FALSE(VexaLaunchAtLogin::isEnabled());
    // The reason names the place that could not be written, for the user to act on.
    const auto reason = VexaLaunchAtLogin::changeEnabled(true);
    // Here a value means failure and carries the reason, whereas setEnabled reports the same
    // failure as false.
    ASSERT_TRUE(reason);
    EXPECT_NE(reason->find("autostart"), std::string::npos) << *reason;
    EXPECT_FALSE(VexaLaunchAtLogin::isEnabled());
}

TEST(VexaSystemPermissionKind, RawValuesAnchorsAndSettingsLinks) {
    struct Case {
        VexaSystemPermissionKind kind;
        std::string_view raw;
        std::string_view url;
    };
    constexpr Case kCases[] = {
        {VexaSystemPermissionKind::accessibility, "accessibility",
         "x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility"},
        {VexaSystemPermissionKind::screenRecording, "screenRecording",
         "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture"},
        {VexaSystemPermissionKind::systemAudio, "systemAudio",
         "x-apple.systempreferences:com.apple.preference.security?Privacy_AudioCapture"},
    };
    // Adding a permission kind without a row in the table fails here, instead of leaving the new
    // kind untested.
    ASSERT_EQ(allCases<VexaSystemPermissionKind>().size(), std::size(kCases));
    for (const auto& c : kCases) {
        EXPECT_EQ(id(c.kind), c.raw);
        // The raw name must lead back to the same kind, so renaming one breaks any text that holds
        // the old name.
        EXPECT_EQ(fromRaw<VexaSystemPermissionKind>(c.raw), c.kind);
        EXPECT_EQ(settingsURL(c.kind), std::string(c.url));
    }
}

TEST(VexaSystemPermissionCenter, ReportsGrantedAndOpensNoSettingsPage) {
    // The answer is the same for both values of the argument.
    EXPECT_TRUE(VexaPermissionCenter::isAccessibilityGranted(false));
    EXPECT_TRUE(VexaPermissionCenter::isAccessibilityGranted(true));
    EXPECT_TRUE(VexaPermissionCenter::isScreenRecordingGranted());
    for (const auto kind : allCases<VexaSystemPermissionKind>()) {
        // False for each kind, even though settingsURL has a link for it: the links use a macOS
        // scheme.
        EXPECT_FALSE(VexaPermissionCenter::openSystemSettings(kind));
    }
}
