// Writes a pattern with one of the pattern writers for the Python tests.
// Usage: diffpatt_write_tool <writer> <input> <output>, the writer one of
// fre, ins (INSTRM5), insv (INSTRM5 with the deviations), xys (XYDATA of an
// extended pattern), xysp (XYDATA of a plain one). The input holds, in the
// machine's byte order: the number of points n (4-byte integer); eight 4-byte
// reals: sample and set-point temperatures, monitor, norm. monitor, ymax,
// interpolate (0 or 1), sigma_is_variance (0 or 1) and one unused; then x,
// y and sigma, n 4-byte reals each. Prints "ierr <code> <message>".
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/vtlo_globals.h"
#include "reflections/vtlo_diffpatt.h"

using namespace vtlo;

namespace {

bool Read_Input(const char* path, DIFFPAT_E_TYPE& p) {
    std::ifstream in(path, std::ios::binary);
    int32_t n = 0;
    float head[8] = {};
    if (!in.read(reinterpret_cast<char*>(&n), sizeof n) || n < 1 || n > 10000000) return false;
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
    Allocate_Pattern(p, n);
    for (std::vector<float>* v : {&p.x, &p.y, &p.sigma})
        if (!in.read(reinterpret_cast<char*>(v->data()), std::streamsize(sizeof(float) * std::size_t(n)))) return false;
    p.sample_temp = head[0];
    p.setpoint_temp = head[1];
    p.monitor = head[2];
    p.norm_monitor = head[3];
    p.ymax = head[4];
    p.interpolate = head[5] != 0.0f;
    p.sigma_is_variance = head[6] != 0.0f;
    p.title = "Random pattern";
    p.radiation = "neutron";
    p.scat_var = "2theta";
    p.conversion = {1.5f, 0.0f, 0.0f};
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: diffpatt_write_tool <writer> <input> <output>\n");
        return 2;
    }
    const std::string writer = argv[1];
    DIFFPAT_E_TYPE p;
    if (!Read_Input(argv[2], p)) {
        std::fprintf(stderr, "bad input %s\n", argv[2]);
        return 2;
    }
    Clear_Error();
    if (writer == "fre") {
        Write_Pattern_FreeFormat(argv[3], p);
    } else if (writer == "ins") {
        Write_Pattern_INSTRM5(argv[3], p);
    } else if (writer == "insv") {
        Write_Pattern_INSTRM5(argv[3], p, nullptr, std::nullopt, std::nullopt, true);
    } else if (writer == "xys") {
        Write_Pattern_XYSig(argv[3], p);
    } else if (writer == "xysp") {
        DIFFPAT_TYPE plain = p;
        Write_Pattern_XYSig(argv[3], plain);
    } else {
        std::fprintf(stderr, "unknown writer %s\n", writer.c_str());
        return 2;
    }
    std::printf("ierr %d %s\n", Lib_Error.ierr, Lib_Error.msg.c_str());
    return 0;
}
