// One running desktop app per user: a later launch hands its URLs and files to the running one
// over a local socket and exits. The socket lives in the user's private runtime folder and the
// running app accepts only peers of its own user (SO_PEERCRED), so another account can neither
// steer it nor read what it is sent. The socket outlives floods of connections and running out
// of descriptors, and is made again when its file goes.
#pragma once

#include <sys/types.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>

#include "VexaKit/Utilities/VexaFileDescriptor.hpp"

class QLocalSocket;
class QSocketNotifier;
class QTimer;

class LumoSingleInstance : public QObject {
    Q_OBJECT

public:
    // Longest message accepted: the argument list of one launch.
    static constexpr qint64 kMaxMessageBytes = 1 << 20;
    // Connections served at once; later ones wait in the socket's queue until one ends.
    static constexpr int kMaxConnections = 32;
    // How long a peer has to send its whole message before it is dropped.
    static constexpr std::chrono::milliseconds kDefaultConnectionTimeout{10000};

    // $XDG_RUNTIME_DIR/vexalumo.sock; without a runtime folder a 0700 folder of this user's own
    // under the temporary folder, or empty (no single instance) when that folder is not safe.
    static QString defaultSocketPath();

    // The launch's arguments as texts the running app opens: an argument with a URL scheme is
    // kept as written, anything else is a path made absolute against `workingFolder` and turned
    // into a file URL.
    static QStringList openTargets(const QStringList& arguments, const QString& workingFolder);

    enum class ForwardResult {
        delivered,
        // Nothing listens on the socket: this launch is the app.
        noInstance,
        // An instance listens but took no request in time (busy, stuck or quitting): it still
        // holds the data folder, so this launch must not become a second app.
        noAnswer,
    };

    // Hands `targets` (possibly none: the app is only brought forward) to the instance running
    // on `socketPath` and waits for it to confirm, within `timeout` in all.
    static ForwardResult forward(const QString& socketPath, const QStringList& targets,
                                 std::chrono::milliseconds timeout);

    // Whether the peer of a connected local socket runs as this process's user.
    static bool peerIsSameUser(qintptr socketDescriptor);

    explicit LumoSingleInstance(QString socketPath, QObject* parent = nullptr);
    ~LumoSingleInstance() override;

    // Listens on the socket, replacing one that no instance answers on, and from then on makes
    // it again whenever its file goes. False when it cannot listen now.
    bool listen();
    QString errorString() const;

signals:
    // On the main thread, for each launch forwarded by a peer of the same user.
    void targetsReceived(const QStringList& targets);
    // A connection refused: another user, a message that is not an argument list, or none in
    // time.
    void connectionRejected(const QString& reason);
    // Trouble with the socket itself, once per episode: connections could not be taken, or its
    // file went and was made again (or could not be).
    void socketProblem(const QString& description);

private:
    // Tests shorten a connection's time and count the connections served: Tests/Support/
    // LumoSingleInstanceTestAccess.hpp.
    friend struct LumoSingleInstanceTestAccess;

    bool bindSocket();
    bool ownsSocketFile() const;
    void checkSocketFile();
    void acceptPending();
    void updateAccepting();
    void serve(QLocalSocket* socket);
    void read(QLocalSocket* socket);

    QString socketPath_;
    QString errorString_;
    VexaFileDescriptor listener_;
    // The socket file this instance made, to tell it from one that replaced it, and one that
    // another instance listens on.
    std::optional<std::pair<dev_t, ino_t>> ownFile_;
    std::optional<std::pair<dev_t, ino_t>> foreignFile_;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer* retryTimer_ = nullptr;
    QTimer* checkTimer_ = nullptr;
    std::chrono::milliseconds connectionTimeout_ = kDefaultConnectionTimeout;
    int connections_ = 0;
    bool acceptFailing_ = false;
    bool socketFileLost_ = false;
};
