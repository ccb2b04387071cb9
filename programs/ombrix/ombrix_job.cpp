// Job file of Ombrix: <name>.vtl into the job record. Every reader runs over
// all lines of the job file and acts on its own keywords only, so keywords
// may stand in any order; a line no reader knows is ignored.
#include "programs/ombrix/ombrix_job.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <limits>
#include <map>

#include "HDF5/nexus_mod.h"
#include "foundation/vtlo_globals.h"
#include "foundation/vtlo_strings.h"
#include "geometry/vtlo_sxtal_geom.h"
#include "instruments/vtlo_oxn_instrm_data.h"
#include "programs/ombrix/ombrix_phases.h"
#include "programs/ombrix/ombrix_predict.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_listread.h"
#include "runtime/vtlo_platform.h"

namespace vtlo {

FILE_TYPE Ombrix_Job_File;

namespace {

void warn(std::string_view text) { std::cout << "      " << text << '\n'; }

int32_t job_lines() { return Ombrix_Job_File.line_count; }
const std::string& job_line(int32_t i) { return Ombrix_Job_File.line(i); }

// The rest of a line after its first word, without surrounding blanks.
std::string rest_after_word(std::string_view line) {
    std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos) return "";
    return std::string(Trim_Both(line.substr(blank + 1)));
}

// Reads the values after the keyword of a line; true when all were read.
template <class... T>
bool read_values(std::string_view line, T&... items) {
    std::string kw;
    return List_Read(line, kw, items...).ok();
}

// The keyword and the first n values of a line as they are written there,
// one blank between them: how a warning names a value it refuses.
std::string as_written(std::string_view line, std::size_t n) {
    const std::string_view kw = line.substr(0, line.find(' '));
    return Lower_Case(kw) + " " + Fmt_As_Written(rest_after_word(line), n);
}

// The shortest text that gives v back, with a decimal point ("100000.0").
std::string real_text(float v) {
    char buf[64];
    const float a = std::fabs(v);
    const auto res = a >= 1.0e-4f && a < 1.0e7f ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed)
                                                : std::to_chars(buf, buf + sizeof buf, v);
    std::string t(buf, res.ptr);
    if (std::isfinite(v) && t.find_first_of(".e") == std::string::npos) t += ".0";
    return t;
}

// v with four decimals ("0.8333").
std::string fixed_text(float v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", static_cast<double>(v));
    return buf;
}

// The end of the warning for a value refused: what the field keeps instead,
// its default or the value of an earlier line of the keyword.
std::string kept(const std::string& values, bool is_default) {
    return std::string(is_default ? ": default " : ": ") + values + " used";
}

}  // namespace

void get_keyword(std::string_view line, std::string& word, int32_t& length, std::size_t capacity) {
    if (line.empty() || line[0] == ' ' || line[0] == '!') {
        length = -1;
        return;
    }
    std::string low = Lower_Case(line);
    std::size_t blank = low.find(' ');
    if (blank == std::string::npos) {
        low.resize(capacity, ' ');
        word = low;
        length = static_cast<int32_t>(capacity);
    } else {
        word = low.substr(0, blank);
        length = static_cast<int32_t>(blank);
    }
}

bool keyword_is(std::string_view line, std::string_view kw, std::size_t capacity) {
    std::string word;
    int32_t length = 0;
    get_keyword(line, word, length, capacity);
    if (length < 0) return false;
    std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(length), word.size());
    return Trim_Right(std::string_view(word).substr(0, n)) == kw;
}

void get_vtl_filecod(const std::vector<std::string>& args, OMBRIX_VTL_TYPE& vtl) {
    if (args.empty()) {
        Ombrix_Program_Error.set("get_vtl_filecod: Ombrix requires the name of a VTL file as argument.");
        return;
    }
    vtl.filecod = args[0];
    std::size_t at = vtl.filecod.rfind(".vtl");
    if (at != std::string::npos) vtl.filecod.resize(at);
}

void get_instrument(OMBRIX_VTL_TYPE& vtl) {
    for (int32_t i = 1; i <= job_lines(); ++i) {
        const std::string& line = job_line(i);
        if (!keyword_is(line, "instrument_file")) continue;
        std::string name = rest_after_word(line);
        const std::string problem = Input_File_Problem(name);
        if (!problem.empty()) {
            Ombrix_Program_Error.set("get_instrument: Instrument file " + std::string(Trim_Right(name)) + " " + problem);
            return;
        }
        Clear_Error();
        Read_Current_Instrm(name);
        if (Lib_Error.ierr != 0) {
            Ombrix_Program_Error.set("get_instrument: " + std::string(Trim_Right(Lib_Error.msg)));
            return;
        }
        vtl.instrument_file = name;
        Current_Instrm.det_offsets[0] *= Current_Instrm.cathode_gap;
        Current_Instrm.det_offsets[2] *= Current_Instrm.anode_gap;
    }
    if (vtl.instrument_file.empty()) {
        Ombrix_Program_Error.set("get_instrument: No instrument file specified in the VTL file " +
                                 Ombrix_Job_File.file_name);
        return;
    }
    // Predicted pixels come from the flat or cylindrical detector conversion:
    // another detector kind would leave every position unset, and a distance
    // or pixel size that is not above 0 would place no reflection on it.
    if (const std::string bad = Detector_Problem(Current_Instrm, vtl.instrument_file); !bad.empty())
        Ombrix_Program_Error.set("get_instrument: " + bad);
}

void get_area(OMBRIX_VTL_TYPE& vtl) {
    const int32_t nh = Current_Instrm.nx, nv = Current_Instrm.nz;
    vtl.Xmin = 1;
    vtl.Xmax = nh;
    vtl.Zmin = 1;
    vtl.Zmax = nv;
    for (int32_t i = 1; i <= job_lines(); ++i) {
        std::string line(Trim_Left(job_line(i)));
        if (!keyword_is(line, "area")) continue;
        int32_t zmin = 1, zmax = nv, xmin = 1, xmax = nh;
        if (read_values(line, zmin, zmax, xmin, xmax)) {
            zmin = std::max(zmin, 1);
            zmax = std::min(zmax, nv);
            xmin = std::max(xmin, 1);
            xmax = std::min(xmax, nh);
            // An area whose first pixel lies beyond its last, in either
            // direction once cut to the detector, holds no pixel: every
            // reflection would fall outside it.
            if (zmin > zmax || xmin > xmax) {
                warn(as_written(line, 4) + " holds no pixel of the detector" +
                     kept(std::to_string(vtl.Zmin) + " " + std::to_string(vtl.Zmax) + " " + std::to_string(vtl.Xmin) +
                              " " + std::to_string(vtl.Xmax),
                          true));
            } else {
                vtl.Zmin = zmin;
                vtl.Zmax = zmax;
                vtl.Xmin = xmin;
                vtl.Xmax = xmax;
            }
        } else {
            warn("Error reading detector area. Default value will be used.");
        }
        break;
    }
}

void get_method(OMBRIX_VTL_TYPE& vtl) {
    vtl.method = "box";
    for (int32_t i = 1; i <= job_lines(); ++i) {
        std::string line(Trim_Left(job_line(i)));
        if (keyword_is(line, "method")) {
            vtl.method = Lower_Case(rest_after_word(line));
            if (vtl.method.size() > 20) vtl.method = std::string(Trim_Right(vtl.method.substr(0, 20)));
        }
        std::string m3 = vtl.method.substr(0, std::min<std::size_t>(3, vtl.method.size()));
        if (m3 != "box" && m3 != "ell" && m3 != "pro") {
            warn("Unknown integration method. Default integration method (box) will be used.");
            vtl.method = "box";
        }
    }
}

namespace {

bool read_box(int32_t line_index, std::array<int32_t, 3>& box, bool& set, std::string_view warning) {
    std::string line(Trim_Both(job_line(line_index)));
    std::array<int32_t, 3> b = box;
    if (!read_values(line, b[0], b[1], b[2])) {
        warn(warning);
        return false;
    }
    box = b;
    set = b[0] > 0 && b[1] > 0 && b[2] > 0;
    return true;
}

}  // namespace

void get_test_box(int32_t line_index, OMBRIX_VTL_TYPE& vtl) {
    read_box(line_index, vtl.test_box, vtl.test_box_set, "Error reading test box. Default values will be used.");
}

void get_weak_box(int32_t line_index, OMBRIX_VTL_TYPE& vtl) {
    read_box(line_index, vtl.weak_box, vtl.weak_box_set, "Error reading weak box. Default values will be used.");
}

void get_user_hkl(OMBRIX_VTL_TYPE& vtl) {
    const std::string problem = Input_File_Problem("user.hkl");
    if (problem.empty())
        vtl.user_hkl = true;
    else
        warn("Warning! File user.hkl " + problem + ".");
}

void get_parameters(OMBRIX_VTL_TYPE& vtl) {
    vtl.max_iter = 5;
    vtl.Size = 20;
    vtl.fex_p = 1.1f;
    vtl.fex_b = 1.2f;
    vtl.dmask = 50.0f;
    vtl.overlap = 9.0f;
    vtl.Nsigma = 5.0f;
    vtl.Signoi = 2.0f;
    vtl.srang = {0.0f, 1.0f};
    vtl.stl_limit = 1.0f;
    vtl.monitor = 100000.0f;
    vtl.use_library = true;
    vtl.append = vtl.integrate = vtl.library_named = false;
    vtl.test_box_set = vtl.weak_box_set = vtl.user_hkl = false;

    // One real; a value that is no finite number, or (positive) not above 0,
    // is refused.
    auto one_real = [](const std::string& line, float& field, std::string_view warning, float fallback,
                       bool positive) {
        float v = field;
        if (!read_values(line, v))
            warn(warning);
        else if (!std::isfinite(v) || (positive && !(v > 0.0f)))
            warn(as_written(line, 1) + (positive && !(v > 0.0f) ? " must be positive" : " must be finite") +
                 kept(real_text(field), field == fallback));
        else
            field = v;
    };

    // What the instrument's wavelength reaches (0: each scan gives its own).
    const float reach = Ombrix_Reach();
    const std::string reach_text = fixed_text(reach);
    const std::string wave_text = fixed_text(Current_Instrm.wave);
    std::string srang_line;  // the srang line that stands, as written

    for (int32_t i = 1; i <= job_lines(); ++i) {
        std::string line(Trim_Both(job_line(i)));
        std::string word;
        int32_t length = 0;
        get_keyword(line, word, length, 100);
        if (length < 0) continue;
        std::string kw(Trim_Right(std::string_view(word).substr(0, std::min<std::size_t>(length, word.size()))));
        if (kw == "append") {
            vtl.append = true;
        } else if (kw == "dmask") {
            one_real(line, vtl.dmask, "Error reading dmask. Default value will be used.", 50.0f, false);
        } else if (kw == "fex_b") {
            one_real(line, vtl.fex_b, "Error reading fex_b. Default value will be used.", 1.2f, true);
        } else if (kw == "fex_p") {
            one_real(line, vtl.fex_p, "Error reading fex_p. Default value will be used.", 1.1f, true);
        } else if (kw == "library") {
            vtl.library_named = true;
            vtl.library_file = line.size() > 7 ? std::string(Trim_Both(std::string_view(line).substr(7))) : "";
        } else if (kw == "integrate") {
            vtl.integrate = true;
        } else if (kw == "monitor") {
            // Intensities are scaled by the monitor: none at or below 0 (or
            // not a number) gives a result.
            one_real(line, vtl.monitor, "Error reading monitor. Default value will be used.", 100000.0f, true);
        } else if (kw == "overlap") {
            float v = std::sqrt(vtl.overlap);
            if (!read_values(line, v))
                warn("Error reading overlap. Default value will be used.");
            else if (!std::isfinite(v))
                warn(as_written(line, 1) + " must be finite" +
                     kept(real_text(std::sqrt(vtl.overlap)), vtl.overlap == 9.0f));
            else
                vtl.overlap = v * v;
        } else if (kw == "srang") {
            float a = vtl.srang[0], b = vtl.srang[1];
            if (!read_values(line, a, b)) {
                warn("Error reading srang. Default value will be used.");
                continue;
            }
            // A range that lists no reflection: negative, inverted or empty,
            // or wholly beyond what the instrument's wavelength reaches.
            std::string why;
            if (!std::isfinite(a) || !std::isfinite(b))
                why = " must be finite";
            else if (a < 0.0f)
                why = " must not be negative";
            else if (!(a < b))
                why = " must give its smallest value below its largest";
            else if (reach > 0.0f && a >= reach)
                why = " starts beyond " + reach_text + ", the largest sin(theta)/lambda the wavelength " +
                      wave_text + " reaches";
            if (why.empty()) {
                vtl.srang = {a, b};
                srang_line = as_written(line, 2);
            } else {
                warn(as_written(line, 2) + why +
                     kept(real_text(vtl.srang[0]) + " " + real_text(vtl.srang[1]),
                          vtl.srang[0] == 0.0f && vtl.srang[1] == 1.0f));
            }
        } else if (kw == "strong") {
            float ns = vtl.Nsigma, sn = vtl.Signoi;
            int32_t sz = vtl.Size;
            if (!read_values(line, ns, sz, sn)) {
                warn("Error reading strong parameters. Default values will be used.");
            } else if (!(ns >= 0.0f) || !std::isfinite(ns) || !std::isfinite(sn)) {
                // The strong test's threshold lies Nsigma deviations above
                // the background: below it, every reflection tests strong.
                warn(as_written(line, 3) + (ns >= 0.0f ? " must be finite" : " must have an Nsigma not below 0") +
                     kept(real_text(vtl.Nsigma) + " " + std::to_string(vtl.Size) + " " + real_text(vtl.Signoi),
                          vtl.Nsigma == 5.0f && vtl.Size == 20 && vtl.Signoi == 2.0f));
            } else {
                vtl.Nsigma = ns;
                vtl.Size = sz;
                vtl.Signoi = sn;
            }
        } else if (kw == "test_box") {
            get_test_box(i, vtl);
        } else if (kw == "weak_box") {
            get_weak_box(i, vtl);
        } else if (kw == "user_hkl") {
            get_user_hkl(vtl);
        } else if (kw == "nolib") {
            vtl.use_library = false;
        }
    }
    // A range that goes beyond what the wavelength reaches is listed up to
    // the reach alone (see Ombrix_List_Limit), and the user is told.
    if (!srang_line.empty() && reach > 0.0f && vtl.srang[1] > reach)
        warn(srang_line + " goes beyond " + reach_text + ", the largest sin(theta)/lambda the wavelength " +
             wave_text + " reaches: reflections are listed up to " + reach_text);
    get_scans(vtl);
}

void get_scans(OMBRIX_VTL_TYPE& vtl) {
    const std::string read_error = "get_scans: Error reading numors";
    bool block_read = false;
    std::vector<std::string> words(20);
    int32_t nw = 0;
    for (int32_t i = 1; i <= job_lines(); ++i) {
        std::string line(Trim_Left(job_line(i)));
        if (line.empty() || line[0] == '!' || line[0] == '#') continue;
        std::size_t bang = line.find('!');
        if (bang != std::string::npos) line.resize(bang);
        for (auto& w : words) w.clear();
        Get_Words(line, words, nw);
        if (nw < 1 || Lower_Case(words[0]) != "scans") continue;
        if (block_read) {
            Ombrix_Program_Error.set("get_scans: More than one scans block in the VTL file");
            return;
        }
        block_read = true;
        int32_t n = 0;
        if (nw < 2 || !List_Read(words[1], n).ok()) {
            Ombrix_Program_Error.set(read_error);
            return;
        }
        // The list is the n lines after this one: a count beyond the lines
        // left is refused before anything is stored.
        if (n > job_lines() - i) {
            Ombrix_Program_Error.set(read_error);
            return;
        }
        vtl.nscans = n;
        vtl.scan_files.clear();
        vtl.scan_files.reserve(static_cast<std::size_t>(std::max(n, 0)));
        for (int32_t k = 1; k <= n; ++k) {
            std::string entry(Trim_Left(job_line(i + k)));
            for (auto& w : words) w.clear();
            nw = 0;
            if (!entry.empty()) Get_Words(entry, words, nw);
            if (entry.empty() || nw < 1) {
                Ombrix_Program_Error.set(read_error);
                return;
            }
            vtl.scan_files.push_back(words[0]);
        }
        i += std::max(n, 0);
    }
    Clear_Error();

    // Per-scan output files are named by the file code the reader gives the
    // scan: two entries with one code would write over each other's files.
    std::map<std::string, std::size_t> seen;
    for (std::size_t k = 0; k < vtl.scan_files.size(); ++k) {
        std::string code = Nexus_File_Code(vtl.scan_files[k]);
        auto [it, fresh] = seen.emplace(code, k);
        if (!fresh) {
            Ombrix_Program_Error.set("get_scans: Scans " + vtl.scan_files[it->second] + " and " +
                                     vtl.scan_files[k] + " have the same file code " + code);
            return;
        }
    }
}

void read_vtl(const std::vector<std::string>& args, OMBRIX_VTL_TYPE& vtl, OMBRIX_PHASES& phases) {
    get_vtl_filecod(args, vtl);
    if (Ombrix_Program_Error.flag) return;
    const std::string job = std::string(Trim_Right(vtl.filecod)) + ".vtl";
    const std::string problem = Input_File_Problem(job);
    if (!problem.empty()) {
        Ombrix_Program_Error.set("read_vtl: VTL file " + job + " " + problem);
        return;
    }
    Clear_Error();
    Ombrix_Job_File = Read_File(job);
    Clear_Error();
    get_instrument(vtl);
    if (Ombrix_Program_Error.flag) return;
    Set_PSD_Parameters();
    get_phase(vtl.nphases, phases);
    if (Ombrix_Program_Error.flag) return;
    get_area(vtl);
    get_method(vtl);
    get_parameters(vtl);
    // The lists are made before any scan is read. Where the instrument gives
    // the wavelength they end where it reaches; where each scan brings its
    // own, nothing cuts them, and a range that would ask more reflections
    // than a list may hold stops here, before any is allocated.
    if (Ombrix_Program_Error.flag || vtl.user_hkl || Ombrix_Reach() > 0.0f) return;
    for (int32_t p = 0; p < vtl.nphases && p < Ombrix_Max_Phases; ++p) {
        const OMBRIX_PHASE_TYPE& ph = phases[static_cast<std::size_t>(p)];
        const int32_t n = Get_Max_Num_Refl(Ombrix_List_Limit(vtl, ph), ph.cell.vol, vtl.srang[0]);
        if (n <= Ombrix_Max_Listed) continue;
        Ombrix_Program_Error.set("read_vtl: srang " + real_text(vtl.srang[0]) + " " + real_text(vtl.srang[1]) +
                                 (n == std::numeric_limits<int32_t>::max() ? " asks for more than " : " asks for about ") +
                                 std::to_string(n) + " reflections of phase " +
                                 std::to_string(p + 1) + ", more than the " + std::to_string(Ombrix_Max_Listed) +
                                 " a list may hold where the wavelength comes from each scan: give a smaller "
                                 "largest sin(theta)/lambda");
        return;
    }
}

}  // namespace vtlo
