// The confinement of a child that reads untrusted input (the PDF text program): applied by the
// child process launcher between fork and exec when a launch asks for it (VexaLaunchOptions).
// Only async-signal-safe calls, as a child of a threaded process may make.
#pragma once

#include <sys/types.h>

// In the forked child, before exec. The child is killed when the thread that forked it ends or
// its process dies, and ends at once when `parent` died before that took effect; neither it nor
// what it runs can gain privileges (set-user-id files, file capabilities); and it has no network:
// a network namespace of its own (inside a user namespace of its own where that is what lets an
// unprivileged process make one), and in any case a seccomp filter that refuses to create
// sockets (io_uring, which can make them too, included). Where the kernel refuses the namespaces
// (user namespaces turned off for unprivileged users) the filter alone keeps the network out;
// where it refuses both, the child runs with the network but keeps the other two.
void vexaConfineForkedChild(pid_t parent);
