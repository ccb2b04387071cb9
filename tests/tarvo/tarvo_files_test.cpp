// The stop routines, the opening modes of the output files and the pixel
// mask file. The same tests run against TarvoLegacy's build
// (tests/tarvo_legacy), with its report lines and its prompt at the normal
// end; a fatal stop on the console ends the process in both builds, so that
// case runs in a child process of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>

#include "programs/tarvo/tarvo_adapter.h"
#include "programs/tarvo/tarvo_files.h"
#include "programs/tarvo/tarvo_vtlo_mod.h"
#include "runtime/vtlo_result_file.h"
#include "tests/tarvo/tarvo_test_support.h"

using namespace vtlo;
using tarvo_test::Put;
using tarvo_test::Slurp;
using tarvo_test::Work_Folder;

namespace {

// The first line of a report that names its routine.
std::string Error_In() { return Tarvo_Legacy_Build() ? " => Error in Subroutine: " : " => Error in: "; }

// Standard input from /dev/null while it lives, so that no stop waits for a
// console line, whatever the tests were started from.
class Stdin_At_End {
public:
    Stdin_At_End() : saved_(::dup(STDIN_FILENO)) {
        const int fd = ::open("/dev/null", O_RDONLY);
        ::dup2(fd, STDIN_FILENO);
        ::close(fd);
    }
    ~Stdin_At_End() {
        ::dup2(saved_, STDIN_FILENO);
        ::close(saved_);
    }
    Stdin_At_End(const Stdin_At_End&) = delete;
    Stdin_At_End& operator=(const Stdin_At_End&) = delete;

private:
    int saved_;
};

}  // namespace

TEST(TarvoStop, ReportLines) {
    struct Row {
        const char* message;
        std::optional<std::string_view> routine;
        std::optional<bool> stop_now;
        const char* out;
    };
    for (const Row& r : std::vector<Row>{
             {"No Configuration File", "Tarvo_Setup", std::nullopt,
              "Tarvo_Setup\n => Message Error: No Configuration File\n"},
             {"text   ", std::nullopt, std::nullopt, " => Message Error: text\n"},
             {"   ", std::nullopt, std::nullopt, " => Message Error: \n"},
             {"text", "R  ", false, "R\n => Message Error: text\n"},
         }) {
        testing::internal::CaptureStdout();
        Fatal_Error_Stop(r.message, nullptr, r.routine, r.stop_now);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), (r.routine ? Error_In() : std::string()) + r.out);
    }
}

TEST(TarvoStop, FatalStopOnTheConsoleEndsTheProcess) {
    Work_Folder w("console_stop");
    const std::string console = std::filesystem::absolute("console.txt").string();
    // In the child: standard input at its end, standard output to a file; the
    // exit status is the stop's (Tarvo's stop ends through Tarvo_Exit, which
    // its main turns into the status).
    auto child = [&] {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || ::dup2(in, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0) std::_Exit(4);
        try {
            Fatal_Error_Stop("No Configuration File   ", nullptr, "Tarvo_Setup", true);
        } catch (const Tarvo_Exit& e) {
            std::cout.flush();
            std::fflush(nullptr);
            std::_Exit(e.status);
        }
        std::_Exit(3);  // the stop returned
    };
    EXPECT_EXIT(child(), testing::ExitedWithCode(1), "");
    EXPECT_EQ(Slurp(console), Error_In() +
                                  "Tarvo_Setup\n => Message Error: No Configuration File\n"
                                  " => Fatal error: the program stops here.\n\n => Press <enter> to finish \n");
}

TEST(TarvoStop, StopNowToAFileEndsTheRun) {
    Work_Folder w("stop");
    Stdin_At_End at_end;
    Reset_Tarvo_State();
    ASSERT_TRUE(Open_File_Ext("s", ".ans", "Unknown"));
    testing::internal::CaptureStdout();
    int status = -1;
    try {
        Fatal_Error_Stop("bad", Output_File(".ans"), "Here", true);
    } catch (const Tarvo_Exit& e) {
        status = e.status;
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out, "\n => Press <enter> to finish \n");
    ASSERT_TRUE(Close_Output_File(".ans"));
    EXPECT_EQ(Slurp("s.ans"), Error_In() + "Here\n => Message Error: bad\n => Fatal error: the program stops here.\n");
    // The normal end: silent in Tarvo; TarvoLegacy writes an empty line and
    // its prompt, and reads no line from a standard input that is no
    // terminal.
    status = -1;
    testing::internal::CaptureStdout();
    try {
        End_Program();
    } catch (const Tarvo_Exit& e) {
        status = e.status;
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), Tarvo_Legacy_Build() ? "\n => Press <enter> to finish \n" : "");
    EXPECT_EQ(status, 0);
}

TEST(TarvoFiles, OpenModes) {
    Work_Folder w("modes");
    Reset_Tarvo_State();
    Put("c.old", "one\n");
    Put("c.app", "one\n");
    Put("c.new", "one\n");
    Put("c.unk", "one\n");
    std::filesystem::create_directory("c.dir");
    struct Row {
        const char* ext;
        const char* mode;
        bool ok;
        const char* after;  // the file after writing "two"
    };
    const std::vector<Row> rows = {
        {".old", "Old", true, "two\n"},          {".mis", "Old", false, nullptr},
        {".app", "Append", true, "one\ntwo\n"},  {".mia", "Append", false, nullptr},
        {".new", "New", false, "one\n"},         {".mnw", "New", true, "two\n"},
        {".unk", "Unknown", true, "two\n"},      {".unm", "Unknown", true, "two\n"},
        {".app", "append", false, "one\n"},      {".app", "Bogus", false, "one\n"},
        {".dir", "Unknown", false, nullptr},     {".dir", "Append", false, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.ext) + " " + r.mode);
        Put("c.app", "one\n");
        testing::internal::CaptureStdout();
        const bool ok = Open_File_Ext("c", r.ext, r.mode);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(ok, r.ok);
        const std::string name = std::string("c") + r.ext;
        EXPECT_EQ(out, ok ? "  -> " + name + " Opened as Mode: " + r.mode + "\n"
                          : "  -> Cannot Open " + name + " as Mode: " + r.mode + "\n");
        if (ok) {
            Output_File(r.ext)->Write_Line("two");
            EXPECT_TRUE(Close_Output_File(r.ext));
        }
        if (r.after) {
            EXPECT_EQ(Slurp(name), r.after);
        } else {
            EXPECT_FALSE(std::filesystem::is_regular_file(name));
        }
    }
}

// The run's results are opened in their modes but written under a temporary
// name: until the file is put in place the name holds the last good run's
// content, a discarded one leaves it as it was, and neither leaves a
// temporary file behind. An appended result starts with the old lines, a
// last line without its end completed.
TEST(TarvoFiles, ResultsArePutInPlaceOnlyWhenKept) {
    Work_Folder w("results");
    Reset_Tarvo_State();
    struct Row {
        const char* ext;
        const char* mode;
        std::optional<std::string> old;  // nullopt: no file before
        bool ok;
        std::string kept;  // the file once put in place, after writing "two"
    };
    const std::vector<Row> rows = {
        {".flg", "Unknown", "one\n", true, "two\n"},
        {".ubm", "Unknown", std::nullopt, true, "two\n"},
        {".col", "Append", "one\n", true, "one\ntwo\n"},
        {".qev", "Append", "one", true, "one\ntwo\n"},
        {".twn", "Append", "", true, "two\n"},
        {".col", "Append", std::nullopt, false, ""},
        {".col", "New", std::nullopt, true, "two\n"},
        {".col", "New", "one\n", false, ""},
        {".msk", "Old", "one\nthree\n", true, "two\n"},
        {".lib", "Old", std::nullopt, false, ""},
        {".fly", "Bogus", std::nullopt, false, ""},
    };
    for (const Row& r : rows) {
        for (const bool keep : {true, false}) {
            SCOPED_TRACE(std::string(r.ext) + " " + r.mode + (keep ? " kept" : " discarded"));
            const std::string name = std::string("c") + r.ext;
            std::filesystem::remove(name);
            if (r.old) Put(name, *r.old);
            testing::internal::CaptureStdout();
            const bool ok = Open_File_Ext("c", r.ext, r.mode);
            testing::internal::GetCapturedStdout();
            ASSERT_EQ(ok, r.ok);
            if (ok) {
                Tarvo_File* f = Output_File(r.ext);
                EXPECT_TRUE(f->result());
                f->Write_Line("two");
                EXPECT_TRUE(f->Finish());
                EXPECT_EQ(std::filesystem::exists(name), r.old.has_value());
                if (r.old) {
                    EXPECT_EQ(Slurp(name), *r.old);
                }
                if (keep) {
                    EXPECT_TRUE(Close_Output_File(r.ext));
                } else {
                    f->Discard();
                    output_files.erase(r.ext);
                }
            }
            if (ok && keep) {
                EXPECT_EQ(Slurp(name), r.kept);
            } else if (r.old) {
                EXPECT_EQ(Slurp(name), *r.old);
            } else {
                EXPECT_FALSE(std::filesystem::exists(name));
            }
            EXPECT_EQ(tarvo_test::Hidden_Files(), std::vector<std::string>{});
        }
    }
}

// A link in a result's place is replaced by the result (the file it led to
// stays as it was); a pipe there is never replaced: the end of the run then
// fails and puts none of its results in place, before any is renamed.
TEST(TarvoFiles, ResultsOverLinksAndPipesAtTheEndOfARun) {
    Work_Folder w("result_links");
    Reset_Tarvo_State();
    std::filesystem::create_directory("elsewhere");
    Put("elsewhere/real.col", "one\n");
    auto open_all = [] {
        testing::internal::CaptureStdout();
        EXPECT_TRUE(Open_File_Ext("c", ".col", "Append"));
        EXPECT_TRUE(Open_File_Ext("c", ".fly", "Unknown"));
        EXPECT_TRUE(Open_File_Ext("c", ".ubm", "Unknown"));
        testing::internal::GetCapturedStdout();
        for (const char* e : {".col", ".fly", ".ubm"}) Output_File(e)->Write_Line("two");
    };
    std::filesystem::create_symlink("elsewhere/real.col", "c.col");
    std::filesystem::create_symlink("/dev/null", "c.ubm");
    ASSERT_EQ(::mkfifo("c.fly", 0600), 0);
    open_all();
    testing::internal::CaptureStdout();
    EXPECT_EQ(Tarvo_End_Output_Files(0), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              " => Error writing c.fly: it is not a regular file; none of the results of this run was put in place\n");
    EXPECT_TRUE(std::filesystem::is_symlink("c.col"));
    EXPECT_TRUE(std::filesystem::is_symlink("c.ubm"));
    EXPECT_EQ(Slurp("elsewhere/real.col"), "one\n");
    EXPECT_EQ(tarvo_test::Hidden_Files(), std::vector<std::string>{});
    std::filesystem::remove("c.fly");
    open_all();
    EXPECT_EQ(Tarvo_End_Output_Files(0), 0);
    EXPECT_FALSE(std::filesystem::is_symlink("c.col"));
    EXPECT_EQ(Slurp("c.col"), "one\ntwo\n");
    EXPECT_EQ(Slurp("elsewhere/real.col"), "one\n");
    EXPECT_FALSE(std::filesystem::is_symlink("c.ubm"));
    EXPECT_EQ(Slurp("c.ubm"), "two\n");
    EXPECT_EQ(tarvo_test::Hidden_Files(), std::vector<std::string>{});
}

namespace {

// The steps of putting results in place, as the run-time layer reports
// them: "sync <file>", "record", "rename <target>", "folder", "removed".
std::vector<std::string> place_steps;

void Record_Place_Step(Result_Step step, const std::string& path, const std::string& to) {
    const std::string base = std::filesystem::path(step == Result_Step::Rename ? to : path).filename().string();
    switch (step) {
        case Result_Step::Sync_File: place_steps.push_back("sync " + base); break;
        case Result_Step::Write_Record: place_steps.push_back("record"); break;
        case Result_Step::Rename: place_steps.push_back("rename " + base); break;
        case Result_Step::Sync_Folder: place_steps.push_back("folder"); break;
        case Result_Step::Remove_Record: place_steps.push_back("removed"); break;
    }
}

}  // namespace

// The results of a run go in place as one set at its end: every file synced,
// then the commit record, then the renames, one each (a result closed during
// the run waits in the run's set, and a later file of its name takes its
// place), the folder synced and the record removed; the listing is written
// under its name. A run that ends with status 1 puts none in place, also
// none closed during the run, and leaves no temporary.
TEST(TarvoFiles, TheResultsOfARunGoInPlaceTogether) {
    Work_Folder w("result_set");
    struct Row {
        const char* name;
        bool hold;  // the run makes its set at its start and hands it down
        int status;
        std::vector<std::string> renames;  // in their order; empty: none in place
    };
    const std::vector<Row> rows = {
        {"a run holding its set", true, 0, {"rename c.col", "rename c.flg", "rename c.ubm"}},
        {"no set held: one of their own", false, 0, {"rename c.col", "rename c.flg", "rename c.ubm"}},
        {"a run that fails", true, 1, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Reset_Tarvo_State();
        Put("c.col", "one\n");
        Put("c.flg", "one\n");
        Put("c.ubm", "one\n");
        std::optional<Result_Set> set;
        if (r.hold) set.emplace();
        testing::internal::CaptureStdout();
        ASSERT_TRUE(Open_File_Ext("c", ".ans", "Unknown"));
        ASSERT_TRUE(Open_File_Ext("c", ".col", "Append"));
        ASSERT_TRUE(Open_File_Ext("c", ".flg", "Unknown"));
        ASSERT_TRUE(Open_File_Ext("c", ".ubm", "Unknown"));
        for (const char* e : {".ans", ".col", ".flg", ".ubm"}) Output_File(e)->Write_Line("two");
        if (r.hold) {
            // closed during the run: it waits, and the file opened after it
            // under its name takes its place
            ASSERT_TRUE(Close_Output_File(".ubm", &*set));
            EXPECT_EQ(Slurp("c.ubm"), "one\n");
            ASSERT_TRUE(Open_File_Ext("c", ".ubm", "Unknown"));
            Output_File(".ubm")->Write_Line("three");
        }
        place_steps.clear();
        Result_File_On_Step(Record_Place_Step);
        const int status =
            set ? Tarvo_Place_Output_Files(Tarvo_Finish_Output_Files(r.status), *set) : Tarvo_End_Output_Files(r.status);
        Result_File_On_Step(nullptr);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, r.status);
        std::string trace;
        for (const std::string& s : place_steps) trace += s + "\n";
        SCOPED_TRACE(trace);
        std::vector<std::string> renames;
        for (const std::string& s : place_steps)
            if (s.rfind("rename ", 0) == 0) renames.push_back(s);
        EXPECT_EQ(renames, r.renames);
        if (!r.renames.empty()) {
            const auto at = [&](const std::string& s) {
                return std::find(place_steps.begin(), place_steps.end(), s) - place_steps.begin();
            };
            const auto first_rename = at(r.renames.front()), last_rename = at(r.renames.back());
            EXPECT_LT(at("record"), first_rename);
            EXPECT_GT(at("removed"), last_rename);
            for (const std::string& s : place_steps) {
                if (s.rfind("sync ", 0) == 0) {
                    EXPECT_LT(at(s), at("record")) << s;
                }
            }
        }
        const bool placed = r.status == 0;
        EXPECT_EQ(Slurp("c.col"), placed ? "one\ntwo\n" : "one\n");
        EXPECT_EQ(Slurp("c.flg"), placed ? "two\n" : "one\n");
        EXPECT_EQ(Slurp("c.ubm"), placed ? (r.hold ? "three\n" : "two\n") : "one\n");
        EXPECT_EQ(Slurp("c.ans"), "two\n");
        EXPECT_EQ(tarvo_test::Hidden_Files(), std::vector<std::string>{});
    }
    Reset_Tarvo_State();
}

namespace {

// The mask after one pass over a file of that content (nullopt: no file).
std::string Mask_Pass(int rows, int cols, const std::optional<std::string>& content, Matrix<int32_t>* mask = nullptr) {
    Reset_Tarvo_State();
    det_rows = rows;
    det_cols = cols;
    Allocate_Pixel_Arrays();
    if (content) Put("m.msk", *content);
    testing::internal::CaptureStdout();
    const bool existing = Open_File_Ext("m", ".msk", "Old");
    if (!existing) Open_File_Ext("m", ".msk", "Unknown");
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(Read_Write_Pixel_Mask(*Output_File(".msk"), existing));
    Close_Output_File(".msk");
    if (mask) *mask = pixel_mask;
    return Slurp("m.msk");
}

}  // namespace

TEST(TarvoMask, ReadAndRewrite) {
    Work_Folder w("mask");
    struct Row {
        const char* name;
        std::optional<std::string> in;
        std::string out;
    };
    const std::vector<Row> rows = {
        {"no file", std::nullopt, " 1111\n 1111\n 1111\n"},
        {"all zeros", " 0000\n 0000\n 0000\n", " 1111\n 1111\n 1111\n"},
        {"empty", "", " 1111\n 1111\n 1111\n"},
        {"short file", " 1101\n", " 1101\n 0000\n 0000\n"},
        {"short lines and blanks", " 11\n 1 1\n", " 1100\n 1010\n 0000\n"},
        {"bad line stops", " 1111\n 1x11\n 1111\n", " 1111\n 0000\n 0000\n"},
        {"extra characters and lines", " 11119\n 0110xyz\n 1001\n 1111\n", " 1111\n 0110\n 1001\n"},
        {"no last line end", " 1111\n 1111\n 0001", " 1111\n 1111\n 0001\n"},
        {"longer old content", " 1111\n 1111\n 1111\n 1111\n 1111\n 1111\n", " 1111\n 1111\n 1111\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::filesystem::remove("m.msk");
        EXPECT_EQ(Mask_Pass(3, 4, r.in), r.out);
    }
}

TEST(TarvoMask, RowsKeepTheirOrderOverRuns) {
    Work_Folder w("mask_order");
    const std::string mask = " 1000\n 0100\n 0010\n";
    Matrix<int32_t> m;
    EXPECT_EQ(Mask_Pass(3, 4, mask, &m), mask);
    EXPECT_EQ(m(1, 1), 1);
    EXPECT_EQ(m(3, 3), 1);
    EXPECT_EQ(m(3, 1), 0);
    EXPECT_EQ(Mask_Pass(3, 4, std::nullopt), mask);
}

TEST(TarvoMask, WideDetector) {
    Work_Folder w("mask_wide");
    std::string line(1201, '1');
    line[0] = ' ';
    line[600] = '0';
    line[1200] = '0';
    const std::string mask = line + "\n" + line + "\n";
    Matrix<int32_t> m;
    EXPECT_EQ(Mask_Pass(2, 1200, mask, &m), mask);
    EXPECT_EQ(m(2, 600), 0);
    EXPECT_EQ(m(2, 1200), 0);
    EXPECT_EQ(m(2, 1199), 1);
}

// A mask file that is no regular file is not read: a device that never ends
// (NUL bytes) or a pipe nobody writes to gave a line without end, read into
// memory for ever. The mask is then all ones; written whole, it replaces a
// link in its place, but never a pipe.
TEST(TarvoMask, NoRegularFileIsNotRead) {
    Work_Folder w("mask_device");
    struct Case {
        const char* name;
        const char* target;  // the link's target; nullptr: a pipe
        bool placed;
    };
    const Case cases[] = {{"endless NUL bytes", "/dev/zero", true},
                          {"a pipe", nullptr, false},
                          {"a full disk", "/dev/full", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset_Tarvo_State();
        det_rows = 3;
        det_cols = 4;
        Allocate_Pixel_Arrays();
        std::filesystem::remove("m.msk");
        if (c.target)
            std::filesystem::create_symlink(c.target, "m.msk");
        else
            ASSERT_EQ(::mkfifo("m.msk", 0600), 0);
        testing::internal::CaptureStdout();
        ASSERT_TRUE(Open_File_Ext("m", ".msk", "Old"));
        EXPECT_TRUE(Read_Write_Pixel_Mask(*Output_File(".msk"), true));
        EXPECT_EQ(Close_Output_File(".msk"), c.placed);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "  -> m.msk Opened as Mode: Old\n  -> Cannot Read m.msk: it is no regular file\n");
        for (int r = 1; r <= 3; ++r)
            for (int k = 1; k <= 4; ++k) EXPECT_EQ(pixel_mask(r, k), 1);
        EXPECT_EQ(std::filesystem::is_regular_file(std::filesystem::symlink_status("m.msk")), c.placed);
        if (c.placed) {
            EXPECT_EQ(Slurp("m.msk"), " 1111\n 1111\n 1111\n");
        }
        EXPECT_EQ(tarvo_test::Hidden_Files(), std::vector<std::string>{});
    }
    std::filesystem::remove("m.msk");
}
