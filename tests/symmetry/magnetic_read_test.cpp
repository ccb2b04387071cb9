// Magnetic database storage and readers: the lifecycle edge cases, every value
// of the synthetic fixture through both readers, the kept parse, the binary
// layout, and every damaged file with its exact message.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "runtime/vtlo_platform.h"
#include "symmetry/vtlo_magnetic_database.h"
#include "tests/support/mdb_dump.h"
#include "tests/support/mdb_fixture.h"

using namespace vtlo;
namespace fs = std::filesystem;

namespace {

// Checks how the magnetic database is stored, read from its text and binary forms, and kept or
// released. The database is one shared state behind the accessors, so the tests release it before
// they start and again at their end, and Dump turns its whole visible content into one text for
// comparison. Expected content and damaged files come from a generated fixture folder, while the
// layout test writes its own binary file. Failures are judged by the Lib_Error record together
// with what remains loaded.
std::string Dump() {
    std::ostringstream s;
    vtlo_test::Mdb_Dump(s);
    return s.str();
}

// The check is an EXPECT because the fatal ASSERT form cannot be used in a function that returns a
// value. On failure the empty path is still returned, and the calling test goes on with it.
std::string Fixture() {
    const std::string d = vtlo_test::Mdb_Fixture_Dir();
    EXPECT_FALSE(d.empty()) << "the fixture generator did not run";
    return d;
}

// The message as the error record holds it: cut at 180 characters.
std::string As_Held(const std::string& m) { return m.substr(0, std::min<std::size_t>(m.size(), Err_Text_Len)); }

// Empty fields are kept, so n separators give n + 1 fields: "a", two tabs and "b" give three. An
// empty line gives one empty field.
std::vector<std::string> Split(const std::string& line, char sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char ch : line) {
        if (ch == sep) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += ch;
        }
    }
    // The last field has no separator after it, so it is added here.
    out.push_back(cur);
    return out;
}

// Replaces the first placeholder, 6 characters long, and returns a message without one unchanged.
// The text is taken by value, so the caller's copy stays as it was.
std::string Replace_Path(std::string msg, const std::string& path) {
    const auto at = msg.find("{path}");
    if (at != std::string::npos) msg.replace(at, 6, path);
    return msg;
}

// A folder that lives as long as the object. The tag and the process id keep the folders of
// different tests and processes apart, and one left by an earlier run is emptied first.
class Scratch {
public:
    explicit Scratch(const std::string& tag)
        : dir_(fs::temp_directory_path() / ("vtlo_mdb_" + tag + "_" + std::to_string(::getpid()))) {
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    ~Scratch() {
        // The error code form does not throw on a file system error. An exception leaving a
        // destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string str() const { return dir_.string(); }
    fs::path path() const { return dir_; }

private:
    fs::path dir_;
};

// Little-endian writer of the binary form.
struct Bin_Writer {
    std::string bytes;
    // Lowest byte first, whatever the byte order of the machine: 258 becomes 02 01 00 00. The
    // unsigned copy gives negative values their two's complement bytes, so -1 becomes ff ff ff ff.
    void I(int32_t v) {
        const auto u = static_cast<uint32_t>(v);
        for (int b = 0; b < 4; ++b) bytes += static_cast<char>((u >> (8 * b)) & 0xff);
    }
    // The field has exactly w bytes: longer text is cut, shorter text is filled with blanks. "P1"
    // in 14 bytes is followed by 12 blanks, and no terminator is written.
    void T(const std::string& s, std::size_t w) {
        std::string f = s.substr(0, std::min(s.size(), w));
        f.resize(w, ' ');
        bytes += f;
    }
};

}  // namespace

TEST(MagneticStore, AllocateAndDeallocate) {
    Deallocate_Magnetic_DBase();
    EXPECT_FALSE(mdb_loaded());
    Deallocate_Magnetic_DBase();  // nothing loaded: nothing happens
    EXPECT_FALSE(mdb_loaded());
    // With nothing loaded the accessors still answer, with 0 for numbers and "" for texts.
    EXPECT_EQ(mdb_nops(1), 0);
    EXPECT_EQ(mdb_bns_symb(1), "");

    // Allocating counts as loaded although no file was read, so mdb_loaded alone does not tell
    // whether there is any data.
    Allocate_Magnetic_DBase();  // empty content
    EXPECT_TRUE(mdb_loaded());
    EXPECT_EQ(mdb_mag_type(1), 0);
    EXPECT_EQ(mdb_nonhex_mat(1, 1, 1), 0);
    EXPECT_EQ(mdb_uni_symb(1651), "");

    // A loaded database is kept by a further Allocate.
    Deallocate_Magnetic_DBase();
    Read_Magnetic_Data(Fixture());
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    // The full dump is compared after the extra calls, since the loaded flag would stay true even
    // if the content had been wiped.
    const std::string loaded = Dump();
    Allocate_Magnetic_DBase();
    Allocate_Magnetic_DBase();
    EXPECT_TRUE(mdb_loaded());
    EXPECT_EQ(Dump(), loaded);

    // Deallocate, Allocate: loaded again, over empty content.
    Deallocate_Magnetic_DBase();
    EXPECT_FALSE(mdb_loaded());
    EXPECT_EQ(mdb_nops(5), 0);
    // The earlier content must not come back: after a release, Allocate starts from zeros and
    // blanks.
    Allocate_Magnetic_DBase();
    EXPECT_TRUE(mdb_loaded());
    EXPECT_EQ(mdb_nops(5), 0);
    EXPECT_EQ(mdb_bns_num(5), "");
    Deallocate_Magnetic_DBase();
}

TEST(MagneticRead, TextFixtureEveryValue) {
    const std::string dir = Fixture();
    const std::string expected = vtlo_test::Read_Whole(dir + "/expected.tsv");
    ASSERT_FALSE(expected.empty());
    Deallocate_Magnetic_DBase();
    // A value no read is expected to leave behind, so the check for 0 shows that the reader reset
    // it.
    Lib_Error.ierr = 7;  // cleared on entry
    Read_Magnetic_Data(dir);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_FALSE(Lib_Error.flag);
    EXPECT_TRUE(mdb_loaded());
    const std::string first = Dump();
    // Comparing the whole dump covers each value it prints. The single checks below name the
    // limits one by one, so a failure there is easier to place.
    EXPECT_EQ(first, expected);

    // Cut texts, limits reached, empty records.
    EXPECT_EQ(mdb_uni_symb(77), std::string(25, 'U') + "VW");
    EXPECT_EQ(mdb_nonhex_text(11), "twelve_cha");
    EXPECT_EQ(mdb_nops(100), 96);
    EXPECT_EQ(mdb_nlat(100), 6);
    EXPECT_EQ(mdb_nwyck(100), 27);
    EXPECT_EQ(mdb_wyck_npos(1, 100), 96);
    EXPECT_EQ(mdb_nops(2), 0);
    EXPECT_EQ(mdb_nlat(2), 0);

    // Entries beyond the counts and indices outside the ranges give 0 or blank.
    const int32_t g = 100;
    // Group 100 has 96 operators, 6 vectors and 27 sites, so 97, 7 and 28 are each the first index
    // past the end.
    EXPECT_EQ(mdb_op_point(97, g), 0);
    EXPECT_EQ(mdb_lat_den(7, g), 0);
    EXPECT_EQ(mdb_wyck_npos(28, g), 0);
    EXPECT_EQ(mdb_wyck_letter(28, g), "");
    EXPECT_EQ(mdb_wyck_xyz(1, 1, 97, 1, g), 0);
    EXPECT_EQ(mdb_wyck_den(mdb_wyck_npos(2, g) + 1, 2, g), 0);
    // Component indices run from 1 to 3, so 4 here and 0 in the next line fall just outside on
    // either side.
    EXPECT_EQ(mdb_op_trn(4, 1, g), 0);
    EXPECT_EQ(mdb_wyck_mom(0, 1, 1, 1, g), 0);
    EXPECT_EQ(mdb_bns_num(0), "");
    // Groups run from 1 to 1651, which makes 0 and 1652 the nearest invalid numbers. The 48 and 24
    // entries of the two operator tables are tested in the same way with 49 and 25.
    EXPECT_EQ(mdb_nops(1652), 0);
    EXPECT_EQ(mdb_nonhex_label(49), "");
    EXPECT_EQ(mdb_hex_mat(1, 1, 25), 0);
    EXPECT_EQ(mdb_og_op_point(1, g), 0);  // type 1: no OG description
    EXPECT_EQ(mdb_og_nlat(g), 0);
    EXPECT_EQ(mdb_lat_den(mdb_nlat(5) + 1, 5), 0);

    // A second call gives the same content.
    Read_Magnetic_Data(dir);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(Dump(), first);
    // And so does a read after a release.
    Deallocate_Magnetic_DBase();
    Read_Magnetic_Data(dir);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(Dump(), first);
    Deallocate_Magnetic_DBase();
}

// A changed file is parsed again; an unchanged one gives the kept content.
TEST(MagneticRead, ChangedFileParsedAgain) {
    // The test edits the file, so it works on a copy and leaves the shared fixture as it is.
    Scratch s("changed");
    const fs::path file = s.path() / "magnetic_data.txt";
    fs::copy_file(Fixture() + "/magnetic_data.txt", file);
    Deallocate_Magnetic_DBase();
    Read_Magnetic_Data(s.str());
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    // The symbol is copied as a string before the second read replaces the content. It must end in
    // "#1651", because the expected new symbol is built by exchanging its last five characters.
    const std::string before = mdb_uni_symb(1651);
    ASSERT_EQ(before.substr(before.size() - 5), "#1651");

    // Same size, other content: the UNI symbol of group 1651 changes.
    std::string text = vtlo_test::Read_Whole(file.string());
    const std::size_t hit = text.find("#1651");
    ASSERT_NE(hit, std::string::npos);
    // Both texts have 5 characters, so the file size stays the same and cannot reveal the change.
    text.replace(hit, 5, "#9651");
    const auto old_time = fs::last_write_time(file);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    // The time is moved 5 seconds past the old one explicitly, since a rewrite within one tick of
    // the file system clock could otherwise leave it equal.
    fs::last_write_time(file, old_time + std::chrono::seconds(5));
    Read_Magnetic_Data(s.str());
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(mdb_uni_symb(1651), before.substr(0, before.size() - 5) + "#9651");
    Deallocate_Magnetic_DBase();
}

TEST(MagneticRead, BinaryEqualsText) {
    const std::string dir = Fixture();
    Deallocate_Magnetic_DBase();
    Read_Magnetic_Binary(dir);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_TRUE(mdb_loaded());
    const std::string bin = Dump();
    // Both readers are held to the same expected text, so the two forms must agree in every value
    // the dump shows.
    EXPECT_EQ(bin, vtlo_test::Read_Whole(dir + "/expected.tsv"));
    Read_Magnetic_Binary(dir);  // a second call: same content
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(Dump(), bin);
    Deallocate_Magnetic_DBase();
    // The release in between makes the text reader fill the database itself, so the comparison is
    // not made with what the binary reader left.
    Read_Magnetic_Data(dir);
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(Dump(), bin);
    Deallocate_Magnetic_DBase();
}

// The binary layout written field by field here: 58 bytes per point operator,
// and a type-1 group with N operators, L vectors and one site of P positions
// takes 99 + 4 + (4 + 24N) + (4 + 16L) + (4 + 9 + 88P) bytes.
TEST(MagneticRead, BinaryLayout) {
    // With these sizes a group takes 99 + 4 + 52 + 52 + 189 = 396 bytes.
    const int32_t N = 2, L = 3, P = 2;
    Bin_Writer w;
    // Two tables follow each other, 48 entries and then 24, and the number restarts at 1 for the
    // second. The label keeps counting, so entry 24 of the second table is "lab72".
    for (int n = 1; n <= 72; ++n) {
        w.I(n > 48 ? n - 48 : n);
        w.T("lab" + std::to_string(n), 8);
        w.T("text", 10);
        // Elements 0, 4 and 8 are the diagonal, so each matrix is the identity. An entry has 4 + 8
        // + 10 + 36 = 58 bytes, and 72 of them make the 4176 checked below.
        for (int e = 0; e < 9; ++e) w.I(e == 0 || e == 4 || e == 8 ? 1 : 0);
    }
    ASSERT_EQ(w.bytes.size(), 4176u);
    for (int g = 1; g <= 1651; ++g) {
        const std::size_t start = w.bytes.size();
        // The fields from here to the 14-character "P1'" are the fixed part: seven integers and
        // five texts, 28 + 12 + 27 + 14 + 12 + 14 = 107 bytes less the two integers counted
        // separately, which leaves 99.
        w.I(g);
        w.I(1);
        w.T(std::to_string(g) + ".1", 12);
        w.T("UNI" + std::to_string(g), 27);
        w.T("P1", 14);
        w.I(g);
        w.I(1);
        w.I(g);
        w.T(std::to_string(g) + ".1." + std::to_string(g), 12);
        w.T("P1'", 14);
        w.I(1);
        w.I(N);
        // Six integers per operator, 24 bytes: the point operator, three translation numerators,
        // their denominator and the time inversion. The third numerator depends on the group, so
        // data read from a wrong group can show up.
        for (int j = 1; j <= N; ++j)
            for (int v : {j, 1, 0, g % 5, 2, j == 1 ? 1 : -1}) w.I(v);
        // The three vectors are unit vectors with denominator 1, 16 bytes each.
        w.I(L);
        for (int v = 1; v <= L; ++v)
            for (int x : {int(v == 1), int(v == 2), int(v == 3), 1}) w.I(x);
        w.I(1);
        w.I(P);
        // This gives 2 * (3 - 2) = 2, the same as the number of positions above.
        w.I(P * (L - 2));
        w.T("a", 1);
        // Each position has 22 integers, 88 bytes. The fourth is the denominator 4; the others
        // take values from -1 to 1 that shift with position and group, so a reader that is off by
        // one field is likely to meet a wrong value.
        for (int k = 1; k <= P; ++k)
            for (int x = 0; x < 22; ++x) w.I(x == 3 ? 4 : (x + k + g) % 3 - 1);
        // Checked for each group, so a slip in the writer shows here and is not mistaken for a
        // reader error.
        ASSERT_EQ(w.bytes.size() - start, 99u + 4 + (4 + 24 * N) + (4 + 16 * L) + (4 + 9 + 88 * P));
    }
    Scratch s("layout");
    const std::string file = (s.path() / "magnetic_data.bin").string();
    std::ofstream(file, std::ios::binary) << w.bytes;
    Deallocate_Magnetic_DBase();
    Read_Magnetic_Binary(s.str());
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    EXPECT_EQ(mdb_nonhex_label(48), "lab48");
    EXPECT_EQ(mdb_hex_label(24), "lab72");
    EXPECT_EQ(mdb_uni_symb(1651), "UNI1651");
    EXPECT_EQ(mdb_og_num(1651), "1651.1.1651");
    EXPECT_EQ(mdb_op_tinv(2, 1651), -1);
    EXPECT_EQ(mdb_op_trn(3, 1, 1651), 1651 % 5);
    EXPECT_EQ(mdb_lat_num(3, 3, 1651), 1);
    EXPECT_EQ(mdb_wyck_mult(1, 1651), P);
    EXPECT_EQ(mdb_wyck_letter(1, 1651), "a");
    EXPECT_EQ(mdb_wyck_den(2, 1, 1651), 4);
    // Here 21 + 2 + 1651 = 1674 is divisible by 3, so the expected value is -1.
    EXPECT_EQ(mdb_wyck_mom(3, 3, 2, 1, 1651), (21 + 2 + 1651) % 3 - 1);  // last value, element (3,3)
    // Without this release the failed read below would keep the loaded database, and the final
    // check for "not loaded" could not hold.
    Deallocate_Magnetic_DBase();

    // One byte short of the last field.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << w.bytes.substr(0, w.bytes.size() - 1);
    Read_Magnetic_Binary(s.str());
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(Lib_Error.msg,
              As_Held("Read_Magnetic_Binary@SPACEG: Unexpected end of file in group 1651, site 1, position 2: " +
                      s.str() + "/magnetic_data.bin"));
    EXPECT_FALSE(mdb_loaded());
}

// Every damaged file: its exact message, nothing published, and a good read
// succeeding right after.
TEST(MagneticRead, DamagedFiles) {
    const std::string dir = Fixture();
    const std::string good = vtlo_test::Read_Whole(dir + "/expected.tsv");
    // Each line has three tab-separated fields: the variant's folder, "txt" for the text form, and
    // the message with a placeholder for the path.
    std::istringstream list(vtlo_test::Read_Whole(dir + "/variants.tsv"));
    std::string line;
    int seen = 0;
    while (std::getline(list, line)) {
        const auto f = Split(line, '\t');
        // This has to stop the test, because the fields are indexed right after it.
        ASSERT_EQ(f.size(), 3u) << line;
        SCOPED_TRACE(f[0]);
        const std::string vdir = dir + "/variants/" + f[0];
        const bool text = f[1] == "txt";
        const std::string path = vdir + "/" + (text ? "magnetic_data.txt" : "magnetic_data.bin");
        // Released for each variant, since the good read at the end of the previous round leaves a
        // loaded database that a failed read would keep.
        Deallocate_Magnetic_DBase();
        if (text) {
            Read_Magnetic_Data(vdir);
        } else {
            Read_Magnetic_Binary(vdir);
        }
        EXPECT_EQ(Lib_Error.ierr, 1);
        EXPECT_FALSE(Lib_Error.flag);
        // The path goes in first and the cut comes after, because the length limit applies to the
        // finished message.
        EXPECT_EQ(Lib_Error.msg, As_Held(Replace_Path(f[2], path)));
        EXPECT_FALSE(mdb_loaded());
        EXPECT_EQ(mdb_nonhex_label(1), "");  // nothing half-loaded
        // The same reader is used again, so anything the failed read left behind in it would show
        // here.
        if (text) {
            Read_Magnetic_Data(dir);
        } else {
            Read_Magnetic_Binary(dir);
        }
        EXPECT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
        EXPECT_TRUE(mdb_loaded());
        ++seen;
    }
    // An empty or missing list would skip the loop and pass without having tested anything.
    EXPECT_GE(seen, 1);

    // A failed parse leaves the database published before as it was.
    Read_Magnetic_Data(dir);
    ASSERT_EQ(Lib_Error.ierr, 0);
    // This time nothing is released first: the failed read must report its error and still leave
    // the full earlier content, not just the loaded flag.
    Read_Magnetic_Data(dir + "/variants/og_site_1");
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_TRUE(mdb_loaded());
    EXPECT_EQ(Dump(), good);
    Read_Magnetic_Binary(dir + "/variants/short_binary");
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_TRUE(mdb_loaded());
    EXPECT_EQ(Dump(), good);
    Deallocate_Magnetic_DBase();
}

// A missing file: the open message, nothing loaded; a loaded database stays.
TEST(MagneticRead, MissingFile) {
    Scratch s("missing");
    Deallocate_Magnetic_DBase();
    // The folder is passed explicitly, so the lookup succeeds and the failure comes from opening
    // the file, with a different message from that of a failed lookup.
    Read_Magnetic_Data(s.str());
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_FALSE(Lib_Error.flag);
    EXPECT_EQ(Lib_Error.msg, As_Held("Read_Magnetic_Data@SPACEG: Problem opening the data base: " + s.str() +
                                     "/magnetic_data.txt"));
    EXPECT_FALSE(mdb_loaded());
    Read_Magnetic_Binary(s.str());
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_EQ(Lib_Error.msg, As_Held("Read_Magnetic_Binary@SPACEG: Problem opening the data base: " + s.str() +
                                     "/magnetic_data.bin"));
    EXPECT_FALSE(mdb_loaded());

    // Nor a device or a pipe named like the file (it may never end).
    for (const char* kind : {"device", "pipe"}) {
        for (const char* name : {"magnetic_data.txt", "magnetic_data.bin"}) {
            SCOPED_TRACE(std::string(kind) + " " + name);
            const fs::path p = s.path() / name;
            fs::remove(p);
            // The link leads to a device that supplies zeros without end, so a reader that took it
            // for a file would not finish. The pipe has no writer, so a plain blocking open for
            // reading would wait forever.
            if (std::string(kind) == "device") fs::create_symlink("/dev/zero", p);
            else ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
            const bool text = std::string(name) == "magnetic_data.txt";
            if (text) Read_Magnetic_Data(s.str());
            else Read_Magnetic_Binary(s.str());
            EXPECT_EQ(Lib_Error.ierr, 1);
            EXPECT_EQ(Lib_Error.msg, As_Held(std::string(text ? "Read_Magnetic_Data" : "Read_Magnetic_Binary") +
                                             "@SPACEG: Problem opening the data base: " + s.str() + "/" + name));
            EXPECT_FALSE(mdb_loaded());
            // The name must be free again for the next kind and for the folder created under it
            // after the loops.
            fs::remove(p);
        }
    }

    // A folder named like the file cannot be opened either.
    fs::create_directories(s.path() / "magnetic_data.txt");
    Read_Magnetic_Data(s.str());
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_FALSE(mdb_loaded());

    Read_Magnetic_Data(Fixture());
    ASSERT_EQ(Lib_Error.ierr, 0) << Lib_Error.msg;
    const std::string loaded = Dump();
    // This folder was not created, so the open fails while a database is loaded. The dump must
    // match the one taken before.
    Read_Magnetic_Data(s.str() + "/nowhere");
    EXPECT_EQ(Lib_Error.ierr, 1);
    EXPECT_TRUE(mdb_loaded());
    EXPECT_EQ(Dump(), loaded);
    Deallocate_Magnetic_DBase();
}
