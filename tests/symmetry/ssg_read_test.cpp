// Superspace database readers: the whole-file reader, the single-group reader,
// the folder lookup, and the checks of every count and value read, on files
// written by the tests in the database's layout.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

#include "foundation/vtlo_globals.h"
#include "symmetry/vtlo_ssg_database.h"
#include "tests/support/held_text.h"
#include "tests/support/ssg_fixture.h"
#include "tests/support/thread_share.h"

using namespace vtlo;
namespace fs = std::filesystem;
namespace sf = ssg_fixture;

namespace {

constexpr int32_t Sample_Classes = 30;

// The sample database: 30 classes (nmod 0 to 3, one without centring vectors,
// texts longer than their slots, a C1 list on its own line), padded so that
// the first group entry begins on line 2527, and 12 groups (0 and 48
// operators, 0, 2 and 50 pairs, records over several lines).
struct Sample {
    std::vector<sf::Class_Entry> classes;
    std::vector<sf::Group_Entry> groups;

    static Sample Make(int32_t ng = 12) {
        Sample s;
        s.classes.push_back(sf::Make_Class(1, 1, 2, 1));
        s.classes.push_back(sf::Make_Class(2, 2, 0, 0));
        s.classes.back().label = "LONGLABEL";
        s.classes.back().symbol = std::string(40, 'S') + "(a,b,g)0123456789";  // 57 characters
        s.classes.push_back(sf::Make_Class(3, 3, 3, 3));
        s.classes.back().c1_split = true;
        s.classes.push_back(sf::Make_Class(4, 0, 1, 2));
        for (int32_t c = 5; c <= Sample_Classes; ++c) s.classes.push_back(sf::Make_Class(c, 1 + c % 3, 16, c % 4));
        sf::Pad_Classes(s.classes);
        for (int32_t g = 1; g <= ng; ++g) {
            int32_t cls = 1 + (g * 5) % 24, nops = 1 + g % 5, npairs = g % 3;
            if (g == 1) cls = 1, nops = 0, npairs = 0;
            if (g == 2) cls = 2, nops = 3, npairs = 2;
            if (g == 3) cls = 3, nops = 48, npairs = 50;
            if (g == 4) cls = 4, nops = 2, npairs = 0;
            if (g == 5) cls = 1, npairs = 1;
            auto e = sf::Make_Group(g, cls, s.classes[cls - 1].nmod, nops, npairs);
            if (g == 2) e.g4_lines = 3, e.g6_lines = 2;
            if (g == 3) e.g4_lines = 48, e.g6_lines = 100;
            if (g <= 12) e.label = std::vector<std::string>{"2.1.1.1", "3.1.2.1", "75.1.3.4", "1.1.1.2",
                                                            "11.1.1.1", "1.1.1.1", "LONGGROUPLABEL12", "230.1.1.1",
                                                            "9.1.1.1", "10.1.1.1", "12.1.1.1", "13.1.1.1"}[g - 1];
            if (g == 6) e.symbol = "P-1(a,b,g)0";
            if (g == 7) e.symbol = "P" + std::string(70, 'x');
            s.groups.push_back(e);
        }
        return s;
    }

    std::function<sf::Group_Entry(int32_t)> Group() const {
        return [this](int32_t g) { return groups[g - 1]; };
    }
};

// A folder with the three files of a sample; the lines of each file can be
// changed before they are saved.
struct Db_Folder {
    fs::path dir;
    Sample sample;
    sf::Layout layout;
    std::vector<std::string> data, index, labels;

    explicit Db_Folder(const std::string& name, int32_t ng = 12) : sample(Sample::Make(ng)) {
        dir = fs::temp_directory_path() / ("vtlo_ssg_" + name + "_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        layout = sf::Write_Data(sample.classes, ng, sample.Group(), sf::Into(data));
        sf::Write_Index(layout, sf::Into(index));
        sf::Write_Labels(ng, sample.Group(), sf::Into(labels));
        Save();
    }
    ~Db_Folder() { fs::remove_all(dir); }

    void Save() const {
        sf::Save(Path("ssg_datafile.txt"), data);
        sf::Save(Path("class+group_pos.txt"), index);
        sf::Save(Path("SSG_Labels.txt"), labels);
    }
    std::string Path(const std::string& f) const { return (dir / f).string(); }
    std::string Dir() const { return dir.string(); }
    std::string Data_Path() const { return Path("ssg_datafile.txt"); }
    // Line n (1-based) of the data file.
    std::string& Line(int n) { return data[n - 1]; }
};

int Open_Fds() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

void Fresh_Store() {
    Deallocate_SSG_DBase();
    Allocate_SSG_DBase();
    Clear_Error();
}

// Class slot n holds entry e (values beyond what was written read zero).
void Expect_Class(const sf::Class_Entry& e, int32_t n) {
    SCOPED_TRACE("class " + std::to_string(n));
    EXPECT_EQ(ssg_class_nmod(n), e.nmod);
    EXPECT_EQ(ssg_class_value2(n), e.value2);
    EXPECT_EQ(ssg_class_value3(n), e.value3);
    EXPECT_EQ(ssg_class_nlist(n), static_cast<int32_t>(e.list.size()));
    for (int32_t j = 1; j <= 3; ++j)
        EXPECT_EQ(ssg_class_list(j, n), j <= static_cast<int32_t>(e.list.size()) ? e.list[j - 1] : 0);
    EXPECT_EQ(ssg_class_label(n), e.label.substr(0, 5));
    EXPECT_EQ(ssg_class_symbol(n), e.symbol.substr(0, 50));
    for (int32_t k = 1; k <= 3; ++k)
        for (int32_t l = 1; l <= 3; ++l)
            for (int32_t i = 1; i <= 3; ++i)
                EXPECT_EQ(ssg_class_matrix(i, l, k, n), k <= e.nmod ? e.matrix[(i - 1) + 3 * (l - 1) + 9 * (k - 1)] : 0);
    const int32_t m = static_cast<int32_t>(e.centring.size());
    EXPECT_EQ(ssg_class_ncentring(n), m);
    for (int32_t l = 1; l <= 16; ++l)
        for (int32_t i = 1; i <= 7; ++i)
            EXPECT_EQ(ssg_class_centring(i, l, n), (l <= m && i <= e.nmod + 4) ? e.centring[l - 1][i - 1] : 0);
}

// Group slot g holds entry e of a class with nmod; with pairs false the pair
// slots must be empty.
void Expect_Group(const sf::Group_Entry& e, int32_t nmod, int32_t g, bool pairs) {
    SCOPED_TRACE("group " + std::to_string(g));
    EXPECT_EQ(ssg_group_value1(g), e.value1);
    EXPECT_EQ(ssg_group_class(g), e.cls);
    EXPECT_EQ(ssg_group_parent(g), e.parent);
    EXPECT_EQ(ssg_group_label(g), e.label.substr(0, 13));
    EXPECT_EQ(ssg_group_symbol(g), e.symbol.substr(0, 60));
    EXPECT_EQ(ssg_group_nops(g), e.nops);
    const int32_t d = nmod + 4;
    for (int32_t k = 1; k <= 48; ++k)
        for (int32_t l = 1; l <= 7; ++l)
            for (int32_t i = 1; i <= 7; ++i) {
                const bool in = k <= e.nops && i <= d && l <= d;
                ASSERT_EQ(ssg_group_ops(i, l, k, g), in ? e.ops[(i - 1) + d * (l - 1) + d * d * (k - 1)] : 0)
                    << i << "," << l << "," << k;
            }
    const int32_t p = pairs ? e.npairs : 0;
    EXPECT_EQ(ssg_group_npairs(g), p);
    const int32_t md = nmod + 3, per = md * md + d;
    for (int32_t k = 1; k <= 50; ++k) {
        for (int32_t l = 1; l <= 6; ++l)
            for (int32_t i = 1; i <= 6; ++i) {
                const bool in = k <= p && i <= md && l <= md;
                ASSERT_EQ(ssg_group_pair_matrix(i, l, k, g), in ? e.pairs[per * (k - 1) + (i - 1) + md * (l - 1)] : 0);
            }
        for (int32_t i = 1; i <= 7; ++i) {
            const bool in = k <= p && i <= d;
            ASSERT_EQ(ssg_group_pair_vector(i, k, g), in ? e.pairs[per * (k - 1) + md * md + (i - 1)] : 0);
        }
    }
}

void Expect_Group_Empty(int32_t g) {
    EXPECT_EQ(ssg_group_class(g), 0) << g;
    EXPECT_EQ(ssg_group_nops(g), 0) << g;
    EXPECT_EQ(ssg_group_label(g), "") << g;
    EXPECT_EQ(ssg_group_ops(1, 1, 1, g), 0) << g;
}

// Environment variables of one case, restored afterwards.
class Env_Guard {
public:
    Env_Guard() {
        for (const char* n : {"VANTELO_DB", "MERIDEX", "MY_SSG_DB", "NOSUCHVAR"}) {
            const char* v = std::getenv(n);
            saved_.push_back({n, v ? std::optional<std::string>(v) : std::nullopt});
            unsetenv(n);
        }
    }
    ~Env_Guard() {
        for (const auto& [n, v] : saved_) {
            if (v) setenv(n.c_str(), v->c_str(), 1);
            else unsetenv(n.c_str());
        }
    }
    static void Set(const char* name, const std::optional<std::string>& value) {
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Whole-file reader

TEST(SsgReadWhole, FillsEverySlotAsWritten) {
    Db_Folder db("whole");
    ASSERT_EQ(db.layout.group[0][0], 2527);  // the layout the entry scan expects
    Deallocate_SSG_DBase();
    const int fds = Open_Fds();
    Read_SSG_DBase(db.Dir());
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(Open_Fds(), fds);
    EXPECT_TRUE(SSG_DBase_Allocated());
    EXPECT_EQ(ssg_nclasses(), Sample_Classes);
    EXPECT_EQ(ssg_ngroups(), 12);
    for (int32_t c = 1; c <= Sample_Classes; ++c) {
        Expect_Class(db.sample.classes[c - 1], c);
        // the scan takes the line before the quoted C2 record
        EXPECT_EQ(ssg_class_start(c), db.layout.cls[c - 1][1] - 1);
    }
    for (int32_t g = 1; g <= 12; ++g) {
        const auto& e = db.sample.groups[g - 1];
        Expect_Group(e, db.sample.classes[e.cls - 1].nmod, g, true);
        EXPECT_EQ(ssg_group_start(g), db.layout.group[g - 1][0]);
    }
    EXPECT_EQ(ssg_class_nmod(31), 0);
    EXPECT_EQ(ssg_class_start(31), 0);
    Expect_Group_Empty(13);
    EXPECT_EQ(ssg_group_start(13), 0);
    EXPECT_EQ(Lib_Error.ierr, 0);

    // A second allocation changes nothing; release and allocation clear all.
    Allocate_SSG_DBase();
    Expect_Group(db.sample.groups[2], 3, 3, true);
    Expect_Class(db.sample.classes[2], 3);
    Deallocate_SSG_DBase();
    EXPECT_FALSE(SSG_DBase_Allocated());
    EXPECT_EQ(ssg_class_nmod(3), 0);
    Allocate_SSG_DBase();
    for (int32_t c = 1; c <= Sample_Classes; ++c) {
        EXPECT_EQ(ssg_class_nmod(c), 0);
        EXPECT_EQ(ssg_class_symbol(c), "");
        EXPECT_EQ(ssg_class_centring(1, 1, c), 0);
        EXPECT_EQ(ssg_class_start(c), 0);
    }
    for (int32_t g = 1; g <= 12; ++g) {
        Expect_Group_Empty(g);
        EXPECT_EQ(ssg_group_npairs(g), 0);
        EXPECT_EQ(ssg_group_pair_vector(1, 1, g), 0);
        EXPECT_EQ(ssg_group_start(g), 0);
    }
    // the counts keep their values over release and allocation
    EXPECT_EQ(ssg_nclasses(), Sample_Classes);
    EXPECT_EQ(ssg_ngroups(), 12);
    Deallocate_SSG_DBase();
}

// Each bad file is a clear error naming the file, the record and the entry;
// the counts never index past a slot (the sanitizer build shows it).
TEST(SsgReadWhole, BadFilesAreErrors) {
    struct Case {
        const char* name;
        std::function<void(Db_Folder&)> spoil;
        std::string message;  // "{file}" stands for the data file's full name, "{line}" for line(db)
        bool exact = true;
        std::function<int(Db_Folder&)> line = nullptr;
    };
    const auto cls = [](Db_Folder& db, int c, int rec) -> std::string& { return db.Line(db.layout.cls[c - 1][rec]); };
    const auto grp = [](Db_Folder& db, int g, int rec) -> std::string& { return db.Line(db.layout.group[g - 1][rec]); };
    const std::vector<Case> cases = {
        {"class number mismatch", [&](Db_Folder& db) { cls(db, 3, 0).replace(0, 1, "30"); },
         "Error in ssg_datafile @reading Bravais class #:   3"},
        {"group number mismatch", [&](Db_Folder& db) { grp(db, 5, 0) = " 6 1 1 1"; },
         "Error in ssg_datafile @reading group#:     5"},
        {"classes above 322", [&](Db_Folder& db) { db.Line(db.layout.h4) = "323"; },
         "Error in ssg_datafile @reading record H4: 323 Bravais classes, outside 0 to 322 ({file})"},
        {"negative class count", [&](Db_Folder& db) { db.Line(db.layout.h4) = "-1"; },
         "Error in ssg_datafile @reading record H4: -1 Bravais classes, outside 0 to 322 ({file})"},
        {"class count differs from the scan", [&](Db_Folder& db) { db.Line(db.layout.h4) = "29"; },
         "Error in ssg_datafile @reading record H4: 29 Bravais classes, but the entry scan found 30 class entries "
         "in lines 1 to 2526 ({file})"},
        {"groups above 16697", [&](Db_Folder& db) { db.Line(db.layout.g0) = "16698"; },
         "Error in ssg_datafile @reading record G0: 16698 groups, outside 0 to 16697 ({file})"},
        {"group count differs from the scan", [&](Db_Folder& db) { db.Line(db.layout.g0) = "13"; },
         "Error in ssg_datafile @reading record G0: 13 groups, but the entry scan found 12 group entries in lines "
         "2527 to 300000 ({file})"},
        {"nmod above 3", [&](Db_Folder& db) { cls(db, 2, 0) = "2, 4, 102, -2, 0"; },
         "Error in ssg_datafile @reading Bravais class #:   2, record C1: nmod = 4, outside 0 to 3 ({file})"},
        {"list longer than 3", [&](Db_Folder& db) { cls(db, 2, 0) = "2, 2, 102, -2, 4, 1 1 1 1"; },
         "Error in ssg_datafile @reading Bravais class #:   2, record C1: 4 list values, outside 0 to 3 ({file})"},
        {"more than 16 centring vectors", [&](Db_Folder& db) { cls(db, 1, 3) = "17"; },
         "Error in ssg_datafile @reading Bravais class #:   1, record C4: 17 centring vectors, outside 0 to 16 ({file})"},
        {"more than 48 operators", [&](Db_Folder& db) { grp(db, 4, 2) = "49"; },
         "Error in ssg_datafile @reading group#:     4, record G3: 49 operators, outside 0 to 48 ({file})"},
        {"negative operator count", [&](Db_Folder& db) { grp(db, 4, 2) = "-2"; },
         "Error in ssg_datafile @reading group#:     4, record G3: -2 operators, outside 0 to 48 ({file})"},
        {"more than 50 pairs", [&](Db_Folder& db) { grp(db, 4, 4) = "51"; },
         "Error in ssg_datafile @reading group#:     4, record G5: 51 pairs, outside 0 to 50 ({file})"},
        {"class of a group above NC", [&](Db_Folder& db) { grp(db, 6, 0) = " 6 1 31 1"; },
         "Error in ssg_datafile @reading group#:     6, record G1: class number 31, outside 1 to 30 ({file})"},
        {"class of a group 0", [&](Db_Folder& db) { grp(db, 6, 0) = " 6 1 0 1"; },
         "Error in ssg_datafile @reading group#:     6, record G1: class number 0, outside 1 to 30 ({file})"},
        {"end of file inside G4",
         [&](Db_Folder& db) {
             db.data.resize(db.layout.group[11][3]);  // up to the first line of the last group's G4
             db.data.back() = "1 0 0";
         },
         "Error in ssg_datafile @reading group#:    12, record G4: end of file ({file})"},
        {"end of file in the header", [&](Db_Folder& db) { db.data.resize(2); },
         "Error in ssg_datafile @reading record H3: end of file ({file})"},
        {"empty file", [&](Db_Folder& db) { db.data.clear(); },
         "Error in ssg_datafile @reading record H1: end of file ({file})"},
        {"no integer in G4", [&](Db_Folder& db) { grp(db, 2, 3) = "1 2 1x 4"; },
         "Error in ssg_datafile @reading group#:     2, record G4: value is not an integer (item 3, line {line}) ({file})",
         true, [](Db_Folder& db) { return db.layout.group[1][3]; }},
        {"no integer on the 41st line of a G4", [&](Db_Folder& db) { db.Line(db.layout.group[2][3] + 40) = "q"; },
         "Error in ssg_datafile @reading group#:     3, record G4: value is not an integer (item 1961, line {line}) ({file})",
         true, [](Db_Folder& db) { return db.layout.group[2][3] + 40; }},
        {"no integer in C5", [&](Db_Folder& db) { cls(db, 1, 4) = "0,0,0,0,1.5"; },
         "Error in ssg_datafile @reading Bravais class #:   1, record C5: value is not an integer (item 5, line 9) ({file})"},
        {"no integer in H4", [&](Db_Folder& db) { db.Line(db.layout.h4) = "twenty"; },
         "Error in ssg_datafile @reading record H4: value is not an integer (item 1, line 4) ({file})"},
        {"more than 322 class lines",
         [&](Db_Folder& db) {
             for (int n = 4; n <= 4 + 322; ++n) db.Line(n) = "\"x\"";
         },
         "Error in ssg_datafile @entry scan: more than 322 class entries in lines 1 to 2526, line 326 ({file})"},
        {"more than 16697 group lines",
         [&](Db_Folder& db) {
             for (int i = 0; i < 16698; ++i) db.data.push_back("\"y\"");
         },
         "Error in ssg_datafile @entry scan: more than 16697 group entries from line 2527 on, line ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Db_Folder db("bad");
        c.spoil(db);
        db.Save();
        std::string want = c.message;
        if (auto at = want.find("{file}"); at != std::string::npos) want.replace(at, 6, db.Data_Path());
        if (auto at = want.find("{line}"); at != std::string::npos) want.replace(at, 6, std::to_string(c.line(db)));
        want = want.substr(0, Err_Text_Len);  // held to the message's 180 characters (a long temporary folder)
        Fresh_Store();
        const int fds = Open_Fds();
        Read_SSG_DBase(db.Dir());
        EXPECT_EQ(Open_Fds(), fds);
        EXPECT_EQ(Lib_Error.ierr, 1);
        EXPECT_FALSE(Lib_Error.flag);
        if (c.exact) {
            EXPECT_EQ(Lib_Error.msg, want);
        } else {
            // the line the scan stopped at is read from the message; the file
            // follows it, as much of it as the record holds
            EXPECT_EQ(Lib_Error.msg.rfind(want, 0), 0u) << Lib_Error.msg;
            const std::string after = Lib_Error.msg.substr(std::min(want.size(), Lib_Error.msg.size()));
            const std::string line = after.substr(0, after.find_first_not_of("0123456789"));
            EXPECT_FALSE(line.empty()) << Lib_Error.msg;
            EXPECT_EQ(Lib_Error.msg, test_support::Held(want + line + " (" + db.Data_Path() + ")", Err_Text_Len));
        }
        // a failed read leaves the store in place
        EXPECT_TRUE(SSG_DBase_Allocated());
    }
    Deallocate_SSG_DBase();
}

// A file of several thousand lines and several hundred kilobytes, read
// through more than one window of lines, with a wrong number in the G1 record
// of group 1000 and then with a bad value deep in the file.
TEST(SsgReadWhole, LongFileErrorsNameTheEntryAndLine) {
    Db_Folder db("g1000", 1000);
    ASSERT_GT(db.layout.lines, 2 * 4096);
    ASSERT_GT(fs::file_size(db.Data_Path()), 4u * 64 * 1024);
    const std::string g1 = db.Line(db.layout.group[999][0]);
    db.Line(db.layout.group[999][0]) = " 1001 1 1 1";
    db.Save();
    Fresh_Store();
    Read_SSG_DBase(db.Dir());
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(Lib_Error.msg, "Error in ssg_datafile @reading group#:  1000");
    // the entries before the failure stay, as read
    for (int32_t g = 1; g <= 999; ++g) {
        const auto& e = db.sample.groups[g - 1];
        Expect_Group(e, db.sample.classes[e.cls - 1].nmod, g, true);
    }

    db.Line(db.layout.group[999][0]) = g1;
    const int bad = db.layout.group[899][3];
    db.Line(bad) = "0 0 -x";
    db.Save();
    Fresh_Store();
    Read_SSG_DBase(db.Dir());
    // held to the message's 180 characters (a long temporary folder)
    EXPECT_EQ(Lib_Error.msg, ("Error in ssg_datafile @reading group#:   900, record G4: value is not an integer (item 3, line " +
                              std::to_string(bad) + ") (" + db.Data_Path() + ")").substr(0, Err_Text_Len));

    // A failed G4 of a group with operators of order 7 (its class has nmod
    // 3) leaves the slot's operators unread.
    const int32_t g7 = 164;
    ASSERT_EQ(db.sample.classes[db.sample.groups[g7 - 1].cls - 1].nmod, 3);
    Db_Folder db7("g7", 1000);
    const int bad7 = db7.layout.group[g7 - 1][3];
    db7.Line(bad7) = "1 2 3 4 5 6 7 x";
    db7.Save();
    Fresh_Store();
    Read_SSG_DBase(db7.Dir());
    EXPECT_EQ(Lib_Error.msg, ("Error in ssg_datafile @reading group#:   164, record G4: value is not an integer (item 8, line " +
                              std::to_string(bad7) + ") (" + db7.Data_Path() + ")").substr(0, Err_Text_Len));
    EXPECT_EQ(ssg_group_nops(g7), 0);
    for (int32_t i = 1; i <= 7; ++i) EXPECT_EQ(ssg_group_ops(i, 1, 1, g7), 0) << i;
    EXPECT_EQ(ssg_group_class(g7), db7.sample.groups[g7 - 1].cls);
    Deallocate_SSG_DBase();
}

// Records that straddle the reader's windows: the 48 operators of group 3 on
// one line wider than a window (values far apart, the record's other lines
// left blank), and groups after it that reach over window ends.
TEST(SsgReadWhole, RecordsLongerThanAWindowReadWhole) {
    Db_Folder db("wide", 1000);
    const int g4 = db.layout.group[2][3], g5 = db.layout.group[2][4];
    std::string wide;
    for (int n = g4; n < g5; ++n) {
        std::istringstream in(db.Line(n));
        std::string v;
        while (in >> v) wide += v + std::string(80, ' ');
        db.Line(n).clear();
    }
    ASSERT_GT(wide.size(), 2u * 64 * 1024);
    db.Line(g4) = wide;
    db.Save();
    Fresh_Store();
    Read_SSG_DBase(db.Dir());
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    for (int32_t g = 1; g <= 1000; ++g) {
        const auto& e = db.sample.groups[g - 1];
        Expect_Group(e, db.sample.classes[e.cls - 1].nmod, g, true);
        EXPECT_EQ(ssg_group_start(g), db.layout.group[g - 1][0]);
    }
    // the single-group reader skips over the wide line to the last group
    int32_t num = 0;
    Fresh_Store();
    Read_Single_SSG("1000", num, db.Dir());
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    Expect_Group(db.sample.groups[999], db.sample.classes[db.sample.groups[999].cls - 1].nmod, 1000, false);
    Deallocate_SSG_DBase();
}

namespace {

// Everything a whole-file read leaves behind, as text: the error record, the
// counts, and every class, group and start slot of the first nclasses and
// ngroups, each operator and pair block up to one past the slot's count.
std::string Store_Dump(int32_t nclasses, int32_t ngroups) {
    std::ostringstream o;
    o << Lib_Error.ierr << " [" << Lib_Error.msg << "] " << ssg_nclasses() << ' ' << ssg_ngroups() << '\n';
    for (int32_t c = 1; c <= nclasses; ++c) {
        o << "class " << c << ": " << ssg_class_nmod(c) << ' ' << ssg_class_value2(c) << ' ' << ssg_class_value3(c)
          << ' ' << ssg_class_nlist(c) << ' ' << ssg_class_list(1, c) << ' ' << ssg_class_list(2, c) << ' '
          << ssg_class_list(3, c) << " [" << ssg_class_label(c) << "] [" << ssg_class_symbol(c) << "] start "
          << ssg_class_start(c) << " m";
        for (int32_t k = 1; k <= 3; ++k)
            for (int32_t l = 1; l <= 3; ++l)
                for (int32_t i = 1; i <= 3; ++i) o << ' ' << ssg_class_matrix(i, l, k, c);
        const int32_t m = ssg_class_ncentring(c);
        o << " c" << m;
        for (int32_t l = 1; l <= std::min(m + 1, 16); ++l)
            for (int32_t i = 1; i <= 7; ++i) o << ' ' << ssg_class_centring(i, l, c);
        o << '\n';
    }
    for (int32_t g = 1; g <= ngroups; ++g) {
        const int32_t q = ssg_group_nops(g), p = ssg_group_npairs(g);
        o << "group " << g << ": " << ssg_group_value1(g) << ' ' << ssg_group_class(g) << ' ' << ssg_group_parent(g)
          << " [" << ssg_group_label(g) << "] [" << ssg_group_symbol(g) << "] start " << ssg_group_start(g) << " ops "
          << q;
        for (int32_t k = 1; k <= std::min(q + 1, 48); ++k)
            for (int32_t l = 1; l <= 7; ++l)
                for (int32_t i = 1; i <= 7; ++i) o << ' ' << ssg_group_ops(i, l, k, g);
        o << " pairs " << p;
        for (int32_t k = 1; k <= std::min(p + 1, 50); ++k) {
            for (int32_t l = 1; l <= 6; ++l)
                for (int32_t i = 1; i <= 6; ++i) o << ' ' << ssg_group_pair_matrix(i, l, k, g);
            for (int32_t i = 1; i <= 7; ++i) o << ' ' << ssg_group_pair_vector(i, k, g);
        }
        o << '\n';
    }
    return o.str();
}

// The first line where two dumps differ, or "" when they are equal.
std::string First_Difference(const std::string& a, const std::string& b) {
    std::istringstream ia(a), ib(b);
    std::string la, lb;
    while (true) {
        const bool ga = static_cast<bool>(std::getline(ia, la)), gb = static_cast<bool>(std::getline(ib, lb));
        if (!ga && !gb) return "";
        if (!ga || !gb || la != lb) return (ga ? la : "<end>") + "\n  vs\n" + (gb ? lb : "<end>");
    }
}

}  // namespace

// The whole-file reader gives the same store, counts and error whatever the
// number of threads, the file cut into byte ranges for the entry scan and
// the groups into batches. The store is first filled from a file whose
// groups carry another first value, so that what a failed read leaves after
// its failure (the content from before) shows. Cases: a good file; two bad
// records far apart, in either order of kind (the first in file order is
// reported); G1 records from group 501 on spread over two lines, so that
// those entries do not begin on the line the entry scan takes (they are read
// again in turn), alone and with a bad record before and after group 501;
// the two byte ranges of a scan by two threads cut inside the first line of
// group 501, the first of a batch (its start taken from the first range);
// "\r\n" line ends.
TEST(SsgReadWhole, EveryThreadCountGivesTheSameResult) {
#ifndef _OPENMP
    FAIL() << "built without OpenMP: the database's threaded read is not tested";
#else
    constexpr int32_t ng = 1000;
    constexpr int32_t Before = 4242;  // first value of every group in the file read before
    const auto grp = [](Db_Folder& db, int g, int rec) -> std::string& { return db.Line(db.layout.group[g - 1][rec]); };
    // Every G1 record from group `from` on written as " g v1" and "cls parent".
    const auto spread_g1 = [](Db_Folder& db, int32_t from) {
        std::vector<std::string> out;
        std::size_t next = static_cast<std::size_t>(from - 1);
        for (int n = 1; n <= static_cast<int>(db.data.size()); ++n) {
            if (next < db.layout.group.size() && n == db.layout.group[next][0]) {
                std::istringstream in(db.Line(n));
                std::string g, v1, cls, parent;
                in >> g >> v1 >> cls >> parent;
                out.push_back(" " + g + " " + v1);
                out.push_back(cls + " " + parent);
                ++next;
            } else {
                out.push_back(db.Line(n));
            }
        }
        db.data = out;
    };
    // The file padded (blanks at the end of the last group's first line, or
    // text on the first header line) so that the cut between the two byte
    // ranges of a scan by two threads, at half the file's size, falls inside
    // the first line of group `g`: the entry's second line is then the first
    // line of the second range, and its start the last line of the first.
    // With two threads group 501 is the first of the fifth of eight batches.
    const auto cut_inside_first_line = [](Db_Folder& db, int g) {
        const int first = db.layout.group[static_cast<std::size_t>(g - 1)][0];
        const auto where = [&](int64_t& size, int64_t& at, int64_t& len) {
            size = 0;
            for (int n = 1; n <= static_cast<int>(db.data.size()); ++n) {
                if (n == first) at = size;
                size += static_cast<int64_t>(db.Line(n).size()) + 1;
            }
            len = static_cast<int64_t>(db.Line(first).size()) + 1;
        };
        int64_t size = 0, at = 0, len = 0;
        for (int round = 0; round < 8; ++round) {
            where(size, at, len);
            const int64_t d = size / 2 - at;  // the cut inside the line for 0 < d < len - 1
            if (d > 0 && d < len - 1) break;
            const int64_t pad = 2 * std::abs(len / 2 - d) + 1;
            if (d <= 0)
                db.Line(db.layout.group.back()[0]) += std::string(static_cast<std::size_t>(pad), ' ');
            else
                db.Line(1) += std::string(static_cast<std::size_t>(pad), '.');
        }
        where(size, at, len);
        ASSERT_GT(size / 2, at);
        ASSERT_LT(size / 2, at + len - 1);
    };
    struct Case {
        const char* name;
        std::function<void(Db_Folder&)> spoil;
        std::string message;            // "" for a good read; "{file}" the data file, "{line}" line(db)
        int32_t failed = 0;             // the group that fails (0: none)
        bool as_written = false;        // every slot and start line as the generator wrote them
        std::function<int(Db_Folder&)> line = nullptr;
    };
    const std::vector<Case> cases = {
        {"good file", [](Db_Folder&) {}, "", 0, true},
        {"bad G4 value at 150, operator count at 800",
         [&](Db_Folder& db) {
             grp(db, 150, 3) = "0 0 -x";
             grp(db, 800, 2) = "49";
         },
         "Error in ssg_datafile @reading group#:   150, record G4: value is not an integer (item 3, line {line}) ({file})",
         150, false, [](Db_Folder& db) { return db.layout.group[149][3]; }},
        {"pair count at 120, number mismatch at 900",
         [&](Db_Folder& db) {
             grp(db, 120, 4) = "51";
             grp(db, 900, 0) = " 901 1 1 1";
         },
         "Error in ssg_datafile @reading group#:   120, record G5: 51 pairs, outside 0 to 50 ({file})", 120},
        {"G1 spread from group 501", [&](Db_Folder& db) { spread_g1(db, 501); }, "", 0},
        {"G1 spread from group 501, operator count at 300 and 700",
         [&](Db_Folder& db) {
             grp(db, 300, 2) = "49";
             grp(db, 700, 2) = "49";
             spread_g1(db, 501);
         },
         "Error in ssg_datafile @reading group#:   300, record G3: 49 operators, outside 0 to 48 ({file})", 300},
        {"G1 spread from group 501, operator count at 700",
         [&](Db_Folder& db) {
             grp(db, 700, 2) = "49";
             spread_g1(db, 501);
         },
         "Error in ssg_datafile @reading group#:   700, record G3: 49 operators, outside 0 to 48 ({file})", 700},
        {"two byte ranges cut inside the first line of group 501",
         [&](Db_Folder& db) { cut_inside_first_line(db, 501); }, "", 0, true},
        {"CR LF line ends",
         [](Db_Folder& db) {
             for (auto& l : db.data) l += '\r';
         },
         "", 0, true},
    };

    Db_Folder before("threads_before", ng);
    for (int32_t g = 1; g <= ng; ++g) {
        const auto& e = before.sample.groups[g - 1];
        before.Line(before.layout.group[g - 1][0]) = " " + std::to_string(g) + " " + std::to_string(Before) + " " +
                                                     std::to_string(e.cls) + " " + std::to_string(e.parent);
    }
    before.Save();

    // The scan and the reading split however small the file (a share of 0).
    const vtlo_test::Thread_Share_Scope share(0);
    const int default_threads = omp_get_max_threads();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Db_Folder db("threads", ng);
        ASSERT_GT(fs::file_size(db.Data_Path()), 4u * 64 * 1024);  // scanned in several byte ranges
        c.spoil(db);
        db.Save();
        std::string want = c.message;
        if (auto at = want.find("{file}"); at != std::string::npos) want.replace(at, 6, db.Data_Path());
        if (auto at = want.find("{line}"); at != std::string::npos) want.replace(at, 6, std::to_string(c.line(db)));
        want = want.substr(0, Err_Text_Len);  // held to the message's 180 characters (a long temporary folder)
        std::string first_dump;
        for (int threads : {1, 2, 5, 16}) {
            SCOPED_TRACE("threads " + std::to_string(threads));
            Fresh_Store();
            omp_set_num_threads(1);
            Read_SSG_DBase(before.Dir());
            ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
            omp_set_num_threads(threads);
            const int fds = Open_Fds();
            Read_SSG_DBase(db.Dir());
            omp_set_num_threads(default_threads);
            EXPECT_EQ(Open_Fds(), fds);
            EXPECT_EQ(Lib_Error.ierr, want.empty() ? 0 : 1);
            EXPECT_EQ(Lib_Error.msg, want);
            EXPECT_EQ(ssg_ngroups(), ng);
            const std::string dump = Store_Dump(Sample_Classes + 1, ng + 1);
            if (first_dump.empty()) {
                first_dump = dump;
                // groups before the failed one as written, after it as before the read
                for (int32_t g = 1; g <= ng; ++g) {
                    const int32_t v1 = ssg_group_value1(g);
                    const int32_t written = db.sample.groups[g - 1].value1;
                    if (c.failed == 0 || g <= c.failed) ASSERT_EQ(v1, written) << "group " << g;
                    else ASSERT_EQ(v1, Before) << "group " << g;
                }
                if (c.as_written) {
                    for (int32_t g = 1; g <= ng; ++g) {
                        const auto& e = db.sample.groups[g - 1];
                        Expect_Group(e, db.sample.classes[e.cls - 1].nmod, g, true);
                        ASSERT_EQ(ssg_group_start(g), db.layout.group[g - 1][0]);
                    }
                    for (int32_t c2 = 1; c2 <= Sample_Classes; ++c2) Expect_Class(db.sample.classes[c2 - 1], c2);
                }
            } else {
                EXPECT_EQ(First_Difference(dump, first_dump), "");
            }
        }
    }
    Deallocate_SSG_DBase();
#endif
}

// ---------------------------------------------------------------------------
// Folder lookup

TEST(SsgFolderLookup, WholeReaderOpensTheExpectedFile) {
    struct Case {
        const char* name;
        std::optional<std::string> folder, variable, vantelo, meridex, my_db;
        std::string opened;  // the file the reader tries, or "" for the lookup failure
    };
    const std::string no_var_msg =
        " => The MERIDEX environment variable is not defined! \n"
        "    This is needed for localizing the data base: ssg_datafile.txt\n"
        "    that should be within the %MERIDEX% directory";
    const std::vector<Case> cases = {
        {"folder without separator", "/nonexistent/db", {}, "/v", "/m", {}, "/nonexistent/db/ssg_datafile.txt"},
        {"folder with /", "/nonexistent/db/", {}, {}, {}, {}, "/nonexistent/db/ssg_datafile.txt"},
        {"folder with backslash", "/nonexistent/db\\", {}, {}, {}, {}, "/nonexistent/db\\ssg_datafile.txt"},
        {"folder with trailing blanks", "/nonexistent/db   ", {}, {}, {}, {}, "/nonexistent/db/ssg_datafile.txt"},
        {"empty folder: working folder", "", {}, "/v", "/m", {}, "ssg_datafile.txt"},
        {"VANTELO_DB", {}, {}, "/v/db", "/m", {}, "/v/db/ssg_datafile.txt"},
        {"VANTELO_DB with /", {}, {}, "/v/db/", {}, {}, "/v/db/ssg_datafile.txt"},
        {"only MERIDEX", {}, {}, {}, "/m", {}, "/m/Databases/ssg_datafile.txt"},
        {"only MERIDEX, with /", {}, {}, {}, "/m/", {}, "/m/Databases/ssg_datafile.txt"},
        {"blank VANTELO_DB", {}, {}, "   ", "/m", {}, "/m/Databases/ssg_datafile.txt"},
        {"both unset", {}, {}, {}, {}, {}, ""},
        {"variable argument", {}, "MY_SSG_DB", "/v", "/m", "/mine", "/mine/ssg_datafile.txt"},
        {"undefined variable falls back to MERIDEX", {}, "NOSUCHVAR", "/v", "/m", {},
         "/m/Databases/ssg_datafile.txt"},
        {"undefined variable, no MERIDEX", {}, "NOSUCHVAR", "/v", {}, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Env_Guard env;
        Env_Guard::Set("VANTELO_DB", c.vantelo);
        Env_Guard::Set("MERIDEX", c.meridex);
        Env_Guard::Set("MY_SSG_DB", c.my_db);
        Fresh_Store();
        const std::optional<std::string_view> folder = c.folder ? std::optional<std::string_view>(*c.folder) : std::nullopt;
        const std::optional<std::string_view> var = c.variable ? std::optional<std::string_view>(*c.variable) : std::nullopt;
        Read_SSG_DBase(folder, var);
        EXPECT_EQ(Lib_Error.ierr, 1);
        EXPECT_EQ(Lib_Error.msg, c.opened.empty() ? no_var_msg : "Error opening the database file: " + c.opened);
    }
    Deallocate_SSG_DBase();
}

// A database file that is a device or a pipe (it may never end, and a pipe
// without a writer holds the open) is refused as one that cannot be opened,
// by both readers, at once.
TEST(SsgRead, DevicesAndPipesAreNotRead) {
    for (const char* kind : {"device", "pipe"}) {
        for (const std::string file : {"ssg_datafile.txt", "class+group_pos.txt", "SSG_Labels.txt"}) {
            SCOPED_TRACE(std::string(kind) + " " + file);
            Db_Folder db("device");
            const std::string path = db.Path(file);
            fs::remove(path);
            if (std::string(kind) == "device") fs::create_symlink("/dev/zero", path);
            else ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
            // as the record holds it (a long temporary folder)
            const std::string want = test_support::Held("Error opening the database file: " + path, Err_Text_Len);
            if (file == "ssg_datafile.txt") {  // the one file the whole reader reads
                Fresh_Store();
                Read_SSG_DBase(db.Dir());
                EXPECT_EQ(Lib_Error.ierr, 1);
                EXPECT_EQ(Lib_Error.msg, want);
            }
            Fresh_Store();
            int32_t num = 0;
            Read_Single_SSG(file == "SSG_Labels.txt" ? "1.1.1.1" : "4", num, db.Dir());
            EXPECT_EQ(Lib_Error.ierr, 1);
            EXPECT_EQ(Lib_Error.msg, want);
        }
    }
    Deallocate_SSG_DBase();
}

TEST(SsgFolderLookup, WholeReaderFindsTheFolderThroughVariables) {
    Db_Folder db("env");
    for (const char* var : {"VANTELO_DB", "MY_SSG_DB"}) {
        Env_Guard env;
        Env_Guard::Set(var, db.Dir());
        Fresh_Store();
        if (std::string(var) == "VANTELO_DB") Read_SSG_DBase();
        else Read_SSG_DBase(std::nullopt, var);
        EXPECT_EQ(Lib_Error.ierr, 0) << var << ": " << Lib_Error.msg;
        EXPECT_EQ(ssg_ngroups(), 12);
    }
    {
        // <MERIDEX>/Databases/
        Env_Guard env;
        fs::create_directories(db.dir / "Databases");
        fs::copy_file(db.Data_Path(), db.dir / "Databases" / "ssg_datafile.txt");
        Env_Guard::Set("MERIDEX", db.Dir());
        Fresh_Store();
        Read_SSG_DBase();
        EXPECT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    }
    Deallocate_SSG_DBase();
}

TEST(SsgFolderLookup, SingleReaderTriesOnlyItsVariable) {
    struct Case {
        const char* name;
        std::optional<std::string> folder, variable, vantelo, meridex;
        std::string opened;   // the data file the reader opens, or "" for the lookup failure
        std::string var_msg;  // the variable the failure names
    };
    const std::vector<Case> cases = {
        {"folder without separator", "/nonexistent/db", {}, "/v", {}, "/nonexistent/db/ssg_datafile.txt", ""},
        {"folder with /", "/nonexistent/db/", {}, {}, {}, "/nonexistent/db/ssg_datafile.txt", ""},
        {"folder with backslash", "/nonexistent/db\\", {}, {}, {}, "/nonexistent/db\\ssg_datafile.txt", ""},
        {"empty folder: working folder", "", {}, "/v", {}, "ssg_datafile.txt", ""},
        {"VANTELO_DB", {}, {}, "/v/db", "/m", "/v/db/ssg_datafile.txt", ""},
        {"no MERIDEX fallback", {}, {}, {}, "/m", "", "VANTELO_DB"},
        {"both unset", {}, {}, {}, {}, "", "VANTELO_DB"},
        {"undefined variable argument", {}, "NOSUCHVAR", "/v", "/m", "", "NOSUCHVAR"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Env_Guard env;
        Env_Guard::Set("VANTELO_DB", c.vantelo);
        Env_Guard::Set("MERIDEX", c.meridex);
        Fresh_Store();
        // the lookup runs before the error record is cleared: a failure
        // leaves its other fields as they were
        Lib_Error.flag = true;
        Lib_Error.nlines = 2;
        const std::optional<std::string_view> folder = c.folder ? std::optional<std::string_view>(*c.folder) : std::nullopt;
        const std::optional<std::string_view> var = c.variable ? std::optional<std::string_view>(*c.variable) : std::nullopt;
        int32_t num = 0;
        Read_Single_SSG("1", num, folder, var);
        EXPECT_EQ(Lib_Error.ierr, 1);
        if (c.opened.empty()) {
            EXPECT_EQ(Lib_Error.msg, " => The " + c.var_msg + "  environment variable is not defined! \n" +
                                         "    This is needed for localizing the data base: ssg_datafile.txt\n" +
                                         "    that should be within the %" + c.var_msg + "%  directory");
            EXPECT_TRUE(Lib_Error.flag);
            EXPECT_EQ(Lib_Error.nlines, 2);
        } else {
            EXPECT_EQ(Lib_Error.msg, "Error opening the database file: " + c.opened);
            EXPECT_FALSE(Lib_Error.flag);
        }
    }
    Clear_Error();
    Deallocate_SSG_DBase();
}

// ---------------------------------------------------------------------------
// Single group

TEST(SsgReadSingle, ByNumberAndByLabel) {
    Db_Folder db("single");
    struct Case {
        std::string label;
        int32_t group;
        bool needs_labels;
    };
    const std::vector<Case> cases = {
        {"12", 12, false},          {"12/", 12, false},      {"  7", 7, false},
        {"3.1.2.1", 2, true},       {"75.1.3.4", 3, true},   {"1.1.1.1  ", 6, true},  // not 5's "11.1.1.1"
        {"11.1.1.1", 5, true},      {"LONGGROUPLABEL12", 7, true},
    };
    for (bool with_labels : {false, true}) {
        if (!with_labels) fs::remove(db.Path("SSG_Labels.txt"));
        else db.Save();
        for (const auto& c : cases) {
            if (c.needs_labels && !with_labels) continue;
            SCOPED_TRACE(c.label);
            Fresh_Store();
            const int32_t ngroups = ssg_ngroups();
            const int fds = Open_Fds();
            int32_t num = 0;
            Read_Single_SSG(c.label, num, db.Dir());
            ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
            EXPECT_EQ(Open_Fds(), fds);
            EXPECT_EQ(num, c.group);
            const auto& e = db.sample.groups[num - 1];
            Expect_Group(e, db.sample.classes[e.cls - 1].nmod, num, false);
            for (int32_t k = 1; k <= Sample_Classes; ++k) Expect_Class(db.sample.classes[k - 1], k);
            for (int32_t g = 1; g <= 12; ++g) {
                if (g != num) Expect_Group_Empty(g);
                EXPECT_EQ(ssg_group_start(g), db.layout.group[g - 1][0]);
            }
            for (int32_t k = 1; k <= Sample_Classes; ++k) EXPECT_EQ(ssg_class_start(k), db.layout.cls[k - 1][0]);
            EXPECT_EQ(ssg_nclasses(), Sample_Classes);
            EXPECT_EQ(ssg_ngroups(), ngroups);
        }
    }
    // Slots of earlier calls stay; a later call overwrites only its own group.
    Fresh_Store();
    int32_t a = 0, b = 0;
    Read_Single_SSG("3", a, db.Dir());
    Read_Single_SSG("2", b, db.Dir());
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    Expect_Group(db.sample.groups[2], 3, 3, false);
    Expect_Group(db.sample.groups[1], 2, 2, false);
    Deallocate_SSG_DBase();
}

TEST(SsgReadSingle, FailuresAreErrorsAndCloseEveryFile) {
    struct Case {
        const char* name;
        std::string label;
        std::function<void(Db_Folder&)> spoil;
        std::string message;  // {data}, {index}, {labels}: full file names
        bool exact = true;
    };
    const auto idx_entry = [](Db_Folder& db, int g, int value) {
        // group positions start on the line after the 322 class positions and their header
        const int line = 1 + 33 + 1 + (g - 1) / 10;  // 0-based index into db.index
        std::vector<std::string> words;
        std::string w, text = db.index[line];
        for (char ch : text + " ") {
            if (ch == ' ') {
                if (!w.empty()) words.push_back(w);
                w.clear();
            } else {
                w += ch;
            }
        }
        words[(g - 1) % 10] = std::to_string(value);
        text.clear();
        for (const auto& x : words) text += " " + x;
        db.index[line] = text;
    };
    const std::vector<Case> cases = {
        {"blank label", "", nullptr, "The space group label:  has not been found in the database!"},
        {"blanks only", "    ", nullptr, "The space group label:  has not been found in the database!"},
        {"fragment of a symbol", "P-1", nullptr, "The space group label: P-1 has not been found in the database!"},
        // a number with more after it is no number (it was read as 12)
        {"number and more", "12 abc", nullptr, "The space group label: 12 abc has not been found in the database!"},
        {"part of another label", "1.1.1", nullptr,
         "The space group label: 1.1.1 has not been found in the database!"},
        {"label not listed", "999.9.9.9", nullptr,
         "The space group label: 999.9.9.9 has not been found in the database!"},
        {"index one line off", "2", [&](Db_Folder& db) { idx_entry(db, 2, db.layout.group[1][0] - 1); },
         "Error in ssg_datafile @reading group#:     2    0"},
        {"index points at another group", "6", [&](Db_Folder& db) { idx_entry(db, 6, db.layout.group[6][0]); },
         "Error in ssg_datafile @reading group#:     6    7"},
        {"index line 0", "6", [&](Db_Folder& db) { idx_entry(db, 6, 0); },
         "Error in class+group_pos.txt @reading record P4, entry 6: line number 0 of group 6 is not a line of "
         "ssg_datafile.txt ({index})"},
        {"index past the end", "6", [&](Db_Folder& db) { idx_entry(db, 6, 900000); },
         "Error in ssg_datafile @reading group#:     6, record G1: end of file ({data})"},
        {"number above 16697", "16698", nullptr,
         "The space group number: 16698 is outside the range 1 to 16697 of the database!"},
        {"number 0", "0", nullptr, "The space group number: 0 is outside the range 1 to 16697 of the database!"},
        {"label list number above 16697", "1.1.1.1", [&](Db_Folder& db) { db.labels[6] = "  20000  1.1.1.1"; },
         "The space group number: 20000 is outside the range 1 to 16697 of the database!"},
        {"label list number no integer", "1.1.1.1", [&](Db_Folder& db) { db.labels[6] = "  6x  1.1.1.1"; },
         "Error in SSG_Labels.txt @reading line 7: the group number of label 1.1.1.1 is not an integer ({labels})"},
        {"class above 322", "3", [&](Db_Folder& db) { db.Line(db.layout.group[2][0]) = " 3 1 323 1"; },
         "Error in ssg_datafile @reading group#:     3, record G1: class number 323, outside 1 to 322 ({data})"},
        {"class 0", "3", [&](Db_Folder& db) { db.Line(db.layout.group[2][0]) = " 3 1 0 1"; },
         "Error in ssg_datafile @reading group#:     3, record G1: class number 0, outside 1 to 322 ({data})"},
        {"operators above 48", "4", [&](Db_Folder& db) { db.Line(db.layout.group[3][2]) = "49"; },
         "Error in ssg_datafile @reading group#:     4, record G3: 49 operators, outside 0 to 48 ({data})"},
        {"classes above 322", "4", [&](Db_Folder& db) { db.Line(db.layout.h4) = "400"; },
         "Error in ssg_datafile @reading record H4: 400 Bravais classes, outside 0 to 322 ({data})"},
        {"bad class value", "4", [&](Db_Folder& db) { db.Line(db.layout.cls[1][0]) = "2, 2, x, -2, 0"; },
         "Error in ssg_datafile @reading Bravais class #:   2, record C1: value is not an integer (", false},
        {"bad index value", "4", [&](Db_Folder& db) { db.index[40] = " 1 2 three"; },
         "Error in class+group_pos.txt @reading record P4, entry ", false},
        {"index ends early", "4", [&](Db_Folder& db) { db.index.resize(200); },
         "Error in class+group_pos.txt @reading record P4, entry 1651: end of file ({index})"},
        {"empty index", "4", [&](Db_Folder& db) { db.index.clear(); },
         "Error in class+group_pos.txt @reading record P1, entry 1: end of file ({index})"},
        {"end of file in G4", "12",
         [&](Db_Folder& db) {
             db.data.resize(db.layout.group[11][3]);
             db.data.back() = "1";
         },
         "Error in ssg_datafile @reading group#:    12, record G4: end of file ({data})"},
        {"missing label list", "1.1.1.1", [&](Db_Folder& db) { fs::remove(db.Path("SSG_Labels.txt")); },
         "Error opening the database file: {labels}"},
        {"missing data file", "4", [&](Db_Folder& db) { fs::remove(db.Data_Path()); },
         "Error opening the database file: {data}"},
        {"missing index", "4", [&](Db_Folder& db) { fs::remove(db.Path("class+group_pos.txt")); },
         "Error opening the database file: {index}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Db_Folder db("single_bad");
        if (c.spoil) {
            c.spoil(db);
            const bool keep_missing = std::string(c.name).rfind("missing", 0) == 0;
            if (!keep_missing) db.Save();
        }
        std::string want = c.message;
        for (const auto& [key, path] : std::vector<std::pair<std::string, std::string>>{
                 {"{data}", db.Data_Path()},
                 {"{index}", db.Path("class+group_pos.txt")},
                 {"{labels}", db.Path("SSG_Labels.txt")}}) {
            if (auto at = want.find(key); at != std::string::npos) want.replace(at, key.size(), path);
        }
        want = want.substr(0, Err_Text_Len);  // held to the message's 180 characters (a long temporary folder)
        Fresh_Store();
        const int fds = Open_Fds();
        int32_t num = 0;
        Read_Single_SSG(c.label, num, db.Dir());
        EXPECT_EQ(Open_Fds(), fds);
        EXPECT_EQ(Lib_Error.ierr, 1);
        if (c.exact) EXPECT_EQ(Lib_Error.msg, want);
        else EXPECT_EQ(Lib_Error.msg.rfind(want, 0), 0u) << Lib_Error.msg;
    }
    Deallocate_SSG_DBase();
}
