// The suite records that a host hands to the kit's suite views, as QML value types: a memory
// summary, the RAM app's offload progress and the process manager's live status. Each may be
// absent (`isPresent` false), as the views' optional inputs are.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <optional>
#include <utility>

#include "VexaKit/System/VexaSuiteMemoryLiveRecords.hpp"
#include "VexaKit/System/VexaSuiteMonitorLiveRecords.hpp"
#include "VexaKit/System/VexaVirtualMemorySummary.hpp"

class VexaVirtualMemorySummaryItem {
    Q_GADGET
    QML_VALUE_TYPE(virtualMemorySummary)
    Q_PROPERTY(bool isPresent READ isPresent)

public:
    VexaVirtualMemorySummaryItem() = default;
    explicit VexaVirtualMemorySummaryItem(std::optional<VexaVirtualMemorySummary> record)
        : record_(std::move(record)) {}
    bool isPresent() const { return record_.has_value(); }
    const std::optional<VexaVirtualMemorySummary>& record() const { return record_; }
    bool operator==(const VexaVirtualMemorySummaryItem&) const = default;

private:
    std::optional<VexaVirtualMemorySummary> record_;
};

class RodeDOZOffloadProgressItem {
    Q_GADGET
    QML_VALUE_TYPE(offloadProgress)
    Q_PROPERTY(bool isPresent READ isPresent)

public:
    RodeDOZOffloadProgressItem() = default;
    explicit RodeDOZOffloadProgressItem(std::optional<RodeDOZOffloadLiveProgress> record)
        : record_(std::move(record)) {}
    bool isPresent() const { return record_.has_value(); }
    const std::optional<RodeDOZOffloadLiveProgress>& record() const { return record_; }
    bool operator==(const RodeDOZOffloadProgressItem&) const = default;

private:
    std::optional<RodeDOZOffloadLiveProgress> record_;
};

class VexaKillLiveStatusItem {
    Q_GADGET
    QML_VALUE_TYPE(killLiveStatus)
    Q_PROPERTY(bool isPresent READ isPresent)

public:
    VexaKillLiveStatusItem() = default;
    explicit VexaKillLiveStatusItem(std::optional<VexaKillLiveStatus> record)
        : record_(std::move(record)) {}
    bool isPresent() const { return record_.has_value(); }
    const std::optional<VexaKillLiveStatus>& record() const { return record_; }
    bool operator==(const VexaKillLiveStatusItem&) const = default;

private:
    std::optional<VexaKillLiveStatus> record_;
};
