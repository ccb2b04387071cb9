// Drives Identify_Group for the whole-set comparisons with gemmi and spglib.
// One request per line on standard input, one answer line per request:
//   H <hall>      the group of a Hall symbol (Get_Generators_from_Hall, then
//                 Set_Group_From_Generators)
//   T <row>       the group of the Hall symbol of row 1..612 of the settings table
//   G <gens>      the group of a generator text (Set_Group_From_Gen_String)
//   O <ops>       the group of an operator list ("x,y,z,+1;-x,-y,z,-1;..."),
//                 every operator given as a generator
// Answer fields, separated by " | ":
//   build ierr | ierr | msg | numspg | numshu | pg | laue | crystalsys |
//   spg_lat | bns_num | bns_symb | og_num | og_symb | uni | uni_num |
//   mat2std_shu | mat_from_std | operators joined by ";" | what
//   Identify_Group wrote on standard output ("\n" written as "~")
// Text fields are written whole between square brackets, so their blanks
// can be checked. With the argument "magnetic" it prints instead, for the
// database groups n = 1..1651: n | BNS_to_OG(n) | generators of that record.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "symmetry/vtlo_gspacegroups.h"
#include "symmetry/vtlo_magnetic_spg_table.h"
#include "symmetry/vtlo_spg_tables.h"

using namespace vtlo;

namespace {

std::string join(const std::vector<std::string>& v, const char* sep) {
    std::string out;
    for (std::size_t i = 0; i < v.size(); ++i) out += (i ? sep : "") + v[i];
    return out;
}

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) out.push_back(cur);
    return out;
}

std::string br(const std::string& s) { return "[" + s + "]"; }

// Runs Identify_Group with standard output sent to a temporary file and
// returns what was written there.
std::string identify_captured(SPG_TYPE& g) {
    std::fflush(stdout);
    char name[] = "/tmp/vtlo_identify_XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) {
        Identify_Group(g);
        return "(no capture)";
    }
    unlink(name);
    const int saved = dup(1);
    dup2(fd, 1);
    Identify_Group(g);
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::string out;
    lseek(fd, 0, SEEK_SET);
    char buf[4096];
    ssize_t n = 0;
    while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
    close(fd);
    for (char& c : out)
        if (c == '\n') c = '~';
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "magnetic") {
        Set_Magnetic_Spg_Table();
        for (int n = 1; n <= Num_Magnetic_Groups; ++n) {
            const int row = BNS_to_OG(n);
            std::printf("%d | %d | %s\n", n, row, std::string(Magnetic_Spg_Table(row).generators()).c_str());
        }
        return 0;
    }
    // VTLO_IDENTIFY_DEBUG set: the progress lines of the stages are captured too.
    if (std::getenv("VTLO_IDENTIFY_DEBUG")) Set_Debug_Print(true);
    Set_Spg_Settings_Table();
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.size() < 2) {
            std::printf("bad request\n");
            continue;
        }
        const char kind = line[0];
        std::string arg = line.substr(2);
        SPG_TYPE g;
        Clear_Error();
        if (kind == 'T') {
            arg = std::string(Spg_Settings_Table(std::stoi(arg)).hall_symb);
        }
        if (kind == 'H' || kind == 'T') {
            std::vector<std::string> gen;
            int32_t ngen = 0;
            Get_Generators_from_Hall(arg, gen, ngen);
            if (Lib_Error.ierr == 0) Set_Group_From_Generators(gen, g);
        } else if (kind == 'G') {
            Set_Group_From_Gen_String(arg, g);
        } else {
            Set_Group_From_Generators(split(arg, ';'), g);
        }
        const int build_err = Lib_Error.ierr;
        std::string printed;
        if (build_err == 0) printed = identify_captured(g);
        std::string cs = g.crystalsys;
        std::vector<std::string> ops;
        for (const SYMM_OPER_TYPE& op : g.op) ops.push_back(Get_Symb_From_Op(op));
        if (static_cast<int>(ops.size()) > g.multip) ops.resize(static_cast<std::size_t>(std::max(g.multip, 0)));
        std::printf("%d | %d | %s | %d | %d | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s\n",
                    build_err, Lib_Error.ierr, br(Lib_Error.msg).c_str(), g.numspg, g.numshu, br(g.pg).c_str(),
                    br(g.laue).c_str(), br(cs).c_str(), br(g.spg_lat).c_str(), br(g.bns_num).c_str(),
                    br(g.bns_symb).c_str(), br(g.og_num).c_str(), br(g.og_symb).c_str(), br(g.uni).c_str(),
                    br(g.uni_num).c_str(), br(g.mat2std_shu).c_str(), br(g.mat_from_std).c_str(),
                    join(ops, ";").c_str(), br(printed).c_str());
    }
    return 0;
}
