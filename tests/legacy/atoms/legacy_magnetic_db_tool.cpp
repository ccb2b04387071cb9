// Drives the older magnetic database for the Python tests. The arguments are
// actions run in order:
//   alloc, free, read, readbin, save   the module's routines; each prints
//       "R <action> <allocated> <error> <message>" (message trimmed, CR and LF
//       written as \r and \n)
//   dump      every table within the counts (see Dump below)
//   heads     the same without the Wyckoff positions
//   beyond    entries past the counts and indices outside the bounds
//   hexa:H    legacy_hexa set to H (1 or 0), as the last group built sets it
//   list:G:LUN:DESC[:M:O:DIRECT]
//             write_magnetic_data of group G on unit 6, LUN "-" (absent) or
//             "6", DESC "-" (absent) or the description; M nine values by
//             rows and O three, comma-separated, DIRECT 1 or 0 ("-" absent);
//             then "<end>" on unit 6 closes an open line, then the state
//   compact:G  the compact listing on unit 6, then the state
//   binary:G:FILE:FORM  the records on FILE opened as FORM (u unformatted,
//             s stream), then the state
// Fields are separated by tabs; texts are written at their full width.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_crystallographic_symmetry.h"
#include "legacy/runtime/vtlo_units.h"

#include "legacy/atoms/vtlo_legacy_magnetic_database.h"
#include "tests/support/split_text.h"

using vtlo_test::Split_Fields;

using namespace vtlo_legacy;

namespace {

// A line break inside a message would split the record in two for a reader that takes one record
// per line.
std::string Escaped(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

// The flags and the message are the module's shared state, read here after the action has run. The
// escaped text is a temporary that lives until printf returns, so its c_str() holds for the call.
void State(const char* action) {
    std::printf("R\t%s\t%d\t%d\t%s\n", action, mag_db_allocated ? 1 : 0, mag_db_error ? 1 : 0,
                Escaped(mag_db_error_message.Trimmed()).c_str());
}

// The two operator tables don't depend on a group and come first in a dump, marked N and H. The
// nine matrix entries run down the columns, the row index changing fastest, as in the other
// matrices of the dump.
void Points() {
    for (int i = 1; i <= Mag_DB_Nonhex_Ops; ++i) {
        std::printf("P\tN\t%d\t%s\t%s", i, nonhex_op_label(i).Str().c_str(), nonhex_op_text(i).Str().c_str());
        for (int c = 1; c <= 3; ++c)
            for (int r = 1; r <= 3; ++r) std::printf("\t%d", nonhex_op_matrix(r, c, i));
        std::printf("\n");
    }
    for (int i = 1; i <= Mag_DB_Hex_Ops; ++i) {
        std::printf("P\tH\t%d\t%s\t%s", i, hex_op_label(i).Str().c_str(), hex_op_text(i).Str().c_str());
        for (int c = 1; c <= 3; ++c)
            for (int r = 1; r <= 3; ++r) std::printf("\t%d", hex_op_matrix(r, c, i));
        std::printf("\n");
    }
}

// Writes one of the two descriptions of group g, marked B or O in the third field. That O is not
// the O in the first field, which marks an operator record. The number of operators, the sites and
// their orbit sizes are common to both descriptions; the lattice vectors have a count of their
// own.
void Description(int g, bool og, bool positions) {
    const char* d = og ? "O" : "B";
    // The three translation components are whole numbers, followed by their common denominator and
    // the time reversal.
    for (int j = 1; j <= op_count(g); ++j) {
        if (og)
            std::printf("O\t%d\t%s\t%d\t%d\t%d\t%d\t%d\t%d\t%d\n", g, d, j, og_op_point(j, g), og_op_translation(1, j, g),
                        og_op_translation(2, j, g), og_op_translation(3, j, g), og_op_denom(j, g),
                        og_op_time_reversal(j, g));
        else
            std::printf("O\t%d\t%s\t%d\t%d\t%d\t%d\t%d\t%d\t%d\n", g, d, j, bns_op_point(j, g),
                        bns_op_translation(1, j, g), bns_op_translation(2, j, g), bns_op_translation(3, j, g),
                        bns_op_denom(j, g), bns_op_time_reversal(j, g));
    }
    // Taken by description: using the other count would drop vectors or print entries past the
    // end.
    const int nl = og ? og_lattice_count(g) : bns_lattice_count(g);
    for (int j = 1; j <= nl; ++j) {
        if (og)
            std::printf("L\t%d\t%s\t%d\t%d\t%d\t%d\t%d\n", g, d, j, og_lattice_vector(1, j, g), og_lattice_vector(2, j, g),
                        og_lattice_vector(3, j, g), og_lattice_denom(j, g));
        else
            std::printf("L\t%d\t%s\t%d\t%d\t%d\t%d\t%d\n", g, d, j, bns_lattice_vector(1, j, g),
                        bns_lattice_vector(2, j, g), bns_lattice_vector(3, j, g), bns_lattice_denom(j, g));
    }
    // The operators and lattice vectors are already out, so "heads" loses just the X records.
    if (!positions) return;
    for (int s = 1; s <= wyckoff_count(g); ++s) {
        // An X record has its four keys and then 22 numbers: three offsets, their denominator,
        // nine matrix entries and nine moment entries.
        for (int p = 1; p <= wyckoff_orbit_size(s, g); ++p) {
            std::printf("X\t%d\t%s\t%d\t%d", g, d, s, p);
            for (int k = 1; k <= 3; ++k)
                std::printf("\t%d", og ? og_wyckoff_offset(k, p, s, g) : bns_wyckoff_offset(k, p, s, g));
            std::printf("\t%d", og ? og_wyckoff_denom(p, s, g) : bns_wyckoff_denom(p, s, g));
            for (int c = 1; c <= 3; ++c)
                for (int r = 1; r <= 3; ++r)
                    std::printf("\t%d", og ? og_wyckoff_matrix(r, c, p, s, g) : bns_wyckoff_matrix(r, c, p, s, g));
            for (int c = 1; c <= 3; ++c)
                for (int r = 1; r <= 3; ++r)
                    std::printf("\t%d", og ? og_wyckoff_moment(r, c, p, s, g) : bns_wyckoff_moment(r, c, p, s, g));
            std::printf("\n");
        }
    }
}

// The records of a group come in a fixed order: G, then T for type 4, the S records, the B
// description and, for type 4 again, the O description. The G record carries the counts that tell
// a reader how many of the others to expect.
void Dump(bool positions) {
    Points();
    for (int g = 1; g <= Mag_DB_Groups; ++g) {
        std::printf("G\t%d\t%d\t%d\t%s\t%s\t%d\t%d\t%d\t%s\t%s\t%d\t%d\t%d\t%d\t%d\n", g, bns_number_parts(1, g),
                    bns_number_parts(2, g), bns_number(g).Str().c_str(), bns_symbol(g).Str().c_str(),
                    og_number_parts(1, g), og_number_parts(2, g), og_number_parts(3, g), og_number(g).Str().c_str(),
                    og_symbol(g).Str().c_str(), mag_type(g), op_count(g), wyckoff_count(g), bns_lattice_count(g),
                    og_lattice_count(g));
        // The transformation between the two descriptions is printed for type 4 alone, the same
        // condition under which the second description follows below.
        if (mag_type(g) == 4) {
            std::printf("T\t%d", g);
            for (int c = 1; c <= 3; ++c)
                for (int r = 1; r <= 3; ++r) std::printf("\t%d", og_bns_matrix(r, c, g));
            std::printf("\t%d\t%d\t%d\t%d\n", og_bns_origin(1, g), og_bns_origin(2, g), og_bns_origin(3, g),
                        og_bns_denom(g));
        }
        // The sites are listed even when positions is false; they hold sizes and letters, not
        // coordinates.
        for (int s = 1; s <= wyckoff_count(g); ++s)
            std::printf("S\t%d\t%d\t%d\t%d\t%s\n", g, s, wyckoff_orbit_size(s, g), wyckoff_multiplicity(s, g),
                        wyckoff_letter(s, g).Str().c_str());
        Description(g, false, positions);
        if (mag_type(g) == 4) Description(g, true, positions);
    }
}

// Asks the accessors for entries a normal dump never reaches, such as row 4 or column 0 of a 3 by
// 3 matrix and group 0, and prints whatever comes back. Accessors changed to index their storage
// directly would no longer suit this action.
void Beyond() {
    std::printf("Q\t%s|%s|%s|%d|%d|%d|%d|%d\n", nonhex_op_label(49).Str().c_str(), hex_op_text(0).Str().c_str(),
                bns_symbol(1652).Str().c_str(), mag_type(0), op_count(1652), nonhex_op_matrix(4, 1, 1),
                hex_op_matrix(1, 0, 1), bns_number_parts(3, 1));
    for (int g = 1; g <= Mag_DB_Groups; ++g) {
        // Adding 1 to one of these counts gives the first unused entry of that table for the
        // group.
        const int n = op_count(g), l = bns_lattice_count(g), w = wyckoff_count(g);
        // The bar after the letter makes its trailing blanks visible. The last number looks past
        // the orbit of site 1, so a group without sites prints 0 instead.
        std::printf("B\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%s|\t%d\n", g, bns_op_point(n + 1, g),
                    bns_lattice_vector(1, l + 1, g), wyckoff_orbit_size(w + 1, g), bns_op_point(0, g),
                    bns_op_point(97, g), og_op_point(97, g), bns_wyckoff_matrix(1, 1, 97, 1, g),
                    bns_wyckoff_offset(1, 1, 28, g), bns_lattice_vector(4, 1, g),
                    wyckoff_letter(28, g).Str().c_str(), w > 0 ? bns_wyckoff_denom(wyckoff_orbit_size(1, g) + 1, 1, g) : 0);
    }
}

// strtof gives 0 for text that isn't a number, so "-" yields a single 0. The callers therefore
// look at how many values came back.
std::vector<float> Numbers(const std::string& s) {
    std::vector<float> v;
    for (const std::string& f : Split_Fields(s, ',')) v.push_back(std::strtof(f.c_str(), nullptr));
    return v;
}

// The fields are those of the list action, with f[0] the word "list", so at least four must be
// present. A "-" turns into a null pointer or an empty optional, which is how an absent argument
// is passed on.
void Listing(const std::vector<std::string>& f) {
    const int32_t g = std::atoi(f[1].c_str());
    const int32_t six = 6;
    const int32_t* lun = f[2] == "-" ? nullptr : &six;
    std::optional<std::string_view> desc;
    // desc is a view into f[3] and owns nothing; f outlives the call that uses it.
    if (f[3] != "-") desc = f[3];
    vtlo::Col_Mat3<float> m;
    std::array<float, 3> o{};
    bool direct = true;
    // The setting needs all seven fields. With fewer, the matrix, the origin and the direction are
    // all passed as absent.
    const bool setting = f.size() >= 7;
    if (setting) {
        const std::vector<float> mv = Numbers(f[4]);
        if (mv.size() == 9)
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) m(i + 1, j + 1) = mv[static_cast<std::size_t>(3 * i + j)];
        const std::vector<float> ov = Numbers(f[5]);
        if (ov.size() == 3) o = {ov[0], ov[1], ov[2]};
        direct = f[6] != "0";
    }
    // m, o and direct are locals, passed by address for the length of this call. Whether they are
    // passed depends on the "-" in the field and not on the values read from it.
    write_magnetic_data(g, lun, setting && f[4] != "-" ? &m : nullptr, setting && f[5] != "-" ? &o : nullptr,
                        setting && f[6] != "-" ? &direct : nullptr, desc);
    vtlo::Write_Line(6, "<end>");
}

}  // namespace

// Actions share the module's tables and flags, so their order on the command line matters: a dump
// shows what the actions before it left behind. An error in the module is reported in the R record
// and doesn't change the exit code.
int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        // Whole words are compared, so "read" doesn't catch "readbin"; the actions with arguments
        // are recognised by their prefix further down.
        if (a == "alloc") {
            Legacy_Magnetic_DB_Tables();
            State(argv[i]);
        } else if (a == "free") {
            Legacy_Free_Magnetic_DB();
            State(argv[i]);
        } else if (a == "read") {
            Legacy_Read_Magnetic_DB();
            State(argv[i]);
        } else if (a == "readbin") {
            Legacy_Read_Magnetic_DB_Binary();
            State(argv[i]);
        } else if (a == "save") {
            Legacy_Save_Magnetic_DB_Binary();
            State(argv[i]);
        } else if (a == "dump") {
            Dump(true);
        } else if (a == "heads") {
            Dump(false);
        } else if (a == "beyond") {
            Beyond();
        } else if (a.rfind("hexa:", 0) == 0) {
            // Any text other than "1" clears the flag. It stays set for the actions that follow.
            legacy_hexa = a.substr(5) == "1";
        } else if (a.rfind("list:", 0) == 0) {
            // Split at colons, so a description can't contain one.
            Listing(Split_Fields(a, ':'));
            State("list");
        } else if (a.rfind("compact:", 0) == 0) {
            // atoi needs a terminated string, which a view doesn't promise, hence the copy. The 8
            // is the length of "compact:".
            Legacy_Write_Magnetic_Data_Compact(std::atoi(std::string(a.substr(8)).c_str()), 6);
            State("compact");
        } else if (a.rfind("binary:", 0) == 0) {
            const std::vector<std::string> f = Split_Fields(a, ':');
            int32_t unit = -1;
            vtlo::Open_Free_Unit(f[2], vtlo::Unit_Action::Overwrite, unit,
                                 f[3] == "s" ? vtlo::Unit_Form::Stream : vtlo::Unit_Form::Unformatted);
            Legacy_Write_Magnetic_Data_Binary(std::atoi(f[1].c_str()), unit);
            // Closed before the state is printed, so the file is complete by the time the R record
            // appears.
            vtlo::Close_Unit(unit);
            State("binary");
        } else {
            // Stops at the first unknown action. What the earlier ones printed stays, and the
            // later ones are not run.
            std::fprintf(stderr, "unknown action %s\n", argv[i]);
            return 2;
        }
    }
    return 0;
}
