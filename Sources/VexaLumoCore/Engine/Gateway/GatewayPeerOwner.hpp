// Which account is at the other end of a loopback connection. Loopback is shared by every user
// of the machine, so the gateway answers only the user who runs it; this finds the owner of the
// peer's socket, from the kernel's socket diagnostics or else from /proc/net/tcp and tcp6.
#pragma once

#include <sys/types.h>

#include <optional>

namespace gateway_peer_owner {

// The uid owning the socket at the other end of `connection`, a connected TCP socket whose peer
// is on this machine. Absent when no process holds that socket any more (it was closed, or it
// belongs to another network namespace) or neither source can be read.
std::optional<uid_t> peerOwner(int connection);

// The two sources on their own: NETLINK_SOCK_DIAG, and the /proc/net tables it falls back to.
std::optional<uid_t> peerOwnerFromSocketDiagnostics(int connection);
std::optional<uid_t> peerOwnerFromProcTables(int connection);

}  // namespace gateway_peer_owner
