// Test driver of the Ombrix modules for the Python tests; prints JSON.
//   ombrix_tool job <job>              the job record and the phases after read_vtl
//   ombrix_tool load <instrument> <scan>  one scan loaded and its offsets applied
//   ombrix_tool predict <job>          every scan of the job predicted
//   ombrix_tool groups                 each line of standard input a crystal
//                                      file's generator line: the group
//                                      get_group sets from it, or its error
//   ombrix_tool misfits                each line of standard input six cell
//                                      parameters, ";" and a generator line:
//                                      Ombrix_Cell_Misfit of the cell and the
//                                      group, or the group's error
//   ombrix_tool values                 the value keywords of the job as their
//                                      table gives them: keyword, kinds, the
//                                      defaults as a warning names them, the
//                                      warning of a line that does not read
// Run in the folder of the files. Program errors are printed as "error".
#include <array>
#include <cmath>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "programs/ombrix/ombrix_group.h"
#include "programs/ombrix/ombrix_job.h"
#include "programs/ombrix/ombrix_phases.h"
#include "programs/ombrix/ombrix_predict.h"
#include "programs/ombrix/ombrix_scan.h"
#include "symmetry/vtlo_rational.h"

using namespace vtlo;

namespace {

// Gives the string as a JSON literal: a quote or backslash gets a backslash before it, and a
// control character becomes a blank. A line break inside a message therefore never reaches the
// output, which main relies on when it takes the last line as the JSON.
std::string q(const std::string& s) {
    std::string r = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') r += '\\';
        // The cast matters where char is signed: without it the bytes of a UTF-8 letter would be
        // negative, count as below 0x20 and turn into blanks.
        if (static_cast<unsigned char>(c) < 0x20) {
            r += ' ';
            continue;
        }
        r += c;
    }
    return r + "\"";
}

// JSON has no NaN or infinity, so such a value becomes null. Nine significant digits are enough to
// give back the same single-precision number.
std::string num(double v) {
    if (!std::isfinite(v)) return "null";
    std::ostringstream o;
    o.precision(9);
    o << v;
    return o.str();
}

// Takes whatever container a range-for can walk, of whole numbers or reals. Elements pass through
// double and num, so a whole number of more than nine digits is printed rounded: 1234567891 gives
// 1.23456789e+09.
template <class C>
std::string arr(const C& c) {
    std::string r = "[";
    bool first = true;
    for (const auto& v : c) {
        if (!first) r += ",";
        first = false;
        r += num(static_cast<double>(v));
    }
    return r + "]";
}

std::string mat(const Mat3& m) { return "[" + arr(m[0]) + "," + arr(m[1]) + "," + arr(m[2]) + "]"; }

// The matrices are counted by ndom, while the propagation vectors are counted by the size of their
// list, with nprop printed beside it for the test to compare.
std::string phase_json(const OMBRIX_PHASE_TYPE& ph) {
    std::string r = "{\"ndom\":" + std::to_string(ph.ndom) + ",\"nprop\":" + std::to_string(ph.nprop);
    r += ",\"ub\":[";
    for (int d = 0; d < ph.ndom; ++d) r += (d ? "," : "") + mat(ph.ub[static_cast<std::size_t>(d)]);
    r += "],\"ubinv\":[";
    for (int d = 0; d < ph.ndom; ++d) r += (d ? "," : "") + mat(ph.ubinv[static_cast<std::size_t>(d)]);
    r += "],\"prop\":[";
    for (std::size_t k = 0; k < ph.prop.size(); ++k) r += (k ? "," : "") + arr(ph.prop[k]);
    r += "],\"cell\":" + arr(ph.cell.cell) + ",\"ang\":" + arr(ph.cell.ang);
    // A phase may hold no group; its group keys are then absent from the object, not null.
    if (ph.spg) {
        r += ",\"spg_lat\":" + q(ph.spg->spg_lat) + ",\"spg_symb\":" + q(ph.spg->spg_symb) +
             ",\"multip\":" + std::to_string(ph.spg->multip) + ",\"bns_num\":" + q(ph.spg->bns_num) +
             ",\"uni_num\":" + q(ph.spg->uni_num) + ",\"bns_symb\":" + q(ph.spg->bns_symb) +
             ",\"kind\":" + q(Group_Kind_Name(*ph.spg));
    }
    r += ",\"nref\":" + std::to_string(ph.reflections.nref);
    r += ",\"hkl\":[";
    // ref counts the reflections from 1, unlike the containers above.
    for (int i = 1; i <= ph.reflections.nref; ++i) r += (i > 1 ? "," : "") + arr(ph.reflections.ref(i).h);
    r += "]}";
    return r;
}

std::string reflection_json(const TYPE_OMBRIX_REFLECTION& r) {
    return "{\"phase\":" + std::to_string(r.phase_index) + ",\"domain\":" + std::to_string(r.domain_index) +
           ",\"hkl\":" + arr(r.refl_hkl) + ",\"gamma\":" + num(r.gamma_calc) + ",\"omega\":" + num(r.omega_calc) +
           ",\"nu\":" + num(r.nu_calc) + ",\"tth\":" + num(r.tth_calc) + ",\"gamma_det\":" + num(r.gamma_det) +
           ",\"nu_det\":" + num(r.nu_det) + ",\"chi\":" + num(r.chi_scan) + ",\"phi\":" + num(r.phi_scan) +
           ",\"z\":" + num(r.z_calc) + ",\"x\":" + num(r.x_calc) + ",\"x_mm\":" + num(r.x_mm) +
           ",\"z_mm\":" + num(r.z_mm) + ",\"frame\":" + num(r.frame_calc) + ",\"centre\":" + arr(r.pred_centre) +
           ",\"lorentz\":" + num(r.lorentz) + "}";
}

// Serves both job and predict. An error of the program is a result here: it goes into the JSON and
// the return value is still 0, so a caller has to look at "error" and not at the exit code.
int job(const std::vector<std::string>& args, bool predict) {
    OMBRIX_VTL_TYPE vtl;
    OMBRIX_PHASES phases;
    read_vtl(args, vtl, phases);
    if (Ombrix_Program_Error.flag) {
        std::cout << "{\"error\":" << q(Ombrix_Program_Error.msg) << "}\n";
        return 0;
    }
    std::string r = "{\"error\":null,\"nphases\":" + std::to_string(vtl.nphases) + ",\"phases\":[";
    // Has to come before phase_json, which prints nref and the hkl list of each phase, and before
    // the scans, whose prediction is handed the same phases.
    if (predict) generate_reflection_lists(vtl, phases);
    for (int p = 0; p < vtl.nphases; ++p) r += (p ? "," : "") + phase_json(phases[static_cast<std::size_t>(p)]);
    r += "]";
    if (predict) {
        r += ",\"scans\":[";
        for (std::size_t s = 0; s < vtl.scan_files.size(); ++s) {
            // Each scan is loaded into the same global record, so everything wanted from one scan
            // must be written to r before the next pass.
            load_scan(vtl.scan_files[s], Ombrix_Scan);
            // An instrument wavelength below 0.01 counts as not given, and that of the scan takes
            // its place. The instrument record is global, so a value set here also stands for the
            // scans after it.
            if (Current_Instrm.wave < 0.01f) Current_Instrm.wave = Ombrix_Scan.wave;
            // The comma is written before the error checks, so a failed scan still takes its place
            // in the list and entry s belongs to scan_files[s].
            r += s ? "," : "";
            if (Ombrix_Scan_Error.flag) {
                r += "{\"error\":" + q(Ombrix_Scan_Error.msg) + "}";
                // The flag is shared by all scans; left set, it would make the next one look
                // failed too.
                Ombrix_Scan_Error.clear();
                continue;
            }
            apply_angle_offsets(Ombrix_Scan);
            OMBRIX_REFLIST list;
            compute_scan_reflections(Ombrix_Scan, phases, vtl.nphases, vtl.stl_limit, list, vtl.srang[0]);
            // The prediction reports through the same flag as the loading, so it is tested a
            // second time.
            if (Ombrix_Scan_Error.flag) {
                r += "{\"error\":" + q(Ombrix_Scan_Error.msg) + "}";
                Ombrix_Scan_Error.clear();
                continue;
            }
            r += "{\"error\":null,\"start\":" + num(Ombrix_Scan.scan_start) + ",\"refl\":[";
            for (std::size_t k = 0; k < list.size(); ++k) r += (k ? "," : "") + reflection_json(list[k]);
            r += "]}";
        }
        r += "]";
    }
    std::cout << r << "}\n";
    return 0;
}

int load(const std::string& instrument, const std::string& scan) {
    // Clears what an earlier call may have left, so that ierr below speaks of this instrument file
    // alone.
    Clear_Error();
    Read_Current_Instrm(instrument);
    if (Lib_Error.ierr != 0) {
        // The prefix tells an instrument error from a scan error, which is printed without one.
        std::cout << "{\"error\":" << q("instrument: " + Lib_Error.msg) << "}\n";
        return 0;
    }
    load_scan(scan, Ombrix_Scan);
    if (Ombrix_Scan_Error.flag) {
        std::cout << "{\"error\":" << q(Ombrix_Scan_Error.msg) << "}\n";
        return 0;
    }
    apply_angle_offsets(Ombrix_Scan);
    const NEXUS_TYPE& s = Ombrix_Scan;
    std::cout << "{\"error\":null,\"nz\":" << s.nz << ",\"nx\":" << s.nx << ",\"nframes\":" << s.nframes
              << ",\"scan_type\":" << q(s.scan_type) << ",\"counts\":" << arr(s.counts) << ",\"angles\":" << arr(s.angles)
              << "}\n";
    return 0;
}

// A rational brought into [0, 1), as "n/d" or "n".
std::string fraction(const RATIONAL& r) {
    // Simplified again after the reduction, so that the denominator can be compared with 1: 3/2
    // gives "1/2", -1/4 gives "3/4" and a whole number gives "0".
    const RATIONAL s = Rational_Simplify(Rational_Mod_One(Rational_Simplify(r)));
    return s.denominator == 1 ? std::to_string(s.numerator)
                              : std::to_string(s.numerator) + "/" + std::to_string(s.denominator);
}

// {"groups":[{"error", "numspg", "spg_symb", "ops"}, ...]}: an operator is
// "r11 r12 ... r33/t1 t2 t3" with its translation brought into [0, 1).
int groups() {
    std::string r = "{\"groups\":[", line;
    bool first = true;
    while (std::getline(std::cin, line)) {
        // Builds the record of a crystal file with a single line, so that get_group can be run
        // without a file on disk. Each input line, even an empty one, gives one element, which
        // keeps the results in step with the input.
        Ombrix_Crystal_File = FILE_TYPE{};
        Ombrix_Crystal_File.file_name = "groups";
        Ombrix_Crystal_File.line_count = 1;
        Ombrix_Crystal_File.lines.push_back({line});
        // Without this the error of one line would be reported again for the lines after it.
        Ombrix_Program_Error.clear();
        std::unique_ptr<SPG_TYPE> spg;
        get_group(1, spg);
        r += first ? "{" : ",{";
        first = false;
        if (Ombrix_Program_Error.flag || !spg) {
            r += "\"error\":" + q(Ombrix_Program_Error.msg) + "}";
            continue;
        }
        r += "\"error\":null,\"numspg\":" + std::to_string(spg->numspg) + ",\"spg_symb\":" + q(spg->spg_symb) +
             ",\"ops\":[";
        // Bounded by the operators held as well as by multip, so a shorter list is not read past
        // its end.
        for (int k = 0; k < spg->multip && k < static_cast<int>(spg->op.size()); ++k) {
            const Rational_Matrix& m = spg->op[static_cast<std::size_t>(k)].mat;
            std::string o;
            for (int i = 1; i <= 3; ++i)
                for (int j = 1; j <= 3; ++j) o += (i + j > 2 ? " " : "") + std::to_string(Rational_Nint(m(i, j)));
            o += "/";
            for (int i = 1; i <= 3; ++i) o += (i > 1 ? " " : "") + fraction(m(i, 4));
            r += (k ? "," : "") + q(o);
        }
        r += "]}";
    }
    std::cout << r << "]}\n";
    return 0;
}

// {"misfits":[{"error", "misfit"}, ...]}: misfit "" when the cell has the
// group's metric, else the operator that does not keep it.
int misfits() {
    std::string r = "{\"misfits\":[", line;
    bool first = true;
    while (std::getline(std::cin, line)) {
        const std::size_t semi = line.find(';');
        std::array<float, 6> p{};
        std::istringstream in(line.substr(0, semi));
        // A number that is missing or does not read leaves the stream failed, and the reads after
        // it do nothing. The test of "in" further down catches this: five numbers before the ";"
        // end as "no cell". Reaching the end right after the sixth number is no failure.
        for (float& v : p) in >> v;
        Ombrix_Crystal_File = FILE_TYPE{};
        Ombrix_Crystal_File.file_name = "misfits";
        Ombrix_Crystal_File.line_count = 1;
        // A line without ";" gives an empty generator line. The test is needed because npos + 1
        // wraps to 0, which would pass the whole line on as the generator.
        Ombrix_Crystal_File.lines.push_back({semi == std::string::npos ? std::string() : line.substr(semi + 1)});
        Ombrix_Program_Error.clear();
        std::unique_ptr<SPG_TYPE> spg;
        get_group(1, spg);
        r += first ? "{" : ",{";
        first = false;
        if (Ombrix_Program_Error.flag || !spg || !in) {
            // The group's own error goes first; "no cell" is given only when the error flag is not
            // set.
            r += "\"error\":" + q(Ombrix_Program_Error.flag ? Ombrix_Program_Error.msg : "no cell") + "}";
            continue;
        }
        CELL_G_TYPE cell;
        SET_CRYSTAL_CELL({p[0], p[1], p[2]}, {p[3], p[4], p[5]}, cell);
        r += "\"error\":null,\"misfit\":" + q(Ombrix_Cell_Misfit(cell, *spg)) + "}";
    }
    std::cout << r << "]}\n";
    return 0;
}

// Reads neither a job file nor standard input: the rows come straight from the program's table, in
// its order.
int values() {
    std::string r = "{\"values\":[";
    bool first = true;
    for (const Ombrix_Job_Value& row : Ombrix_Job_Values) {
        if (!first) r += ",";
        first = false;
        r += "{\"keyword\":" + q(std::string(row.keyword)) + ",\"kinds\":" + q(std::string(row.kinds)) +
             ",\"defaults\":" + q(Ombrix_Values_Text(row, row.defaults)) + ",\"unreadable\":" +
             q(std::string(row.unreadable)) + "}";
    }
    std::cout << r << "]}\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> a(argv + 1, argv + argc);
    if (a.empty()) return 2;
    // The modules' messages and the JSON are collected; the JSON (the last
    // line) goes to stdout, the messages before it to stderr.
    std::streambuf* out = std::cout.rdbuf();
    std::ostringstream result;
    // Set before a command runs, so that whatever the modules print to std::cout is caught
    // together with the JSON.
    std::cout.rdbuf(result.rdbuf());
    // Stays 2 when no command matches, or when load does not get exactly two file names; nothing
    // is printed then.
    int rc = 2;
    if (a[0] == "job") rc = job({a.begin() + 1, a.end()}, false);
    if (a[0] == "predict") rc = job({a.begin() + 1, a.end()}, true);
    if (a[0] == "load" && a.size() == 3) rc = load(a[1], a[2]);
    if (a[0] == "groups") rc = groups();
    if (a[0] == "misfits") rc = misfits();
    if (a[0] == "values") rc = values();
    // Must be put back before result goes out of scope, as std::cout would otherwise keep a
    // pointer to a destroyed buffer. It also lets the JSON below reach the real stdout.
    std::cout.rdbuf(out);
    std::string text = result.str();
    // The search starts before the final line break, so it finds the one that ends the last
    // message. With "msg\n{}\n", 7 characters, it starts at 5 and finds 3: "{}\n" is the JSON and
    // "msg\n" goes to stderr. If none is found, the whole text is the JSON.
    std::size_t last = text.rfind('\n', text.size() >= 2 ? text.size() - 2 : 0);
    std::string json = last == std::string::npos ? text : text.substr(last + 1);
    std::cerr << (last == std::string::npos ? "" : text.substr(0, last + 1));
    std::cout << json;
    return rc;
}
