/*
 * Decides on each check whether a heap trim is worth it, and runs at most one at a time through
 * the task, whose callbacks record the new resident size and allow the next.
 */
#include "LumoHeapGiveBack.hpp"

#include <QJSEngine>
#include <algorithm>

#include "VexaKit/System/VexaHeap.hpp"

void LumoHeapGiveBack::check() {
    if (trimming_) return;
    const std::size_t resident = vexa_heap::residentBytes();
    // The baseline follows the program down: at 200 MiB after a trim and 150 MiB now, the next
    // trim needs 182 MiB, not 232.
    residentAfterTrim_ = hasTrimmed_ ? std::min(residentAfterTrim_, resident) : 0;
    if (resident < residentAfterTrim_ + kWorthGivingBack ||
        vexa_heap::freeInHeaps() < kWorthGivingBack)
        return;
    trimming_ = true;
    // The texts the views' scripts read (a pasted text, say) are freed only by a collection.
    if (QJSEngine* engine = qjsEngine(owner_)) engine->collectGarbage();
    trim_.start(
        [](const VexaAsyncTask::Run&) {
            vexa_heap::giveBackFreed();
            return vexa_heap::residentBytes();
        },
        [this](std::size_t residentAfter) {
            residentAfterTrim_ = residentAfter;
            hasTrimmed_ = true;
            trimming_ = false;
        },
        [this](const std::exception_ptr&) { trimming_ = false; });
}
