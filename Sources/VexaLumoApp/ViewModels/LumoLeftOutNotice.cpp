/*
 * Shows one message at a time and clears it through a single-shot timer; changed() tells the
 * banner about both.
 */
#include "LumoLeftOutNotice.hpp"

LumoLeftOutNotice::LumoLeftOutNotice(std::chrono::milliseconds lifetime) {
    timer_.setSingleShot(true);
    timer_.setInterval(lifetime);
    connect(&timer_, &QTimer::timeout, this, &LumoLeftOutNotice::clear);
}

void LumoLeftOutNotice::show(std::string message) {
    message_ = std::move(message);
    // Starting a running timer restarts it, so the previous notice's remaining time cannot cut
    // this one short.
    timer_.start();
    emit changed();
}

QVariant LumoLeftOutNotice::messageValue() const {
    return message_ ? QVariant(QString::fromStdString(*message_)) : QVariant();
}

void LumoLeftOutNotice::clear() {
    if (!message_) return;
    message_.reset();
    emit changed();
}
