// The older message routines, the fatal stop and the text module's state.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "legacy/foundation/vtlo_messages.h"
#include "legacy/runtime/vtlo_units.h"

using namespace vtlo_legacy;
namespace fs = std::filesystem;

namespace {

// Runs the message routines in forked children and compares what they write, byte for byte, with
// fixed texts. The fork is needed because a fatal message ends its process, and because standard
// output and standard input can then be replaced without touching the test program. A child's
// units are opened inside the child and read back by the parent as plain files after it has ended.
// The last two tests run in the test process itself and work on the module's shared state, whose
// start values they expect to find unchanged.
enum class Stdin { Dev_Null, Open_Pipe };

// A child ended by a signal, the kill after a timeout included, leaves exited false and status -1,
// so no exit code can be mistaken for it.
struct Child_Result {
    bool exited = false;
    int status = -1;
    bool timed_out = false;
    std::string out;
};

// Runs fn in a child process with standard output captured and standard
// input from /dev/null or from a pipe held open without data; the child is
// killed after 20 s.
Child_Result run_child(const std::function<void()>& fn, Stdin in = Stdin::Dev_Null) {
    int out[2], inp[2];
    EXPECT_EQ(::pipe(out), 0);
    EXPECT_EQ(::pipe(inp), 0);
    // Text still buffered at the fork would be copied into the child and written a second time,
    // into the captured output.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        // /dev/null answers a read at once with end of file, while the open pipe would block it. A
        // routine that waits for the enter key therefore shows up as a timeout only with the pipe.
        if (in == Stdin::Dev_Null) {
            const int fd = ::open("/dev/null", O_RDONLY);
            ::dup2(fd, 0);
        } else {
            ::dup2(inp[0], 0);
        }
        ::close(inp[0]);
        ::close(inp[1]);
        fn();
        // _exit runs no exit handlers and flushes no stdio buffers, so units and streams have to
        // be written out by hand first.
        vtlo::Close_All_Units();
        std::fflush(nullptr);
        ::_exit(0);
    }
    ::close(out[1]);
    ::close(inp[0]);  // the write end stays open: no data, no end of file
    Child_Result r;
    char buf[4096];
    for (;;) {
        pollfd p{out[0], POLLIN, 0};
        // The 20 s count anew after each piece of output. A failed poll is treated like a timeout.
        const int k = ::poll(&p, 1, 20000);
        if (k <= 0) {
            r.timed_out = true;
            ::kill(pid, SIGKILL);
            break;
        }
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        // A read of 0 bytes means that the last write end is closed, normally because the child
        // has ended.
        if (n <= 0) break;
        r.out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    ::close(inp[1]);
    int st = 0;
    ::waitpid(pid, &st, 0);
    r.exited = WIFEXITED(st);
    r.status = r.exited ? WEXITSTATUS(st) : -1;
    return r;
}

std::string file_text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Legacy_Messages, ExactLinesOfEachRoutine) {
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* out;
    };
    // The error routine cuts trailing blanks and the info routine keeps them. The print routine
    // puts " =>" before a text unless it begins with "=" or with a blank and "=", and a blank text
    // becomes two blanks. A unit that is not connected sends the report to standard output.
    const Case cases[] = {
        {"error, text only", [] { Legacy_Error_Message("Bad cell   "); }, " => Message Error: Bad cell\n"},
        {"error, blank text", [] { Legacy_Error_Message("   "); }, " => Message Error: \n"},
        {"error, routine", [] { Legacy_Error_Message("No file", std::nullopt, "Read_It  "); },
         " => Error in Subroutine: Read_It\n => Message Error: No file\n"},
        {"error, fatal false", [] { Legacy_Error_Message("x", 6, std::nullopt, false); }, " => Message Error: x\n"},
        {"error, unit 33 not connected", [] { Legacy_Error_Message("lost?", 33); }, " => Message Error: lost?\n"},
        {"info", [] { Legacy_Info_Message("keep  "); }, " => keep  \n"},
        {"print, blank", [] { Legacy_Print_Message("    "); }, "  \n"},
        {"print, letter", [] { Legacy_Print_Message("Cell read  "); }, " =>Cell read\n"},
        {"print, leading blank", [] { Legacy_Print_Message(" Cell"); }, " => Cell\n"},
        {"print, =", [] { Legacy_Print_Message("=> done "); }, "=> done\n"},
        {"print, blank and =", [] { Legacy_Print_Message(" => done "); }, " => done\n"},
        {"print text", [] { Legacy_Print_Text("  two  "); }, "  two\n"},
        {"wait", [] { Legacy_Wait_Message(" Go on: "); }, " \n Go on: "},
        {"wait, no prompt", [] { Legacy_Wait_Message(); }, " \n"},
    };
    for (const Case& c : cases) {
        const Child_Result r = run_child(c.call);
        EXPECT_FALSE(r.timed_out) << c.what;
        EXPECT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(r.out, c.out) << c.what;
    }
}

TEST(Legacy_Messages, ReportOnAUnitGoesThere) {
    // The process number keeps test programs running at the same time from sharing a file.
    const fs::path file = fs::temp_directory_path() / ("vtlo_msg_" + std::to_string(::getpid()) + ".txt");
    const Child_Result r = run_child([&] {
        vtlo::Open_Unit(20, file.string(), vtlo::Unit_Action::Overwrite);
        Legacy_Error_Message("Wrong", 20, "Sub");
        Legacy_Info_Message("fine", 20);
    });
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(file_text(file), " => Error in Subroutine: Sub\n => Message Error: Wrong\n => fine\n");
    fs::remove(file);
}

TEST(Legacy_Messages, FatalStopExitsWithStatusOneWithoutHanging) {
    const fs::path file = fs::temp_directory_path() / ("vtlo_fatal_" + std::to_string(::getpid()) + ".txt");
    for (Stdin in : {Stdin::Dev_Null, Stdin::Open_Pipe}) {
        const Child_Result r = run_child(
            [&] {
                vtlo::Open_Unit(20, file.string(), vtlo::Unit_Action::Overwrite);
                // The call does not return, so the closing of units in run_child is not reached.
                // The three lines must get into the file through the stop itself.
                Legacy_Error_Message("Detector file missing", 20, "Read_Detector", true);
                vtlo::Write_Line(6, "not reached");
            },
            in);
        EXPECT_FALSE(r.timed_out);
        EXPECT_TRUE(r.exited);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "\n => Press <enter> to finish \n");
        EXPECT_EQ(file_text(file),
                  " => Error in Subroutine: Read_Detector\n => Message Error: Detector file missing\n"
                  " => Fatal error: the program stops here.\n");
    }
    const Child_Result r = run_child([] { Legacy_Error_Message("Stop", std::nullopt, std::nullopt, true); });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, " => Message Error: Stop\n => Fatal error: the program stops here.\n\n => Press <enter> to finish \n");
    fs::remove(file);
}

TEST(Legacy_Messages, ResetAndTheBufferOfFiveLines) {
    EXPECT_EQ(Legacy_Data_Line_Number, 0);
    EXPECT_EQ(Legacy_Message_Buffer.nlines, 0);
    EXPECT_EQ(Legacy_Message_Buffer.line.Size(), 5u);
    EXPECT_EQ(Legacy_Message_Buffer.line(1).Length(), 132u);
    for (int k = 1; k <= 8; ++k) Legacy_Add_Message_Line("line " + std::to_string(k));
    EXPECT_EQ(Legacy_Message_Buffer.nlines, 5);
    EXPECT_EQ(Legacy_Message_Buffer.line(5).Trimmed(), "line 5");
    Legacy_Reset_Messages(40);
    EXPECT_EQ(Legacy_Data_Line_Number, 40);
    EXPECT_EQ(Legacy_Message_Buffer.nlines, 0);
    for (const auto& l : Legacy_Message_Buffer.line) EXPECT_TRUE(l.Blank());
    Legacy_Reset_Messages();
    EXPECT_EQ(Legacy_Data_Line_Number, 0);
}

TEST(Legacy_Messages, TextErrorRecord) {
    EXPECT_FALSE(Legacy_Text_Error);
    EXPECT_EQ(Legacy_Text_Error_Message.Str(), std::string(150, ' '));
    // 160 characters go into a text of fixed length 150, so the last ten are cut.
    Legacy_Set_String_Error(std::string(160, 'e'));
    EXPECT_TRUE(Legacy_Text_Error);
    EXPECT_EQ(Legacy_Text_Error_Message.Str(), std::string(150, 'e'));
    Legacy_Clear_String_Error();
    EXPECT_FALSE(Legacy_Text_Error);
    EXPECT_TRUE(Legacy_Text_Error_Message.Blank());
}

}  // namespace
