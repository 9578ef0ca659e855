// A runtime logger as QML sees it: the program hands its logger to the kit's version views
// through one of these (`logger: LumoStudio.appLogger`). It never owns the logger, which is the
// app's one logger for its name and outlives every view.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>

#include "VexaKit/Utilities/VexaAppLogger.hpp"

class VexaAppLoggerObject : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the program for its logger")

public:
    explicit VexaAppLoggerObject(VexaAppLogger& logger, QObject* parent = nullptr)
        : QObject(parent), logger_(logger) {}

    VexaAppLogger& logger() const { return logger_; }

private:
    VexaAppLogger& logger_;
};
