// Saves data files on a thread of its own, one save at a time, so that the thread that changes
// the data (the app's GUI thread) never waits on the disk. The app's view model hands it every
// save of its data files; tests use it directly.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A save runs as soon as the writer is free. Saves of a file that pile up while another save
// runs are folded into the latest, which runs in the place of the first of them: a file is
// always written with the latest state handed over, never an older one after it.
class LumoDataFileWriter {
public:
    // Writes one file from the state it holds (a snapshot no one changes); throws on failure.
    using Save = std::function<void()>;
    // Called on the writer's thread once a save ran, with what it threw (null: it succeeded).
    using Done = std::function<void(std::exception_ptr error)>;

    LumoDataFileWriter();
    // Runs every save handed over, then ends its thread.
    ~LumoDataFileWriter();
    LumoDataFileWriter(const LumoDataFileWriter&) = delete;
    LumoDataFileWriter& operator=(const LumoDataFileWriter&) = delete;

    // Hands over the save of `fileName` and returns at once; `done` is replaced with the save.
    void write(std::string fileName, Save save, Done done = {});
    // Returns once every save handed over so far has run.
    void waitUntilWritten();

private:
    struct Job {
        std::string fileName;
        Save save;
        Done done;
    };

    void serve(std::stop_token stop);

    std::mutex lock_;
    std::condition_variable_any changed_;
    std::vector<Job> pending_;
    bool busy_ = false;
    // Last: it ends, running what is pending, before the state above goes.
    std::jthread thread_;
};
