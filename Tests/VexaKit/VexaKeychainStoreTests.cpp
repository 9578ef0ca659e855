// The keychain store against a real gnome-keyring on the private session bus that
// scripts/run-tests starts; items are checked from outside with secret-tool.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Cloud/VexaKeychainStore.hpp"
#include "VexaKit/Utilities/VexaFileDescriptor.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"

// POSIX leaves this declaration to the program. Handing it to posix_spawnp gives a child the
// environment as it stands at that moment, so it connects to whatever bus address this process has
// set.
extern char** environ;

namespace {

using testing::HasSubstr;
using testing::Not;

// libsecret keeps its first bus connection for the life of the process, so a case that points
// the process at a missing bus must run before any other case has opened the real one.
bool keychainUsedInThisProcess = false;

// Set by scripts/run-tests once its throwaway keyring answers; without it the user's own
// keyring could be the one on the bus, so the cases that store items do not run.
bool privateKeyringIsRunning() {
    // Only the exact text "1" counts; an unset variable, "0" or "true" all mean no private
    // keyring. The null check has to come first, because building a string_view from a null
    // pointer is undefined.
    const char* flag = std::getenv("VEXA_TEST_PRIVATE_KEYRING");
    return flag != nullptr && std::string_view(flag) == "1";
}

// A fresh UUID on each call keeps items apart between cases, and keeps leftovers of an aborted run
// out of the lookups and counts of the next one.
std::string uniqueTestService() { return "com.trelvin.vexalumo.tests." + vexa_json::makeUUID(); }

// The default of -1 covers a child that could not start, and runChild also gives it to one ended
// by a signal, so a test against 0 catches both.
struct ChildResult {
    int exitStatus = -1;
    std::string output;
};

// Runs a program found on PATH with `input` on its stdin; returns its exit status and stdout.
ChildResult runChild(const std::vector<std::string>& arguments, std::string_view input = {}) {
    int inputPipe[2];
    int outputPipe[2];
    // Close-on-exec leaves the child with just the copies made by dup2 below. If it inherited the
    // write end of its own stdin pipe, it would never see end of input.
    if (pipe2(inputPipe, O_CLOEXEC) != 0 || pipe2(outputPipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe2 failed: " << errno;
        return {};
    }
    VexaFileDescriptor inputRead(inputPipe[0]), inputWrite(inputPipe[1]);
    VexaFileDescriptor outputRead(outputPipe[0]), outputWrite(outputPipe[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 do not carry the close-on-exec flag, so descriptors 0 and 1 stay
    // open in the started program while the originals close.
    posix_spawn_file_actions_adddup2(&actions, inputRead.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outputWrite.get(), STDOUT_FILENO);
    // Messages on stderr are dropped, so `output` holds nothing but stdout and can be compared
    // byte for byte.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    std::vector<char*> argv;
    // The pointers are borrowed from `arguments`, which outlives the call. The cast is needed
    // because the interface takes char*, though posix_spawnp does not modify the strings.
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = -1;
    // posix_spawnp returns the error number itself instead of setting errno, which is why the
    // failure message prints `spawned`.
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "could not start " << arguments[0] << ": " << spawned;
        return {};
    }
    // The parent must give up its copies of the child's ends. While it still held outputWrite, the
    // read loop below would never reach end of file.
    inputRead.reset();
    outputWrite.reset();

    // The inputs are a few bytes, far below the pipe's buffer, so writing first cannot block.
    std::string_view rest = input;
    while (!rest.empty()) {
        // write may take part of the data, so what was taken is cut off the front and the loop
        // goes on. An interrupted call is repeated; any other failure ends the loop, and the
        // child's exit status has to tell the rest.
        const ssize_t written = write(inputWrite.get(), rest.data(), rest.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) break;
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    // Closing the pipe is the child's end of input. It has to happen before the read loop: a child
    // that reads stdin to its end would otherwise wait for us while we wait for its output.
    inputWrite.reset();

    ChildResult result;
    char buffer[4096];
    for (;;) {
        // Output is drained to end of file before waitpid. In the other order, a child with more
        // output than the pipe holds would block on its write and never exit.
        const ssize_t got = read(outputRead.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        result.output.append(buffer, static_cast<std::size_t>(got));
    }
    int status = 0;
    // The child is reaped here; a signal arriving meanwhile just repeats the wait.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // WEXITSTATUS has a meaning only after a normal exit, so a child killed by a signal is
    // reported as -1.
    result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// What another Secret Service client sees under this service and account.
std::optional<std::string> secretToolLookup(const std::string& service,
                                            const std::string& account) {
    auto result = runChild({"secret-tool", "lookup", "service", service, "account", account});
    // A non-zero status is taken as "no such item". The output is otherwise passed on untouched,
    // so blanks, line breaks and NUL bytes of a secret survive the comparison.
    if (result.exitStatus != 0) return std::nullopt;
    return std::move(result.output);
}

// Counts the "[/" headings that start a line, one for each item found. For "[/a]\nlabel = x [/b\n"
// the result is 1, since the second "[/" stands inside a line. Empty output gives 0.
int secretToolItemCount(const std::string& service, const std::string& account) {
    const auto result =
        runChild({"secret-tool", "search", "--all", "service", service, "account", account});
    int count = 0;
    for (std::size_t at = result.output.find("[/"); at != std::string::npos;
         at = result.output.find("[/", at + 2)) {
        // Testing `at == 0` first keeps `at - 1` from wrapping around on a heading at the very
        // start of the output.
        if (at == 0 || result.output[at - 1] == '\n') ++count;
    }
    return count;
}

// The secret travels on stdin, since a command argument could not carry a NUL byte. The function
// returns void because ASSERT_EQ needs that; a failure here leaves this helper but not the calling
// case, which runs on with the failure recorded.
void secretToolStore(std::string_view bytes, const std::string& service,
                     const std::string& account) {
    const auto result = runChild({"secret-tool", "store", "--label=stored by secret-tool",
                                  "service", service, "account", account},
                                 bytes);
    ASSERT_EQ(result.exitStatus, 0) << "secret-tool store failed";
}

// GoogleTest builds a new fixture object for each case, so each case has its own service name and
// its own list of items to remove.
class VexaKeychainStoreTest : public testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running. TearDown still runs, but touched_ is
        // empty then, so no keyring is reached.
        if (!privateKeyringIsRunning()) {
            GTEST_SKIP() << "needs the private test keyring that scripts/run-tests starts";
        }
        // Set after the skip check on purpose: a skipped case has opened no connection, and the
        // case that needs a missing bus can still run in this process.
        keychainUsedInThisProcess = true;
    }

    void TearDown() override {
        // This also runs after a failed assertion. Items that a case has already deleted are
        // deleted again, which relies on deleteItem staying quiet about missing items.
        for (const auto& [service, account] : touched_) {
            VexaKeychainStore::deleteItem(service, account);
        }
    }

    // Remembers an item for removal at the end of the case.
    std::string track(const std::string& service, const std::string& account) {
        // Cases call this before saving, so an item is cleaned up even when a later step throws.
        // Returning the account lets one expression both name and register it.
        touched_.emplace_back(service, account);
        return account;
    }

    const std::string service_ = uniqueTestService();

private:
    // Pairs of service and account, because one case may store under several services.
    std::vector<std::pair<std::string, std::string>> touched_;
};

// `name` may be a view because it points at a literal; `secret` is an owning string so that it can
// hold a NUL with its length.
struct SecretCase {
    std::string_view name;
    std::string secret;
};

// The explicit length 12 is 6 + 1 + 5 for "before", the NUL and "after"; without it the string
// would end at "before". The 8192-byte secret is twice the read buffer of runChild, so reading it
// back takes more than one pass.
const SecretCase kSecretCases[] = {
    {"ascii key", "sk-test-0123456789abcdefABCDEF"},
    {"unicode", "şifre İĞÜÖÇ ı ✓ 🔑 密钥 ключ"},
    {"blanks and line breaks", "  line one\nline two\r\n\t "},
    {"embedded NUL", std::string("before\0after", 12)},
    {"long", std::string(8192, 'k')},
    {"empty", ""},
};

}  // namespace

TEST_F(VexaKeychainStoreTest, SecretsRoundTripAndOtherClientsReadTheSameBytes) {
    for (const auto& [name, secret] : kSecretCases) {
        SCOPED_TRACE(std::string(name));
        const auto account = track(service_, "account." + std::string(name));
        VexaKeychainStore::save(secret, service_, account);
        // load and secret-tool are compared separately: a store that encoded secrets in its own
        // way could still round-trip and yet be unreadable to other clients.
        EXPECT_EQ(VexaKeychainStore::load(service_, account), secret);
        EXPECT_EQ(secretToolLookup(service_, account), secret);
    }
}

TEST_F(VexaKeychainStoreTest, TheAppsDefaultServiceItemIsAGenericPasswordSecretToolFinds) {
    const std::string service(VexaKeychainStore::defaultService);
    EXPECT_EQ(service, "com.trelvin.vexalumo");
    // This service name is the app's own rather than a unique one, so the account has to carry the
    // UUID that keeps the case away from other items.
    const auto account = track(service, "tests." + vexa_json::makeUUID());

    VexaKeychainStore::save("sk-default-service", service, account);
    EXPECT_EQ(secretToolLookup(service, account), "sk-default-service");

    VexaKeychainStore::deleteItem(service, account);
    EXPECT_EQ(secretToolLookup(service, account), std::nullopt);
}

TEST_F(VexaKeychainStoreTest, SavingAgainReplacesTheOneItem) {
    const auto account = track(service_, "provider.apikey.openAI");
    VexaKeychainStore::save("first", service_, account);
    VexaKeychainStore::save("second", service_, account);

    EXPECT_EQ(VexaKeychainStore::load(service_, account), "second");
    EXPECT_EQ(secretToolLookup(service_, account), "second");
    // The count is what proves replacement. With two items under the same attributes, a lookup
    // could still answer "second" and hide the stale one.
    EXPECT_EQ(secretToolItemCount(service_, account), 1);
}

TEST_F(VexaKeychainStoreTest, AnEmptySecretReplacesTheItemAndLoadsAsEmptyText) {
    const auto account = track(service_, "blank");
    VexaKeychainStore::save("old", service_, account);
    VexaKeychainStore::save("", service_, account);

    // The expected value is an engaged optional holding empty text. That differs from nullopt, the
    // answer for a missing item, so saving nothing must not act as a delete.
    EXPECT_EQ(VexaKeychainStore::load(service_, account), std::optional<std::string>(""));
    EXPECT_EQ(secretToolItemCount(service_, account), 1);
}

TEST_F(VexaKeychainStoreTest, MissingItemsLoadAsNothingAndDeleteSilently) {
    EXPECT_EQ(VexaKeychainStore::load(service_, "missing"), std::nullopt);
    // No item was ever stored under this name, while the account below is deleted twice after a
    // real save. Both ways of being absent must behave alike.
    EXPECT_NO_THROW(VexaKeychainStore::deleteItem(service_, "missing"));

    const auto account = track(service_, "deleted twice");
    VexaKeychainStore::save("value", service_, account);
    VexaKeychainStore::deleteItem(service_, account);
    EXPECT_NO_THROW(VexaKeychainStore::deleteItem(service_, account));
    EXPECT_EQ(VexaKeychainStore::load(service_, account), std::nullopt);
    EXPECT_EQ(secretToolItemCount(service_, account), 0);
}

TEST_F(VexaKeychainStoreTest, AccountsAndServicesNeverMix) {
    const std::string otherService = uniqueTestService();
    const auto first = track(service_, "mcp.1F0C8E4A-0000-4000-8000-000000000001.TOKEN");
    const auto second = track(service_, "hesap-ğüşiöç");
    // The returned account is not needed here; the call just registers the same account under the
    // second service for removal.
    track(otherService, first);

    VexaKeychainStore::save("alpha", service_, first);
    VexaKeychainStore::save("beta", service_, second);
    VexaKeychainStore::save("gamma", otherService, first);
    EXPECT_EQ(VexaKeychainStore::load(service_, first), "alpha");
    EXPECT_EQ(VexaKeychainStore::load(service_, second), "beta");
    EXPECT_EQ(VexaKeychainStore::load(otherService, first), "gamma");

    // The two items left share one attribute each with the deleted one: "beta" its service,
    // "gamma" its account. A delete that matched on just one attribute would take one of them
    // along.
    VexaKeychainStore::deleteItem(service_, first);
    EXPECT_EQ(VexaKeychainStore::load(service_, first), std::nullopt);
    EXPECT_EQ(VexaKeychainStore::load(service_, second), "beta");
    EXPECT_EQ(VexaKeychainStore::load(otherService, first), "gamma");
    EXPECT_EQ(secretToolLookup(otherService, first), "gamma");
}

TEST_F(VexaKeychainStoreTest, ItemsFromOtherClientsLoadOnlyWhenTheyAreUTF8Text) {
    struct StoredCase {
        std::string_view name;
        std::string bytes;
        std::optional<std::string> want;
    };
    // The bytes e2 82 are the first two of a three-byte sequence, and ed a0 80 would encode
    // U+D800, a surrogate that UTF-8 does not allow. These items are stored through secret-tool,
    // so save is not involved and load alone has to judge the bytes.
    const StoredCase cases[] = {
        {"text", "from secret-tool ✓", "from secret-tool ✓"},
        {"invalid byte", "\xff\xfe", std::nullopt},
        {"truncated sequence", "abc\xe2\x82", std::nullopt},
        {"encoded surrogate", "\xed\xa0\x80", std::nullopt},
    };
    for (const auto& [name, bytes, want] : cases) {
        SCOPED_TRACE(std::string(name));
        const auto account = track(service_, "foreign." + std::string(name));
        secretToolStore(bytes, service_, account);
        EXPECT_EQ(VexaKeychainStore::load(service_, account), want);
    }
}

// A plain TEST, not the fixture, so it also runs where no private keyring exists and does not mark
// the keychain as used by itself.
TEST(VexaKeychainStoreWithoutService, SaveFailsClearlyAndLoadFindsNothing) {
    // In a full run with the keyring, the fixture cases above come first and set this flag, so the
    // case is skipped; it needs a process of its own then.
    if (keychainUsedInThisProcess) {
        GTEST_SKIP() << "this process already holds a keychain connection; run the case alone";
    }
    const std::string service = uniqueTestService();
    const std::string account = "provider.apikey.openAI";

    // With the test keyring present, an item saved beforehand must survive the failed save;
    // secret-tool runs as a child, so this process stays off the real bus until the end.
    const bool checkOldSecret = privateKeyringIsRunning();
    if (checkOldSecret) secretToolStore("old secret", service, account);

    // A new, empty folder guarantees that the socket path built from it does not exist.
    const vexa_test::TemporaryDirectory folder;
    {
        // The inner block bounds the changed address. It must be restored before the lookup below,
        // because secret-tool inherits this process's environment.
        const vexa_test::ScopedEnvironment noBus(
            "DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (folder.path() / "no-bus-here").string());
        // A try block is used instead of EXPECT_THROW because the kind, domain and texts of the
        // error are examined too.
        try {
            VexaKeychainStore::save("new secret", service, account);
            ADD_FAILURE() << "save succeeded without a Secret Service";
        } catch (const VexaKeychainError& error) {
            EXPECT_EQ(error.kind(), VexaKeychainError::Kind::serviceUnavailable);
            EXPECT_FALSE(error.domain().empty());
            EXPECT_THAT(error.what(), HasSubstr("The keychain is not available"));
            EXPECT_THAT(error.localizedDescription(VexaLanguage::tr),
                        HasSubstr("Anahtar zinciri kullanılamıyor"));
            // An error text may end up in a log or on screen, so it must not repeat the secret
            // that failed to be saved.
            EXPECT_THAT(error.what(), Not(HasSubstr("new secret")));
        }
        // Unlike save, load and deleteItem treat an unreachable service like a missing item and do
        // not throw.
        EXPECT_EQ(VexaKeychainStore::load(service, account), std::nullopt);
        EXPECT_NO_THROW(VexaKeychainStore::deleteItem(service, account));
    }

    if (checkOldSecret) {
        EXPECT_EQ(secretToolLookup(service, account), "old secret");
        // There is no fixture TearDown here, so the item is cleared by hand, again through a child
        // process.
        runChild({"secret-tool", "clear", "service", service, "account", account});
    }
}

// This case does not ask for the private keyring, so a bad name has to be reported as
// invalidItemName whether or not a service answers.
TEST(VexaKeychainStoreNames, NamesTheSecretServiceCannotCarryAreRefused) {
    struct NameCase {
        std::string_view name;
        std::string service;
        std::string account;
    };
    // The explicit lengths keep the part after the NUL: 8 + 1 + 5 = 14 for the account and 11 + 1
    // + 1 = 13 for the service. The byte ff never occurs in UTF-8, and c3 opens a two-byte
    // sequence that is not completed.
    const NameCase cases[] = {
        {"NUL in account", "com.trelvin.vexalumo", std::string("provider\0other", 14)},
        {"NUL in service", std::string("com.trelvin\0x", 13), "account"},
        {"invalid UTF-8 account", "com.trelvin.vexalumo", "provider\xff"},
        {"invalid UTF-8 service", "com.trelvin.\xc3", "account"},
    };
    for (const auto& [name, service, account] : cases) {
        SCOPED_TRACE(std::string(name));
        try {
            VexaKeychainStore::save("secret", service, account);
            ADD_FAILURE() << "save accepted the name";
        } catch (const VexaKeychainError& error) {
            EXPECT_EQ(error.kind(), VexaKeychainError::Kind::invalidItemName);
            EXPECT_THAT(error.localizedDescription(VexaLanguage::en), HasSubstr("not valid text"));
        }
        // No item can exist under such a name, so reading finds nothing and deleting is a quiet
        // no-op; save alone reports the problem.
        EXPECT_EQ(VexaKeychainStore::load(service, account), std::nullopt);
        EXPECT_NO_THROW(VexaKeychainStore::deleteItem(service, account));
    }
}
