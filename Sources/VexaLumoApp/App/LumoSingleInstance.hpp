// One running desktop app per user: a later launch hands its URLs and files to the running one
// over a local socket and exits. The socket lives in the user's private runtime folder and the
// running app accepts only peers of its own user (SO_PEERCRED), so another account can neither
// steer it nor read what it is sent.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QLocalServer;
class QLocalSocket;

class LumoSingleInstance : public QObject {
    Q_OBJECT

public:
    // Longest message accepted: the argument list of one launch.
    static constexpr qint64 kMaxMessageBytes = 1 << 20;

    // $XDG_RUNTIME_DIR/vexalumo.sock; without a runtime folder a 0700 folder of this user's own
    // under the temporary folder, or empty (no single instance) when that folder is not safe.
    static QString defaultSocketPath();

    // The launch's arguments as texts the running app opens: an argument with a URL scheme is
    // kept as written, anything else is a path made absolute against `workingFolder` and turned
    // into a file URL.
    static QStringList openTargets(const QStringList& arguments, const QString& workingFolder);

    // Hands `targets` (possibly none: the app is only brought forward) to the instance running
    // on `socketPath`; true once it confirmed. False when none answers.
    static bool forward(const QString& socketPath, const QStringList& targets, int timeoutMs);

    // Whether the peer of a connected local socket runs as this process's user.
    static bool peerIsSameUser(qintptr socketDescriptor);

    explicit LumoSingleInstance(QString socketPath, QObject* parent = nullptr);
    ~LumoSingleInstance() override;

    // Listens on the socket, replacing one that no instance answers on. False when it cannot.
    bool listen();
    QString errorString() const;

signals:
    // On the main thread, for each launch forwarded by a peer of the same user.
    void targetsReceived(const QStringList& targets);
    // A connection refused: another user, or a message that is not an argument list.
    void connectionRejected(const QString& reason);

private:
    void accept(QLocalSocket* socket);
    void read(QLocalSocket* socket);

    QString socketPath_;
    std::unique_ptr<QLocalServer> server_;
};
