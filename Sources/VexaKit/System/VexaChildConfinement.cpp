#include "VexaKit/System/VexaChildConfinement.hpp"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <signal.h>
#include <stddef.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>

namespace {

#if defined(__x86_64__)
constexpr unsigned kRefuse = SECCOMP_RET_ERRNO | (EACCES & SECCOMP_RET_DATA);
// The x32 system calls share the architecture and carry this bit.
constexpr unsigned kX32Bit = 0x40000000U;

// Refuses socket() and io_uring_setup(), and every call of another table (an i386 socketcall, an
// x32 socket); allows the rest.
constexpr sock_filter kNoSocketsFilter[] = {
    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
    BPF_STMT(BPF_RET | BPF_K, kRefuse),
    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, kX32Bit, 0, 1),
    BPF_STMT(BPF_RET | BPF_K, kRefuse),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_socket, 0, 1),
    BPF_STMT(BPF_RET | BPF_K, kRefuse),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_io_uring_setup, 0, 1),
    BPF_STMT(BPF_RET | BPF_K, kRefuse),
    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
};

void refuseSockets() {
    const sock_fprog program{static_cast<unsigned short>(std::size(kNoSocketsFilter)),
                             const_cast<sock_filter*>(kNoSocketsFilter)};
    // Fails only on a kernel without seccomp filters; the namespace then stands alone.
    ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0);
}
#else
// The filter is written for x86_64 only; elsewhere the namespace stands alone.
void refuseSockets() {}
#endif

}  // namespace

void vexaConfineForkedChild(pid_t parent) {
    // Death of the parent delivers SIGKILL from here on; a parent that died before this line ran
    // has left the child to another parent already, and then nothing would deliver it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
    if (::getppid() != parent) ::_exit(128 + SIGKILL);
    // Always allowed; the seccomp filter below needs it too.
    ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    // A new network namespace holds only a loopback device that is down. An unprivileged process
    // may make one inside a new user namespace of its own (where it is unmapped, so it also
    // loses what privileges it had over the files of others); a privileged one may make it
    // directly when user namespaces are turned off. Failing both, the filter alone stands.
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) ::unshare(CLONE_NEWNET);
    // Also in a namespace of its own: sockets on the file system (the session bus, the X server)
    // stay reachable from any network namespace.
    refuseSockets();
}
