// The end of a program's run: the exit status and the one line that says a
// standard output that could not be written, with the system's reason.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_program_exit.h"

using namespace vtlo;
namespace fs = std::filesystem;

namespace {

enum class Output { Full_Device, Reader_Gone, File_At_Its_Limit, File };

struct Ended {
    int status = -1;  // the child's exit status, -1 when it did not exit
    std::string err;  // what it wrote to standard error
};

// A child with its standard output so, that writes a line to it, asks
// Standard_Output_Failed first when `asked` (as a program does before its
// commit), and returns Program_Exit_Status of a run that ended with 0.
Ended End_Of_Run(Output how, bool asked, const fs::path& file) {
    int err[2], gone[2];
    if (::pipe(err) != 0 || ::pipe(gone) != 0) return {};
    const pid_t p = ::fork();
    if (p == 0) {
        ::dup2(err[1], 2);
        int out = -1;
        switch (how) {
            case Output::Full_Device: out = ::open("/dev/full", O_WRONLY); break;
            case Output::Reader_Gone:
                ::close(gone[0]);
                out = gone[1];
                break;
            case Output::File_At_Its_Limit:
            case Output::File: out = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644); break;
        }
        ::dup2(out, 1);
        std::signal(SIGPIPE, SIG_IGN);
        std::signal(SIGXFSZ, SIG_IGN);
        if (how == Output::File_At_Its_Limit) {
            const rlimit one{1, 1};
            ::setrlimit(RLIMIT_FSIZE, &one);
        }
        std::cout << "a line of the run's output\n";
        if (asked) (void)Standard_Output_Failed();
        std::cerr.flush();
        ::_exit(Program_Exit_Status(0, " => Test stopped!: ", " !!!"));
    }
    ::close(err[1]);
    ::close(gone[0]);
    ::close(gone[1]);
    Ended e;
    char buf[512];
    for (std::size_t n; (n = Read_Up_To(err[0], buf, sizeof buf)) > 0;) e.err.append(buf, n);
    ::close(err[0]);
    int st = 0;
    ::waitpid(p, &st, 0);
    if (WIFEXITED(st)) e.status = WEXITSTATUS(st);
    return e;
}

}  // namespace

TEST(ProgramExit, AStandardOutputNotWrittenIsSaidOnceWithItsReason) {
    const fs::path file = fs::temp_directory_path() / ("vtlo_program_exit_" + std::to_string(::getpid()));
    struct Case {
        Output how;
        bool asked;  // the run asked before its commit, and stopped there
        int status;
        std::string err;
    };
    const std::string none = "; none of the results of this run was put in place";
    const std::string stop = " => Test stopped!: Error writing standard output: ";
    const Case cases[] = {
        {Output::Full_Device, true, 1, stop + "No space left on device" + none + " !!!\n"},
        {Output::Full_Device, false, 1, stop + "No space left on device !!!\n"},
        {Output::Reader_Gone, true, 1, stop + "Broken pipe" + none + " !!!\n"},
        {Output::File_At_Its_Limit, true, 1, stop + "File too large" + none + " !!!\n"},
        {Output::File, true, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.how));
        const Ended e = End_Of_Run(c.how, c.asked, file);
        EXPECT_EQ(e.status, c.status);
        EXPECT_EQ(e.err, c.err);
    }
    fs::remove(file);
}
