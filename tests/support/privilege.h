// Tests whose outcome depends on the user who runs them.
//
// The suite runs as root and as an ordinary user alike. File permissions do
// not bind root, who reads and writes any file: a test of a read or a write
// that permissions refuse runs that case only where Permissions_Bind()
// holds, and asserts there what the program says to that user (the line
// with the system's reason); where the failure can be reached another way
// too (a seam of the code), that case runs for every user, root included.
// A test program that includes this header carries the CTest label
// "privileged" (tests/CMakeLists.txt, when it configures the build): CI runs
// the programs so labelled once more as an ordinary user, so that neither
// branch goes untried. A privilege of the system (a namespace of its own:
// another host name, a folder bound read-only, a small disk) is taken by the
// Python tests around the program or test tool they run
// (tests/python/privilege.py).
//
// A test of runs of two users (a folder shared by a group) forks a child
// that becomes another, unprivileged user (Become_User): only root may, and
// for any other user the test is skipped with Other_User_Refused() as its
// reason, the one skip the suite allows.
#pragma once

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace test_support {

// Whether file permissions bind the running user (false for root).
inline bool Permissions_Bind() { return ::geteuid() != 0; }

// Why a child of this process cannot run as another user: "" for root;
// the skip line of such a test for any other user.
inline std::string Other_User_Refused() {
    return ::geteuid() == 0 ? std::string()
                            : "runs of two distinct real users need root (setresuid to another uid): a user "
                              "namespace of an ordinary user maps its own uid only";
}

// Makes the calling process (a forked child) the user `uid` of the group
// `uid` and no other (with `member_of` given, a member of that group too: a
// group that shares a folder); false when the system refuses it.
inline bool Become_User(unsigned uid, int member_of = -1) {
    const gid_t also = static_cast<gid_t>(member_of);
    return (member_of < 0 ? ::setgroups(0, nullptr) : ::setgroups(1, &also)) == 0 &&
           ::setresgid(uid, uid, uid) == 0 && ::setresuid(uid, uid, uid) == 0;
}

// Makes the calling process (a forked child) the user `uid` of the group
// `uid`, a member also of the group `group` (a group's shared folder) and
// of no other; false when the system refuses it.
inline bool Become_Group_Member(unsigned uid, unsigned group) {
    const gid_t groups[1] = {static_cast<gid_t>(group)};
    return ::setgroups(1, groups) == 0 && ::setresgid(uid, uid, uid) == 0 && ::setresuid(uid, uid, uid) == 0;
}

// The first folder on the way to `dir` (itself included) that other users
// may not pass through (no search permission for others), "" when there is
// none. A test of two users' runs needs its folder within their reach: a
// temporary folder made by mktemp -d (mode 0700) is not.
inline std::string Closed_To_Others(const std::filesystem::path& dir) {
    std::filesystem::path way;
    for (const std::filesystem::path& part : std::filesystem::absolute(dir)) {
        way /= part;
        struct stat st{};
        if (::stat(way.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return way.string();
    }
    return {};
}

// Why the runs of other users that a test starts could not reach its
// folders under the temporary folder (the line of its failure), "" when
// they can.
inline std::string Closed_To_Other_Users() {
    const std::string closed = Closed_To_Others(std::filesystem::temp_directory_path());
    return closed.empty() ? closed
                          : closed + " is closed to other users, whose runs this test starts: run the tests in a "
                                     "temporary folder (TMPDIR) that every user may pass through";
}

}  // namespace test_support
