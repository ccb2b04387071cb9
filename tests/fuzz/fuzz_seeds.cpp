// Writes the seed inputs of every fuzz target into <folder>/<target>/, from
// the tests' own fixtures and writers: the list-directed and format tables of
// tests/data, the synthetic magnetic and superspace databases, a K21 numor of
// the numor writer, the Ombrix test files, and the inputs of the faults
// mended so far. Used by tools/fuzz.sh; the NeXus templates come from h5py.
#include <hdf5.h>
#include <unistd.h>

#include <bit>
#include <filesystem>
#include <map>
#include <set>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "legacy/atoms/vtlo_atom_typedef.h"
#include "legacy/runtime/vtlo_units.h"
#include "runtime/vtlo_platform.h"
#include "tests/support/mdb_fixture.h"
// the older generation's magnetic database, beside the current one of the same file name
#include "legacy/atoms/vtlo_legacy_magnetic_database.h"
#include "tests/ombrix/ombrix_test_files.h"
#include "tests/support/numor_writer.h"
#include "tests/support/ssg_groups_fixture.h"

namespace fs = std::filesystem;

namespace {

// The folder under which seed makes one subfolder per target. main sets it from its argument
// before the first seed is written, and no other code assigns it.
fs::path out_root;

// Writes the bytes as they are into the next file of the target's folder, making the folder when
// it is not there yet. The length comes from the string and not from a terminator, so zero bytes
// inside are kept. A plain literal passed here is converted up to its first zero byte, though;
// callers whose input starts with or contains a zero build the string with an explicit length, as
// in std::string(1, '\0') or std::string("\x20\0", 2).
void seed(const std::string& target, const std::string& bytes) {
    // One counter per target that lives as long as the program. A target not met before starts at
    // 0, so its files are seed0, seed1 and so on in the order of the calls. A call put between two
    // others shifts the numbers of the later files of that target.
    static std::map<std::string, int> count;
    const fs::path dir = out_root / target;
    fs::create_directories(dir);
    // Binary mode keeps line ends as given, which matters for the inputs with CRLF or raw numbers.
    // A file of the same name from an earlier run is replaced; files with higher numbers are left
    // where they are.
    std::ofstream f(dir / ("seed" + std::to_string(count[target]++)), std::ios::binary);
    f << bytes;
}

// Returns the content of a file, cut to at most cap bytes. With the default cap the size test is
// never true and the text stays whole. A file that cannot be opened gives an empty string, since
// no characters reach the stream, so the caller sees no difference from an empty file.
std::string whole(const fs::path& p, std::size_t cap = std::string::npos) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    std::string t = s.str();
    if (t.size() > cap) t.resize(cap);
    return t;
}

// Reads the rows of a test table. Empty lines and lines with '#' in the first column are dropped;
// a '#' after a blank does not make a comment, and such a line is kept. A file that cannot be
// opened gives an empty list, so the loops over it simply do nothing.
std::vector<std::string> lines_of(const fs::path& p) {
    std::ifstream in(p);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);)
        if (!l.empty() && l[0] != '#') out.push_back(l);
    return out;
}

// Splits at each separator and keeps empty fields, so n separators give n + 1 fields: "a||b" gives
// "a", "" and "b". The result holds at least one field even for an empty line, which is why main
// may take element 0 of a format row without a test, while element 2 of a list-read row needs one.
std::vector<std::string> fields(const std::string& line, char sep) {
    std::vector<std::string> out;
    std::size_t a = 0, b;
    while ((b = line.find(sep, a)) != std::string::npos) {
        out.push_back(line.substr(a, b - a));
        a = b + 1;
    }
    // The text after the last separator. When the line ends in a separator, a equals the length of
    // the line, which substr accepts, and an empty last field is added.
    out.push_back(line.substr(a));
    return out;
}

// The bytes that a writer of unformatted sequential records leaves in a file.
template <class Write>
std::string unformatted(const fs::path& path, Write write) {
    // Open_Free_Unit fills in the number of the unit it opened; the caller's write function gets
    // this number and does not need to know the path.
    int32_t unit = -1;
    // When the unit cannot be opened the result is empty and write is not called. The caller in
    // legacy_seeds then still writes a seed, made of its selector byte alone.
    if (!vtlo::Open_Free_Unit(path.string(), vtlo::Unit_Action::Overwrite, unit, vtlo::Unit_Form::Unformatted).ok())
        return {};
    // write only puts its records on the unit. Opening, closing, reading back and removing the
    // file are done here, so the function passed in must leave the unit open.
    write(unit);
    (void)vtlo::Close_Unit(unit);
    // The file is read after the unit is closed, so that the records are complete on disk, and
    // before it is removed, so that the path can be used again.
    std::string bytes = whole(path);
    fs::remove(path);
    return bytes;
}

// The older generation's seeds: molecule blocks, the magnetic database (text
// and its cache as the older reader saves it), calibrations, symmetry texts
// and the binary space-group and atom-list records.
void legacy_seeds() {
    using namespace vtlo_legacy;
    // Two raw bytes to stand before a text. The casts are needed because a braced list does not
    // narrow an int to a char by itself. A value above 127 keeps its low eight bits: 128 + 20
    // becomes the byte 0x94.
    const auto bytes = [](int a, int b) { return std::string{static_cast<char>(a), static_cast<char>(b)}; };
    // Number lines shared by the molecule blocks: six reals, six integers and nine integers. After
    // a header that ends in TLS they follow as t6, c6, t6, c6, s9, s9; after one that ends in T
    // only t6 and c6 follow.
    const std::string t6 = "0.11 0.22 0.33 0.12 0.13 0.23", c6 = "1 2 3 4 5 6", s9 = "11 12 13 21 22 23 31 32 33";
    seed("legacy_molecule_fuzz", bytes(60, 1) + "MOLEX 3 water c ! w\n0.1 0.2 0.3 10 20 30 euler TLS\n11 12 13 21 22 23\n" +
                                     t6 + "\n" + c6 + "\n" + t6 + "\n" + c6 + "\n" + s9 + "\n" + s9 +
                                     "\nO1 O 0 0 0\nH1 H 0.96 0 0 1 0 0 1.5 0.5 vary\n1 2 3 4 5\nH2 H 0 0.96 0 1 2 0\n");
    // Rows that name earlier atoms: C2 gives one value and refers to atom 1, C3 gives a distance
    // and an angle and refers to atoms 2 and 1. The first atom has no numbers at all.
    seed("legacy_molecule_fuzz", bytes(100, 2) + "title\nMOLE 3 m zmat\nC1 C\nC2 C 1.5 0 0 1 0 0\nC3 C 1.5 109 0 2 1 0\n");
    seed("legacy_molecule_fuzz", bytes(128 + 20, 1) + "MOLECULE 2 m s\nC1 C 1 90 0\nC2 C 2 45 45 0 0 0 1.0\n");
    seed("legacy_molecule_fuzz", bytes(40, 1) + "MOLEX 1 m f\n0 0 0 0 0 0 polar T\n0 0 0 0 0 0\n" + t6 + "\n" + c6 +
                                     "\nC1 C 0.1 0.2 0.3\n");
    // molecule and free-atom blocks of one open file
    seed("legacy_molecule_file_fuzz", "\3title\nMOLE 3 m Z\nC1 C 0 0 0\nC2 C 1.5 0 0\nC3 C 1.5 109 400 2 1 0 vary\n"
                                      "1 2 3\nATOM 2 ! x\nFe1 FE3+ 0.1 0.2 0.3 1 0.5 vary\n! c\n1 2 3 4 5\nO1 O 1 2\n");
    // The molecule has no title line before it, and its block is followed at once by a lower-case
    // "atoms" block. The two counts are 1, so each header is matched by a single atom row, the
    // second with a trailing line of two numbers.
    seed("legacy_molecule_file_fuzz", "\1MOLEX 1 q c\n0 0 0 10 20 30 e TLS\n0 0 0 0 0 0\n" + t6 + "\n" + c6 + "\n" + t6 +
                                          "\n" + c6 + "\n" + s9 + "\n" + s9 + "\nA C 1 2 3\natoms 1\nA C 1 2 3 VARY 4\n1 2\n");

    // the older database's own test databases: the synthetic one whole and
    // cut, a damaged copy, and the cache the older reader saves of the whole
    const fs::path dbs = fs::temp_directory_path() / ("legacy_mdb_seed_" + std::to_string(::getpid()));
    // The databases are made by a script, and the block runs only when the script ends with status
    // 0. Without a working Python the seeds of legacy_magnetic_db_fuzz are left out and the rest
    // of the function still runs. The process id in the folder name keeps two runs at the same
    // time apart.
    if (vtlo::Run_Program({"/usr/bin/python3", std::string(VTLO_SOURCE_DIR) + "/tools/make_legacy_magnetic_db.py",
                           dbs.string()}, "/dev/null") == 0) {
        const fs::path syn = dbs / "synthetic";
        const std::string text = whole(syn / "Databases" / "magnetic_data.txt");
        // The first byte tells the two kinds of input apart: 0 stands before a database text, 1
        // before a binary cache. The zero has to be built as a string of length one, because a
        // literal that begins with it would convert to an empty string.
        seed("legacy_magnetic_db_fuzz", std::string(1, '\0') + text);
        // The same text ended after 16384 bytes, wherever that falls in a line. substr returns the
        // whole text if it is shorter, in which case this seed equals the one before.
        seed("legacy_magnetic_db_fuzz", std::string(1, '\0') + text.substr(0, 16384));
        seed("legacy_magnetic_db_fuzz", std::string(1, '\0') + whole(dbs / "defects" / "cut_after_points" / "Databases" / "magnetic_data.txt"));
        // The working directory and MERIDEX are both pointed at the synthetic database for the
        // older reader, and the cache is then looked for in the same folder. The old directory is
        // kept here to be restored below.
        const fs::path back = fs::current_path();
        fs::current_path(syn);
        ::setenv("MERIDEX", syn.c_str(), 1);
        // The older reader loads the database into its module's own storage and reports through
        // the flag mag_db_error rather than a return value. The saver writes what was loaded, so
        // it must come after a read without error.
        Legacy_Read_Magnetic_DB();
        if (!mag_db_error) Legacy_Save_Magnetic_DB_Binary();
        // Tested a second time because saving can set the flag too. If the read had already
        // failed, the save was passed over and the flag is still set, so no cache is read in
        // either case.
        if (!mag_db_error) {
            const std::string cache = whole(syn / "magnetic_data.bin");
            seed("legacy_magnetic_db_fuzz", std::string(1, '\1') + cache);
            seed("legacy_magnetic_db_fuzz", std::string(1, '\1') + cache.substr(0, 16384));
        }
        // Called with or without an error, so that what the reader allocated is released in both
        // cases.
        Legacy_Free_Magnetic_DB();
        // Has to come before the folders are removed, since the current directory would otherwise
        // lie inside the tree that is being deleted.
        fs::current_path(back);
    }
    // Stands outside the condition so that a script that failed halfway leaves nothing behind.
    // Removing a path that does not exist is not an error for remove_all.
    fs::remove_all(dbs);

    // A line of n numbers from first on in steps of step, with one blank between them and no line
    // end. std::to_string writes six decimals, so run(3, 10.0, 2.0) is "10.000000 12.000000
    // 14.000000".
    const auto run = [](int n, double first, double step) {
        std::string l;
        for (int k = 0; k < n; ++k) l += (k ? " " : "") + std::to_string(first + step * k);
        return l;
    };
    // 128 numbers, each one larger than the last, as 21 lines of six and one line of two (21 * 6 +
    // 2). With first = 0.5 the last line holds 126.5 and 127.5. Callers add no line end of their
    // own, since each line here brings one.
    const auto six_and_two = [&](double first) {
        std::string l;
        for (int k = 0; k < 21; ++k) l += run(6, first + 6 * k, 1.0) + "\n";
        return l + run(2, first + 126, 1.0) + "\n";
    };
    // Two lines of 25 numbers: 10 to 58 in steps of 2 and 0.50 to 0.74 in steps of 0.01, so the
    // two lines match in count.
    seed("legacy_calibration_fuzz", std::string(1, '\0') + "K2C\n" + run(25, 10.0, 2.0) + "\n" + run(25, 0.5, 0.01) + "\n");
    // The second line holds 24 numbers against 25 in the first, so a reader that expects equal
    // counts runs short by one.
    seed("legacy_calibration_fuzz", std::string(1, '\4') + "K2C\n" + run(25, 10.0, 2.0) + "\n" + run(24, 0.5, 0.01) + "\n");
    // The text is put together in order: two heading lines, 128 positions, a separator line, 64
    // zone lines, another heading and 128 blocks of 128 efficiencies. The order is the layout
    // itself, as nothing but the headings marks where a part begins.
    std::string k3e = "K3E calibration\npositions: angles\n" + six_and_two(0.5) + "--- zones\n";
    // 64 lines of four integers. The second line has limits of its own, 10 to 120 and 140 to 250,
    // while the others share 1 to 128 and 129 to 256, so that one zone differs from its
    // neighbours.
    for (int l = 1; l <= 64; ++l) k3e += l == 2 ? "10 120 140 250\n" : "1 128 129 256\n";
    k3e += "efficiencies follow\n";
    // 128 blocks of 128 values, each block running from 1 to 128, which makes this part by far the
    // largest of the seed.
    for (int d = 1; d <= 128; ++d) k3e += six_and_two(1.0);
    seed("legacy_calibration_fuzz", std::string(1, '\1') + k3e);
    // Cut after 4000 characters. The headings, positions and zone lines take 2259 characters and
    // one efficiency block takes 1300, so the cut falls inside the second of the 128 blocks.
    seed("legacy_calibration_fuzz", std::string(1, '\5') + k3e.substr(0, 4000));
    std::string k8 = "K8 calibration\nangles of the banks\n";
    // Nine lines with a number and its angle, from "1 10.5" to "9 90.5"; the ".5" is added as text
    // after the integer.
    for (int k = 1; k <= 9; ++k) k8 += std::to_string(k) + " " + std::to_string(10 * k) + ".5\n";
    k8 += "effic d p e\n";
    // For each of nine d the inner loop takes p = 1, 10, 19, 28, 37, 46, 55 and 64, which gives 72
    // lines and leaves the other p without a value. The line with p = 10 carries -1, so each d has
    // one negative efficiency.
    for (int d = 1; d <= 9; ++d)
        for (int p = 1; p <= 64; p += 9) k8 += std::to_string(d) + " " + std::to_string(p) + " " + (p == 10 ? "-1" : "1.05") + "\n";
    seed("legacy_calibration_fuzz", std::string(1, '\2') + k8);
    // The same text again with 4 added to the selector byte. The calibration seeds follow this
    // pattern throughout: 0 to 3 for the K2C, K3E, K8 and K24 texts, and 4 to 7 for the same texts
    // or a shortened one.
    seed("legacy_calibration_fuzz", std::string(1, '\6') + k8);
    const std::string k24 = "(6) title\n30.0 10.0 20.0 5 6 7\n1.0 0.5 -1 0 2, 1.5\n";
    seed("legacy_calibration_fuzz", std::string(1, '\3') + k24);
    seed("legacy_calibration_fuzz", std::string(1, '\7') + k24);
    // The escape is octal, so this selector has the value 8: the same K24 text is given under 3, 7
    // and 8.
    seed("legacy_calibration_fuzz", std::string(1, '\10') + k24);

    // The first byte of each text is a number and the symbol begins after it. A hexadecimal escape
    // takes as many hex digits as follow, so "\x02" is closed before "Fe1_3.465"; written as one
    // literal, F, e and 1 would become part of the escape. None of these texts holds a zero byte,
    // so they can pass as plain literals.
    for (const char* t : {"\x18x+1/2,-y,z+1/4", "\x08-x+y,x,z+5/6", "\x01MSYM u,-v,w,0.5", "\x09-u,v,-w,0",
                          "\x02" "Fe1_3.465", "\x02_12", "\x03x,-y,z+1/2;-x,y+1/2,-z", "\x0by,x,-z;x+1/2,y+1/2,z",
                          "\x04-y,x-y,z+1/3", "\x07-x,-y,-z"})
        seed("legacy_symmetry_texts_fuzz", t);

    // space groups by option (low three bits; no option as 8, since a byte 0
    // would end the text), description "|" generator texts
    for (const char* t : {"\x08P 21/c", "\x01C 4 2 21", "\x01c -4 2 b", "\x02-C 2ac 2", "\x02P 61 2 (0 0 5)",
                          "\x03" "227:1", "\x04 |x,y,z;-y+1/8,x-y,z", "\x04 |z,x,y;-y,-x,-z;-x,-y,-z",
                          "\x05 |x,y,z;-x,-y,z;x+1/2,y+1/2,z", "\x06not a symbol|-x,y,-z", "\x07R -3 c:R",
                          "\x04 |-x+1/3,y,-z+2/3;x,-y+1/6,z", "\x08P212121", "\x08" "Fd-3m:2", "\x08P2(1)2(1)2(1)",
                          "\x02I 2 1dd", "\x08-P 2ybcq", "\x04 |x,y,-z+3z", "\x04 |x+1/2,y+1/2,z+1;-x,-y,-z",
                          "\x05 |x,y,z;-x,-y,-z;-x,-y,-z", "\x05 |x+1,y,z", "\x04 |x+y,y,z",
                          "\x04 |y,z,x;-x,-y,z;x+1/2,y+1/2,z", "\x04 |-y,x-y,z;x+1/3,y,z+2/3", "\x04 |-y,x,z;x+1/2,y,z",
                          "\x06 |x+1/2,y+1/2,z+1/2;x,y+1/2,z+1/2", "\x02" "C 1 1 2", "\x08P 41 2 2 1",
                          "\x08 \t-P 2ybc", "\x08" "156 junk", "\x08I 41/a c d:12", "\x08P 21/c              junk",
                          "\x08" "2,junk_", "\x08" "14:", "\x03" "6/:", "\x08P -4 2a", "\x02p -43 2",
                          "\x08P    1    21/c     1"})
        seed("legacy_space_group_fuzz", t);

    // a space group (byte 0: its number less 1, byte 1: by columns) in a
    // non-conventional setting
    for (const std::string& t :
         {std::string("\xe3\0", 2) + "a-b,a+b,2c;1/16,0,1/8", std::string("\x4b\0", 2) + "a,-4333a+b,c;3/10,0,1/3",
          std::string("\x34\0", 2) + "49999b-5c,a,4539909b-454c;1/6,0,0", std::string("\x0d\x01", 2) + "a,b,2c;0,0,0",
          std::string("\xe4\0", 2) + "-a/2+b/2+c/2,a/2-b/2+c/2,a/2+b/2-c/2;1/4,0,0",
          std::string("\x02\0", 2) + "a,b,c;1/64,31/64,1/32", std::string("\x4a\0", 2) + "a,b,10a+c;0,0,0",
          std::string("\x7a\0", 2) + "a, b - 1/2 a, 2 c;1e-3,0,0", std::string("\x00\0", 2) + "1/2,0,0;b,c,b+c",
          std::string("\x7a\x01", 2) + "a,b,1e+3c;0,0,0", std::string("\x10\0", 2) + "0.25a+b,a-b,c/2 2;0,0,0"})
        seed("legacy_nonconv_setting_fuzz", t);

    // twin laws on a unit or in memory (bit 0), listed with a cell (bit 1)
    seed("legacy_twin_law_fuzz", "\3TWIN_nam Spinel law\nTWIN_typ 3\nTWIN_mat 0 1 0 1 0 0 0 0 -1\n"
                                 "TWIN_mat 1 0 0 0 0 0 0 0 1\n! c\nTWIN_end\n");
    // The only one of the three twin-law inputs that begins with a zero byte, hence the string of
    // explicit length. It also has no TWIN_end line, so its end is the end of the text, and two
    // TWIN_typ lines, of which the second comes after the rotation.
    seed("legacy_twin_law_fuzz", std::string(1, '\0') + "  TWIN_typ 4\nTWIN_rot 1 1 0 180\nTWIN_uma 10 20 30\n# c\n"
                                                        "TWIN_typ 2\nTWIN_mat 2 0 0 0 1 0 0 0 1\n");
    // A single law about one axis, with the cell listing switched off (the byte is 1, so bit 1 is
    // clear).
    seed("legacy_twin_law_fuzz", "\1TWIN_typ 1\nTWIN_rot 0 0 1 90\nTWIN_end\n");

    // job files (byte 0: reader and choices, bytes 1-2: first and last line)
    {
        // Puts three bytes before a body. The first is reader + 6 * more with reader from 0 to 5,
        // so the reader is the remainder by 6 and the choices are the quotient: job(5, 3, ...)
        // gives 23. The line numbers are cut to a byte, so a first line of -3 is stored as 253 and
        // 192 as 0xC0.
        const auto job = [&](int reader, int more, int first, int last, const std::string& body) {
            seed("legacy_job_file_fuzz", std::string{static_cast<char>(reader + 6 * more), static_cast<char>(first),
                                                     static_cast<char>(last)} + body);
        };
        // Four cell lines that differ in what a reader must cope with: plain numbers, an indented
        // keyword with an extra letter, a value that is no number, and values with uncertainties
        // in brackets.
        const std::string cells = "Cell 5.43 5.43 5.43 90 90 90\n  CELLS 1 2 3 80 85 95\ncell 1 2 x 90 90 90\n"
                                  "CELL 5.4321(3) 6.1(12) 7.25(2) 90 95.5 90\n";
        // Atom lines of different completeness, from a full one down to a label and symbol with no
        // coordinates, together with moments, a comment sign in the middle of the coordinates, and
        // the three kinds of displacement lines. The b_ij line has five numbers where U_IJ and
        // beta have six.
        const std::string atoms = "ATOM Fe1_site2 Fe3+ 0.1 0.2 0.3\natom o1 O2- 0.25(2) 0.5 0.125(13) 0.5(1) 1.0\n"
                                  "ATOM Mn1 MMN2 0 0.5 0.25 0.4 1 Moment: 3 -4 0\nU_IJ 0.01 0.02 0.03 0.001 0.002 0.003\n"
                                  "ATOM Fe3 JFE3 0.5 0.5 0 Moment: 1.5(1) 0 0 # a note\nb_ij 0.5 0.6 0.7 0.01 0.02\n"
                                  "ATOM C2 C 0.1 0.2 ! 0.3\nATOM C4 C\nbeta 0.001 0.002 0.003 0 0 0\n";
        job(0, 0, 1, 192, cells + atoms);
        job(1, 1, 1, 192, "title\n! cell 9 9 9 9 9 9\nCELL 4 5 6 90 100 120\nwave 1.5406 1.5444 0.48\nRngsl 0.1 0.6\n"
                          "Spgr  P 21/c\nsubg C 2\n# trans 2 0 0 0 2 0 0 0 2 0 0 0\nTRANS a-b,a+b,c;1/2,0,1/4\n");
        // The keywords spgr and spaceg both occur, the first with no symbol after it, and the
        // rngsl line has one value instead of two. The range starts at 2.
        job(1, 2, 2, 192, "spgr\nspaceg F d -3 m\nshub P_C 2'\nwave 0.7\nrngsl 0.6\ntrans 0 1 0 -1 0 0 0 0 2 0.5 0 0.25\n");
        // The atom lines twice over, so that each label occurs two times in one list.
        job(2, 0, 1, 192, atoms + atoms);
        // A range that begins before the first line, stored as the byte 253, and ends at 5, inside
        // the atom lines.
        job(2, 0, -3, 5, atoms);
        // Pattern lines in several states: complete, in lower case with limits in falling order,
        // with no numbers after the type, and with a word where a number belongs. The phase and
        // command lines occur twice, the second time in another case.
        job(3, 0, 1, 192, "Title  a small test\n  phase_1  Iron oxide\nCMDL   -fst  run\nUVWXY 0.1 -0.2 0.3 0.004 0.05\n"
                          "STEP 0.025\nBACKGD 150.5\nPATT_1 XRAY_2THE 1.5406 1.5444 0.5 10 150\n"
                          "PATT_2 NEUT_TOF 5000 2 1000 9000\npatt_3 neut_2the 1.2 0 0.5 20 10\nPATT_4 XRAY_ENER\n"
                          "PATT_5 XRAY_2THE 1.54 abc\nPhase_2 Hematite (low T)\ncmdl x\n");
        job(3, 0, 2, 192, "PATT_1 NEUT_TOF 5000 0 -3000 -4000\nPATT_2 ELEC_2THE 1 2 3 4 5\n");
        job(4, 1, 1, 192, atoms);
        job(4, 0, 2, 3, atoms);
        // Two phases with a cell line in front of the first phase keyword, so a value outside the
        // phases is there to be told from the ones inside. The second keyword is indented and in
        // capitals, and the atoms of that phase use the three kinds of displacement lines in turn.
        const std::string two = "cell 9 9 9 90 90 90\n! filler\nPhase_1 first\ncell 4 4 4 90 90 90\nspgr F m -3 m\n"
                                "ATOM Cu1 Cu 0 0 0\n  PHASE_2 second\ncell 5 6 7 90 100 90\nspgr C 1 2/m 1\n"
                                "ATOM Na1 Na 0 0.3 0\nATOM Na2 Na 0 0 0.5 0.5 0\nATOM O1 O 0.1 0.2 0.3 0.5 0.7\n"
                                "ATOM Fe1 Fe 0.2 0 0.1\nU_IJ 0.01 0.02 0.03 0.001 0.002 0.003\nATOM Fe2 Fe 0.3 0 0.2\n"
                                "b_ij 0.5 0.6 0.7 0.01 0.02 0.03\nATOM Fe3 Fe 0.4 0 0.3\nbeta 0.001 0.002 0.003 0 0 0\n";
        job(5, 3, 2, 192, two);
        job(5, 1, 1, 192, two);
        // From here on the symmetry comes from operator lines instead of a group symbol. This one
        // mixes GEN, gen and symm, so generators and a listed operator stand in one file.
        job(5, 3, 1, 192, "cell 5 5 5 90 90 90\nGEN -x,-y,z\n  gen  x,-y,-z\nsymm x,y,z\nATOM Fe1 Fe 0.1 0.2 0.3\n");
        // Operators listed in full, with the identity among them, and a last atom that has two
        // coordinates instead of three.
        job(5, 3, 1, 192, "cell 5 5 5 90 90 90\nsymm x,y,z\nSYMM -x,-y,-z\nATOM Fe1 Fe 0.1 0.2 0.3\nATOM Fe2 Fe 0 0\n");
        // Generators that are awkward to reduce: x+1,y,z is the identity moved by a whole cell,
        // and -z+3z names the same axis twice in one component.
        job(5, 3, 1, 192, "cell 5 5 5 90 90 90\nGen x+1,y,z\nGen -x,-y,-z\nGen x,y,-z+3z\nATOM Fe1 Fe 0.1 0.2 0.3\n");
        // The same idea for listed operators: x+1,y,z equals the identity up to a lattice
        // translation, and -x,-y,-z and -x,-y,-z+1 are the same operator up to one.
        job(5, 3, 1, 192, "cell 5 5 5 90 90 90\nSymm x+1,y,z\nSymm -x,-y,-z\nSymm -x,-y,-z+1\nATOM Fe1 Fe 0 0 0\n");
        job(5, 3, 1, 192, "cell 5 5 5 90 90 90\nspgr P212121\nATOM Fe1 Fe 0.1 0.2 0.3\n");
    }
    // CIF, SHELX and MDX files (byte 0: locator and file name, name length,
    // room of the arrays)
    {
        // Packs three numbers into one byte: which in bits 0 to 2, len in bits 3 and 4, room in
        // bits 5 to 7. The shifts bind tighter than the bars, so no brackets are needed. cif(5, 1,
        // 7) gives 5 + 8 + 224 = 237. The arguments must stay within 7, 3 and 7, or they would
        // spill into the next field.
        const auto cif = [&](int which, int len, int room, const std::string& body) {
            seed("legacy_cif_shelx_fuzz", std::string(1, static_cast<char>(which | len << 3 | room << 5)) + body);
        };
        // The body of a data block without its "data_" line, so that it can be put under different
        // headings. It holds a multi-line title between semicolons and a loop of operators with a
        // comment line, quotes included, between its rows; the loop ends at the blank line.
        const std::string block =
            "_cell_length_a 5.4321(3)\n_cell_length_b 6.2(12)\n_cell_length_c 7.01(2)\n_cell_angle_alpha 90\n"
            "_cell_angle_beta 101.5\n_cell_angle_gamma 90\n_chemical_name_common 'iron oxide'\n"
            "_chemical_formula_sum 'Se Te2.5 Ce K0.5'\n_symmetry_space_group_name_Hall '-P 2ybc'\n"
            "_diffrn_radiation_wavelength 0.71073(2)\n_cell_formula_units_Z 4\n_diffrn_ambient_pressure 2.5(3)\n"
            "_diffrn_ambient_temperature 100(1)\n_publ_section_title\n;\nThe title line\n;\nloop_\n"
            "_symmetry_equiv_pos_as_xyz\n'x, y, z'\n'-x, y+1/2, -z+1/2'\n# comment 'no'\n'-x, -y, -z'\n\n";
        // Three blocks: one with a single item that is none of the known names, the full one, and
        // a short one whose name is surrounded by blanks and whose group symbol stands on the line
        // after its item name.
        cif(0, 1, 2, "data_global\n_x 1\ndata_first\n" + block + "data_  second  \n_space_group_name_Hall\n'P 2c -2'\n"
                                                           "loop_\n_space_group_symop_operation_xyz\nx,y,z\n'x,y,-z'\n");
        cif(2, 0, 0, "data_a\n" + block);
        cif(6, 1, 1, "data_a\n_cell_length_a 1\n");
        // The title and the REM line contain numbers and an operator that look like data but are
        // not. Among the SYMM lines one is empty and one is in lower case, and FVAR carries 18
        // values on a single line.
        const std::string shelx = "TITL Fe2O3 in R-3c, cell from the literature\nREM symmetry x,y,z and a cell 1 2 3 4 5 6 7\n"
                                  "CELL 0.71073 5.0356 5.0356 13.7489 90 90 120\nZERR 6 0.0002 0.0002 0.0005 0 0 0\n"
                                  "LATT -3\nSYMM -Y, X-Y, Z\nsymm -x+y, -x, z\nSYMM\nSYMM Y, X, -Z+1/2\nSFAC Fe O\n"
                                  "UNIT 12 18\nFVAR 0.5 0.25 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\nHKLF 4\n";
        cif(4, 1, 3, shelx);
        // The same SHELX text under the next locator, with the room field at its largest value of
        // 7.
        cif(5, 1, 7, shelx);
        cif(1, 1, 2, "Title\nNPATT 1\n!Nph\n5\n!Nph\n2 0 1 0\n!\nData for PHASE 1\n! note\nFirst\nx\n! Data for PHASE 2\n"
                     "Second\ny\n");
        cif(3, 2, 0, "1 2 3 4 5\n!c\n 9 9 9 9\n3 4 1 0 0\nData for PHASE\nOnly\nz\n");
        // The line of numbers has 3 in its third place while the text holds two phase headings, so
        // a search for a third phase reaches the end of the file.
        cif(1, 1, 1, "t\n0 0 3 0\nData for PHASE\nA\nData for PHASE\nB\n");
        // Here the third number is -1, with one phase heading after it.
        cif(7, 1, 1, "t\n0 0 -1 0\nData for PHASE\nA\n");
    }

    // whole structures of CIF, SHELX and control files (byte 0: reader and
    // choices, byte 1: phase)
    {
        // Works like job, but with one more byte only: reader + 6 * more, then the phase.
        // structure(5, 7, 2, ...) gives the bytes 47 and 2.
        const auto structure = [&](int reader, int more, int phase, const std::string& body) {
            seed("legacy_structure_files_fuzz",
                 std::string{static_cast<char>(reader + 6 * more), static_cast<char>(phase)} + body);
        };
        // Two structures after a global block that has a cell length of its own. In the first
        // block the heading is in capitals and indented, one occupancy is "?", a comment stands
        // between two atom rows, and the anisotropic loop lists O2 alone. The second block gives B
        // instead of U values and has no occupancies.
        const std::string cif =
            "data_global\n_cell_length_a 9.0\n  DATA_first\n_cell_length_a 5\n_cell_length_b 6\n_cell_length_c 7\n"
            "_cell_angle_beta 100\n_symmetry_space_group_name_H-M 'P 1 21/c 1'\nloop_\n_atom_site_label\n"
            "_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
            "_atom_site_U_iso_or_equiv\n_atom_site_occupancy\nFe1 Fe3+ 0.1(2) 0.2 0.3 0.01 1\nFe2 Fe 0 0 0 0.01 1\n"
            "O1 O2- 0.3 0.1 0.2 0.02 ?\n# a comment row\nO2 O 0.4 0.1 0.2 0.02 1\nloop_\n_atom_site_aniso_label\n"
            "_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n_atom_site_aniso_U_33\n_atom_site_aniso_U_12\n"
            "_atom_site_aniso_U_13\n_atom_site_aniso_U_23\nO2 0.01 0.02 0.03 0 0.004 0\n"
            "data_second\n_space_group_name_H-M_alt\n'R -3 :H'\n_cell_length_a 4\nloop_\n_atom_site_label\n"
            "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_B_iso_or_equiv\nO1 0 0 0 1.0(2)\n"
            "Cu12 0.5 0.5 0.5 2.0\n";
        structure(0, 0, 1, cif);
        // a symbol that names no setting beside a Hall symbol; a bare symbol
        // of two origins beside the Hall symbol of origin 1
        structure(0, 0, 1, "data_a\n_cell_length_a 5\n_cell_angle_beta 100\n_symmetry_space_group_name_H-M 'P21/c'\n"
                           "_symmetry_space_group_name_Hall '-P 2ybc'\nloop_\n_atom_site_label\n_atom_site_fract_x\n"
                           "_atom_site_fract_y\n_atom_site_fract_z\nC1 0.1 0.2 0.3\ndata_b\n_cell_length_a 9\n"
                           "_symmetry_space_group_name_H-M 'F d -3 m'\n_symmetry_space_group_name_Hall 'F 4d 2 3 -1d'\n"
                           "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                           "C1 0 0 0\n");
        // The same file with phase 2, which selects the other block; the first byte is 0 + 6 * 3 =
        // 18.
        structure(0, 3, 2, cif);
        // No cell is given, and the symmetry is present both as a symbol and as a list of
        // operators. The last atom row is one value short of the loop's six names, so the text
        // ends in the middle of a row.
        structure(0, 1, 1, "data_x\n_symmetry_space_group_name_H-M P-1\nloop_\n_symmetry_equiv_pos_as_xyz\n'x,y,z'\n"
                           "'-x,-y,-z'\n\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n"
                           "_atom_site_fract_z\n_atom_site_calc_flag\n_atom_site_occupancy\nA1 0.1 0.2 0.3 d 1\n"
                           "B1 0.4 0.5 0.6 d\n");
        structure(1, 0, 1, cif);
        // An instruction file that uses the special number forms of the SHELX format: parameters
        // with 10 added to hold them, a reference to a free variable (-31), and a negative U,
        // which is a multiple of that of an atom before. C9 continues over "=" with six
        // displacement values in all, C8 in the same way with five. The type numbers need not
        // agree with the labels: Fe123 has number 2, which is H in the SFAC line.
        const std::string shelx = "TITL a cell 1 2 3 4 5\nCELL 0.71073 5 6 7 90 100 90\nZERR 4 0.001 0.001 0.001 0 0.01 0\n"
                                  "LATT -1\nSYMM -X, Y+1/2, -Z\nREM symmetry x,y,z 1\nSFAC C H N O\nUNIT 4 5 6 7\n"
                                  "L.S. 4 0 0 0\nWGHT 0.1 0.2 0.3 0.4\nFVAR 1.0 0.5 0.5 0.5\nO1 4 0.1 0.2 0.3 11.00000 0.05\n"
                                  "Fe123 2 0.1 0.2 0.3\nX1 1 10.5 -10.5 0.3 10.5\nC9 1 0.1 0.2 0.3 21 0.01 0.02 =\n"
                                  "  0.03 0.004 0.005 0.006\nH0 2 0.1 0.1 0.1 -31 -1.2\nC8 1 0.1 0.2 0.3 11 0.01 0.02 =\n"
                                  "  0.03 0.004 0.005\nH4 2 0.1 0.2 0.5 11 -5.5\nHKLF 4 1 0 0 0\nEND\n";
        structure(2, 0, 0, shelx);
        // A minimal file whose operator and lattice come without a ZERR line, with the inversion
        // left to LATT's positive sign.
        structure(2, 2, 0, "CELL 1 5 6 7 90 90 90\nLATT 5\nSYMM x,-y,z\nSFAC C\nC1 1 0.1 0.2 0.3\n");
        structure(3, 1, 1, shelx);
        structure(3, 0, 2, shelx);
        // The line of refinement codes that follows each line of atom values in a control file. It
        // is the same for the rows here, as the codes are all zero.
        const std::string codes = "                 0.00     0.00     0.00     0.00      0.00\n";
        // Builds the text of one phase in a fixed order of lines. nat is only the start of its
        // line, whose other columns are added here; group and the arrow text share a line too.
        // atoms must end with a line end, as the next heading follows at once, whereas cell must
        // not, because the line end is added after it.
        const auto phase = [&](int number, const std::string& nat, const std::string& group, const std::string& atoms,
                               const std::string& cell) {
            return "!-------------------------------------------------------------------\n"
                   "!  Data for PHASE number:   " + std::to_string(number) + "  ==> Current R_Bragg:     3.23\n"
                   "!-------------------------------------------------------------------\nPhase " +
                   std::to_string(number) + " name\n!\n"
                   "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More\n" + nat +
                   "   0   0 0.0 0.0 1.0   0   0   0   0   0     123.4     0   5   0\n!\n" + group +
                   "                 <--Space group symbol\n"
                   "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n" + atoms +
                   "!-------> Profile Parameters for Pattern #  1\n"
                   "!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model\n"
                   "  1.0 0.0 0.1 0.2 0.3 0.4 0.5 0\n     0.00000     0.000     0.000     0.000     0.000     0.000\n"
                   "!     a          b         c        alpha      beta       gamma      #Cell Info\n" + cell +
                   "\n    0.00000    0.00000    0.00000    0.00000    0.00000    0.00000\n";
        };
        // Three atoms, each followed by its codes. O1 has 2 in the N_t column and so brings two
        // more lines, its betas and their codes; the others have 0 and do not. A reader that
        // ignores the column would take the betas for the next atom.
        const std::string atoms1 =
            "Fe1    FE+3   0.00000  0.00000  0.00000  0.50000  0.08333   0   0   0    0  # on the axis\n" + codes +
            "O1     O2-    0.30000  0.00000  0.25000  0.70000  0.25000   0   0   2    0\n" + codes +
            "  0.001 0.002 0.003 0.0001 0.0002 0.0003      <-- betas\n" + codes +
            "C1     C      0.10000  0.20000  0.30000  1.00000  1.00000   0   0   0    0\n" + codes;
        // The atom counts passed in, 3 and 1, agree with the atom rows given, and the cell of the
        // first phase carries a comment after its six numbers.
        const std::string phases =
            phase(1, "   3", "P 63/m m c", atoms1, "   5.0000   5.0000  13.0000  90.0000  90.0000 120.0000   # the cell") +
            phase(2, "   1", "F d -3 m", "Si1    SI     0.12500  0.12500  0.12500  0.40000  1.00000   0   0   0    0\n" + codes,
                  "   5.4300   5.4300   5.4300  90.0000  90.0000  90.0000");
        structure(4, 1, 1, "COMM two phases\n! Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n"
                           "   0   5   2   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   1\n" + phases);
        // The same two phases under the other form of heading, which has an NPATT line and fewer
        // columns in the line of counts. The bytes are 4 + 6 * 3 = 22 and the phase 2.
        structure(4, 3, 2, "COMM two phases, two patterns\nNPATT   2   1   1\n!Nph Dum Ias Nre Cry Opt Aut\n"
                           "   2   0   0   0   0   0   1\n" + phases);
        // molecular crystals (reader 5; kind code: more >> 2 of 0 none, 1 vtl, 2 cif)
        const std::string mols =
            "TITLE a MOLECULE title\ncell 6 7 8 90 95 90\nspgr P 1 21/c 1\nATOM Fe1 Fe 0.1 0.2 0.3 0.5\n"
            "MOLE 3 water C\nO1 O 0 0 0\nH1 H 0.96 0 0\nH2 H -0.24 0.93 0\n  xyz_frame 0.1 0.2 0.5, 0.3 0.2 0.3, 0.1 0.2 0.3\n"
            "! MOLE comment\nMOLEX 2 pair z\n0.5 0.5 0.5 10 20 30 Euler TLS\n0 0 0 0 0 0\n"
            "0.01 0.01 0.01 0 0 0\n0 0 0 0 0 0\n0.001 0.001 0.001 0 0 0\n0 0 0 0 0 0\n"
            "0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0\nC1 C 0 0 0\nC2 C 1.5 0 0 1 0 0\n"
            "XYZ_FRAME 0 0 1 0 0 2 0 0 0\nXYZ_FRAME 0 0 1 1 0 0 0 0 0\n";
        // With more = 0 the kind code is 0 and no further file is asked for; the text has no phase
        // keyword, so it is a single phase as a whole.
        structure(5, 0, 1, mols);
        // more = 5 gives the kind code 1 (5 >> 2) and leaves the lowest bit set. The second phase
        // has a molecule of its own, which must not be counted with the two of the first.
        structure(5, 5, 1, "phase_1 one\n" + mols + "PHASE_2 two\ncell 4 4 4 90 90 90\nspgr P m -3 m\n"
                           "MOLE 1 m F\nC1 C 0.5 0.5 0.5\nXYZ_FRAME 0 0 1 1 0 0 0 0 0\n");
        // Phase 2 of this text has a cell and a group but no molecule, while the phase before it
        // has two.
        structure(5, 7, 2, "phase_1 one\n" + mols + "PHASE_2 two\ncell 4 4 4 90 90 90\nspgr P m -3 m\n");
        // The second cell length is zero, so the cell has no volume, and the second molecule has a
        // coordinate letter that occurs nowhere else in these inputs.
        structure(5, 2, 1, "cell 6 0 8 90 90 90\nspgr P 1\nMOLE 1 m F\nC1 C 0 0 0\nMOLE 1 n Q\nC1 C 0 0 0\n");
        // no line at all, phase 2: no line holds the phase
        structure(5, 1, 2, "");
        // more = 8 gives the kind code 2 (8 >> 2), and the body is the CIF text from above instead
        // of a job file. The first byte is 5 + 48 = 53.
        structure(5, 8, 1, cif);
        // The operator forms of the job lines once more, now in a CIF loop: a whole-cell
        // translation of the identity and a component that names z twice. The cell has only one
        // length.
        structure(0, 0, 1, "data_x\n_cell_length_a 5\nloop_\n_symmetry_equiv_pos_as_xyz\n'x+1,y,z'\n'-x,-y,-z'\n"
                           "'x,y,-z+3z'\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n"
                           "_atom_site_fract_z\nC1 0.1 0.2 0.3\n");
        // The SHELX counterpart: SYMM lines with the identity moved by a cell, the identity with a
        // stray number behind it, and the doubled z.
        structure(2, 0, 1, "TITL t\nCELL 0.7 5 6 7 90 100 90\nLATT -1\nSYMM X,Y,Z+1\nSYMM x,y,z 1\n"
                           "SYMM X,Y,-Z+3Z\nSFAC C\nC1 1 0.1 0.2 0.3 11 0.01\n");

        // round trips through the writers (byte 0: reader modulo 4 of job
        // file, CIF, SHELX, control file, then the phase given and the CIF
        // kind; byte 1: the phase)
        const auto round_trip = [&](int reader, int more, int phase, const std::string& body) {
            // As structure, but with a factor of 4 in the first byte because there are four
            // readers here: round_trip(1, 3, 2, ...) gives 13 and then the phase. A body moved
            // between the two lambdas therefore needs its numbers checked, not just its name.
            seed("legacy_structure_round_trip_fuzz",
                 std::string{static_cast<char>(reader + 4 * more), static_cast<char>(phase)} + body);
        };
        round_trip(1, 0, 1, cif);
        round_trip(1, 3, 2, cif);
        round_trip(1, 4, 1, cif);
        // Labels that a writer has to quote again: one that begins with an underscore, one with an
        // apostrophe and a blank inside, and an empty one. Written back without quotes, they would
        // be read as an item name, as two values and as nothing.
        round_trip(1, 0, 1, "data_x\n_cell_length_a 5\n_cell_length_b 6\n_cell_length_c 7\n_cell_angle_beta 100\n"
                            "_symmetry_space_group_name_H-M 'F d -3 m:2'\nloop_\n_space_group_symop_id\n"
                            "_space_group_symop_operation_xyz\n1 x,y,z\n2 '-x, -y, -z'\nloop_\n_atom_site_label\n"
                            "_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                            "_atom_site_occupancy\n'_C1' ? 0.1 0.2 0.3 0.3229\n\"O' 1\" O 0 0 0 0.5\n'' . 0.5 0.5 0.5 1\n");
        round_trip(2, 0, 0, shelx);
        // The two Fe labels are alike in their first four characters, the length of a SHELX atom
        // name, and differ after them. If a writer shortens labels, it has to keep the two atoms
        // apart.
        round_trip(2, 0, 0, "TITL t\nCELL 0.71073 5 6 7 90 108.139 90\nLATT -1\nSFAC C\nFVAR 1\nC1 1 0.1 0.2 0.3\n"
                            "Fe1a_x 2 0.1 0.2 0.3 11 0.01\nFe1a_y 1 0.2 0.2 0.3 10.5 0.01 0.02 =\n 0.03 0.004 0.005 0.006\n"
                            "END\n");
        round_trip(3, 1, 1, "COMM two phases\n! Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut\n"
                            "   0   5   2   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   1\n" + phases);
        // A Hall symbol with an origin shift in brackets, and a second atom with occupancy 0 that
        // carries anisotropic values.
        round_trip(0, 0, 1, "Title t\nCell 5 6 7 90 100 90\nSpgr P 2yb (0 0 3)\nAtom C1 C 0.1 0.2 0.3 0.5 1.0\n"
                            "Atom O1 O 0 0.25 0 0.5 0\nU_IJ 0.01 0.02 0.03 0.001 0.002 0.003\n");
        // The first phase has a generator with a translation of 1/4 and no symbol; phase 2, the
        // one asked for, has a symbol and a label that begins with an underscore. The first byte
        // is 0 + 4 * 1.
        round_trip(0, 1, 2, "phase_1\ncell 5 5 5 90 90 90\nGen -x+1/4,y,-z\nATOM Fe1 Fe 0.1 0.2 0.3\nphase_2\n"
                            "cell 4 4 6 90 90 120\nspgr R -3 m\nATOM Fe1 Fe 0 0 0.25 0.5 0.5\nATOM _x1 O 0.1 0.2 0.3\n");
    }

    // magnetic groups by number or symbol, with settings and parent texts
    // (byte 0: parent given, magnetic CIF form, direction of the change)
    for (const std::string& t : {std::string("\0" "1\n\n", 4), std::string("\1Pnma\n\nPnma 62 a,b,c;0,0,0"),
                                 std::string("\x13P4/mmm\na-b,a+b,c;0,0,0\n"), std::string("\4 1651 \n 2a,b,c;1/2,0,0\n"),
                                 std::string("\x0dPnma\na,b,c;0,0,0   \n  Pnma  a,b,c;0,0,0"),
                                 std::string("\2" "62.441\nc,a,b;0,1/4,0\n"), std::string("\0" "0\n\n", 4),
                                 // cells of 162 and 96 lattice points
                                 std::string("\4 15 \na16 2,b,c;1/2,0,0\n"),
                                 std::string("\4 15 \n96a,-2a+b,-3a+c;0,0,0\n"),
                                 // a new basis vector of no lattice translation, origins
                                 // whose fraction single precision cannot hold, an
                                 // origin outside the cell, a cubic cell of 108 points
                                 std::string("\4 1 \na/2,331b,c;0,0,0\n"),
                                 std::string("\4 1 \nc,a,b;0,0,100000001/4\n"), std::string("\4 4\na,b,c;1+19,0,0\n"),
                                 std::string("\4 4\na,b,c;-1/4,5/4,3\n"), std::string("\x14 1 \n2a,b,c;0,0,0\n"),
                                 std::string("\4Fm-3m1'\n3a,3b,3c;0,0,0\n"),
                                 // bases of large coefficients, once accepted with
                                 // operators that did not close, lattice points lost
                                 // or equal, and a text of "***"; a,b,-2a+c of F-43c1'
                                 std::string("\4 1588\na,b,-10000a+c;0,0,0\n"),
                                 std::string("\4 1236\na,b,-10000a+c;0,0,0\n"),
                                 std::string("\4 98\nb,-5a-b,508a+c;0,0,0\n"),
                                 std::string("\4 1\n-5a+b,-50a+b,-32380a+c;0,0,0\n"),
                                 std::string("\x14 4\n-5a+b,-50a+b,-32380a+c;0,0,0\n"),
                                 std::string("\4 1625\na,96a-b,-c;0.1,0,0\n"),
                                 std::string("\4 1588\na,b,-4000a+c;0,0,0\n"),
                                 std::string("\4 1588\na,b,-2a+c;0,0,0\n")})
        seed("legacy_shubnikov_fuzz", t);
    // magnetic structures of job files (byte 0 bit 5, bits 6-7 the reader;
    // byte 1 the phase or count) and operator lists of a magnetic CIF
    {
        // The first phase names its group by symbol alone, the second adds a change of basis in
        // braces. Each has a magnetic atom with a moment, and the first also an atom without one.
        const std::string job = "TITLE two magnetic phases\nphase_1\ncell 5.5(1) 6.5 7.5 90 90 90\nspgr Pn'ma\n"
                                "ATOM Mn1 MMN3 0.1 0.25 0.3 0.5 0 Moment: 1 0 2\nATOM O1 O 0.2 0.3 0.4 0.5 0.5\n"
                                "U_IJ 0.01 0.02 0.03 0 0 0\nphase_2\ncell 4 4 6 90 90 90\n"
                                "spgr P4/mmm {a-b,a+b,c;0,0,0}\nATOM Fe1 MFE3 0 0 0 0.3 0 Moment: 0 0 3\n";
        // Bits 6 and 7 of the first byte give the reader, and bit 5 is set in each of these
        // inputs: 0x20 is reader 0, 0x60 reader 1, 0xa0 reader 2 and 0xe0 reader 3. The length of
        // 2 keeps the zero of the second byte, which a plain literal would drop.
        seed("legacy_shubnikov_fuzz", std::string("\x20\0", 2) + job);
        seed("legacy_shubnikov_fuzz", std::string("\x60\x02") + job);
        seed("legacy_shubnikov_fuzz", std::string("\xa0\x07") + job);
        seed("legacy_shubnikov_fuzz", std::string("\x20\0", 2) + "cell 5 5 5 90 90 90\nshub 541\n");
        // Eight operators. The positions of the last four are those of the first four moved by 1/2
        // along z, up to a whole cell, and they carry -1, so the list holds a translation combined
        // with time reversal.
        seed("legacy_shubnikov_fuzz", std::string("\xe0\0", 2) +
                                          "x,y,z x,y,z +1\n-x,y+1/2,-z+1/2 -x,y,-z +1\n-x,-y,-z x,y,z +1\n"
                                          "x,-y+1/2,z+1/2 -x,y,-z +1\nx,y,z+1/2 -x,-y,-z -1\n"
                                          "-x,y+1/2,-z -x,y,-z -1\n-x,-y,-z+1/2 -x,-y,-z -1\nx,-y+1/2,z x,-y,z -1\n");
        // The identity stands in the list with both signs, which makes each operation present with
        // and without time reversal, and a pure centring translation closes the list.
        seed("legacy_shubnikov_fuzz", std::string("\xe0\0", 2) +
                                          "x,y,z x,y,z -1\nx,y,z x,y,z +1\n-x,-y,-z x,y,z +1\n-x,-y,-z -x,-y,-z -1\n"
                                          "x+1/2,y+1/2,z x,y,z +1\n");
    }

    // magnetic CIF files: dotted names with operators, centrings, vectors,
    // irreps, sites, moments, constraints and atom types; the older names
    // with the four-column centring form
    seed("legacy_magnetic_cif_fuzz",
         "data_m\n_space_group_magn.number_BNS 14.79\n_space_group_magn.name_BNS 'P_c 2_1/c'\n"
         "_parent_space_group.name_H-M \"P 21/c\"\n_parent_space_group.IT_number 14\n"
         "_magnetic_space_group.standard_setting 'yes'\n_cell_length_a 5.1(2)\n_cell_length_b 6\n"
         "_cell_length_c 7\n_cell_angle_beta 101.5\nloop_\n_space_group_symop_magn_operation.id\n"
         "_space_group_symop_magn_operation.xyz\n_space_group_symop_magn_operation.mxmymz\n1 x,y,z,+1 mx,my,mz\n"
         "2 -x,-y,-z,+1 mx,my,mz\nloop_\n_space_group_symop_magn_centering.id\n"
         "_space_group_symop_magn_centering.xyz\n1 x,y,z,+1\n2 x,y,z+1/2,-1\n# note\n"
         "loop_\n_magnetic_propagation_vector_seq_id\n_magnetic_propagation_vector_kxkykz\nk1 [0,0,1/2]\n"
         "loop_\n_irrep_id\n_irrep_dimension\n_small_irrep_dimension\n_irrep_direction_type\n_irrep_action\n"
         "_irrep_modes_number\nmGM1+ 1 1 (a) primary 1\n\nloop_\n_atom_site_label\n_atom_site_type_symbol\n"
         "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_adp_type\n"
         "_atom_site_U_iso_or_equiv\n_atom_site_occupancy\n_atom_site_symmetry_multiplicity\nFe1 Fe3+ 0.25 0 0.5 "
         "Uiso 0.0100(5) 1 ?\nO1 O 0 0 0 Uiso 0.01 0.5 1\nloop_\n_atom_site_moment.label\n"
         "_atom_site_moment.crystalaxis_x\n_atom_site_moment.crystalaxis_y\n_atom_site_moment.crystalaxis_z\n"
         "_atom_site_moment.spherical_modulus\nFe1 1 0 2(1) 2.2\nloop_\n"
         "_magnetic_atom_site_moment_symmetry_constraints_label\n"
         "_atom_site_magnetic_moment_symmetry_constraints_mxmymz\nFe1 mx,0,mz\nloop_\n_atom_type_symbol\n"
         "_atom_type_symbol_a\n_atom_type_symbol_b\n_atom_type_symbol_c\nFe Fe3+ . .\n");
    // The centring rows have three texts under two names in their loop, the atom row starts with a
    // tab, and there is no atom type column.
    seed("legacy_magnetic_cif_fuzz",
         "_magnetic_space_group_BNS_number 2.4\n_magnetic_cell_length_a 4.0\nloop_\n"
         "_space_group_symop.magn_id\n_space_group_symop.magn_operation_xyz\n1 x,y,z,+1\n2 -x,-y,-z,-1\n\n"
         "loop_\n_space_group_symop.magn_centering_id\n_space_group_symop.magn_centering_xyz\n"
         "1 x,y,z,+1 mx,my,mz\n2 x+1/2,y,z,-1 -mx,-my,-mz\n\nloop_\n_magnetic_atom_site_label\n"
         "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n\tMn1 0.1 0.2 0.3\n\nloop_\n"
         "_magnetic_atom_site_moment_label\n_magnetic_atom_site_moment_crystalaxis_mx\n"
         "_magnetic_atom_site_moment_crystalaxis_my\n_magnetic_atom_site_moment_crystalaxis_mz\nMn1 1 2 3\n");

    // Scratch file for the records written by the library itself; the space-group records below
    // are put together in memory and need none.
    const fs::path tmp = fs::temp_directory_path() / ("legacy_bin_seed_" + std::to_string(::getpid()) + ".bin");
    // C -1 in the space group's record layout: the scalars and centring, each
    // operator's rotation and translation then its text, the asymmetric unit
    // and one orbit
    std::string sg;
    // Appends a 32-bit value with its lowest byte first whatever the byte order of the machine:
    // 351 becomes 5f 01 00 00. The integer, float and record helpers all rest on it.
    const auto le32 = [](std::string& b, uint32_t v) {
        for (int k = 0; k < 4; ++k) b += static_cast<char>((v >> (8 * k)) & 0xff);
    };
    const auto i32 = [&](std::string& b, int32_t v) { le32(b, static_cast<uint32_t>(v)); };
    // Stores the bit pattern of the float and not a converted number: 0.5f is 0x3f000000 and gives
    // the bytes 00 00 00 3f.
    const auto f32 = [&](std::string& b, float v) { le32(b, std::bit_cast<uint32_t>(v)); };
    // Makes a text exactly w characters long by adding blanks and cutting, as fixed-length Fortran
    // characters are stored. A longer text loses its end without notice, so w must be the width of
    // the field in the record.
    const auto txt = [](std::string& b, const std::string& t, std::size_t w) { b += (t + std::string(w, ' ')).substr(0, w); };
    // Frames a body the way unformatted sequential files do, with its length in bytes as four
    // bytes before and after it. The two lengths must be equal, since a reader checks or steps
    // back by the second one. The result is added to sg, so the order of the calls is the order of
    // the records.
    const auto record = [&](const std::string& body) {
        i32(sg, static_cast<int32_t>(body.size()));
        sg += body;
        i32(sg, static_cast<int32_t>(body.size()));
    };
    {
        // The fields of the first record lie side by side with no padding, so each width and the
        // order count: one field too wide would move all that follow. In sum they make 351 bytes,
        // which is the number written before and after them.
        std::string r;
        i32(r, 2);
        txt(r, "C -1", 20);
        txt(r, "-C 1", 16);
        txt(r, "Triclinic", 12);
        txt(r, "-1", 5);
        txt(r, "-1", 5);
        txt(r, "", 5);
        txt(r, "", 90);
        i32(r, 0);
        txt(r, "C", 1);
        txt(r, "aC", 2);
        // The number of lattice points, followed by their vectors: 2 and then (0,0,0) and
        // (1/2,1/2,0). The count and the six floats have to be changed together.
        i32(r, 2);
        for (float v : {0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f}) f32(r, v);
        txt(r, "C-centred", 51);
        txt(r, "Centrosymmetric, -1 at the origin", 80);
        i32(r, 2);
        for (int k = 0; k < 3; ++k) f32(r, 0.0f);
        i32(r, 1);
        // Equal to the number of operators written by the loop below, which gives each of them two
        // records.
        i32(r, 4);
        i32(r, 0);
        record(r);
    }
    const char* texts[] = {"x,y,z", "-x,-y,-z", "x+1/2,y+1/2,z", "-x+1/2,-y+1/2,-z"};
    // Operators 1 and 3 have the identity matrix, 2 and 4 the inversion; 3 and 4 add the centring
    // (1/2,1/2,0). This is the order of the texts above, so matrix and text of one k belong
    // together. The numeric record has 48 bytes, nine integers and three floats, and the text
    // record 50.
    for (int k = 1; k <= 4; ++k) {
        std::string r;
        // The matrix is diagonal, so the same bytes come out whether it is stored by rows or by
        // columns. An operator with elements off the diagonal would need the order settled first.
        for (int j = 1; j <= 3; ++j)
            for (int i = 1; i <= 3; ++i) i32(r, i == j ? (k % 2 ? 1 : -1) : 0);
        for (float v : {k > 2 ? 0.5f : 0.0f, k > 2 ? 0.5f : 0.0f, 0.0f}) f32(r, v);
        record(r);
        std::string t;
        txt(t, texts[k - 1], 50);
        record(t);
    }
    {
        std::string r;
        for (float v : {0.0f, 0.0f, 0.0f, 1.0f, 0.5f, 1.0f}) f32(r, v);
        record(r);
    }
    // A record of a single integer, four bytes long between its two lengths.
    const auto one_int = [&](int32_t v) {
        std::string r;
        i32(r, v);
        return r;
    };
    // A record of a single text, padded to 40 characters.
    const auto one_text = [&](const std::string& t) {
        std::string r;
        txt(r, t, 40);
        return r;
    };
    // The orbit is written one value to a record: two integers, its letter, and the texts of its
    // two positions. They may not be gathered into one record, since each has a frame of its own.
    record(one_int(1));
    record(one_int(2));
    record(one_text("1a"));
    record(one_text("0,0,0"));
    record(one_text("1/2,1/2,0"));
    seed("legacy_binary_records_fuzz", std::string(1, '\0') + sg);
    ATOM_LIST_TYPE atoms;
    // The list has to be allocated before its atoms are set; they are counted from 1. The first
    // atom keeps the coordinates it got from the allocation, and the second gets fractions that a
    // float holds exactly.
    Legacy_Allocate_Atom_List(2, atoms);
    atoms.atoms(1).label = "Fe1";
    atoms.atoms(1).chem_symb = "Fe";
    atoms.atoms(2).label = "O1";
    atoms.atoms(2).chem_symb = "O";
    atoms.atoms(2).x = {0.25f, 0.5f, 0.125f};
    // Unlike the space group above, these records come from the library's writer, so the seed
    // follows the writer if the layout of an atom changes. The byte 1 in front tells the target to
    // read an atom list, 0 a space group.
    seed("legacy_binary_records_fuzz", std::string(1, '\1') + unformatted(tmp, [&](int32_t u) { Legacy_Write_Bin_Atom_List(atoms, u); }));
}

}  // namespace

// Writes the seeds target by target and ends with the older generation's. The result is 0 when it
// comes to the end, 2 for a wrong number of arguments and 1 when the magnetic fixture cannot be
// made. In that last case the seeds written before it stay and the ones after it are not written.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: fuzz_seeds <folder>\n";
        return 2;
    }
    out_root = argv[1];
    const fs::path src = VTLO_SOURCE_DIR;

    // list-directed reads: the texts of the gfortran table (every 9th)
    {
        const auto l = lines_of(src / "tests/data/listread_gfortran.txt");
        for (std::size_t i = 0; i < l.size(); i += 9) {
            const auto f = fields(l[i], '|');
            // The third field is the text to be read; a row with fewer fields is passed over. A
            // text that itself contains a bar would be cut there, as fields splits at each one.
            if (f.size() > 2) seed("listread_fuzz", f[2]);
        }
        // One input with the forms a list-directed read must know: strings in both kinds of
        // quotes, a doubled quote, a repeat count, a slash that ends the list, empty values
        // between commas and a number too large for single precision.
        seed("listread_fuzz", "1 2 3\n4.5 'a text' T\n3*7 /\n\"q\"\"uoted\" 1e40 -0.0 , , 5\n");
    }
    // format texts: those of the gfortran table (each once) with items
    {
        std::set<std::string> seen;
        for (const auto& l : lines_of(src / "tests/data/format_gfortran.txt")) {
            const std::string fmt = "(" + fields(l, '\t')[0] + ")";
            // insert reports whether the format is new, and the size after it counts the distinct
            // formats so far, so the 4th, 8th, 12th and so on are taken and repeats change
            // nothing. The forty bytes after the line end feed the target's items: 32 go to the
            // five numbers (8 + 8 + 8 + 4 + 4) and the last 8 become the text item.
            if (seen.insert(fmt).second && seen.size() % 4 == 0) seed("format_fuzz", fmt + "\n" + std::string(40, 'A'));
        }
        // After the format come 24 bytes, 1 to 24, which fill the 64-bit integer and the two
        // doubles, and then " text". Its first four bytes make the float. The one byte left is too
        // short for the 32-bit integer, which stays 0, and so becomes the text item "t". The byte
        // 0x0a among them does no harm, as the format ends at the first line end.
        for (const char* f : {"(i6,2f8.1)", "(3(1x,f10.4)/a,t5,es12.3e3)", "(2pf8.2,g10.3,l3,a5)", "(f6.99999)",
                              "(*(i3))", "(i0,x,e0.3)", "(10x,tl3,tr2,a)"})
            seed("format_fuzz", std::string(f) + "\n\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10"
                                               "\x11\x12\x13\x14\x15\x16\x17\x18 text");
    }
    // commit records of result sets ("@" the folder, "#" the dead run's
    // process id): a whole one of the form that names its files relative to
    // its folder (with their identities), and one naming a folder above;
    // whole ones of the earlier forms (absolute names, with the boot and the
    // start, and without), one cut short, one renaming a result over the
    // other, one of a set whose second record is missing
    {
        // Zeroed, and gethostname gets one byte less than the size, so the name is terminated even
        // if the system cuts it without adding a zero.
        char host[256] = {};
        ::gethostname(host, sizeof host - 1);
        // Joins the fields of a commit record, with a zero byte after each one including the last.
        // Empty fields thus remain visible as two zeros in a row, and a record that was cut can be
        // told by its missing end.
        auto record_of = [](std::initializer_list<std::string> v) {
            std::string t;
            for (const std::string& f : v) t += f + '\0';
            return t;
        };
        // Form 2 has two fields per file, the temporary name and the target, after a count of
        // files; then come the number of record files, their names and "end". Within this block
        // the name whole means this text, so the function that reads a file cannot be called here.
        const std::string whole = record_of({"vantelo result set 2", host, "", "#", "12345", "2", "@/.a.dat.tmp#_1",
                                          "@/a.dat", "@/.b.dat.tmp#_1", "@/b.dat", "1", "@/.result_set#_1", "end"});
        // Form 3 has four fields per file: the temporary name, the target and two identities, of
        // which the first is empty for a.dat. The "1:2" before the count is the folder's. The
        // counts in the list must agree with the fields that follow them, or the rest is read out
        // of step.
        const std::string relative = record_of({"vantelo result set 3", host, "", "#", "12345", "1:2", "2",
                                                ".a.dat.tmp#_1", "a.dat", "", "1:3", ".b.dat.tmp#_1", "b.dat", "1:4",
                                                "1:5", "1", ".result_set#_1", "end"});
        seed("result_set_fuzz", relative);
        // the fourth form, its check made by the target, whole and cut
        const std::string sealed = record_of({"vantelo result set 4", host, "", "#", "12345", "1:2", "2",
                                              ".a.dat.tmp#_1", "a.dat", "", "1:3", ".b.dat.tmp#_1@" + std::string(host),
                                              "b.dat", "1:4", "1:5", "1", ".result_set#_1", "................", "end"});
        seed("result_set_fuzz", sealed);
        // the fifth, with the checks of the new files' bytes (their sizes,
        // with hashes that no file holds), whole and cut
        const std::string checked = record_of({"vantelo result set 5", host, "", "#", "12345", "1:2", "2",
                                               ".a.dat.tmp#_1", "a.dat", "", "1:3", "9:4f2b6b7e1c0a9d35",
                                               ".b.dat.tmp#_1@" + std::string(host), "b.dat", "1:4", "1:5",
                                               "9:0000000000000000", "1", ".result_set#_1", "................", "end"});
        // Five fields per file now, the fifth being a size and a hash. The fields have no names in
        // the record, so the title line alone tells a reader how many to expect.
        seed("result_set_fuzz", checked);
        // The last 23 bytes are "end" and the field of dots with their zeros (4 + 17) and two
        // more, so the cut text stops inside the name of the record file, one character short of
        // its end. The same number fits the fourth and sixth forms, which have the same last
        // fields.
        seed("result_set_fuzz", checked.substr(0, checked.size() - 23));
        // the sixth, with the checks of the targets' bytes before the set
        // and how each new file was made (appended to its target, or not)
        const std::string made = record_of({"vantelo result set 6", host, "", "#", "12345", "1:2", "2",
                                            ".a.dat.tmp#_1", "a.dat", "1:6", "1:3", "9:4f2b6b7e1c0a9d35",
                                            "9:1111111111111111", "append", ".b.dat.tmp#_1@" + std::string(host),
                                            "b.dat", "1:7", "1:4", "9:0000000000000000", "9:2222222222222222",
                                            "replace", "1", ".result_set#_1", "................", "end"});
        // Seven fields per file: both identities are filled in, two checks follow, and the last
        // says how the file was made. a.dat has "append" and b.dat "replace", so one record holds
        // both ways.
        seed("result_set_fuzz", made);
        seed("result_set_fuzz", made.substr(0, made.size() - 23));
        // the seventh, its copy beside it: whole beside a record damaged or
        // cut, and damaged itself
        std::string seventh = made;
        // Only the title changes from the sixth form. The new one has the same 20 characters, so
        // the zero after it and the fields behind it stay in place.
        seventh.replace(0, 20, "vantelo result set 7");
        // A record and its copy are joined by a "~copy~" line in one input. Here the record is cut
        // to its first third and the copy is whole.
        seed("result_set_fuzz", seventh.substr(0, seventh.size() / 3) + "\n~copy~\n" + seventh);
        seed("result_set_fuzz", std::string("\x13\xf0 random") + "\n~copy~\n" + seventh);
        // The other way round: the record is whole and its copy ends after 40 bytes, soon after
        // the title.
        seed("result_set_fuzz", seventh + "\n~copy~\n" + seventh.substr(0, 40));
        seed("result_set_fuzz", made.substr(0, made.size() / 2));
        seed("result_set_fuzz", sealed.substr(0, sealed.size() - 23));
        // Nine bytes less: "end" with its zero and the last five of the field before, so the
        // record file's name ends in ".result_se".
        seed("result_set_fuzz", relative.substr(0, relative.size() - 9));
        // The second file and the second record name lie in "../x/", outside the folder of the
        // set. The identity fields are empty, so the names alone can tell that they lead out of
        // it.
        seed("result_set_fuzz", record_of({"vantelo result set 3", host, "", "#", "", "", "2", ".a.dat.tmp#_1",
                                        "a.dat", "", "", "../x/.b.dat.tmp#_1", "../x/b.dat", "", "", "2",
                                        ".result_set#_1", "../x/.result_set#_1", "end"}));
        seed("result_set_fuzz", whole);
        // lock files of result folders: as a run holding one writes it, of
        // another host, being written, damaged, and one too large to be ours
        for (const std::string& t : {std::string("4711 ") + host + "\n", std::string("4711 node1.example.org\n"),
                                     std::string("4711 "), std::string("47x1 node1\n"), std::string(" node1\n"),
                                     std::string("4711 node\x1b[2J1\n"), std::string("1234567890 node1\n"),
                                     std::string(5000, 'x')})
            seed("result_lock_fuzz", t);
        seed("result_set_fuzz", whole.substr(0, whole.size() / 2));
        // Form 1 has the process id directly after the host and then the count. Form 2 has one
        // more field before the id and one after it.
        seed("result_set_fuzz", record_of({"vantelo result set 1", host, "#", "2", "@/.a.dat.tmp#_1", "@/a.dat",
                                        "@/.b.dat.tmp#_1", "@/b.dat", "1", "@/.result_set#_1", "end"}));
        // One file only, whose temporary name belongs to a.dat and whose target is b.dat, and a
        // count of 0 record files, so "end" follows at once.
        seed("result_set_fuzz", record_of({"vantelo result set 2", host, "", "#", "", "1", "@/.a.dat.tmp#_1",
                                        "@/b.dat", "0", "end"}));
        seed("result_set_fuzz", record_of({"vantelo result set 2", host, "", "#", "", "2", "@/.a.dat.tmp#_1",
                                        "@/a.dat", "@/.b.dat.tmp#_1", "@/b.dat", "2", "@/.result_set#_1",
                                        "@/.result_set#_2", "end"}));
    }
    // frame-tool job files: the forms of the job-line tests
    for (const char* t : {"FILE_VANA vana.nxs\nwidth 5\narea 100 200 10 50\n",
                          "area 100 200 10\n  area 1 2 3 4\nfile_eff 'my eff file.eff' rest\nfile_vana\n",
                          "width four\nwidth 0\narea 7 /\nfile_vana /data/scan_12.nxs\n\n \t \n",
                          "area 10,20 , 3 4\nwidth 4.5\nfile_eff\n\tarea 1\nscans 2\na.nxs\nb.nxs\n"})
        seed("tools_joblines_fuzz", t);
    // The file name has 300 characters (6 + 290 + 4), longer than a 256-character buffer would
    // hold.
    seed("tools_joblines_fuzz", "file_vana /data/" + std::string(290, 'p') + ".nxs\n");
    // Lumeth's fit and efficiency files and job
    {
        std::string fit, eff;
        // 640 rows of six numbers. Those with x % 7 == 3 are spread over two lines and followed by
        // a word, the others use commas, so a reader has to count values and not lines: the 640
        // rows take 731 lines.
        for (int x = 0; x < 640; ++x)
            fit += x % 7 == 3 ? "1e-11 -2e-9\n3e-7 1e-5 1.001 0.25 words\n" : "0, 0, 0, 0, 1, 0\n";
        // One line for each of 5120 numbers; each eleventh has the value 0.0, so the zeros are
        // spread through the file.
        for (int r = 1; r <= 5120; ++r) eff += std::to_string(r) + (r % 11 == 0 ? " 0.0\n" : " 2.0\n");
        seed("tools_lumeth_files_fuzz", fit);
        seed("tools_lumeth_files_fuzz", eff);
        // The first half of the text, cut wherever the middle falls, followed by letters where
        // numbers are expected.
        seed("tools_lumeth_files_fuzz", std::string(eff, 0, eff.size() / 2) + "x y\n");
        seed("tools_lumeth_files_fuzz", "fit cols.fit\neff blocks.eff\nscans 2\na.nxs\n'b c.nxs'\nscans 1\n");
    }
    // Corvane's mask file and job
    {
        // A first line with 19 limits and then 640 rows, each a number and its 19 limits. Each
        // fifth row, from 2 on, is broken after its seventh limit and has a comma in the second
        // part, so it takes two lines.
        std::string mask = "0 14 28 42 56 70 84 98 112 126 140 154 168 182 196 210 224 238 257\n";
        for (int x = 1; x <= 640; ++x)
            mask += std::to_string(x) + (x % 5 == 2 ? " 0 14 28 42 56 70 84\n98, 112 126 140 154 168 182 196 210 224 238 257\n"
                                                    : " 0 14 28 42 56 70 84 98 112 126 140 154 168 182 196 210 224 238 257\n");
        seed("tools_corvane_mask_fuzz", mask);
        // One row more than the 640, and with three limits instead of 19.
        seed("tools_corvane_mask_fuzz", mask + "641 0 14 28\n");
        seed("tools_corvane_mask_fuzz", "1 2 x\n3 0 14 28\n");
        seed("tools_corvane_mask_fuzz", "mask rows.msk\nscans 2\na.nxs\nb.nxs\nscans 0\n");
    }
    // Soltren's job and user peak files, volumes of counts; Tessaly's job file
    seed("tools_soltren_fuzz", "  AUTO\nmin_size 3\nbox 1 2 3 4\ninstrument_file  i.instr \noutput_dir out/\n"
                               "threshold 5\nscans 2\na.nxs\nappend\nscans 1\n");
    seed("tools_soltren_fuzz", "3\n12.0 30.0 7.0 b.nxs\n1, 2, 3 /data/" + std::string(70, 'd') + "/a.nxs\n4 5 2 'c d'\n");
    // A volume given as raw bytes: 120 counts of 9, as many as the product of the first three
    // bytes, 5 * 6 * 4. If one of these is changed, the number of counts should follow. Three
    // bytes close the input.
    seed("tools_soltren_fuzz", std::string("\x05\x06\x04\x01") + std::string(120, '\x09') + "\x01\x1f\x1f");
    seed("tools_tessaly_job_fuzz", "instrument_file none\ncombine merged.nxs\nsuffix  abc\nnsigma\nthreshold x\n"
                                   "calibration_gen mantid\ncalibration_path /a/b\nscans 2\na.nxs\nb.nxs\n");
    seed("tools_tessaly_job_fuzz", "raw\nef_cutoff 0.3\ncalibration_gen kestrel\nscans 3\na.nxs\nscans 1\n");
    // numbers and fractions
    for (const char* t : {"1 2.5 -3e4 1/2", "  0.25(3) 12.5(12) -1(1)", "2/3,-1/4,0.5", "x-y+1/2", "2a+b,-a+b,c",
                          "a-b,a+b,c;1/2,0,0", "-x+2y, 3/4z , y"})
        seed("numbers_fuzz", t);
    // operator symbols and space-group texts
    for (const char* t : {"x,y,z", "-y,x-y,z+1/3,-1", "x1,x2,-x3,x1+x4+1/2,-1", "a-b,a+b,c;1/2,0,0", "P 21/c",
                          "-P 2ybc", "F m -3 m", "225", "x,y,z;-x,-y,-z", "-x,y+1/2,-z+1/2;-x,-y,-z",
                          "2x,y,z,+1", "x,y,z-x/2,+1", "x,\"y,z", "P 4/n b m:1", "R -3 c:R", "Pnma::b,c,a",
                          "P2_1/c.9' UNI", "x,-y,z+1/2,-1;-x,-y,-z,+1", " P 4 2", "\t-P 2ybc", "P 2_1 2_1 2_1",
                          "14,", " 1*17", "P21\t21\t21", "2,junk_", "42/ _2", "14,P2_1/c", "14 / _", "14:",
                          "P    1    21/c     1", "a, b - 1/2 a, 2 c;0,0,1/2", "a,b,c+1/2;0,0,0", "a,b,1 2c;0,0,0"})
        seed("symbols_fuzz", t);
    // the databases: the synthetic fixtures (the magnetic one cut short)
    {
        const std::string mdb = vtlo_test::Mdb_Fixture_Dir();
        // An empty path means the fixture failed. The run stops with an error here instead of
        // going on, since an empty folder would lead to seeds that hold the selector byte and
        // nothing else.
        if (mdb.empty()) {
            std::cerr << "fuzz_seeds: the magnetic fixture could not be made\n";
            return 1;
        }
        // The cap keeps the text at 16384 bytes, and the cut may fall inside a line. The binary
        // form below gets the same cap and the selector byte 1.
        const std::string text = whole(fs::path(mdb) / "magnetic_data.txt", 16384);
        seed("magnetic_db_fuzz", std::string(1, '\0') + text);
        seed("magnetic_db_fuzz", std::string(1, '\1') + whole(fs::path(mdb) / "magnetic_data.bin", 16384));
        const ssg_groups_detail::Ssg_Folder& ssg = Ssg_Groups_Folder();
        seed("ssg_db_fuzz", whole(fs::path(ssg.Dir()) / "ssg_datafile.txt", 65536));
    }
    // instrument files
    seed("instrument_fuzz", ombrix_test::instrument_text(64, 32));
    seed("instrument_fuzz",
         "NAME D19\nWAVE 1.2\nUBMAT\n1 0 0\n0 1 0\n0 0 1\nSETTING 1 0 0 0 1 0 0 0 1\nNUM_ANG 2\nRANGE_TIME\nom 2\n1 2\n3 4\n"
         "chi 1\n5 6\nDIM_XZP 2 2 2 2\nDET_ALPHAS\n1 2\n3 4\nDET_SHIFTS\n1 2\nRESOLUTION_SURFACE 2 2\n1 2\n3 4\n"
         "GAM+_LIMITS 0 100\nNU_LIMITS -1 1\nX_LIMITS 0 1\nZ_LIMITS 0 1\n");
    // the numbers the programs take, one of them not finite
    seed("instrument_fuzz",
         "WAVE 0\nDIST_DET 500\nGAPS_CA_AN 2 2\nGN_CENTRE -1 0\nDET_OFF 0.5 0 -0.5\nNUM_ANG 2\nANG_LIMITS\n"
         "omega -180 180 -1 1\nchi -90 90 nan 1\nSETTING 0 1 0 1 0 0 0 0 1\nUBMAT\n0.1 0 0\n0 0.1 0\n0 0 0.1\n");
    // the older generation's geometry file, with an efficiency file after the byte 0
    seed("legacy_geometry_fuzz",
         std::string("INFO x\nGEOM 2 Eulerian_4C\nDET_TYPE flat ipsd 3\nWAVE 1.2\nDIM_XZP 10 20 3 2\nNUM_ANG 2\n"
                     "ANG_LIMITS\nom -1 1 0 1\nchi -2 2 0 1\nRANGE_TIME\nom 2\n1 2\n3 4\nchi 1\n5 6\nNUM_DISP 1\n"
                     "DISP_LIMITS\nx -1 1 0\nDET_ALPHAS\n1 2 3\n4 5 6\nRESOLUTION_SURFACE 2 2\n1 2\n3 4\n"
                     "UBMAT\n1 0 0\n0 1 0\n0 0 1\nSETTING 1 0 0 0 1 0 0 0 1\nGAM+_LIMITS 0 100\nNU_LIMITS -1 1\n"
                     "X_LIMITS 0 1\nZ_LIMITS 0 1\nALPHA_FILE eff\n") +
             std::string(1, '\0') + "1 2 3\n4 5 6\n");
    // the older eigen-solvers' general drivers: order byte, switches byte,
    // then the elements of A, the imaginary part and B as raw doubles; the
    // NaN matrices that made HQR2 write before its matrix among them
    {
        // Builds an input for the eigen-solvers: the order less 1 as a byte, the switches as a
        // byte, then 3 * n * n doubles. The values given are filled up with zeros to that number,
        // so a call may list A alone and leave the imaginary part and B at zero. For n = 2 that
        // makes 2 + 12 * 8 = 98 bytes.
        auto matrices = [](int n, unsigned which, std::vector<double> v) {
            std::string s{static_cast<char>(n - 1), static_cast<char>(which)};
            v.resize(3 * static_cast<std::size_t>(n) * n, 0.0);
            // The eight bytes are taken as they lie in memory, in the byte order of the machine.
            // The length is given because most doubles contain zero bytes.
            for (double x : v) s += std::string(reinterpret_cast<const char*>(&x), 8);
            return s;
        };
        const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
        seed("legacy_eigen_general_fuzz", matrices(2, 3, {nan, 1, 1, 1}));
        seed("legacy_eigen_general_fuzz", matrices(3, 3, {nan, 1, 1, 1, 1, 1, 1, 1, 1}));
        // Here the three parts are written out: A triangular with 2 three times on its diagonal
        // and ones beside it, an imaginary part of zeros, and the unit matrix for B. A has one
        // eigenvalue three times over but only one eigenvector, a hard case for solvers that
        // compute vectors.
        seed("legacy_eigen_general_fuzz", matrices(3, 255, {2, 0, 0, 1, 2, 0, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                            1, 0, 0, 0, 1, 0, 0, 0, 1}));
        // Values at the ends of the range side by side: near the largest double, the smallest
        // subnormal one, infinity and a negative zero.
        seed("legacy_eigen_general_fuzz", matrices(4, 2, {1e308, -1e308, 4.9e-324, 1, inf, 2, 3, -0.0, 5, 6, 7, 8,
                                                          9, 10, 11, 12}));
        // Thirty values for an order of 5: 25 fill A and the other five begin the imaginary part,
        // whose rest is filled with zeros.
        seed("legacy_eigen_general_fuzz",
             matrices(5, 63, {0.3, -1.2, 2.5, 0.7, -0.4, 1.1, 0.9, -2.2, 0.1, 1.6, -0.8, 0.5, 1.3, -1.7, 0.2,
                              2.1, -0.6, 0.4, -1.1, 0.8, 1.4, -0.3, 0.6, 1.9, -2.4, 0.5, 0.1, -0.2, 0.3, -0.4}));
    }
    // numors: a K21 file of the writer and its header alone
    {
        numor_test::Sxtal_Numor_Spec s;
        s.code = "K21";
        s.nframes = 3;
        s.npixels = 12;
        // The writer keeps the numor as lines without line ends, so they are joined here with one
        // after each.
        numor_test::Numor_Writer w = numor_test::make_sxtal_numor(s);
        std::string all;
        for (const auto& l : w.lines) all += l + "\n";
        // The same file under several selector bytes, as the byte decides how the target reads it.
        // The older reader below has its own set of values.
        for (char sel : {'\3', '\7', '\0', '\1', '\2'}) seed("numor_fuzz", std::string(1, sel) + all);
        seed("numor_fuzz", std::string(1, '\3') + all.substr(0, all.size() / 3));
        for (char sel : {'\0', '\3', '\x13', '\x21'}) seed("legacy_numor_fuzz", std::string(1, sel) + all);
    }
    // The older generation's powder numors: a K8 numor, a K2C numor of two
    // frames, a K2E numor of the third layout and a K3E numor of two frames.
    {
        // Joins the lines of a writer into one text with a line end after each, the last included.
        auto text = [](const numor_test::Numor_Writer& w) {
            std::string all;
            for (const auto& l : w.lines) all += l + "\n";
            return all;
        };
        std::vector<double> f39(39, 1.5), f50(50, 2.5);
        // i31 is the block of 31 integers in its plain form, all ones. The copy h below changes
        // three of them, and the numors with several frames use that copy.
        std::vector<long long> i31(31, 1), c64(64, 7);
        numor_test::Numor_Writer k8;
        k8.R(8123);
        k8.A("K8  EXPERIMENT");
        k8.A("Title: powder  Subtitle");
        k8.F(f39);
        k8.F({1, 2, 3});
        // Nine blocks of 64 counts, one for each pass of the loop.
        for (int b = 0; b < 9; ++b) k8.I(c64);
        seed("legacy_powder_numor_fuzz", std::string(1, '\0') + text(k8));
        // The escape is octal: the second selector is 8, the first with bit 3 set.
        seed("legacy_powder_numor_fuzz", std::string(1, '\10') + text(k8));
        std::vector<long long> h = i31;
        h[4] = 2;   // angles
        h[6] = 2;   // frames
        h[23] = 3;  // cells
        numor_test::Numor_Writer k2c;
        k2c.R(2222);
        k2c.A("K2C EXPERIMENT");
        k2c.A("title");
        k2c.S({1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        k2c.F(f50);
        k2c.I(h);
        // Two frames of seven integers: four values of the frame and then the counts of its three
        // cells (4, 5, 6 and 7, 8, 9). This matches the 2 frames and 3 cells set in h; with other
        // numbers there the block would have to grow or shrink.
        k2c.I({500, 1000, 20000, 0, 4, 5, 6, 501, 1000, 20100, 0, 7, 8, 9});
        seed("legacy_powder_numor_fuzz", std::string(1, '\1') + text(k2c));
        numor_test::Numor_Writer k2e;
        k2e.R(102577);
        k2e.A("K2E EXPERIMENT");
        k2e.A("title");
        k2e.S({1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        k2e.F(f50);
        k2e.F({1.5, 2.5, 3.5});
        k2e.I(i31);
        seed("legacy_powder_numor_fuzz", std::string(1, '\2') + text(k2e));
        numor_test::Numor_Writer k3e;
        k3e.R(4711);
        k3e.A("K3E EXPERIMENT");
        k3e.A("title");
        // The integer block comes before the block of 50 reals here, while the K2C and K2E numors
        // have the reals first. The calls on a writer set the order of the blocks in the file.
        k3e.I(h);
        k3e.F(f50);
        // One pass for each of the two frames in h: five reals, whose first is 1000 or 2000, and
        // the three counts.
        for (int f = 1; f <= 2; ++f) {
            k3e.F({1000.0 * f, 500, 10, 2000, 3000});
            k3e.I({1, 2, 3});
        }
        seed("legacy_powder_numor_fuzz", std::string(1, '\3') + text(k3e));
        numor_test::Numor_Writer k24;
        k24.R(24000);
        k24.A("K24 EXPERIMENT");
        // The title line uses tabs between its parts and ends in 100 blanks, so the places of the
        // words have to be found in a line of uneven spacing.
        k24.A(std::string("Title : a run Local x\tSAMPLE             :  Si  Experimentalist\tA:b") +
              std::string(100, ' '));
        k24.S({1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        // Six blocks of 52 reals, each with two text lines. The last one is "name1 name2".
        for (int b = 0; b < 6; ++b) k24.F(std::vector<double>(52, 1.5), {"text", "name1 name2"});
        k24.J({1, 2, 3, 4});
        // The values are 4, 5 and 12, the last one written in octal.
        for (char sel : {'\4', '\5', '\14'}) seed("legacy_powder_numor_fuzz", std::string(1, sel) + text(k24));
    }
    // Ombrix files
    seed("ombrix_job_fuzz", "instrument_file inst.txt\ncrystal_file cry.txt\nnolib\nmethod pro\noverlap 2.5\n"
                            "srang 0 0.6\ntest_box 5 6 7\nscans\ns1.nxs\n../x.nxs\n");
    seed("ombrix_job_fuzz", "instrument_file inst.txt\ncrystal_file cry.txt\nuser_hkl\narea 1 32 1 64\n"
                            "strong 5 20 2\nscans\ns1.nxs\n");
    // Tarvo: a keyword and a fixed-order configuration, a mask and an
    // efficiency file (the first byte selects the reader).
    seed("tarvo_config_fuzz", std::string(1, '\0') +
                                  "TARVO\nINS K12\nNUM\n1000 1010\n1020\nMON 500 ! note\nHOR 1.5\nIJK -3 30 -1 30 0 40\n"
                                  "NEA\n1 0 0 0 1 0 0 0 1 1 1 0\nUB_\n0.1 0 0\n0 0.2 0\n0 0 0.3\nNPI 16 16 1.5 1.5\n"
                                  "YEA 23\nCYC 1\nDAT /data\n");
    seed("tarvo_config_fuzz", std::string(1, '\1') +
                                  "!NPIX 16 16 1.0 1.0\n0.3 2000\n300 4 1 0.8 0.2\n1 100 3 0 -1 -1\n-3 30 -1 30 0 40\n"
                                  "488 1.5 -2.0\n0.1 0 0\n0 0.2 0\n0 0 0.3\nK12 /data 231 nxs\n1000 1010\n0 0\n1020\n"
                                  "231/k12/\n");
    // A mask whose rows differ in form: seven digits without gaps after a blank, three digits with
    // blanks, seven digits at the start of the line, and one with a letter in it.
    seed("tarvo_config_fuzz", std::string(1, '\2') + " 1111111\n 1 1 0\n 0000000\n 1x11\n");
    // Five numbers, then a repeat count that stands for two values of 0.5, and last 64 digits in
    // one piece.
    seed("tarvo_config_fuzz", std::string(1, '\3') + "1 2 3 4 5\n2*0.5, 6\n" + std::string(64, '1') + "\n");
    seed("tarvo_config_fuzz", std::string(1, '\4') +
                                  "   1002   35.125    5.000   -3.250  0.120E-01 0.340E-02 0.560E-01 0.100E-03"
                                  "-0.200E-03 0.300E-03    0.800    3.500    0.010\n"
                                  "   1003   36.000    x\n\n");
    // Tunor: a normal-beam and a four-circle job over the fixed instrument
    // file, with their reflection files after "%%"; a job alone.
    {
        // The phase block and the two file names are shared by the jobs below. The keyword lines
        // that differ are put before, between and after them, so the order of the keywords changes
        // from one job to the next.
        const std::string phase = "PHASE 0 1 T\n5.0 5.0 5.0 90 90 90\n0.2 0.0 0.0\n0.0 0.2 0.0\n0.0 0.0 0.2\n";
        const std::string files = "INSTRUMENT_FILE inst.txt\nREFLECTION_FILE refl.txt\n";
        seed("tunor_input_fuzz", "GEOMETRY nb\n" + files + phase + "VARY WAVE\nVARY OFFSET_X\nTOL 1e-5\n%%\ntitle\n" +
                                     "1 0 0 10.0 5.0 1.0 20.0 0.0\n0 1 0 -3.0 2.0 1.0 30.0 0.0\n"
                                     "0 0 1 4.0 -6.0 2.0 -20.0 0.0\n1 1 0 -8.0 1.0 3.0 45.0 0.0\n");
        // The reflections have nine numbers each, one more than those of the normal-beam job
        // above. The two lines have opposite signs in the last one.
        seed("tunor_input_fuzz", "GEOMETRY 4c\n" + files + "OFFSET_OME 0.1\nWAVE 1.1\n" + phase +
                                     "VARY CELL_A_1\nBOXP 1 0.5 1.5\nCORRMAX 40\nMAXFUN 30\n%%\nt\n"
                                     "1 0 0 10.0 5.0 1.0 20.0 0.0 5.0\n0 1 0 -3.0 2.0 1.0 30.0 0.0 -5.0\n");
        // No "%%" and nothing after it, so the target gets a job without a reflection file. The
        // cell is oblique while the matrix is only its first row.
        seed("tunor_input_fuzz", "GEOMETRY nb\n" + files + "PHASE 1 2 F\n5 6 7 90 100 90\n0.5 0 0\n");
    }
    // Ortel: a four-circle point job and a flat-detector job with their
    // reflections inline, and a job whose reflections are in j.hkl.
    seed("ortel_job_fuzz", "synthetic p0d-4c job\n1 1 0 0 30.0 3.0 20 0 0.005 0\n0 1.170000\n"
                           "1 0.00000 1 0.00000 1 0.00000\n1 5.430000 1 6.710000 1 8.020000 1 85.300000 1 98.700000 "
                           "1 103.100000\n1 -2 -5 46.41450 -19.59616 -42.33340 -77.82966\n"
                           "-4 -2 3 65.59314 19.21529 50.85484 169.80839\n5 4 -4 99.32664 -101.37548 113.94965 34.91558\n"
                           "-2 5 6 73.49290 -111.73254 -12.34351 -152.24983\n-5 0 1 67.27610 70.09536 151.63896 2.18337\n"
                           "-3 4 6 70.08167 91.69721 39.40301 9.22663\n");
    // Each reflection has nine numbers, three indices and six values, where the point-detector job
    // has seven. The line of detector values after the first numbers is also present in this form
    // only.
    seed("ortel_job_fuzz", "synthetic f2d-4c job\n1 1 0 30.0 3.0 20 0 0.005 0\n20.0 15.0 600.0 1 1\n0 1.170000\n"
                           "1 0.00000 1 0.00000 1 0.00000 1 0.00000 1 0.00000\n1 5.430000 1 6.710000 1 8.020000 "
                           "1 85.300000 1 98.700000 1 103.100000\n"
                           "0 0 3 104.4006 42.2005 22.00904 -138.63437 -35.58404 161.51380\n"
                           "-1 5 3 -71.5119 -17.3472 59.55779 148.50810 3.81433 -61.29658\n"
                           "3 -4 -2 34.0914 3.2818 53.37117 76.56833 1.60686 -138.28838\n"
                           "4 -3 -2 -64.4800 -12.9143 58.54785 -47.18391 0.94959 3.92000\n"
                           "-2 5 4 66.4319 -2.9618 63.71992 -90.60388 8.95021 -171.18336\n");
    // The job itself ends at a blank line with no reflections in it. The ones behind "%%" are the
    // first two of the job above.
    seed("ortel_job_fuzz", "x p0d-4c\n1 0 0 0 0 0 0 0 0 0\n0 1\n0 0 0 0 0 0\n1 5 1 5 1 5 1 90 1 90 1 90\n\n%%\n"
                           "1 -2 -5 46.41450 -19.59616 -42.33340 -77.82966\n"
                           "-4 -2 3 65.59314 19.21529 50.85484 169.80839\n");
    // The older generation's K21 reader: a numor of the writer with every
    // selection, its header alone, and a file cut inside its second frame.
    {
        numor_test::Sxtal_Numor_Spec s;
        s.nframes = 3;
        s.npixels = 12;
        const numor_test::Numor_Writer w = numor_test::make_sxtal_numor(s);
        std::string all;
        for (const auto& l : w.lines) all += l + "\n";
        // The escapes are octal: the six selectors are 0, 5, 10, 15, 64 and 48.
        for (char sel : {'\0', '\5', '\12', '\17', '\100', '\60'}) seed("legacy_numor_k21_fuzz", std::string(1, sel) + all);
        // Three quarters of the text. The product is taken before the division, so little is lost
        // to rounding.
        seed("legacy_numor_k21_fuzz", std::string(1, '\6') + all.substr(0, all.size() * 3 / 4));
    }
    // The older structure-file module's line lists: a configuration with an
    // empty, a long and a CRLF line, and an empty file.
    seed("legacy_io_formats_fuzz", "TARVO\n\n" + std::string(300, 'w') + "\r\nDAT /data\n");
    // Makes a file of zero bytes, the shortest input a target can get.
    seed("legacy_io_formats_fuzz", "");
    // The older pattern readers (first byte: the reader): a small file of
    // each layout, and headers whose counts are zero or huge.
    {
        std::string ints, pairs, eights;
        // 24 values in three layouts. ints has eight to a line and so ends with a line end. The
        // other two have ten to a line, which leaves four on a last line that is not closed; that
        // is why the texts below add "\n" after them before a new line begins. eights pads each
        // number to 8 characters.
        for (int i = 1; i <= 24; ++i) {
            ints += " " + std::to_string(100 + i) + (i % 8 ? "" : "\n");
            pairs += " 1" + std::string(i < 10 ? 5 : 4, ' ') + std::to_string(100 + i) + (i % 10 ? "" : "\n");
            eights += std::string(i < 10 ? 7 : 6, ' ') + std::to_string(i) + (i % 10 ? "" : "\n");
        }
        const auto sel = [](int r) { return std::string(1, static_cast<char>(r)); };
        // 24 points: from 10.0 to 21.5 in steps of 0.5, the number of values in ints. The next
        // seed gives the same data a step of 0, from which no number of points can be worked out.
        seed("legacy_patterns_fuzz", sel(0) + "title\n10.0 0.5 21.5\n" + ints);
        seed("legacy_patterns_fuzz", sel(0) + "title\n10.0 0.0 21.5\n" + ints);
        seed("legacy_patterns_fuzz", sel(1) + "MDI title\n10.0 0.5 a b c 21.5\n" + ints);
        seed("legacy_patterns_fuzz", sel(2) + "XYDATA\nTITLE t\nCOND: c\nFILE: f\nTEMP 1 1\nINTER 1 1 1 0.25\n"
                                              "10 5 1\n11 6 1\n12 7 2\n13 5 1\n");
        seed("legacy_patterns_fuzz", sel(3) + "# title= x\n#L r(A)\n0.5 1 0 0.1\n1.0 2 0 0.1\n");
        seed("legacy_patterns_fuzz", sel(4) + "a\nb\nc\n" + std::string(23, ' ') + "   10000" + std::string(45, ' ') +
                                              "      100\n  24\n" + pairs + "\nEND\n");
        seed("legacy_patterns_fuzz", sel(5) + "t\n" + std::string(16, ' ') + "    6000\n   10000\n    1000     500\n" +
                                              pairs + "\n 1 -1000\n");
        seed("legacy_patterns_fuzz", sel(6) + "t\n2\n3\n4\n10 1 13\n     1       100     2       200     1        50\n");
        seed("legacy_patterns_fuzz", sel(7) + "10.0 1.0 33.0\n" + pairs);
        seed("legacy_patterns_fuzz", sel(8) + "t\nBANK 1 24 3 CONST 1000 5 0 0 STD\n" + eights);
        // The same 24 values under a header that announces 2147483647 points, the largest 32-bit
        // signed integer. One more than this, or a multiple of it, no longer fits such an integer.
        seed("legacy_patterns_fuzz", sel(8) + "t\nBANK 1 2147483647 3 CONST 1000 5 0 0 STD\n" + eights);
        seed("legacy_patterns_fuzz", sel(9) + "t\nBANK 1 4 1 RALF 32000 320 0 0 ALT\n   32000      5    1\nBANK 2 4 1 "
                                              "CONST 1 1 0 0 ESD\n     100      10\n");
        // 5.0 to 7.3 in steps of 0.1 makes 24 points, and the two blocks of 24 are separated by a
        // line end, as eights does not bring one.
        seed("legacy_patterns_fuzz", sel(10) + "t\nfree\n5.0 0.1 7.3\n" + eights + "\n" + eights);
        seed("legacy_patterns_fuzz", sel(11) + "! t\n10.0 1.0 33.0\n" + eights);
        seed("legacy_patterns_fuzz", sel(12) + "t\n2\n3\n! c\n4 1 1 1 5000 2500\n10 1 13\n1 2 3 4\n1 1 1 1\n");
        seed("legacy_patterns_fuzz", sel(13) + "title\nfac_y 1\nBANK 1 RALF\n1000 1 1\n1010 2 1\n1020 3 1\n"
                                               "BANK 2\n1000 1 1\n0 0 0\n");
        // one pattern by mode keyword: "MODE .ext" first, then the file
        // (and the same files for the round trips through the pattern
        // writers, the mode line first)
        const auto mode = [&](int r, const std::string& head, const std::string& body) {
            // Gives one body to two targets. The first needs the selector byte in front of the
            // mode line; the second has no selector, so the same text follows from its first byte.
            // An empty head leaves a bare line end, which means that no mode is named.
            seed("legacy_patterns_fuzz", sel(r) + head + "\n" + body);
            seed("legacy_pattern_round_trip_fuzz", head + "\n" + body);
        };
        mode(14, "", "title\n10.0 0.5 21.5\n" + ints);
        mode(30, "XYSIGMA .gr", "# title= x\n#L r(A)\n0.5 1 0 0.1\n1.0 2 0 0.1\n");
        mode(14, "xysigma .xy", "XYDATA\nTITLE t\nINTER 1 1 1 0.25\n10 5 1\n11 6 1\n12 7 2\n");
        mode(14, "K24 .dat", "a\nb\nc\n" + std::string(23, ' ') + "   10000" + std::string(45, ' ') +
                                 "      100\n  24\n" + pairs + "\nEND\n");
        mode(15, "G42", "t\n" + std::string(16, ' ') + "    6000\n   10000\n    1000     500\n" + pairs + "\n");
        mode(14, "OLDK2C", "10.0 1.0 33.0\n" + pairs);
        mode(30, "GSASTOF2", "t\nBANK 1 4 1 RALF 32000 320 0 0 ALT\n   32000      5    1\nBANK 2 4 1 "
                             "CONST 1 1 0 0 ESD\n     100      10\n");
        mode(14, "GSAS", "t\nBANK 1 24 3 CONST 1000 5 0 0 STD\n" + eights);
        mode(14, "HRPT", "t\nfree\n5.0 0.1 7.3\n" + eights + "\n" + eights);
        mode(14, "NLS", "! t\n10.0 1.0 33.0\n" + eights);
        mode(14, "G41", "t\n2\n3\n! c\n4 1 1 1 5000 2500\n10 1 13\n1 2 3 4\n1 1 1 1\n");
        mode(14, "TIMEVARIABLE", "t\n2\n3\n4\n10 1 13\n     1       100     2       200     1        50\n");
        mode(14, "SOCABIM .uxd", "_2THETA=10\n_STEPSIZE=0.02\n_2THETACOUNTS\n10 5\n10.02 6\n");
        mode(14, "PANALYTICAL .csv", "Title 1,t\nNo. of points,3\n[Scan points]\nh\n1,2\n2 3\n3,4\n");
        // The extension is in capitals here, while the other mode lines have it in lower case.
        mode(14, "PANALYTICAL .XRDML", "<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>10</startPosition>\n"
                                       "<endPosition>11</endPosition>\n<intensities unit=\"counts\">1 2 3</intensities>\n");
        mode(14, "PANALYTICAL .udf", "t\nDataAngleRange,10.0,10.18,/\nScanStepSize,0.02,/\nRawScan\n"
                                     "       1        2        3        4        5        6        7        8\n");
        mode(14, "CIF .cif", "data_p\n_pd_block_id s1\n_pd_proc_number_of_points 2\n\nloop_\n_pd_proc_point_id\n"
                             "_pd_proc_2theta_corrected\n_pd_proc_intensity_total\n1 10.0 5(2)\n2 10.5 6(1)\n");
    }
    // The older background-file reader (first byte: mode and point count):
    // coefficients, points with comments, and a line that does not read.
    seed("legacy_background_fuzz", std::string(1, '\40') + "! c\n2.0 0.0\n1.0 0.0\n");
    // The first bytes of these background inputs are octal escapes, with the values 32, 65 and
    // 193.
    seed("legacy_background_fuzz", std::string(1, '\101') + "# pts\n  ! x\n4.0 10\n\n9.0, 40 end\n");
    seed("legacy_background_fuzz", std::string(1, '\301') + "5.0 1\n1.0 2\nabc\n");
    // The older export readers (first byte: the reader): UXD files of each
    // kind and layout.
    seed("legacy_pattern_formats_fuzz", std::string(1, '\0') + "_2THETA=10\n_STEPSIZE=0.02\n_2THETACOUNTS\n10 5\n10.02 6\n");
    // Two counting values per step are given as x and a d column, with semicolons between the
    // numbers and rows of unequal length.
    seed("legacy_pattern_formats_fuzz", std::string(1, '\0') + "_START=5\n_STEPSIZE=1\n_STEPCOUNT=2\n_STEPTIME=2\n"
                                                            "_CPS=x\n_D=1\n1;2;3\n4;5\n");
    seed("legacy_pattern_formats_fuzz", std::string(1, '\0') + "_2THETA=1\n_STEPSIZE=0.5\n_COUNTS=a\n_B=c\n\nskip\n1,2,3\n4\t5\n");
    seed("legacy_pattern_formats_fuzz", std::string(1, '\1') + "Title 1,t\nNo. of points,3\n[Scan points]\nh\n1,2\n2 3\n3,4\n");
    // NPOINTS is 6 and the rows hold five and one intensities. The second row starts at 10.5,
    // which is five steps of 0.1 after the first.
    seed("legacy_pattern_formats_fuzz", std::string(1, '\2') + "t\n## DELTAX=0.1\n## NPOINTS=6\n## XYDATA= X++<Y..Y>\n"
                                                            "   10.000       1.0        2.0        3.0        4.0        5.0\n"
                                                            "   10.500       6.0\n## END=\n");
    // From 10.0 to 10.18 in steps of 0.02 there are ten points, and the two rows hold eight and
    // two.
    seed("legacy_pattern_formats_fuzz", std::string(1, '\3') + "t\nDataAngleRange,10.0,10.18,/\nScanStepSize,0.02,/\n"
                                                            "RawScan\n       1        2        3        4        5        6        7        8\n"
                                                            "       9       10\n");
    // Two intensity lists in one measurement, with both wavelengths and their ratio in front. The
    // list has three values between the end positions 10 and 11.
    seed("legacy_pattern_formats_fuzz", std::string(1, '\4') + "<kAlpha1 unit=\"Angstrom\">1.54</kAlpha1>\n"
                                                            "<kAlpha2 unit=\"Angstrom\">1.55</kAlpha2>\n<kBeta unit=\"Angstrom\">1.39</kBeta>\n"
                                                            "<ratioKAlpha2KAlpha1>0.5</ratioKAlpha2KAlpha1>\n<positions axis=\"2Theta\" unit=\"deg\">\n"
                                                            "<startPosition>10</startPosition>\n<endPosition>11</endPosition>\n"
                                                            "<intensities unit=\"counts\">1 2 3</intensities>\n"
                                                            "<intensities unit=\"counts\">4 5 6</intensities>\n</xrdMeasurement>\n");
    seed("legacy_pattern_formats_fuzz", std::string(1, '\5') + "data_p\n_pd_block_id s1\n_diffrn_radiation_probe x\n"
                                                            "_pd_proc_number_of_points 3\n\nloop_\n_pd_proc_point_id\n"
                                                            "_pd_proc_2theta_corrected\n_pd_proc_intensity_total\n"
                                                            "_pd_calc_intensity_total\n1 10.0 5(2) 4\n2 10.5 6(1) 5\n3 11 7 7\n");
    // Tarvo's numor loading: a K12 and a K5 numor of a 2 x 3 detector.
    for (const char* code : {"K12", "K5"}) {
        numor_test::Sxtal_Numor_Spec s;
        s.code = code;
        s.nframes = 3;
        s.npixels = 6;
        std::string all;
        // lines is a data member of the temporary writer, so the loop's reference keeps the whole
        // object alive until the loop ends. Reached through a function that returns a reference,
        // the writer would be gone before the first pass.
        for (const auto& l : numor_test::make_sxtal_numor(s).lines) all += l + "\n";
        // The second character tells the two codes apart: '1' in K12, '5' in K5. Each has its own
        // selector byte for this target and another one for the older reader below.
        seed("tarvo_numor_fuzz", std::string(1, code[1] == '1' ? '\x45' : '\x0c') + all);
        seed("legacy_numor_fuzz", std::string(1, code[1] == '1' ? '\x40' : '\x00') + all);
    }
    seed("ombrix_crystal_fuzz", ombrix_test::crystal_text());
    // Two phases. The first has two matrices, the second of them turned by 90 degrees, and two
    // propagation vectors with two coefficient lines; the second phase gives its symmetry as
    // operators instead of a Hall symbol.
    seed("ombrix_crystal_fuzz", "phase\nubmat\n0.2 0 0\n0 0.2 0\n0 0 0.25\nubmat\n0 0.2 0\n-0.2 0 0\n0 0 0.25\n"
                                "generator hall -C 2yc\nkvec 0.5 0 0\nkvec 0 0.5 0\nqcoeff 1 0\nqcoeff 0 1\nend_phase\n"
                                "phase 2\nubmat\n0.1 0 0\n0 0.1 0\n0 0 0.1\ngenerator GEN x,y,z;-x,-y,z+1/2\nend_phase\n");
    // One matrix row is -1 -1 -1, a vector has a component that is not a number, and the
    // coefficient line has one value.
    seed("ombrix_crystal_fuzz", "phase\nubmat\n-1 -1 -1\n0 0.2 0\n0 0 0.2\nkvec 0 nan 0\nqcoeff 1\nend_phase\n");
    // The second line names another scan file than the others, and the third has half-integer
    // indices and a fractional position.
    seed("ombrix_userhkl_fuzz", "1 0 0 1 1 10 20 3 40 5 s1.nxs\n2 0 0 1 1 11 21 4 41 6 other.nxs\n"
                                "0.5 0.5 0 2 1 12.5 30 4 41 6 s1.nxs\n");
    seed("ombrix_library_fuzz", "0 3 1\n-15 3 1\nSLOT 1.5 -13.5 1 1\nBOX 1 2 3\n1 2 3 4.5\n0 0 0 0\n0 0 0 0\n"
                                "0 0 0 0\n0 0 0 0\n");
    seed("ombrix_library_fuzz", "    0.00     3.00    0\n  -15.00     3.00   10\n");
    // NeXus recipes: each template as written, and a few changes
    for (const std::string& r : {std::string("\0", 1), std::string("\1"), std::string("\0\1\2\1\0\3\4", 7),
                                 std::string("\1\3\5\3\2\2\2\x20\x40", 9), std::string("\0\0\7\0\1\2\3", 7)})
        seed("nexus_fuzz", r);
    // longer recipes: every dataset replaced in turn by one of each type
    for (int layout = 0; layout < 2; ++layout)
        for (int kind = 0; kind < 8; ++kind) {
            // A recipe starts with the layout byte, followed by one entry for each of 16 datasets.
            // The two loops around it give 2 * 8 = 16 seeds.
            std::string r(1, static_cast<char>(layout));
            for (int ds = 0; ds < 16; ++ds) {
                // One entry has 31 bytes: these four, three fixed ones and 24 equal ones for the
                // data. For ds = 2 and kind = 3 it names dataset 9 and type 3, has rank 1 + 5 % 3
                // = 3 and is filled with the byte 17. A recipe has 1 + 16 * 31 = 497 bytes.
                r += static_cast<char>(1);                  // replace
                r += static_cast<char>(ds * 3 + kind);      // which dataset
                r += static_cast<char>(kind);               // type
                r += static_cast<char>(1 + (ds + kind) % 3);  // rank
                // The largest fill value is 15 * 7 + 7 = 112, which fits in a char of either sign.
                r += std::string("\3\4\2") + std::string(24, static_cast<char>(ds * 7 + kind));
            }
            seed("nexus_fuzz", r);
        }
    // Polvex: calibration files of the three kinds and job files
    {
        std::string ombrix = "Instrument K3E\nDetector 3 2\n ix iz factor\n";
        for (int x = 1; x <= 3; ++x)
            for (int z = 1; z <= 2; ++z) ombrix += std::to_string(x) + " " + std::to_string(z) + " 1.25\n";
        seed("polvex_calibration_fuzz", std::string(1, '\0') + ombrix);
        std::string k3e = "kestrel\nactive\n";
        // 64 lines of four numbers with words behind them, one line per pass and all alike.
        for (int k = 0; k < 64; ++k) k3e += "3 124 127 250 * columns\n";
        k3e += "factors\n";
        // 128 blocks of 22 lines: 21 with six factors and the last with two, which makes 128
        // factors in each.
        for (int c = 0; c < 128; ++c)
            for (int r = 0; r < 22; ++r) k3e += r == 21 ? "1.0 0.5\n" : "1.0 1.1 0.9 1.2 0.8 1.0\n";
        seed("polvex_calibration_fuzz", std::string(1, '\1') + k3e);
        const fs::path h5 = fs::temp_directory_path() / ("polvex_seed_" + std::to_string(::getpid()) + ".h5");
        // HDF5 returns a negative number on failure. Then this seed is left out and the job files
        // below are still written.
        hid_t file = H5Fcreate(h5.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
        if (file >= 0) {
            // 4 times 6 values, which must agree with the 24 elements of v, since H5Dwrite takes
            // the whole dataspace from memory.
            hsize_t dims[2] = {4, 6};
            hid_t space = H5Screate_simple(2, dims, nullptr);
            hid_t group = H5Gcreate2(file, "entry", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
            // The type in the file is fixed as a 32-bit little-endian float, and H5Dwrite converts
            // from the machine's own float. The seed has the same layout on each machine.
            hid_t dset = H5Dcreate2(group, "calibration", H5T_IEEE_F32LE, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
            float v[24];
            for (int i = 0; i < 24; ++i) v[i] = 1.0f + 0.01f * float(i);
            H5Dwrite(dset, H5T_NATIVE_FLOAT, H5S_ALL, H5S_ALL, H5P_DEFAULT, v);
            // The dataset, the group and the dataspace are closed before the file. HDF5 keeps a
            // file open in the background while objects in it are open, and the bytes read below
            // have to be complete.
            H5Dclose(dset);
            H5Gclose(group);
            H5Sclose(space);
            H5Fclose(file);
            // The cap of 1 << 20 bytes is far above what 24 floats and their headers need, so the
            // file is read whole. A cut would damage the structure of an HDF5 file.
            seed("polvex_calibration_fuzz", std::string(1, '\2') + whole(h5, 1 << 20));
            fs::remove(h5);
        }
    }
    seed("polvex_job_fuzz", "rectangle 200 128\nsingle\nsum 3\nscans 2\na.nxs\nb.nxs\nlabel run\n"
                            "tth_min 10\ntth_max 80\ndelta_tth 0.1\nmonitor 1e5\ngamma 40\n");
    // "scans 3" is followed by a single name and then a label, so the count does not agree with
    // the list. SUM has no number, and rectangle one instead of two.
    seed("polvex_job_fuzz", "SUM\nrectangle 20\ncalibration_gen mantid\ncalibration_path /entry/data\n"
                            "scans 3\nx\nlabel ../y\n");
    // Comes last, so a run that ends early at the magnetic fixture leaves out the older
    // generation's inputs made there.
    legacy_seeds();
    return 0;
}
