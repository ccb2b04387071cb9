// Tunor's records, its state vector and the output of the run.
#include "programs/tunor/tunor_records.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "instruments/vtlo_oxn_instrm_data.h"
#include "runtime/vtlo_platform.h"
#include "runtime/vtlo_threads.h"

namespace vtlo {

Tunor_Error_Type Tunor_Error;
FILE_TYPE Tunor_Job_Text;
std::array<Tunor_Phase, Tunor_Max_Phases> Tunor_Phases;
std::vector<Tunor_Reflection> Tunor_Reflections;
std::string Tunor_Geom;
int32_t Tunor_Nang = 0, Tunor_Nphases = 0, Tunor_Nref = 0;
std::string Tunor_Instrument_File, Tunor_Reflection_File;
std::array<std::array<Mat3, Tunor_Max_Twins>, Tunor_Max_Phases> Tunor_Twin_UB{};
std::vector<std::array<float, 3>> Tunor_Spot_Calc;
int32_t Tunor_Unreachable = 0;
std::array<bool, 6> Tunor_Job_Given{};
std::array<float, 6> Tunor_Job_Value{};
LM_State_Vector Tunor_State;
LM_Conditions Tunor_Cond;
int32_t Tunor_Npar = 0;
std::ofstream Tunor_Log;

namespace {
// The series in force: the least work it has (0: no series), the work of
// its regions so far and the work that follows every one of them; whether
// its teams are held to the cores other work left idle as it opened, and
// those cores.
double Series_Least = 0.0, Series_Done = 0.0, Series_Tail = 0.0;
bool Series_Idle_Only = false;
int Series_Idle_Cores = 1;
}  // namespace

void Reset_Tunor_Records() {
    Tunor_Error = Tunor_Error_Type();
    Tunor_Job_Text = FILE_TYPE();
    Tunor_Phases = {};
    Tunor_Reflections.clear();
    Tunor_Geom.clear();
    Tunor_Nang = Tunor_Nphases = Tunor_Nref = 0;
    Tunor_Instrument_File.clear();
    Tunor_Reflection_File.clear();
    Tunor_Twin_UB = {};
    Tunor_Spot_Calc.clear();
    Tunor_Unreachable = 0;
    Tunor_Job_Given = {};
    Tunor_Job_Value = {};
    Tunor_State = LM_State_Vector();
    Tunor_Cond = LM_Conditions();
    Tunor_Npar = 0;
    Set_Tunor_Series(0.0, 0.0);
}

void Set_State_Vector_Names() {
    std::vector<std::string> names = {"wave", "offset_x", "offset_y", "offset_z", "offset_ome", "offset_chi"};
    static const char* const cell_names[6] = {"a", "b", "c", "alpha", "beta", "gamma"};
    for (int p = 1; p <= Tunor_Nphases; ++p) {
        const Tunor_Phase& ph = Tunor_Phases[p - 1];
        const std::string sp = std::to_string(p);
        for (const char* c : cell_names) names.push_back(std::string(c) + "_" + sp);
        for (int k = 1; k <= ph.nkv; ++k)
            for (int c = 1; c <= 3; ++c) names.push_back("kv_" + std::to_string(c) + "_" + std::to_string(k) + "_" + sp);
        for (int t = 1; t <= ph.ntwin; ++t)
            for (const char* a : {"phix", "phiy", "phiz"}) names.push_back(std::string(a) + "_" + std::to_string(t) + "_" + sp);
    }
    Tunor_State.Resize(static_cast<int32_t>(names.size()));
    Tunor_State.tied = false;
    Tunor_State.par_name = names;
    Tunor_Npar = Tunor_State.n_par;
}

void Fill_State_Vector() {
    std::vector<float>& v = Tunor_State.value;
    if (v.size() < 6) return;
    v[0] = Current_Instrm.wave;
    v[1] = Current_Instrm.det_offsets[0];
    v[2] = Current_Instrm.det_offsets[1];
    v[3] = Current_Instrm.det_offsets[2];
    v[4] = Current_Instrm.ang_offsets[1];
    v[5] = Current_Instrm.ang_offsets[4];
    for (int k = 0; k < 6; ++k)
        if (Tunor_Job_Given[k]) v[k] = Tunor_Job_Value[k];
    std::size_t i = 6;
    for (int p = 0; p < Tunor_Nphases; ++p) {
        const Tunor_Phase& ph = Tunor_Phases[p];
        for (int c = 0; c < 6; ++c) v[i++] = ph.cell[c];
        for (int k = 0; k < ph.nkv; ++k)
            for (int c = 0; c < 3; ++c) v[i++] = ph.kv[k][c];
        for (int t = 0; t < ph.ntwin; ++t)
            for (int r = 0; r < 3; ++r) v[i++] = static_cast<float>(double(ph.ang[r][t]) * 180.0 / M_PI);
    }
}

void State_To_Instrument() {
    const std::vector<float>& v = Tunor_State.value;
    if (v.size() < 6) return;
    Current_Instrm.wave = v[0];
    Current_Instrm.det_offsets[0] = v[1];
    Current_Instrm.det_offsets[1] = v[2];
    Current_Instrm.det_offsets[2] = v[3];
    Current_Instrm.ang_offsets[1] = v[4];
    Current_Instrm.ang_offsets[4] = v[5];
}

void Unpack_Free(Vec_View<const float> x) {
    int j = 0;
    for (int32_t i = 0; i < Tunor_State.n_par; ++i) {
        if (Tunor_State.code[i] == 0) continue;
        ++j;
        if (j > x.size()) return;
        Tunor_State.value[i] = x(j);
    }
}

void Set_Tunor_Series(double least_ns, double tail_ns) {
    Series_Least = least_ns > 0.0 ? least_ns : 0.0;
    Series_Done = 0.0;
    Series_Tail = tail_ns > 0.0 ? tail_ns : 0.0;
    // A series' regions are short: on a machine whose cores are busy with
    // other work a team member that waits for a core holds up every region,
    // and the series would take longer than on one thread. Its teams get no
    // more threads than the cores other work leaves idle, unless OMP_DYNAMIC
    // says how OpenMP is to adjust them. Those are counted once, before the
    // series' teams exist: the load average read later would count the
    // series' own threads, and each read is a file read between regions.
    Series_Idle_Only = Series_Least > 0.0 && !Get_Env("OMP_DYNAMIC");
    Series_Idle_Cores = Series_Idle_Only ? Team_Idle_Cores() : 1;
}

int Tunor_Team(int64_t iterations, double region_work_ns) {
    if (!(Series_Least > 0.0)) return Team_Size(iterations, region_work_ns);
    if (region_work_ns > 0.0) Series_Done += region_work_ns;
    const int team = Team_Size(iterations, std::max(Series_Least, Series_Done + Series_Tail));
    return team > 1 && Series_Idle_Only ? std::min(team, Series_Idle_Cores) : team;
}

void Both(const std::string& text) {
    std::cout << text;
    if (Tunor_Log.is_open()) Tunor_Log << text;
}

}  // namespace vtlo
