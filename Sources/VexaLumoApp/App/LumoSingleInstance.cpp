#include "LumoSingleInstance.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QUrl>

namespace {

constexpr char kAcknowledgement[] = "ok\n";

// "scheme://…" or "vexalumo:…"; anything else, "notes:v2.txt" included, is a path.
bool hasURLScheme(const QString& argument) {
    static const QRegularExpression kScheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]+):(//)?"));
    const auto match = kScheme.match(argument);
    return match.hasMatch() &&
           (!match.captured(2).isEmpty() ||
            match.captured(1).compare(QLatin1String("vexalumo"), Qt::CaseInsensitive) == 0);
}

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

bool LumoSingleInstance::forward(const QString& socketPath, const QStringList& targets,
                                 int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs)) return false;
    QByteArray message =
        QJsonDocument(QJsonArray::fromStringList(targets)).toJson(QJsonDocument::Compact);
    message.append('\n');
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    QByteArray reply;
    while (!reply.contains('\n')) {
        if (!socket.waitForReadyRead(timeoutMs)) return false;
        reply.append(socket.readAll());
    }
    return reply == kAcknowledgement;
}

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

LumoSingleInstance::~LumoSingleInstance() = default;

bool LumoSingleInstance::listen() {
    if (socketPath_.isEmpty()) return false;
    // No socket options: with them Qt binds elsewhere and renames over the path, which would
    // take the socket from a running instance. The folder is the user's own (0700) instead,
    // and every peer's user is checked.
    server_ = std::make_unique<QLocalServer>();
    if (!server_->listen(socketPath_)) {
        // A socket file left by an instance that ended without cleaning up: nobody answers.
        QLocalSocket probe;
        probe.connectToServer(socketPath_);
        if (probe.waitForConnected(500)) return false;
        QLocalServer::removeServer(socketPath_);
        if (!server_->listen(socketPath_)) return false;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) accept(socket);
    });
    return true;
}

QString LumoSingleInstance::errorString() const {
    return server_ ? server_->errorString() : QString();
}

void LumoSingleInstance::accept(QLocalSocket* socket) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!peerIsSameUser(socket->socketDescriptor())) {
        emit connectionRejected(QStringLiteral("a peer of another user"));
        socket->abort();
        socket->deleteLater();
        return;
    }
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
    if (socket->bytesAvailable() > 0) read(socket);
}

void LumoSingleInstance::read(QLocalSocket* socket) {
    if (socket->property("vexaDone").toBool()) return;
    const qint64 newline = socket->peek(kMaxMessageBytes + 1).indexOf('\n');
    if (newline < 0) {
        if (socket->bytesAvailable() > kMaxMessageBytes) {
            emit connectionRejected(QStringLiteral("a message over the size limit"));
            socket->abort();
        }
        return;
    }
    socket->setProperty("vexaDone", true);
    const QByteArray line = socket->read(newline + 1).chopped(1);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    QStringList targets;
    bool wellFormed = error.error == QJsonParseError::NoError && document.isArray();
    if (wellFormed) {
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
        return;
    }
    emit targetsReceived(targets);
    socket->write(kAcknowledgement);
    socket->flush();
    socket->disconnectFromServer();
}
