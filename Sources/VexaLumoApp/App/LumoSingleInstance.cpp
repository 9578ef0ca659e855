/*
 * Makes one process the listener on a Unix socket and lets later launches send it a line of JSON.
 * forward() is the launching side: it connects, writes the targets and waits for the
 * acknowledgement. On the listening side, listen() starts the timers and binds; a notifier then
 * drives acceptPending(), which passes each peer to serve(), and read() parses the line, emits the
 * targets and replies. checkSocketFile() compares the file at the path with the remembered
 * identities and binds again when needed. connections_ and retryTimer_ together decide whether the
 * notifier is on.
 */
#include "LumoSingleInstance.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <optional>

namespace {

// Shared by both sides: read() writes it and forward() takes no other reply as delivery, so after
// a change a new launch gets noAnswer from an instance still running with the old text.
constexpr char kAcknowledgement[] = "ok\n";
// Out of descriptors, the peers wait in the queue; accepting again at once would spin.
constexpr std::chrono::milliseconds kAcceptRetry{250};
// How often the socket file is checked for having gone or been replaced.
constexpr std::chrono::seconds kSocketFileCheck{2};

std::optional<sockaddr_un> socketAddress(const QString& path) {
    const QByteArray encoded = QFile::encodeName(path);
    sockaddr_un address{};
    // The length is counted in encoded bytes and must leave room for the closing zero that the
    // zeroed struct supplies. With Linux's 108-byte sun_path, 107 bytes fit and 108 are refused.
    if (encoded.isEmpty() || static_cast<size_t>(encoded.size()) >= sizeof(address.sun_path))
        return std::nullopt;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, encoded.constData(), encoded.size());
    return address;
}

// Whether a listener answers on `path`: a connection is taken or queued. A socket file left by
// an instance that ended without cleaning up refuses, as does anything that is not a socket.
bool someoneAnswers(const QString& path) {
    const auto address = socketAddress(path);
    if (!address) return false;
    const VexaFileDescriptor probe(
        ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!probe.isValid()) return false;
    // EAGAIN is what a non-blocking connect gets when the listener's queue is full, so a flooded
    // instance still counts as present.
    return ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) ==
               0 ||
           errno == EAGAIN;
}

// "scheme://…" or "vexalumo:…"; anything else, "notes:v2.txt" included, is a path.
bool hasURLScheme(const QString& argument) {
    static const QRegularExpression kScheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]+):(//)?"));
    const auto match = kScheme.match(argument);
    return match.hasMatch() &&
           (!match.captured(2).isEmpty() ||
            match.captured(1).compare(QLatin1String("vexalumo"), Qt::CaseInsensitive) == 0);
}

// Device and inode together name one file, so a new file at the same path is told from the old
// one. lstat looks at a symbolic link itself, not at its target.
std::optional<std::pair<dev_t, ino_t>> fileIdentity(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
    return std::pair{info.st_dev, info.st_ino};
}

QString lastError() { return QString::fromLocal8Bit(std::strerror(errno)); }

}  // namespace

QString LumoSingleInstance::defaultSocketPath() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(QString::fromLocal8Bit(runtime)).isDir())
        return QString::fromLocal8Bit(runtime) + QStringLiteral("/vexalumo.sock");
    const QString folder =
        QDir::tempPath() + QStringLiteral("/vexalumo-%1").arg(static_cast<qulonglong>(::getuid()));
    const QByteArray encoded = QFile::encodeName(folder);
    ::mkdir(encoded.constData(), 0700);
    // Someone else may have made the folder first in the shared temporary folder.
    struct stat info {};
    // The result of mkdir is not looked at, since a folder from an earlier launch is fine; these
    // tests decide. A symbolic link fails S_ISDIR because lstat does not follow it, and any group
    // or other permission refuses: 0750 & 077 leaves 050. The empty path returned then makes
    // listen() give false.
    if (::lstat(encoded.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::getuid() || (info.st_mode & 077) != 0)
        return {};
    return folder + QStringLiteral("/vexalumo.sock");
}

QStringList LumoSingleInstance::openTargets(const QStringList& arguments,
                                            const QString& workingFolder) {
    QStringList targets;
    const QDir base(workingFolder);
    for (const QString& argument : arguments) {
        if (argument.isEmpty()) continue;
        if (hasURLScheme(argument)) {
            targets << argument;
            continue;
        }
        const QString path = QDir::cleanPath(base.absoluteFilePath(argument));
        targets << QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    }
    return targets;
}

LumoSingleInstance::ForwardResult LumoSingleInstance::forward(const QString& socketPath,
                                                              const QStringList& targets,
                                                              std::chrono::milliseconds timeout) {
    // One deadline covers connecting, writing and the reply: of 3000 ms, a connection that took
    // 1000 leaves 2000 for the rest.
    const QDeadlineTimer deadline(timeout);
    const auto remaining = [&deadline] { return static_cast<int>(deadline.remainingTime()); };
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(remaining())) {
        // The two errors mean a missing socket file and a file nobody listens on. Any other error,
        // a timeout included, does not prove that no instance is running.
        const QLocalSocket::LocalSocketError error = socket.error();
        return error == QLocalSocket::ServerNotFoundError ||
                       error == QLocalSocket::ConnectionRefusedError
                   ? ForwardResult::noInstance
                   : ForwardResult::noAnswer;
    }
    QByteArray message =
        QJsonDocument(QJsonArray::fromStringList(targets)).toJson(QJsonDocument::Compact);
    // The newline ends the message. Compact JSON has none of its own, and one inside a text is
    // escaped, so read() can cut at the first it finds.
    message.append('\n');
    socket.write(message);
    if (!socket.waitForBytesWritten(remaining())) return ForwardResult::noAnswer;
    QByteArray reply;
    while (!reply.contains('\n')) {
        if (!socket.waitForReadyRead(remaining())) return ForwardResult::noAnswer;
        reply.append(socket.readAll());
    }
    return reply == kAcknowledgement ? ForwardResult::delivered : ForwardResult::noAnswer;
}

// The kernel supplies these credentials, not the peer's message. A failed query counts as another
// user.
bool LumoSingleInstance::peerIsSameUser(qintptr socketDescriptor) {
    ucred credentials{};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials,
                     &length) != 0 ||
        length != sizeof(credentials))
        return false;
    return credentials.uid == ::getuid();
}

LumoSingleInstance::LumoSingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)) {}

LumoSingleInstance::~LumoSingleInstance() {
    notifier_.reset();
    // A file that replaced ours belongs to someone else.
    if (listener_.isValid() && ownsSocketFile())
        ::unlink(QFile::encodeName(socketPath_).constData());
}

bool LumoSingleInstance::listen() {
    if (socketPath_.isEmpty()) return false;
    // Made on the first call only, and before bindSocket(), whose updateAccepting() reads
    // retryTimer_. The check timer runs even if binding fails, so an instance that found the path
    // taken can bind later, once the other's file has gone.
    if (!checkTimer_) {
        retryTimer_ = new QTimer(this);
        retryTimer_->setSingleShot(true);
        retryTimer_->setInterval(kAcceptRetry);
        connect(retryTimer_, &QTimer::timeout, this, &LumoSingleInstance::acceptPending);
        checkTimer_ = new QTimer(this);
        checkTimer_->setInterval(kSocketFileCheck);
        connect(checkTimer_, &QTimer::timeout, this, &LumoSingleInstance::checkSocketFile);
        checkTimer_->start();
    }
    return bindSocket();
}

QString LumoSingleInstance::errorString() const { return errorString_; }

// Leaves an earlier listener and its notifier as they were on failure; they are replaced only
// after the new socket listens.
bool LumoSingleInstance::bindSocket() {
    const auto address = socketAddress(socketPath_);
    if (!address) {
        errorString_ = QStringLiteral("the socket path is too long: %1").arg(socketPath_);
        return false;
    }
    VexaFileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!socket.isValid()) {
        errorString_ = lastError();
        return false;
    }
    // Bound straight at the path, never renamed over it, so a running instance's socket is never
    // taken; the folder is the user's own (0700) instead, and every peer's user is checked.
    const auto bindAt = [&] {
        return ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&*address),
                      sizeof(*address)) == 0;
    };
    const QByteArray encodedPath = QFile::encodeName(socketPath_);
    if (!bindAt()) {
        // Kept at once, because the probe in the next test changes errno.
        const int bindError = errno;
        if (bindError != EADDRINUSE || someoneAnswers(socketPath_)) {
            errorString_ = QString::fromLocal8Bit(std::strerror(bindError));
            if (bindError == EADDRINUSE) foreignFile_ = fileIdentity(socketPath_);
            return false;
        }
        // A socket file left by an instance that ended without cleaning up: nobody answers.
        ::unlink(encodedPath.constData());
        if (!bindAt()) {
            errorString_ = lastError();
            return false;
        }
    }
    if (::listen(socket.get(), SOMAXCONN) != 0) {
        errorString_ = lastError();
        ::unlink(encodedPath.constData());
        return false;
    }
    // The notifier watches the descriptor in listener_, so it goes before that is replaced and is
    // made again on the new one.
    notifier_.reset();
    listener_ = std::move(socket);
    ownFile_ = fileIdentity(socketPath_);
    foreignFile_.reset();
    notifier_ = std::make_unique<QSocketNotifier>(listener_.get(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &LumoSingleInstance::acceptPending);
    updateAccepting();
    return true;
}

bool LumoSingleInstance::ownsSocketFile() const {
    const auto current = fileIdentity(socketPath_);
    // Without the first test a missing file would match an empty ownFile_, since two empty
    // optionals compare equal.
    return current && current == ownFile_;
}

void LumoSingleInstance::checkSocketFile() {
    if (listener_.isValid() && ownsSocketFile()) return;
    const auto current = fileIdentity(socketPath_);
    // A file already known as another instance's is not probed again, as each probe is a
    // connection that instance has to serve. Once the file goes or is replaced, the steps below
    // run.
    if (current && current == foreignFile_) return;
    if (current && someoneAnswers(socketPath_)) {
        // Another instance listens there now (started while the file was gone): ours is out of
        // reach, and it stays that one's.
        foreignFile_ = current;
        notifier_.reset();
        listener_.reset();
        ownFile_.reset();
        emit socketProblem(QStringLiteral("another instance took over its path"));
        return;
    }
    // Read before bindSocket(), which sets listener_ on success. It keeps a first successful bind
    // after a failed listen() from being reported as a file that was made again.
    const bool hadListener = listener_.isValid();
    if (bindSocket()) {
        if (hadListener || socketFileLost_)
            emit socketProblem(QStringLiteral("its file went away and was made again"));
        socketFileLost_ = false;
    } else if (!socketFileLost_ && hadListener) {
        // The old listener stays valid after a failure, so each later check tries again; this flag
        // limits the report to the first one.
        socketFileLost_ = true;
        emit socketProblem(QStringLiteral("its file went away and could not be made again: ") +
                           errorString_);
    }
}

void LumoSingleInstance::acceptPending() {
    while (listener_.isValid() && connections_ < kMaxConnections) {
        const int descriptor =
            ::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (descriptor < 0) {
            // The call was interrupted, or this peer left before it was taken; others may still be
            // queued behind it.
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) break;
            // Out of descriptors or memory: the peers stay queued until some are free. Never
            // closes the listener, which would take the socket file with it.
            if (!acceptFailing_)
                emit socketProblem(QStringLiteral("could not take a connection: ") + lastError());
            acceptFailing_ = true;
            retryTimer_->start();
            break;
        }
        // A success ends the episode, so a later failure is reported anew.
        acceptFailing_ = false;
        auto* socket = new QLocalSocket(this);
        if (!socket->setSocketDescriptor(descriptor, QLocalSocket::ConnectedState,
                                         QIODevice::ReadWrite)) {
            ::close(descriptor);
            // Not yet passed to serve(), so it was never counted and its deletion does not lower
            // connections_.
            delete socket;
            continue;
        }
        serve(socket);
    }
    updateAccepting();
}

void LumoSingleInstance::updateAccepting() {
    // The notifier keeps firing while a peer waits in the queue, so it has to be off whenever
    // acceptPending() would not take one. Call this after any change to the count or the retry
    // timer.
    if (notifier_)
        notifier_->setEnabled(connections_ < kMaxConnections && !retryTimer_->isActive());
}

void LumoSingleInstance::serve(QLocalSocket* socket) {
    ++connections_;
    // The slot is freed when the object is destroyed, not when the peer disconnects. An ending may
    // call deleteLater() more than once, but destroyed comes once, so the count falls once.
    connect(socket, &QObject::destroyed, this, [this] {
        --connections_;
        updateAccepting();
    });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!peerIsSameUser(socket->socketDescriptor())) {
        emit connectionRejected(QStringLiteral("a peer of another user"));
        socket->abort();
        socket->deleteLater();
        return;
    }
    // Every connection ends in time, answered or not, so silent peers cannot hold the slots.
    QTimer::singleShot(connectionTimeout_, socket, [this, socket] {
        // With vexaDone set the message was already dealt with; a peer slow to close is then cut
        // off without a report.
        if (!socket->property("vexaDone").toBool())
            emit connectionRejected(QStringLiteral("a peer that sent no argument list in time"));
        socket->abort();
        socket->deleteLater();
    });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
    // Bytes that arrived before readyRead was connected might bring no further signal.
    if (socket->bytesAvailable() > 0) read(socket);
}

void LumoSingleInstance::read(QLocalSocket* socket) {
    if (socket->property("vexaDone").toBool()) return;
    // Peeking leaves a partial message in the buffer for the next call. The extra byte makes room
    // for the newline: 1048576 bytes plus newline are found at index 1048576, while one byte more
    // puts the newline out of sight and the message is refused as too long.
    const qint64 newline = socket->peek(kMaxMessageBytes + 1).indexOf('\n');
    if (newline < 0) {
        if (socket->bytesAvailable() > kMaxMessageBytes) {
            emit connectionRejected(QStringLiteral("a message over the size limit"));
            socket->abort();
            socket->deleteLater();
        }
        return;
    }
    // Set before any signal goes out, so a call that comes in meanwhile, or bytes after the first
    // line, start no second message.
    socket->setProperty("vexaDone", true);
    const QByteArray line = socket->read(newline + 1).chopped(1);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    QStringList targets;
    bool wellFormed = error.error == QJsonParseError::NoError && document.isArray();
    if (wellFormed) {
        // An empty array is well formed and yields no targets. A single element that is not a
        // string refuses the whole message, including texts already collected.
        for (const auto& value : document.array()) {
            if (!value.isString()) {
                wellFormed = false;
                break;
            }
            targets << value.toString();
        }
    }
    if (!wellFormed) {
        emit connectionRejected(QStringLiteral("a message that is not an argument list"));
        socket->abort();
        socket->deleteLater();
        return;
    }
    emit targetsReceived(targets);
    // Sent after the signal, so receivers connected directly have run before forward() reports
    // delivery.
    socket->write(kAcknowledgement);
    socket->flush();
    // Waits for unsent bytes before closing; the disconnected signal then deletes the socket and
    // frees its slot.
    socket->disconnectFromServer();
}
