// `LumoStudio.leftOutNotice`: which of the items handed to the app (its launch arguments, files
// opened with it, the suite's index command) were left out for naming no folder or file. The
// studio shows it in a banner of its own beside the toast, so that the report of the run on the
// rest, a toast of its own a moment later, does not take its place.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QTimer>
#include <QVariant>
#include <chrono>
#include <optional>
#include <string>

class LumoLeftOutNotice : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the studio view model")
    // Undefined while no notice shows.
    Q_PROPERTY(QVariant message READ messageValue NOTIFY changed)

public:
    // Each notice shows for `lifetime`.
    explicit LumoLeftOutNotice(std::chrono::milliseconds lifetime);

    // Replaces any notice at once; the new one lives its full time.
    void show(std::string message);
    const std::optional<std::string>& message() const { return message_; }
    QVariant messageValue() const;

signals:
    void changed();

private:
    void clear();

    std::optional<std::string> message_;
    QTimer timer_;
};
