// Crystal file of Ombrix: phase blocks, their UB matrices, groups, k-vectors
// and q-coefficient sets, the cell and propagation vectors of each phase, and
// the phase block of the log.
#include "programs/ombrix/ombrix_phases.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <iostream>
#include <string_view>

#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_maths.h"
#include "foundation/vtlo_strings.h"
#include "geometry/vtlo_sxtal_geom.h"
#include "programs/ombrix/ombrix_group.h"
#include "programs/ombrix/ombrix_job.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_listread.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_text.h"
#include "symmetry/vtlo_propagation_vectors.h"
#include "symmetry/vtlo_rational.h"

namespace vtlo {

FILE_TYPE Ombrix_Crystal_File;

namespace {

// First word of a crystal-file line: left-adjusted, lower-cased, the text
// before the first blank, "=", ":" or "," (Split_Keyword_Line); "" for an
// empty or comment line.
std::string first_word(std::string_view line) {
    if (Is_Comment_Line(line)) return "";
    return Lower_Case(Split_Keyword_Line(line).keyword);
}

bool fail(std::string msg) {
    Ombrix_Program_Error.set(std::move(msg));
    return false;
}

// Values as a message names them: "0.2 nan 0".
std::string shown(std::initializer_list<float> values) {
    std::string s;
    for (float v : values) s += (s.empty() ? "" : " ") + Fmt_Short(v);
    return s;
}

std::string shown(const Mat3& m) {
    return shown({m[0][0], m[0][1], m[0][2]}) + ", " + shown({m[1][0], m[1][1], m[1][2]}) + ", " +
           shown({m[2][0], m[2][1], m[2][2]});
}

bool finite(std::initializer_list<float> values) {
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

// A line of the crystal file that does not read as its values: the
// message given, then the file, the phase and the line as written, and why
// ("ubmat 1e300 0 0 holds 1e300, which is beyond the largest real,
// 3.4E+38", "kvec 0.5 0 cannot be read as 3 reals").
bool unread(const std::string& msg, int32_t phase, std::string_view keyword, std::string_view values,
            std::string_view kinds) {
    const std::string said = List_Fault_Line(keyword, Trim_Both(values), kinds, List_Check_Numbers(values, kinds));
    return fail(msg + " (crystal file " + Ombrix_Crystal_File.file_name + ", phase " + std::to_string(phase) + ": " +
                said + ")");
}

// The values of a keyword's line: what follows its first word and its
// separator.
std::string_view after_keyword(std::string_view line) { return Split_Keyword_Line(line).values; }

// A keyword line (or a row of ubmat) that reads but is not its values: a
// value left null or a number left over ("kvec 0,5 0 0") stops the
// reading, naming the line, where it stands and the file.
bool refuse_values(std::string_view line, int32_t line_number, std::string_view keyword, const Keyword_Values& got) {
    return fail("read_phase: " + Keyword_Values_Note(line, keyword, got, static_cast<std::size_t>(line_number),
                                                     Ombrix_Crystal_File.file_name));
}

// "Crystal file cry.txt gives <what> (phase <n>, <keyword and values>)":
// the refusal of a number the prediction cannot use.
bool refuse(std::string_view what, int32_t phase, const std::string& line) {
    return fail("Crystal file " + Ombrix_Crystal_File.file_name + " gives " + std::string(what) + " (phase " +
                std::to_string(phase) + ", " + line + ")");
}

}  // namespace

bool kvec_equiv_minus(const Vec3& q, const SPG_TYPE* spg) {
    if (spg) return Is_Kvec_Equiv_Minus_In_Group(q, *spg);
    return Is_Kvec_Equiv_Minus(q, "P");
}

std::string Ombrix_Cell_Misfit(const CELL_G_TYPE& cell, const SPG_TYPE& spg) {
    const Mat3& G = cell.GD;
    const double len[3] = {std::sqrt(static_cast<double>(G[0][0])), std::sqrt(static_cast<double>(G[1][1])),
                           std::sqrt(static_cast<double>(G[2][2]))};
    auto angle = [](const double (&g)[3][3], const double (&l)[3], int i, int j) {
        return std::acos(std::clamp(g[i][j] / (l[i] * l[j]), -1.0, 1.0)) * 180.0 / 3.141592653589793;
    };
    double g0[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) g0[i][j] = G[i][j];
    for (std::size_t k = 0; k < spg.op.size(); ++k) {
        const Rational_Matrix& m = spg.op[k].mat;
        if (m.rows() < 4 || m.cols() < 4) continue;
        double w[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) w[i][j] = Rational_To_Real(m(i + 1, j + 1));
        double g[3][3] = {};  // W' G W
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int a = 0; a < 3; ++a)
                    for (int b = 0; b < 3; ++b) g[i][j] += w[a][i] * g0[a][b] * w[b][j];
        double l[3];
        bool fits = true;
        for (int i = 0; i < 3; ++i) {
            l[i] = std::sqrt(std::max(g[i][i], 0.0));
            fits = fits && std::fabs(l[i] - len[i]) <= Ombrix_Cell_Length_Tolerance * len[i];
        }
        for (int i = 0; i < 3 && fits; ++i) {
            const int a = (i + 1) % 3, b = (i + 2) % 3;
            fits = l[a] > 0.0 && l[b] > 0.0 &&
                   std::fabs(angle(g, l, a, b) - angle(g0, len, a, b)) <= Ombrix_Cell_Angle_Tolerance;
        }
        if (!fits) return k < spg.symb_op.size() ? std::string(Trim_Both(spg.symb_op[k])) : std::to_string(k + 1);
    }
    return "";
}

namespace {

// The keywords of a phase, and what is said of the first line of the phase
// that glues one to more by a character that is no separator ("ubmat.",
// "generator;P 21"), an unknown word: where the keyword is then missing,
// the line that says so names it.
constexpr std::string_view Phase_Keywords[] = {"ubmat", "generator", "kvec", "qcoeff", "end_phase"};
struct Phase_Glued {
    std::array<std::string, std::size(Phase_Keywords)> note;
    void look(std::string_view line) {
        for (std::size_t k = 0; k < note.size(); ++k)
            if (note[k].empty()) note[k] = Glued_Keyword_Note(Phase_Keywords[k], line);
    }
    // " (ubmat. is read as an unknown word: ...)" for keyword, or empty
    std::string of(std::string_view keyword) const {
        for (std::size_t k = 0; k < note.size(); ++k)
            if (Phase_Keywords[k] == keyword && !note[k].empty()) return " (" + note[k] + ")";
        return {};
    }
};

// A line of a phase beyond a limit of the phase (a seventh ubmat, kvec, a
// thirteenth qcoeff) is not read: the notice of the limit names it, and is
// given only where a line is dropped ("Maximum allowed number of twins
// reached for phase  1: the ubmat of line 31 in cry.txt is not read").
void dropped(const std::string& notice, std::string_view keyword, int32_t line) {
    std::cout << notice << ": the " << keyword << " of line " << line << " in " << Ombrix_Crystal_File.file_name
              << " is not read\n";
}

// glued: what is said of the phase's keywords glued to more.
bool close_phase(int32_t n, OMBRIX_PHASE_TYPE& ph, bool group_given, const Phase_Glued& glued) {
    if (ph.ndom == 0) return fail("read_phase: No UB matrix given for phase " + std::to_string(n) + glued.of("ubmat"));
    if (!group_given) {
        std::cout << Fmt("(6x,a,i2,a)", "Space group not found for phase ", n, glued.of("generator") + ".") +
                         " Default value will be used."
                  << '\n';
        OMBRIX_GROUP_CALL call;
        call.ok = true;
        call.text = "1";
        Clear_Error();
        Ombrix_Set_Group(call, ph.spg);
        if (Lib_Error.ierr != 0 || !ph.spg) return fail("get_group: " + std::string(Trim_Both(Lib_Error.msg)));
    }
    // The cell of the first domain; their error codes must not fail the next
    // phase.
    std::array<float, 6> dcel{};
    Clear_Error();
    Write_UB_Info(ph.ub[0], nullptr, &dcel);
    SET_CRYSTAL_CELL({dcel[0], dcel[1], dcel[2]}, {dcel[3], dcel[4], dcel[5]}, ph.cell);
    const bool cell_set = Lib_Error.ierr <= 0;
    Clear_Error();
    // An invertible UB matrix whose metric leaves single precision (entries
    // of 1e20, or of 100 and a cell of no volume) gives no cell the
    // reflection list can be made from: every reflection would be lost.
    const bool cell_ok = cell_set && finite({dcel[0], dcel[1], dcel[2], dcel[3], dcel[4], dcel[5], ph.cell.vol}) &&
                         dcel[0] > 0.0f && dcel[1] > 0.0f && dcel[2] > 0.0f && ph.cell.vol > 0.0f;
    if (!cell_ok)
        return refuse("a UB matrix that gives no cell", n,
                      "ubmat " + shown(ph.ub[0]) + ": cell " +
                          shown({dcel[0], dcel[1], dcel[2], dcel[3], dcel[4], dcel[5]}));
    // A group whose lattice the UB's cell does not have (a cubic group on an
    // orthorhombic cell) gives absences and no reflection list of its own:
    // the run goes on, and is told.
    if (ph.spg) {
        if (const std::string op = Ombrix_Cell_Misfit(ph.cell, *ph.spg); !op.empty()) {
            const std::string crystal_system(Trim_Both(ph.spg->crystalsys));
            std::cout << "      Warning! The cell of phase " << n << " from its UB,"
                      << Fmt("(3f8.4,3f8.3)", ph.cell.cell, ph.cell.ang) << ", does not have the metric of its "
                      << (crystal_system.empty() ? "" : crystal_system + " ") << "group "
                      << Trim_Both(ph.spg->spg_symb)
                      << " (operator " << op << "; lengths within 1 %, angles within 0.5 degrees)\n";
        }
    }

    KVECT_INFO_TYPE& k = ph.kinfo;
    // a k-vector or its coefficients glued to more: the phase would be
    // predicted without the satellites the file meant
    if (k.nk == 0 && (!glued.of("kvec").empty() || !glued.of("qcoeff").empty()))
        return fail("read_phase: No k-vector given for phase " + std::to_string(n) +
                    (glued.of("kvec").empty() ? glued.of("qcoeff") : glued.of("kvec")));
    if (k.nk >= 1) {
        if (k.nq == 0) return fail("read_phase: Q-coefficients not specified." + glued.of("qcoeff"));
        ph.prop.clear();
        for (int j = 1; j <= k.nq; ++j) {
            Vec3 q{0.0f, 0.0f, 0.0f};
            for (int i = 1; i <= k.nk; ++i)
                for (int c = 0; c < 3; ++c) q[c] += static_cast<float>(k.q_coeff(i, j)) * k.kv(c + 1, i);
            ph.prop.push_back(q);
            if (!kvec_equiv_minus(q, ph.spg.get())) ph.prop.push_back({-q[0], -q[1], -q[2]});
        }
        ph.nprop = static_cast<int32_t>(ph.prop.size());
    }
    return true;
}

}  // namespace

bool get_coeff(int32_t line_index, int32_t nk, std::vector<int32_t>& coeff) {
    const std::string line = Lower_Case(Ombrix_Crystal_File.line(line_index));
    std::vector<int32_t> c(static_cast<std::size_t>(nk), 0);
    if (!List_Read(after_keyword(line), c).ok()) return false;
    coeff = c;
    return true;
}

void read_phase(int32_t& nphases, OMBRIX_PHASES& phases) {
    const FILE_TYPE& f = Ombrix_Crystal_File;
    nphases = 0;
    bool open = false, group_given = false, coeff_allocated = false;
    Phase_Glued glued;  // the keywords of the open phase glued to more
    // the generator lines of the open phase: the last stands, and lines of
    // other groups are said when the phase closes
    Keyword_Repeats generators;
    for (int32_t i = 1; i <= f.line_count; ++i) {
        const std::string word = first_word(f.line(i));
        if (word.empty()) continue;
        if (open) glued.look(f.line(i));
        if (word == "phase") {
            if (open) {
                if (nphases == Ombrix_Max_Phases)
                    fail("read_phase: More than 3 phases in the crystal file");
                else
                    fail("read_phase: Phase " + std::to_string(nphases) + " not closed by end_phase" +
                         glued.of("end_phase"));
                return;
            }
            ++nphases;
            OMBRIX_PHASE_TYPE& ph = phases[static_cast<std::size_t>(nphases - 1)];
            ph = OMBRIX_PHASE_TYPE{};
            ph.kinfo.kv = Matrix<float>(3, Ombrix_Max_Kvectors);
            open = true;
            group_given = false;
            coeff_allocated = false;
            glued = Phase_Glued{};
            generators.Clear();
            continue;
        }
        if (word == "end_phase") {
            if (!open) {
                fail("read_phase: end_phase without phase");
                return;
            }
            open = false;
            for (const std::string& note : generators.Notes(f.file_name)) std::cout << "      " << note << '\n';
            if (!close_phase(nphases, phases[static_cast<std::size_t>(nphases - 1)], group_given, glued)) return;
            if (nphases == Ombrix_Max_Phases) {
                // the reading stops here: a phase after the third is said, with
                // where it begins (the notice is given only then)
                int32_t more = 0, from = 0;
                for (int32_t j = i + 1; j <= f.line_count; ++j)
                    if (first_word(f.line(j)) == "phase" && ++more == 1) from = j;
                if (more > 0)
                    std::cout << Fmt("(6x,a,i2,a)", "Maximum allowed number of phases,", 3, ",reached!") << ": "
                              << (more == 1 ? "the phase" : std::to_string(more) + " phases") << " from line " << from
                              << " of " << f.file_name << (more == 1 ? " is" : " are") << " not read\n";
                return;
            }
            continue;
        }
        if (!open) continue;
        OMBRIX_PHASE_TYPE& ph = phases[static_cast<std::size_t>(nphases - 1)];
        if (word == "ubmat" && ph.ndom >= Ombrix_Max_Domains) {
            dropped(Fmt("(6x,a,i2)", "Maximum allowed number of twins reached for phase ", nphases), word, i);
        } else if (word == "kvec" && ph.kinfo.nk >= Ombrix_Max_Kvectors) {
            dropped(Fmt("(6x,a,i2)", "Maximum allowed number of independent k-vectors reached for phase ", nphases),
                    word, i);
        } else if (word == "qcoeff" && ph.kinfo.nq >= Ombrix_Max_Qsets) {
            dropped(Fmt("(6x,a,i2)", "Maximum allowed number of q-coefficient sets, 12, reached for phase ", nphases),
                    word, i);
        } else if (word == "ubmat") {
            // the rows are the next three lines that are no comments
            std::array<int32_t, 3> row_at{};
            int32_t rows = 0;
            for (int32_t j = i + 1; j <= f.line_count && rows < 3; ++j)
                if (!Is_Comment_Line(f.line(j))) row_at[static_cast<std::size_t>(rows++)] = j;
            if (rows < 3) {
                fail("Error reading an orientation matrix (crystal file " + f.file_name + ", phase " +
                     std::to_string(nphases) + ": ubmat has " + std::to_string(rows) + " of its 3 rows)");
                return;
            }
            Mat3 ub{};
            for (int r = 0; r < 3; ++r) {
                const std::string& row = f.line(row_at[static_cast<std::size_t>(r)]);
                // a row of exactly three numbers: "0,08 0,07 -0,05" is no row of 0 8 0
                const Keyword_Values got = List_Read_Keyword(row, ub[r]);
                if (got.refused()) {
                    refuse_values(row, row_at[static_cast<std::size_t>(r)], "a row of ubmat", got);
                    return;
                }
                if (!got.read.ok()) {
                    unread("Error reading an orientation matrix", nphases, "ubmat", row, "RRR");
                    return;
                }
                // a NaN or infinite entry would predict no reflection at all
                if (!finite({ub[r][0], ub[r][1], ub[r][2]})) {
                    refuse("a UB matrix that is not finite numbers", nphases,
                           "ubmat " + shown({ub[r][0], ub[r][1], ub[r][2]}));
                    return;
                }
            }
            Matrix<float> a(3, 3), ainv(3, 3);
            for (int r = 1; r <= 3; ++r)
                for (int c = 1; c <= 3; ++c) a(r, c) = ub[r - 1][c - 1];
            Clear_Error();
            Inverse_Matrix3_Scaled(a, ainv);
            if (Lib_Error.ierr != 0) {
                fail(std::string(Trim_Both(Lib_Error.msg)) + " (crystal file " + f.file_name + ", phase " +
                     std::to_string(nphases) + ": ubmat " + shown(ub) + ")");
                return;
            }
            Clear_Error();
            // entries near the smallest reals invert to infinities
            for (int r = 1; r <= 3; ++r) {
                if (!finite({ainv(r, 1), ainv(r, 2), ainv(r, 3)})) {
                    refuse("a UB matrix whose inverse is not finite", nphases, "ubmat " + shown(ub));
                    return;
                }
            }
            // A left-handed setting (a singular one is refused above) is
            // taken as given, its indices of the signs it gives them, and
            // is told.
            if (const float det = DETERMINANT_R(a, 3); det < 0.0f)
                std::cout << "      Warning! Crystal file " << f.file_name << " gives a UB matrix of determinant "
                          << Fmt_Short(det) << ", below 0 (phase " << nphases << ", ubmat " << shown(ub)
                          << "): a left-handed setting, taken as given\n";
            ++ph.ndom;
            ph.ub[static_cast<std::size_t>(ph.ndom - 1)] = ub;
            for (int r = 1; r <= 3; ++r)
                for (int c = 1; c <= 3; ++c) ph.ubinv[static_cast<std::size_t>(ph.ndom - 1)][r - 1][c - 1] = ainv(r, c);
            i = row_at[2];
            // a fourth row, a line of numbers after the three (no keyword
            // line holds numbers alone), would be passed over unsaid
            auto line_at = [&](std::size_t k) { return std::string_view(f.line(static_cast<int32_t>(k))); };
            auto ends = [](std::string_view l) {
                float v = 0;
                return !List_Read(l, v).ok();
            };
            if (std::size_t left = 0; Text_Block_Left_Over(static_cast<std::size_t>(i) + 1,
                                                           static_cast<std::size_t>(f.line_count), line_at, ends, left)) {
                fail("read_phase: " +
                     Text_Block_Rows_Note("ubmat of phase " + std::to_string(nphases) + " in " + f.file_name, 3, left,
                                          line_at(left)));
                return;
            }
        } else if (word == "generator") {
            get_group(i, ph.spg);
            if (Ombrix_Program_Error.flag) return;
            group_given = true;
            generators.Note("generator", static_cast<std::size_t>(i), f.line(i), Lower_Case(after_keyword(f.line(i))));
        } else if (word == "kvec") {
            if (coeff_allocated) {
                fail("read_phase: Q-coefficients cannot be specified before k-vectors.");
                return;
            }
            ++ph.kinfo.nk;
            Vec3 kv{};
            // the values as written: the number reader takes an exponent's
            // letter, inf and nan in either case
            const Keyword_Values got = List_Read_Keyword(after_keyword(f.line(i)), kv);
            if (got.refused()) {
                refuse_values(f.line(i), i, "kvec", got);
                return;
            }
            if (!got.read.ok()) {
                unread("get_kvector: Error reading k-vector", nphases, "kvec", after_keyword(f.line(i)), "RRR");
                return;
            }
            if (!finite({kv[0], kv[1], kv[2]})) {
                refuse("a k-vector that is not finite numbers", nphases, "kvec " + shown({kv[0], kv[1], kv[2]}));
                return;
            }
            for (int c = 1; c <= 3; ++c) ph.kinfo.kv(c, ph.kinfo.nk) = kv[c - 1];
        } else if (word == "qcoeff") {
            if (ph.kinfo.nk == 0) {
                fail("read_phase: Q-coefficients cannot be specified before k-vectors.");
                return;
            }
            if (!coeff_allocated) {
                ph.kinfo.q_coeff = Matrix<int32_t>(ph.kinfo.nk, Ombrix_Max_Qsets);
                coeff_allocated = true;
            }
            ++ph.kinfo.nq;
            std::vector<int32_t> c;
            if (!get_coeff(i, ph.kinfo.nk, c)) {
                unread("get_coeff: Error reading q-coefficient", nphases, "qcoeff", after_keyword(f.line(i)),
                       std::string(static_cast<std::size_t>(ph.kinfo.nk), 'N'));
                return;
            }
            for (int r = 1; r <= ph.kinfo.nk; ++r) ph.kinfo.q_coeff(r, ph.kinfo.nq) = c[static_cast<std::size_t>(r - 1)];
        }
    }
    if (open) fail("read_phase: Phase " + std::to_string(nphases) + " not closed by end_phase" + glued.of("end_phase"));
}

void get_phase(int32_t& nphases, OMBRIX_PHASES& phases) {
    Ombrix_Crystal_File = FILE_TYPE{};
    bool found = false;
    // the first crystal_file line is read: later lines naming other files are said
    Keyword_Repeats repeats;
    for (int32_t i = 1; i <= Ombrix_Job_File.line_count; ++i)
        if (const std::string& line = Ombrix_Job_File.line(i); keyword_is(line, "crystal_file"))
            repeats.Note_Text("crystal_file", static_cast<std::size_t>(i), line,
                              List_Name_Value(Ombrix_Keyword_Values(line)));
    for (const std::string& note : repeats.Notes(Ombrix_Job_File.file_name, {"crystal_file"}))
        std::cout << "      " << note << '\n';
    for (int32_t i = 1; i <= Ombrix_Job_File.line_count && !found; ++i) {
        const std::string& line = Ombrix_Job_File.line(i);
        if (!keyword_is(line, "crystal_file")) continue;
        std::string name = List_Name_Value(Ombrix_Keyword_Values(line));
        const std::string problem = Input_File_Problem(name);
        if (!problem.empty()) {
            fail("get_phase: Crystal file " + name + " " + problem + List_Name_Comment_Note(name));
            return;
        }
        Clear_Error();
        Ombrix_Crystal_File = Read_File(name);
        Clear_Error();
        found = true;
    }
    bool any_phase = false;
    for (int32_t i = 1; i <= Ombrix_Crystal_File.line_count; ++i)
        if (first_word(Ombrix_Crystal_File.line(i)) == "phase") any_phase = true;
    if (any_phase) {
        read_phase(nphases, phases);
        if (Ombrix_Program_Error.flag) return;
    }
    // The file that should have held a phase is named: the crystal file when
    // one was read, else the job file.
    if (nphases == 0 && found) {
        const std::string glued = Glued_Keyword_Note("phase", Ombrix_Crystal_File);
        fail("get_phase: No phase specified in the crystal file " + Ombrix_Crystal_File.file_name +
             (glued.empty() ? std::string() : " (" + glued + ")"));
    }
    else if (nphases == 0)
        fail("get_phase: No phase specified in the VTL file " + Ombrix_Job_File.file_name + job_glued_note("crystal_file"));
}

void write_phase_info(std::ostream& out, const OMBRIX_PHASES& phases, int32_t nphases) {
    for (int32_t n = 1; n <= nphases && n <= Ombrix_Max_Phases; ++n) {
        const OMBRIX_PHASE_TYPE& ph = phases[static_cast<std::size_t>(n - 1)];
        out << Fmt("(6x,a,1x,i2,a1)", "Phase", n, ":") << '\n';
        out << Fmt("(8x,a,1x,a)", "Space group:", ph.spg ? ph.spg->spg_symb : std::string()) << '\n';
        out << Fmt_Listing("(8x,a,6f8.4)", "Crystal cell:", ph.cell.cell, ph.cell.ang) << '\n';
        for (int32_t d = 1; d <= ph.ndom; ++d) {
            const Mat3& ub = ph.ub[static_cast<std::size_t>(d - 1)];
            out << Fmt("(8x,a,1x,i2,a1)", "Domain", d, ":") << '\n';
            out << Fmt_Listing("(10x,a10,3f12.6)", "UB-matrix:", ub[0]) << '\n';
            out << Fmt_Listing("(20x,3f12.6)", ub[1]) << '\n';
            out << Fmt_Listing("(20x,3f12.6)", ub[2]) << '\n';
        }
        if (ph.nprop > 0) {
            out << Fmt("(8x,a)", "Propagation vectors:") << '\n';
            for (int32_t m = 1; m <= ph.nprop; ++m)
                out << Fmt_Listing(m < 10 ? "(10x,a2,i1,a1,3f7.3)" : "(10x,a2,i2,a1,3f7.3)", "K_", m, ":",
                           ph.prop[static_cast<std::size_t>(m - 1)])
                    << '\n';
        }
    }
}

}  // namespace vtlo
