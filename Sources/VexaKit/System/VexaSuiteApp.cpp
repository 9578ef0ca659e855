/*
 * Finds, recognizes and starts the apps of a suite, using desktop entries, executable folders and
 * the process table. A start request first scans the running processes: a match gets an activation
 * message over the session bus; otherwise the app's desktop entry or executable is found, turned
 * into an argument vector and started detached. The desktop file names, the bus name and the
 * process names looked for all derive from the app's raw text, so a change there touches all of
 * them. Folder lists are searched in order, and the first hit wins.
 */
#include "VexaKit/System/VexaSuiteApp.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "VexaKit/Localization/VexaSystemError.hpp"
#include "VexaKit/System/VexaChildProcess.hpp"
#include "VexaKit/System/VexaSessionBus.hpp"
#include "VexaKit/Utilities/VexaASCII.hpp"
#include "VexaKit/Utilities/VexaGLibHandles.hpp"
#include "VexaKit/Utilities/VexaPaths.hpp"

namespace fs = std::filesystem;

namespace {

// In declaration order.
constexpr std::array<std::string_view, 49> kSymbolNames{
    "xmark.octagon.fill",                      // vexaKill
    "memorychip.fill",                         // rodeDOZ
    "waveform.path.ecg",                       // reriDevev
    "antenna.radiowaves.left.and.right",       // vexaNet
    "sparkles",                                // vexaClean
    "cup.and.saucer.fill",                     // vexaWake
    "timer",                                   // vexaFocus
    "checklist.checked",                       // vexaTask
    "paperplane.fill",                         // vexaMan
    "arrow.left.arrow.right.circle.fill",      // vexaBeam
    "arrow.down.circle.fill",                  // vexaTorrent
    "arrow.down.to.line.circle.fill",          // vexaDownloader
    "camera.aperture",                         // vexaCam
    "bolt.batteryblock.fill",                  // vexaVolt
    "rectangle.topthird.inset.filled",         // vexaNotch
    "slider.horizontal.2.square.on.square",    // vexaTweak
    "waveform.and.mic",                        // vexaVoice
    "play.rectangle.on.rectangle.fill",        // vexaPlay
    "network.badge.shield.half.filled",        // vexaProxy
    "terminal.fill",                           // vexaTerm
    "shield.lefthalf.filled",                  // vexaTor
    "lock.shield.fill",                        // vexaDNS
    "point.3.connected.trianglepath.dotted",   // vexaFlow
    "magnifyingglass.circle.fill",             // vexaFind
    "book.pages.fill",                         // vexaRead
    "waveform.path",                           // vexaWave
    "scribble.variable",                       // vexaCanvas
    "ruler.fill",                              // vexaDesign
    "music.note.list",                         // vexaMusic
    "iphone.and.arrow.forward",                // vexaLink
    "slider.horizontal.3",                     // vexaMixer
    "brain.head.profile",                      // vexaLumo
    "envelope.badge.shield.half.filled.fill",  // vexaMail
    "cylinder.split.1x2.fill",                 // vexaDB
    "server.rack",                             // vexaServe
    "key.viewfinder",                          // vexaPass
    "shippingbox.fill",                        // vexaContainer
    "arrow.triangle.branch",                   // vexaGit
    "externaldrive.fill.badge.checkmark",      // vexaDisk
    "tablecells.fill",                         // vexaSheet
    "checkerboard.shield",                     // vexaWall
    "desktopcomputer.and.macbook",             // vexaVM
    "camera.filters",                          // vexaPhoto
    "iphone.gen3.radiowaves.left.and.right",   // vexaPhone
    "externaldrive.badge.timemachine",         // vexaRescue
    "stethoscope",                             // vexaSMART
    "checkmark.shield.fill",                   // vexaVPN
    "folder.fill.badge.gearshape",             // vexaFinder
    "externaldrive.badge.checkmark",           // vexaBackup
};

// The error_code overload makes a missing or unreachable path answer false instead of throwing.
// Symbolic links are followed.
bool isRegularFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// The regular-file test is needed as well, because access() with X_OK also succeeds for a folder
// that may be searched.
bool isExecutableFile(const fs::path& path) {
    return isRegularFile(path) && ::access(path.c_str(), X_OK) == 0;
}

// At most `limit` bytes of a small file; nothing when it cannot be read.
std::optional<std::string> readPrefix(const fs::path& path, std::size_t limit) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) return std::nullopt;
    std::string text(limit, '\0');
    // A file shorter than the limit sets eofbit and failbit, which is no error here; only badbit
    // is. The buffer is then cut to the bytes actually read. Reading to the end, rather than
    // asking for the size first, matters for /proc files, which report a size of zero.
    stream.read(text.data(), static_cast<std::streamsize>(limit));
    if (stream.bad()) return std::nullopt;
    text.resize(static_cast<std::size_t>(stream.gcount()));
    return text;
}

bool isAllDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), vexa_ascii::isDigit);
}

// The names a process goes by: argv[0] without its folders, and the kernel's short name. A zombie
// or dead process has none, since it no longer runs.
std::vector<std::string> processNames(const fs::path& processFolder) {
    if (const auto stat = readPrefix(processFolder / "stat", 4096)) {
        // "pid (name) S ...": the name may itself hold ") ", so the state follows the last one.
        const auto close = stat->rfind(") ");
        // The state letter stands two places after the last ")": in "7 (a) b) Z 1" that
        // parenthesis is at index 7 and the state Z at index 9. The size check keeps a cut-off
        // line from being read past its end.
        if (close != std::string::npos && close + 2 < stat->size()) {
            const char state = (*stat)[close + 2];
            if (state == 'Z' || state == 'X' || state == 'x') return {};
        }
    }
    std::vector<std::string> names;
    if (const auto commandLine = readPrefix(processFolder / "cmdline", 4096)) {
        // Arguments in cmdline are separated by NUL bytes, so the text up to the first one is
        // argv[0]; without a NUL, the whole text is taken. A kernel thread has an empty cmdline
        // and is known by its short name alone.
        const std::string first = commandLine->substr(0, commandLine->find('\0'));
        const auto slash = first.rfind('/');
        std::string base = slash == std::string::npos ? first : first.substr(slash + 1);
        if (!base.empty()) names.push_back(std::move(base));
    }
    // The kernel cuts this name to 15 bytes, so a longer name can only be recognized through
    // argv[0] above.
    if (auto shortName = readPrefix(processFolder / "comm", 256)) {
        while (!shortName->empty() && shortName->back() == '\n') shortName->pop_back();
        if (!shortName->empty()) names.push_back(std::move(*shortName));
    }
    return names;
}

// Keeps the first occurrence of a folder, since its position in the list is its search priority.
// Relative folders are dropped, so no result depends on the working folder.
void appendUnique(std::vector<fs::path>& folders, const fs::path& folder) {
    if (!folder.is_absolute()) return;
    if (std::find(folders.begin(), folders.end(), folder) == folders.end())
        folders.push_back(folder);
}

std::vector<std::string> splitAtColons(std::string_view text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // Empty pieces are skipped: "a::b" gives "a" and "b". With start equal to the size, the last
    // round finds nothing, adds nothing and moves start past the end, which stops the loop.
    while (start <= text.size()) {
        const auto end = std::min(text.find(':', start), text.size());
        if (end > start) pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// org.freedesktop.Application.Activate with empty platform data, sent without waiting for an
// answer: an app that does not own its name on the bus never hears it.
void requestActivation(VexaSuiteApp app) {
    const auto bus = vexa_session_bus::connection();
    if (!bus) return;
    const std::string name = bundleIdentifier(app);
    // The object path follows from the bus name: "a.b.c" becomes "/a/b/c".
    std::string objectPath = "/" + name;
    std::replace(objectPath.begin(), objectPath.end(), '.', '/');
    const VexaGLibLibrary& glib = VexaGLibLibrary::shared();
    VexaGObject<GDBusMessage> message(glib.dbus_message_new_method_call(
        name.c_str(), objectPath.c_str(), "org.freedesktop.Application", "Activate"));
    VexaGErrorSlot error;
    // Activate takes one a{sv} dictionary, and a message body must be a tuple, hence the wrapping.
    // The child type has to be given because an empty array has no element to infer it from. Both
    // variants start out floating and are taken over by the tuple and then the message, so nothing
    // is released here.
    GVariant* platformData = glib.variant_new_array(vexaVariantType("{sv}"), nullptr, 0);
    glib.dbus_message_set_body(message.get(), glib.variant_new_tuple(&platformData, 1));
    // Without the no-auto-start flag the bus could itself start a service registered under this
    // name.
    glib.dbus_message_set_flags(
        message.get(), static_cast<GDBusMessageFlags>(G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED |
                                                      G_DBUS_MESSAGE_FLAGS_NO_AUTO_START));
    if (glib.dbus_connection_send_message(bus.get(), message.get(), G_DBUS_SEND_MESSAGE_FLAGS_NONE,
                                          nullptr, error.out())) {
        // Sending only queues the message. The flush blocks until it is written out, so it is not
        // lost if this process exits right afterwards.
        glib.dbus_connection_flush_sync(bus.get(), nullptr, nullptr);
    }
}

// An empty field means that the key is absent or has no value.
struct DesktopEntry {
    std::string exec;
    std::string name;
    std::string icon;
    std::string path;
};

// Value escapes of the desktop-entry format: \s \n \t \r \\.
std::string unescapeDesktopValue(std::string_view value) {
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (value[i] != '\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        switch (value[++i]) {
            case 's':
                text += ' ';
                break;
            case 'n':
                text += '\n';
                break;
            case 't':
                text += '\t';
                break;
            case 'r':
                text += '\r';
                break;
            case '\\':
                text += '\\';
                break;
            default:
                // An unknown escape keeps its backslash. This matters for Exec, which is unescaped
                // twice: \" passes through here unchanged, and splitExecLine then reads it as an
                // escaped quote.
                text += '\\';
                text += value[i];
        }
    }
    return text;
}

// The keys of the [Desktop Entry] group that starting the app needs; nothing without an Exec key.
std::optional<DesktopEntry> readDesktopEntry(const fs::path& file) {
    // At most 1,048,576 bytes are read; anything after that is ignored.
    const auto contents = readPrefix(file, 1 << 20);
    if (!contents) return std::nullopt;
    DesktopEntry entry;
    bool inMainGroup = false;
    std::size_t start = 0;
    while (start < contents->size()) {
        // The last line may lack a newline; the end of the contents then closes it.
        const auto end = std::min(contents->find('\n', start), contents->size());
        std::string_view line(contents->data() + start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Other groups, such as those for desktop actions, can have Exec and Name keys of
            // their own, which must not replace the main ones.
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const auto equals = line.find('=');
        if (!inMainGroup || equals == std::string_view::npos) continue;
        // Blanks around the equals sign are not part of the key or value, so "Exec = app" reads as
        // "Exec" and "app".
        std::string_view key = line.substr(0, equals);
        std::string_view value = line.substr(equals + 1);
        while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        // Keys must match exactly, so a translated "Name[de]" is passed over. When a key is
        // repeated, the last one wins.
        if (key == "Exec") entry.exec = unescapeDesktopValue(value);
        if (key == "Name") entry.name = unescapeDesktopValue(value);
        if (key == "Icon") entry.icon = unescapeDesktopValue(value);
        if (key == "Path") entry.path = unescapeDesktopValue(value);
    }
    if (entry.exec.empty()) return std::nullopt;
    return entry;
}

bool isExecBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Splits an Exec line into arguments by the desktop-entry rules: blanks separate, double quotes
// group (with \" \` \$ \\ escaped inside), field codes expand. No file is passed, so the file and
// URL codes expand to nothing. Nothing for an unclosed quote or an unknown field code.
std::optional<std::vector<std::string>> splitExecLine(std::string_view exec,
                                                      const DesktopEntry& entry,
                                                      const fs::path& entryFile) {
    // Builds one argument at a time in `current`. `inArgument` says that one has begun, even if it
    // is still empty, and `onlyFieldCodes` says that nothing but vanishing codes has been seen in
    // it. For example, app "a b" %U --x=%% gives three arguments: app, a b, and --x=%.
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    bool onlyFieldCodes = true;
    const auto finish = [&] {
        // An argument made only of codes that expand to nothing disappears.
        if (inArgument && !(current.empty() && onlyFieldCodes)) arguments.push_back(current);
        current.clear();
        inArgument = false;
        onlyFieldCodes = true;
    };
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (!quoted && isExecBlank(c)) {
            finish();
            continue;
        }
        inArgument = true;
        // A quote only switches the mode and does not end the argument, so a"b c" is the single
        // argument ab c. Clearing the flag makes "" count as a real, empty argument.
        if (c == '"') {
            quoted = !quoted;
            onlyFieldCodes = false;
            continue;
        }
        // Inside quotes, a backslash before any other character falls through and is kept
        // literally.
        if (quoted && c == '\\' && i + 1 < exec.size() &&
            std::string_view("\"`$\\").find(exec[i + 1]) != std::string_view::npos) {
            current += exec[++i];
            onlyFieldCodes = false;
            continue;
        }
        if (c != '%') {
            current += c;
            onlyFieldCodes = false;
            continue;
        }
        // A lone % at the end is malformed, and the whole line is refused instead of being run in
        // part.
        if (i + 1 == exec.size()) return std::nullopt;
        const char code = exec[++i];
        // `onlyFieldCodes` is left alone here: a bare %U vanishes, while --open%U becomes --open.
        if (std::string_view("fFuUdDnNvm").find(code) != std::string_view::npos) continue;
        if (code == 'i') {
            // Only as a whole argument: "--icon" and the icon, or nothing without an icon.
            const bool whole =
                current.empty() && !quoted && (i + 1 == exec.size() || isExecBlank(exec[i + 1]));
            if (!whole) return std::nullopt;
            // "--icon" goes straight into the list and the icon waits in `current` for the next
            // finish(), which makes two arguments out of one code. Without an icon the flag stays
            // set and finish() drops the argument.
            if (!entry.icon.empty()) {
                arguments.push_back("--icon");
                current = entry.icon;
                onlyFieldCodes = false;
            }
            continue;
        }
        if (code == '%') {
            current += '%';
        } else if (code == 'c') {
            current += entry.name;
        } else if (code == 'k') {
            current += entryFile.string();
        } else {
            return std::nullopt;
        }
        onlyFieldCodes = false;
    }
    if (quoted) return std::nullopt;
    // The last argument has no blank after it, so it must be closed here.
    finish();
    // Callers use the first argument as the program, so a line that leaves none, such as "%U"
    // alone, is refused.
    if (arguments.empty()) return std::nullopt;
    return arguments;
}

// A program named without a folder is looked for in the executable folders, never by a shell.
std::optional<fs::path> resolveProgram(const std::string& program,
                                       const VexaSuiteAppLocations& locations) {
    // A name with a slash is taken as a path and must be absolute; "bin/app" is refused instead of
    // being tried against the working folder.
    if (program.find('/') != std::string::npos) {
        const fs::path path(program);
        if (path.is_absolute() && isExecutableFile(path)) return path;
        return std::nullopt;
    }
    for (const auto& folder : locations.executableFolders) {
        if (isExecutableFile(folder / program)) return folder / program;
    }
    return std::nullopt;
}

struct LaunchCommand {
    std::vector<std::string> arguments;  // the first is the program's absolute path
    std::optional<fs::path> workingDirectory;
};

// Turns what installedURL found into something that can be executed. A desktop entry supplies its
// own command line and optional working folder; any other file is itself the program and gets no
// arguments. Nothing is returned when the entry cannot be read or parsed, or when its program
// cannot be found.
std::optional<LaunchCommand> launchCommand(const fs::path& installed,
                                           const VexaSuiteAppLocations& locations) {
    LaunchCommand command;
    if (installed.extension() == ".desktop") {
        const auto entry = readDesktopEntry(installed);
        if (!entry) return std::nullopt;
        auto arguments = splitExecLine(entry->exec, *entry, installed);
        if (!arguments) return std::nullopt;
        command.arguments = std::move(*arguments);
        if (!entry->path.empty()) command.workingDirectory = fs::path(entry->path);
    } else {
        command.arguments = {installed.string()};
    }
    const auto program = resolveProgram(command.arguments.front(), locations);
    if (!program) return std::nullopt;
    // The resolved path replaces the name as written, so the program started is the very file that
    // was checked.
    command.arguments.front() = program->string();
    return command;
}

// Started detached, so the app outlives this process and leaves no zombie in it. True once the
// program has been executed.
bool startDetached(const LaunchCommand& command) {
    // launchCommand never returns an empty list, so skipping the first element is valid; the
    // program is passed separately.
    const std::vector<std::string> arguments(command.arguments.begin() + 1,
                                             command.arguments.end());
    try {
        VexaChildProcess::launchDetached(command.arguments.front(), arguments,
                                         {.workingDirectory = command.workingDirectory});
        return true;
    } catch (const VexaSystemError&) {
        return false;
    } catch (const std::invalid_argument&) {
        // A NUL byte in the entry's command line: it cannot be passed as written.
        return false;
    }
}

}  // namespace

std::string_view id(VexaSuiteApp app) { return toRaw(app); }

// The lower-case form feeds the bundle identifier and the default command-line names, so all of
// these change with it.
std::string appID(VexaSuiteApp app) { return vexa_ascii::lowercased(toRaw(app)); }

std::string bundleIdentifier(VexaSuiteApp app) { return "com.trelvin." + appID(app); }

std::string_view symbolName(VexaSuiteApp app) {
    // The enumerator's value is the index, so a new app needs its symbol at the same position in
    // the table. A value beyond the table makes at() throw std::out_of_range.
    return kSymbolNames.at(static_cast<std::size_t>(app));
}

std::vector<std::string> cliBinaryNames(VexaSuiteApp app) {
    switch (app) {
        case VexaSuiteApp::vexaVM:
            return {"vexavm", "vexavm-cli"};
        case VexaSuiteApp::vexaDownloader:
            return {"vexadl", "vexadownloader-cli", "vexadownloader"};
        default:
            // An app with the ID "abc" gets "abc-cli" and "abc"; the cases above are those whose
            // tools are named differently.
            return {appID(app) + "-cli", appID(app)};
    }
}

// The order of the calls sets the search priority: the user's own folders come first, then those
// from the environment, then fixed fallbacks. A folder already listed keeps its earlier place.
VexaSuiteAppLocations VexaSuiteAppLocations::current() {
    VexaSuiteAppLocations locations;
    appendUnique(locations.desktopEntryFolders, vexa_paths::dataHome() / "applications");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    // An empty variable counts as unset, and the standard data folders are used instead.
    const std::string systemData = dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share";
    for (const auto& folder : splitAtColons(systemData))
        appendUnique(locations.desktopEntryFolders, fs::path(folder) / "applications");

    appendUnique(locations.executableFolders, vexa_paths::homeDirectory() / ".local" / "bin");
    if (const char* path = std::getenv("PATH")) {
        for (const auto& folder : splitAtColons(path))
            appendUnique(locations.executableFolders, folder);
    }
    // These are added even when PATH lacks them, as it may in a process started with a reduced
    // environment.
    appendUnique(locations.executableFolders, "/usr/local/bin");
    appendUnique(locations.executableFolders, "/opt/homebrew/bin");
    return locations;
}

// Desktop entries are preferred to bare executables, whatever folder those are in. The folder loop
// is the outer one, so either file name in an earlier folder beats both names in a later one. The
// executable must be spelled exactly like the raw text.
std::optional<fs::path> installedURL(VexaSuiteApp app, const VexaSuiteAppLocations& locations) {
    const std::string raw(toRaw(app));
    const std::string names[] = {bundleIdentifier(app) + ".desktop", raw + ".desktop"};
    for (const auto& folder : locations.desktopEntryFolders) {
        for (const auto& name : names) {
            if (isRegularFile(folder / name)) return folder / name;
        }
    }
    for (const auto& folder : locations.executableFolders) {
        if (isExecutableFile(folder / raw)) return folder / raw;
    }
    return std::nullopt;
}

bool isInstalled(VexaSuiteApp app, const VexaSuiteAppLocations& locations) {
    return installedURL(app, locations).has_value();
}

// Walks the process folders and compares each process's names, ignoring case, with the app's raw
// text and its bundle identifier. A process table that cannot be opened counts as not running,
// which lets launch go on to start the app.
bool isRunning(VexaSuiteApp app, const VexaSuiteAppLocations& locations) {
    const std::string_view raw = toRaw(app);
    const std::string identifier = bundleIdentifier(app);
    std::error_code error;
    fs::directory_iterator processes(locations.processRoot, error);
    if (error) return false;
    // A process that ends during the walk only drops out of it.
    for (; processes != fs::directory_iterator(); processes.increment(error)) {
        if (error) return false;
        const fs::path folder = processes->path();
        // Only folders named by a process ID describe a process; other entries, such as "self",
        // are skipped.
        if (!isAllDigits(folder.filename().string())) continue;
        for (const auto& name : processNames(folder)) {
            if (vexa_ascii::equalsIgnoringCase(name, raw) ||
                vexa_ascii::equalsIgnoringCase(name, identifier))
                return true;
        }
    }
    return false;
}

// True means that the app was already running or that its program was executed. For a running app,
// the activation request is sent without checking that it arrived, so true does not promise a
// window in front. False covers an app that is not installed, an unusable entry and a failed
// start.
bool launch(VexaSuiteApp app, const VexaSuiteAppLocations& locations) {
    if (isRunning(app, locations)) {
        requestActivation(app);
        return true;
    }
    const auto installed = installedURL(app, locations);
    if (!installed) return false;
    const auto command = launchCommand(*installed, locations);
    return command && startDetached(*command);
}
