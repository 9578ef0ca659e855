#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>
#include <string>

#include "Support/VexaTestSupport.hpp"
#include "VexaKit/System/VexaBinaryLocator.hpp"
#include "VexaKit/System/VexaProcessRunner.hpp"
#include "VexaKit/Utilities/VexaFileDescriptor.hpp"

namespace {

// A socket on the file system (as the session bus and the X server listen) is reachable from any
// network namespace: a confined child may create no socket at all, and gains no privileges.
TEST(VexaChildConfinement, AConfinedChildCreatesNoSocketAndGainsNoPrivileges) {
    const vexa_test::TemporaryDirectory folder;
    const std::string path = (folder.path() / "listener").string();
    const VexaFileDescriptor listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_TRUE(listener.isValid());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener.get(), 4), 0);

    const auto python = VexaBinaryLocator::locate("python3", std::nullopt);
    ASSERT_TRUE(python);
    const std::string probe =
        "import socket, sys\n"
        "print([l.strip() for l in open('/proc/self/status') if l.startswith('NoNewPrivs')][0])\n"
        "try:\n"
        "    socket.socket(socket.AF_UNIX).connect(sys.argv[1]); print('connected')\n"
        "except OSError as error: print('refused', error.errno)\n";
    const auto run = [&](bool confined) {
        return VexaProcessRunner::run(*python, {"-c", probe, path}, {.confined = confined}).stdout;
    };
    // The listener answers a child that is not confined (whatever this process's own rights).
    EXPECT_TRUE(run(false).ends_with("\nconnected\n"));
    EXPECT_EQ(run(true), "NoNewPrivs:\t1\nrefused 13\n");
}

}  // namespace
