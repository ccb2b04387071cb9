// Scan records for the writer tests, made as the reader makes them, every
// field it fills set to a distinct value, and the record the reader must give
// back from the written file.
//
// A case is a text of options "key=value,key=value" (unknown keys are an
// error):
//   inst      record's instrument_name ("" blank; default "D19x")
//   cur       Current_Instrm.name (default "CUR9")
//   curord    Current_Instrm.data_ordering (default "toprightrowmajor")
//   table     1 a scan with its table of scanned variables, 0 a virtual detector
//   geom      NB, 4C, MT or ??
//   raw       1: written and read back as raw counts
//   nf nz nx  frames and pixels (default 5, 3, 4)
//   ord       record's data_ordering (default "bottomleftrowmajor"; "" blank)
//   blank     1: user, local contact, end time and experiment id empty
//   ub        1: an orientation matrix (is_ub)
//   move      rows that move: omega, omega+gamma, gamma+2theta, phi, chi,
//             gamma, psi, nu, canne, phi+chi or none
//   extra     rows psi, canne, nu, 2theta flagged (1) or not (0)
//   timef total monitor   1: the array is there (table scans)
//   seed      distinct values per case
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

#include "HDF5/nexus_mod.h"
#include "foundation/vtlo_strings.h"

namespace vtlo_test {

struct Write_Case {
    std::map<std::string, std::string> opt;
    std::string get(const std::string& k) const { return opt.at(k); }
    int num(const std::string& k) const { return std::stoi(opt.at(k)); }
    bool on(const std::string& k) const { return opt.at(k) == "1"; }
};

inline Write_Case Parse_Case(const std::string& text) {
    Write_Case c;
    c.opt = {{"inst", "D19x"}, {"cur", "CUR9"},  {"curord", "toprightrowmajor"}, {"table", "1"},
             {"geom", "4C"},   {"raw", "0"},     {"nf", "5"},  {"nz", "3"},       {"nx", "4"},
             {"ord", "bottomleftrowmajor"},      {"blank", "0"},  {"ub", "1"},    {"move", "omega"},
             {"extra", "1"},   {"timef", "1"},   {"total", "1"},  {"monitor", "1"}, {"seed", "1"}};
    std::size_t a = 0;
    while (a < text.size()) {
        std::size_t b = text.find(',', a);
        if (b == std::string::npos) b = text.size();
        const std::string item = text.substr(a, b - a);
        const std::size_t eq = item.find('=');
        if (eq == std::string::npos || c.opt.count(item.substr(0, eq)) == 0)
            throw std::invalid_argument("bad case option: " + item);
        c.opt[item.substr(0, eq)] = item.substr(eq + 1);
        a = b + 1;
    }
    return c;
}

// Sets Current_Instrm's name and data ordering of the case.
inline void Set_Current(const Write_Case& c) {
    vtlo::Current_Instrm.name = c.get("cur");
    vtlo::Current_Instrm.data_ordering = c.get("curord");
}

inline bool Moves(const std::string& move, const char* row) {
    const std::string r(row);
    std::size_t a = 0;
    while (a <= move.size()) {
        std::size_t b = move.find('+', a);
        if (b == std::string::npos) b = move.size();
        if (move.substr(a, b - a) == r) return true;
        a = b + 1;
    }
    return false;
}

inline vtlo::NEXUS_TYPE Make_Record(const Write_Case& c) {
    using vtlo::NEXUS_TYPE;
    const int nf = c.num("nf"), nz = c.num("nz"), nx = c.num("nx"), s = c.num("seed");
    NEXUS_TYPE n;
    vtlo::INITIALIZE_NEXUS(n);
    n.nz = nz;
    n.nx = nx;
    n.nframes = nf;
    n.npixels = nz * nx;
    n.numor = 500000 + s;
    n.wave = 1.25f + 0.001f * s;
    n.setp_temp = 10.5f + s;
    n.reg_temp = 11.25f + s;
    n.temperature = 9.75f + s;
    n.magnetic_field = 0.125f * s + 0.5f;
    n.hkl = {1.5f + s, -2.25f, 3.75f};
    n.is_ub = c.on("ub");
    if (n.is_ub) n.ub = {{{0.01f * s, 0.125f, -0.25f}, {0.375f, -0.5f, 0.0625f}, {0.75f, 0.875f, -1.5f}}};
    n.instrument_name = c.get("inst");
    n.data_ordering = c.get("ord");
    n.geometry = c.get("geom");
    if (!c.on("blank")) {
        n.user = "User " + std::to_string(s) + " Smith";
        n.local_contact = "Contact " + std::to_string(s);
        n.end_time = "19-Dec-2026 1" + std::to_string(s % 10) + ":02:03";
        n.experiment_id = "EXP-" + std::to_string(7 * s);
    }
    n.filename = "scan_" + std::to_string(s) + ".nxs";
    n.filcod = "scan_" + std::to_string(s);
    n.source = "oxn";
    n.counts.allocate({nz, nx, nf});
    for (int f = 1; f <= nf; ++f)
        for (int x = 1; x <= nx; ++x)
            for (int z = 1; z <= nz; ++z) n.counts(z, x, f) = (s * 1000003 + f * 7919 + x * 131 + z * 17) % 99991;
    n.angles.allocate({8, nf});
    if (c.on("table")) {
        static const char* const rows[8] = {"phi", "chi", "omega", "gamma", "psi", "canne", "nu", "2theta"};
        const std::string move = c.get("move");
        bool flagged[8] = {true, true, true, true, c.on("extra"), c.on("extra"), c.on("extra"), c.on("extra")};
        // the reader's canne comes from the table only: a flagged canne row is in it
        std::array<int32_t, 8> moving{};
        for (int r = 1; r <= 8; ++r) {
            if (!flagged[r - 1]) continue;
            const bool m = Moves(move, rows[r - 1]);
            for (int f = 1; f <= nf; ++f)
                n.angles(r, f) = 10.0f * r + 0.5f * s + (m ? 0.25f * static_cast<float>(f - 1) : 0.0f) +
                                 (m ? 0.0f : 0.001f * static_cast<float>(f % 2));
            if (m && nf > 1 && std::fabs(n.angles(r, nf) - n.angles(r, 1)) > 0.01f) moving[r - 1] = 1;
        }
        n.is_phi = n.is_chi = n.is_omega = n.is_gamma = true;
        n.is_psi = n.is_canne = n.is_nu = n.is_tth = c.on("extra");
        if (c.on("monitor")) {
            n.monitor.allocate({nf});
            for (int f = 1; f <= nf; ++f) n.monitor(f) = 10000.0f + 3.0f * f + s;
            n.is_monitor = true;
        }
        if (c.on("timef")) {
            n.timef.allocate({nf});
            for (int f = 1; f <= nf; ++f) n.timef(f) = 0.5f + 0.125f * f;
            n.is_timef = true;
        }
        if (c.on("total")) {
            n.total_counts.allocate({nf});
            for (int f = 1; f <= nf; ++f) n.total_counts(f) = 2000.0f + 11.0f * f;
            n.is_total_counts = true;
        }
        vtlo::SET_SCAN_TYPE(n, moving);
    } else {
        n.is_virtual = true;
        n.virtual_cgap = 2.5f + 0.25f * s;
        for (int f = 1; f <= nf; ++f) {
            n.angles(4, f) = 33.5f + s;
            n.angles(7, f) = -4.25f + s;
        }
        if (c.on("monitor")) {
            n.monitor.allocate({1});
            n.monitor(1) = 77777.0f + s;
            n.is_monitor = true;
        }
    }
    return n;
}

// The record the reader gives back from the file written of `written`: the
// file's name, code, source and pixel count; the instrument name used, lower
// case; the data ordering used, normalised, or "unknown"; and, for a table,
// the flags of the rows written set (omega, gamma, chi and phi are always in
// the table, and nu of the first frame is written as nu/value).
inline vtlo::NEXUS_TYPE Expected_Readback(const vtlo::NEXUS_TYPE& written, const std::string& path) {
    vtlo::NEXUS_TYPE e = written;
    e.filename = path;
    e.filcod = vtlo::Nexus_File_Code(path);
    e.source = "oxn";
    e.npixels = written.nz * written.nx;
    const std::string used = vtlo::Is_Blank(written.instrument_name) ? vtlo::Current_Instrm.name : written.instrument_name;
    e.instrument_name = vtlo::Lower_Case(used);
    const std::string ord = vtlo::Is_Blank(written.data_ordering) ? vtlo::Current_Instrm.data_ordering
                                                                  : written.data_ordering;
    const std::string t(vtlo::Trim_Right(ord));
    e.data_ordering = t.empty() || t == "unknown" ? "unknown" : vtlo::SET_DATA_ORDERING(vtlo::Lower_Case(t));
    if (!written.is_virtual) {
        e.is_phi = e.is_chi = e.is_omega = e.is_gamma = e.is_nu = true;
    }
    if (e.geometry != "NB" && e.geometry != "4C" && e.geometry != "MT") e.geometry = "??";
    return e;
}

}  // namespace vtlo_test
