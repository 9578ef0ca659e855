// Gives the heap that views freed back to the system once much of it lies free inside the heaps:
// a long text pasted into the composer and cleared or sent, rows of a long answer gone from the
// list. glibc gives back little of it by itself. The studio's refresh tick asks; the trim runs
// off the main thread.
#pragma once

#include <QObject>
#include <cstddef>

#include "VexaKit/UI/VexaAsyncTask.hpp"

class LumoHeapGiveBack {
public:
    // Free in the heaps, and grown in resident size since the last trim, before a trim is worth
    // its page faults.
    static constexpr std::size_t kWorthGivingBack = std::size_t{32} << 20;

    // `owner` (a QML singleton) receives the trim's outcome; its script engine is collected
    // before a trim.
    explicit LumoHeapGiveBack(QObject* owner) : owner_(owner), trim_(owner) {}

    // Trims when kWorthGivingBack lies free in the heaps and the program has grown by as
    // much since the last trim (or since it last was smaller). Pages a trim gave back stay free
    // blocks to the allocator, so the free size alone would trim the same pages again and again.
    void check();

private:
    QObject* const owner_;
    std::size_t residentAfterTrim_ = 0;
    bool hasTrimmed_ = false;
    bool trimming_ = false;
    VexaAsyncTask trim_;
};
