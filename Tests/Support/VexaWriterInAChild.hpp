// A save of one file run in a child process and held mid-save, its temporary file in the folder:
// for tests of what sweeps such files, which must tell a writer still at work from one that was
// killed mid-save (kill()) and left its temporary file behind.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "VexaKit/Utilities/VexaAtomicFile.hpp"

namespace vexa_test {

class WriterInAChild {
public:
    // Returns once the child has written `contents` to its temporary file for `file`.
    WriterInAChild(const std::filesystem::path& file, const std::string& contents) : file_(file) {
        const std::set<std::filesystem::path> before = temporaryFiles();
        int toChild[2];
        int fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) {
            ADD_FAILURE() << "no pipes";
            return;
        }
        child_ = ::fork();
        if (child_ == 0) {
            ::close(toChild[1]);
            ::close(fromChild[0]);
            vexa_files::VexaAtomicFileWriter writer(file);
            writer.append(contents);
            char go = 0;
            if (::write(fromChild[1], "w", 1) != 1 || ::read(toChild[0], &go, 1) != 1) ::_exit(90);
            writer.commit();
            ::_exit(0);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        toChild_ = toChild[1];
        char written = 0;
        // Blocks until the child has written, or has ended without writing.
        if (::read(fromChild[0], &written, 1) != 1) ADD_FAILURE() << "the writer ended early";
        ::close(fromChild[0]);
        for (const auto& path : temporaryFiles()) {
            if (!before.contains(path)) temporary_ = path;
        }
    }
    ~WriterInAChild() {
        if (child_ > 0) kill();
        if (toChild_ >= 0) ::close(toChild_);
    }
    WriterInAChild(const WriterInAChild&) = delete;
    WriterInAChild& operator=(const WriterInAChild&) = delete;

    // The writer's temporary file.
    const std::filesystem::path& temporaryFile() const { return temporary_; }

    // Ends the writer mid-save, as a kill does.
    void kill() {
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
        child_ = -1;
    }
    // Lets the writer replace the file; whether its save succeeded.
    bool finish() {
        int status = 0;
        const bool told = ::write(toChild_, "c", 1) == 1;
        ::waitpid(child_, &status, 0);
        child_ = -1;
        return told && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    std::set<std::filesystem::path> temporaryFiles() const {
        std::set<std::filesystem::path> found;
        const std::string prefix = "." + file_.filename().native() + ".";
        for (const auto& entry : std::filesystem::directory_iterator(file_.parent_path())) {
            const std::string name = entry.path().filename().native();
            if (name.starts_with(prefix) && name.ends_with(".tmp")) found.insert(entry.path());
        }
        return found;
    }

    std::filesystem::path file_;
    std::filesystem::path temporary_;
    pid_t child_ = -1;
    int toChild_ = -1;
};

}  // namespace vexa_test
