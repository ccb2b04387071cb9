// What a run makes in a folder its group or others may write: the bits the
// folder shares, the files and folders made through the platform layer
// taking them whatever the mask, the files it may not change, the words that
// name another user's file or folder that the rule does not reach, and an
// open that waits for the mode another user's run is giving its new file.
// The tests of two users' files need root (the children become other users).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "runtime/vtlo_platform.h"
#include "tests/support/child_process.h"
#include "tests/support/privilege.h"
#include "tests/support/temp_dir.h"

using namespace vtlo;
namespace fs = std::filesystem;

namespace {

// The permission bits of the name (a link's own), -1 when there is none.
int Mode_Of(const fs::path& p) {
    struct stat st{};
    return ::lstat(p.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// The process's mask, for the scope.
struct Mask {
    mode_t before;
    explicit Mask(mode_t m) : before(::umask(m)) {}
    ~Mask() { ::umask(before); }
};

// Forks a child that runs body; its exit status (-1: it did not end normally).
int In_Child(const std::function<int()>& body) {
    const pid_t p = ::fork();
    if (p == 0) ::_exit(body());
    const int st = test_support::Wait_Child(p);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Two users of no name and a group both belong to, as the experiment's.
constexpr unsigned First_Uid = 4242, Later_Uid = 4243, Group = 4300;

// A folder of the group, setgid and group-writable (2775), that other users
// can reach; the reason where they cannot.
std::string Group_Folder(const fs::path& dir, unsigned mode = 02775) {
    const std::string closed = test_support::Closed_To_Others(fs::temp_directory_path());
    if (!closed.empty())
        return closed + " is closed to other users, whose files this test makes: run the tests in a temporary folder "
                        "(TMPDIR) that every user may pass through";
    if (::chown(dir.c_str(), 0, Group) != 0 || ::chmod(dir.c_str(), mode) != 0)
        return "cannot give " + dir.string() + " to the group";
    return {};
}

}  // namespace

TEST(SharedFolder, TheBitsAFolderShares) {
    // folder mode -> the bits it shares of a file's, a folder's and a
    // record's (read only) permissions
    struct Case {
        unsigned folder, file, sub, record;
    };
    const Case cases[] = {
        {02775, 060, 070, 040},  // a group's folder
        {0770, 060, 070, 040},
        {0777, 066, 077, 044},
        {01777, 066, 077, 044},  // sticky, as /tmp
        {0730, 060, 070, 040},   // the group may write, not list
        {0703, 006, 007, 004},   // the others may write, not the group
        {0755, 0, 0, 0},         // no one else may write
        {0700, 0, 0, 0},
    };
    test_support::Temp_Dir dir("vtlo_shared_bits_");
    for (const Case& c : cases) {
        ASSERT_EQ(::chmod(dir.path.c_str(), c.folder), 0);
        const std::string d = dir.path.string();
        EXPECT_EQ(Folder_Shared_Bits(d, Shared_File_Bits), c.file) << std::oct << c.folder;
        EXPECT_EQ(Folder_Shared_Bits(d, Shared_Folder_Bits), c.sub) << std::oct << c.folder;
        EXPECT_EQ(Folder_Shared_Bits(d, 0644), c.record) << std::oct << c.folder;
    }
    ASSERT_EQ(::chmod(dir.path.c_str(), 0777), 0);
    test_support::put(dir.path / "f", "");
    EXPECT_EQ(Folder_Shared_Bits(dir.file("f"), Shared_File_Bits), 0u) << "a file is no folder";
    EXPECT_EQ(Folder_Shared_Bits(dir.file("none"), Shared_File_Bits), 0u) << "nothing there";
}

TEST(SharedFolder, WhatARunMakesTakesItsFoldersBitsWhateverTheMask) {
    const Mask mask(022);
    for (const unsigned folder : {02775u, 0777u, 0755u}) {
        test_support::Temp_Dir dir("vtlo_shared_made_");
        ASSERT_EQ(::chmod(dir.path.c_str(), folder), 0);
        ASSERT_EQ(Mode_Of(dir.path), static_cast<int>(folder)) << "the temporary folder's group is not this user's";
        const fs::path d = dir.path;
        // a file made by open(2), one by a stream, folders made with their
        // parents, a file in the deepest
        const int fd = Open_Shared_File((d / "log").string(), O_WRONLY | O_CREAT | O_TRUNC);
        ASSERT_GE(fd, 0);
        ::close(fd);
        std::ofstream listing;
        ASSERT_TRUE(Open_Shared_Stream(listing, (d / "listing").string()));
        ASSERT_TRUE(Make_Directories((d / "a/b/c").string()));
        const int deep = Open_Shared_File((d / "a/b/c/f").string(), O_WRONLY | O_CREAT | O_EXCL);
        ASSERT_GE(deep, 0);
        ::close(deep);
        const unsigned setgid = folder & 02000;
        for (const char* f : {"log", "listing", "a/b/c/f"})
            EXPECT_EQ(Mode_Of(d / f), static_cast<int>(0644 | (folder & 066))) << f << " in " << std::oct << folder;
        for (const char* f : {"a", "a/b", "a/b/c"})
            EXPECT_EQ(Mode_Of(d / f), static_cast<int>(0755 | (folder & 077) | setgid))
                << f << " in " << std::oct << folder;
        // nothing left of how they were made
        EXPECT_EQ(test_support::hidden_in(d), std::vector<std::string>{}) << std::oct << folder;

        // a name that stands is not made again: a file, a link (to
        // nothing), a file where a folder is asked for
        fs::create_symlink("nowhere", d / "link");
        for (const char* f : {"log", "link"}) {
            errno = 0;
            EXPECT_EQ(Create_Shared_File((d / f).string()), -1) << f;
            EXPECT_EQ(errno, EEXIST) << f;
        }
        EXPECT_FALSE(fs::exists(d / "nowhere"));
        errno = 0;
        EXPECT_FALSE(Make_Directories((d / "log/sub").string()));
        EXPECT_EQ(errno, ENOTDIR);
        EXPECT_EQ(test_support::hidden_in(d), std::vector<std::string>{}) << std::oct << folder;
    }
}

TEST(SharedFolder, AnOpenThatCannotMakeTheFileLeavesAMissingOneMissing) {
    // without O_CREAT a file not there is refused, ENOENT, and none is made,
    // whatever bits the folder shares
    for (const unsigned folder : {02775u, 0777u, 0755u}) {
        test_support::Temp_Dir dir("vtlo_shared_missing_");
        ASSERT_EQ(::chmod(dir.path.c_str(), folder), 0);
        ASSERT_EQ(Mode_Of(dir.path), static_cast<int>(folder)) << "the temporary folder's group is not this user's";
        for (const int flags : {O_WRONLY, O_RDWR, O_WRONLY | O_APPEND, O_WRONLY | O_TRUNC}) {
            errno = 0;
            const int fd = Open_Shared_File((dir.path / "missing").string(), flags);
            EXPECT_EQ(fd, -1) << std::oct << folder << " " << flags;
            EXPECT_EQ(errno, ENOENT) << std::oct << folder << " " << flags;
            if (fd >= 0) ::close(fd);
            EXPECT_EQ(Mode_Of(dir.path / "missing"), -1) << std::oct << folder << " " << flags;
        }
        EXPECT_TRUE(fs::is_empty(dir.path)) << std::oct << folder;
    }
}

TEST(SharedFolder, AFileMadeToBeReadTooIsReadAndWrittenOnTheDescriptorThatMadeIt) {
    // O_RDWR, O_CREAT and O_EXCL under the mask 0777: the new file has no
    // bit of its owner's, yet the descriptor that made it reads and writes
    // it (no second open by its name, which the mode would refuse); run by
    // a user whom permissions bind
    const std::string closed = test_support::Closed_To_Others(fs::temp_directory_path());
    ASSERT_TRUE(test_support::Permissions_Bind() || closed.empty())
        << closed << " is closed to other users: run the tests in a temporary folder (TMPDIR) that every user may "
                     "pass through";
    for (const unsigned folder : {0777u, 0755u}) {
        test_support::Temp_Dir dir("vtlo_shared_read_too_");
        const fs::path d = dir.path;
        if (!test_support::Permissions_Bind()) {
            ASSERT_EQ(::chown(d.c_str(), First_Uid, First_Uid), 0);
        }
        ASSERT_EQ(::chmod(d.c_str(), folder), 0);
        EXPECT_EQ(In_Child([&] {
                      if (!test_support::Permissions_Bind() && !test_support::Become_User(First_Uid)) return 20;
                      ::umask(0777);
                      const int fd = Open_Shared_File((d / "made").string(), O_RDWR | O_CREAT | O_EXCL);
                      if (fd < 0) return 21;
                      char c = 0;
                      const bool ok = ::write(fd, "x", 1) == 1 && ::lseek(fd, 0, SEEK_SET) == 0 &&
                                      ::read(fd, &c, 1) == 1 && c == 'x';
                      ::close(fd);
                      return ok ? 0 : 22;
                  }),
                  0)
            << std::oct << folder;
        EXPECT_EQ(Mode_Of(d / "made"), folder == 0777u ? 066 : 0) << std::oct << folder;
    }
}

TEST(SharedFolder, OnlyThisUsersFilesAndFoldersAreChanged) {
    // In a folder every user may write, under the mask 022: an own file
    // opened to be written gains the bits (and keeps its own); a folder that
    // was there, a link, a pipe keep theirs, as does the file a link leads to
    // in a folder no one else may write.
    const Mask mask(022);
    test_support::Temp_Dir dir("vtlo_shared_only_");
    const fs::path d = dir.path;
    ASSERT_EQ(::chmod(d.c_str(), 0777), 0);
    test_support::put(d / "own", "x");
    ASSERT_EQ(::chmod((d / "own").c_str(), 0600), 0);
    const int fd = Open_Shared_File((d / "own").string(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(Mode_Of(d / "own"), 0666);

    fs::create_directory(d / "was");
    ASSERT_EQ(::chmod((d / "was").c_str(), 0700), 0);
    ASSERT_TRUE(Make_Directories((d / "was").string()));
    EXPECT_EQ(Mode_Of(d / "was"), 0700) << "a folder the call did not make";

    fs::create_directory(d / "closed");
    test_support::put(d / "closed/target", "");
    ASSERT_EQ(::chmod((d / "closed/target").c_str(), 0600), 0);
    fs::create_symlink(d / "closed/target", d / "link");
    const int through = Open_Shared_File((d / "link").string(), O_WRONLY);
    ASSERT_GE(through, 0);
    ::close(through);
    EXPECT_EQ(Mode_Of(d / "closed/target"), 0600) << "the file of a link lies in another folder";

    ASSERT_EQ(::mkfifo((d / "pipe").c_str(), 0600), 0);
    EXPECT_FALSE(Share_With_Folder((d / "pipe").string()));
    EXPECT_EQ(Mode_Of(d / "pipe"), 0600);
    EXPECT_TRUE(Share_With_Folder("/dev/null")) << "a device of a folder no one else may write needs nothing";
}

TEST(SharedFolder, AFileOrFolderOfAnotherUserIsNamedWithItsOwner) {
    // Files and folders of another user in a group's folder, made by an
    // older build under its mask (022, 077) or through the rule: a refusal
    // names the one the rule did not reach, its owner and the way out.
    if (const std::string refused = test_support::Other_User_Refused(); !refused.empty()) GTEST_SKIP() << refused;
    test_support::Temp_Dir dir("vtlo_shared_other_");
    const fs::path d = dir.path;
    ASSERT_EQ(Group_Folder(d), "");
    ASSERT_EQ(In_Child([&] {
                  if (!test_support::Become_Group_Member(First_Uid, Group)) return 20;
                  ::umask(022);
                  const int a = ::open((d / "r.ans").c_str(), O_WRONLY | O_CREAT, 0666);
                  const bool sub = ::mkdir((d / "Ellipsoids").c_str(), 0777) == 0;
                  const int shared = Open_Shared_File((d / "debug.inf").string(), O_WRONLY | O_CREAT);
                  ::umask(077);
                  const int b = ::open((d / "q.ans").c_str(), O_WRONLY | O_CREAT, 0666);
                  return a >= 0 && b >= 0 && shared >= 0 && sub ? 0 : 21;
              }),
              0);
    const std::string owner = "the user of uid " + std::to_string(First_Uid);
    auto note = [&](const std::string& name, const std::string& how) {
        return "; " + name + " of " + owner + " that the folder's group may not write: its owner may make it " +
               "group-writable (chmod " + how + "), or remove it";
    };
    const std::string r = (d / "r.ans").string(), q = (d / "q.ans").string(), e = (d / "Ellipsoids").string();
    struct Case {
        std::string path;
        int error;
        std::string words;
    };
    const Case cases[] = {
        {r, EACCES, note(r + " is a file", "g+w " + r)},
        {r, EPERM, note(r + " is a file", "g+w " + r)},
        {q, EACCES, note(q + " is a file", "g+rw " + q)},
        // a temporary in the subfolder: the folder that holds it is named
        {e + "/.001004_2d.elp.tmp1_1@host", EACCES, note(e + " is a folder", "g+w " + e)},
        {e + "/001004_2d.elp", EACCES, note(e + " is a folder", "g+w " + e)},
        {r, ENOSPC, ""},                           // no refusal of a mode
        {(d / "debug.inf").string(), EACCES, ""},  // made through the rule
        {(d / "none").string(), EACCES, ""},       // nothing there, the folder the group's
    };
    for (const Case& c : cases) EXPECT_EQ(Not_Shared_Note(c.path, c.error), c.words) << c.path;
    // a file whose lines the run appends to is not to be removed
    EXPECT_EQ(Not_Shared_Note(q, EACCES, false),
              "; " + q + " is a file of " + owner + " that the folder's group may not write: its owner may make it " +
                  "group-writable (chmod g+rw " + q + ")");

    // the folder others may write too: both are named
    ASSERT_EQ(::chmod(d.c_str(), 0777), 0);
    EXPECT_EQ(Not_Shared_Note(r, EACCES),
              "; " + r + " is a file of " + owner +
                  " that the folder's group and other users may not write: its owner may make it writable for them "
                  "(chmod g+w,o+w " + r + "), or remove it");
    ASSERT_EQ(::chmod(d.c_str(), 02775), 0);

    // the later user's run is refused, and told so
    EXPECT_EQ(In_Child([&] {
                  if (!test_support::Become_Group_Member(Later_Uid, Group)) return 20;
                  const int fd = Open_Shared_File(r, O_WRONLY | O_TRUNC);
                  if (fd >= 0 || errno != EACCES) return 22;
                  return Write_Failure_Reason(r, errno) == "Permission denied" + note(r + " is a file", "g+w " + r)
                             ? 0
                             : 23;
              }),
              0);
}

TEST(SharedFolder, AnOpenWaitsForTheModeAnotherUsersRunIsGivingItsFile) {
    // A run of the first user makes a file under the mask 022 and gives it
    // its mode a tenth of a second later: a run of the later user opening
    // it meanwhile is let in once it has it.
    if (const std::string refused = test_support::Other_User_Refused(); !refused.empty()) GTEST_SKIP() << refused;
    test_support::Temp_Dir dir("vtlo_shared_wait_");
    const fs::path d = dir.path;
    ASSERT_EQ(Group_Folder(d), "");
    const std::string fresh = (d / "fresh.log").string();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t first = ::fork();
    if (first == 0) {
        if (!test_support::Become_Group_Member(First_Uid, Group)) ::_exit(20);
        ::umask(022);
        const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT, 0666);
        (void)!::write(ready[1], "x", 1);
        ::usleep(100000);
        ::_exit(fd >= 0 && ::fchmod(fd, 0664) == 0 ? 0 : 21);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    const int later = In_Child([&] {
        if (!test_support::Become_Group_Member(Later_Uid, Group)) return 20;
        return Open_Shared_File(fresh, O_WRONLY | O_TRUNC) >= 0 ? 0 : 22;
    });
    const int st = test_support::Wait_Child(first);
    EXPECT_EQ(WIFEXITED(st) ? WEXITSTATUS(st) : -1, 0);
    EXPECT_EQ(later, 0) << "the later run's open was refused before the file had its mode";
    ::close(ready[0]);
    ::close(ready[1]);
}
