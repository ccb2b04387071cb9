// py_vtlo_sxtal_geom: single-crystal geometry for Python. Each function takes
// positional arguments only and answers (code, message, results...).
#include <array>
#include <mutex>
#include <optional>
#include <tuple>

#include "geometry/vtlo_sxtal_geom.h"
#include "python/api/vtlo_pyapi.h"

using namespace vtlo;

namespace {

PYTHONMETHODTABLE table;
PYTHONMODULE module;

// The library's error record and its other process-wide state serve one
// call at a time: each method waits for its turn with the interpreter lock
// released, so that the search of ubfrqcel, which runs without the lock, and
// a method called meanwhile by another thread never meet in the library.
std::mutex library_turn;

template <PyCFunction F>
PyObject* in_turn(PyObject* self, PyObject* args) {
    PyThreadState* save = PyEval_SaveThread();
    library_turn.lock();
    PyEval_RestoreThread(save);
    PyObject* result = F(self, args);
    library_turn.unlock();
    return result;
}

// ganu_from_xz(px, pz, ga_D, nu_D, ipsd, npix, pisi, dist_samp_detector,
//              det_offsets, origin) -> (code, message, gamma, nu)
PyObject* py_ganu_from_xz(PyObject*, PyObject* args) {
    return Run_Method(
        "py_ganu_from_xz", args, 10,
        [](METHOD_ARGS& a, METHOD_RESULTS& r) {
            float px = 0, pz = 0, ga_D = 0, nu_D = 0, dist = 0;
            int32_t ipsd = 0, origin = 0;
            std::array<int32_t, 2> npix{};
            std::array<float, 2> pisi{};
            std::array<float, 3> offsets{};
            a.real(0, "px", px);
            a.real(1, "pz", pz);
            a.real(2, "ga_D", ga_D);
            a.real(3, "nu_D", nu_D);
            a.integer(4, "ipsd", ipsd);
            a.fixed(5, "npix", npix);
            a.fixed(6, "pisi", pisi);
            a.real(7, "dist_samp_detector", dist);
            a.fixed(8, "det_offsets", offsets);
            a.integer(9, "origin", origin);
            if (!a.ok()) return;
            float ga = 0, nu = 0;
            ganu_from_xz(px, pz, ga_D, nu_D, ipsd, npix, pisi, dist, offsets, origin, ga, nu);
            if (Lib_Error.ierr != 0) return;
            r.add_real(ga);
            r.add_real(nu);
        },
        [](METHOD_RESULTS& r) {
            r.add_real(0.0f);
            r.add_real(0.0f);
        });
}

// ubfrqcel(spg_id, q, cell, nrefs_max, npairs_max, angle_min, rtol, rfac_max
//          [, kwargs]) -> (code, message, ubs (3, 3, n), rfacs (n))
PyObject* py_ubfrqcel(PyObject*, PyObject* args) {
    return Run_Method(
        "py_ubfrqcel", args, 8,
        [](METHOD_ARGS& a, METHOD_RESULTS& r) {
            std::string spg;
            ARRAY_VIEW<float, 2> q;
            std::array<float, 6> cell{};
            int32_t nrefs_max = 0, npairs_max = 0;
            float angle_min = 0, rtol = 0, rfac_max = 0;
            a.string(0, "spg_id", spg);
            a.view(1, "q", q);
            a.fixed(2, "cell", cell);
            a.integer(3, "nrefs_max", nrefs_max);
            a.integer(4, "npairs_max", npairs_max);
            a.real(5, "angle_min", angle_min);
            a.real(6, "rtol", rtol);
            a.real(7, "rfac_max", rfac_max);
            std::optional<std::string> filename;
            if (a.ok() && a.count() >= 9) {
                DICT kw;
                if (a.dict(8, "kwargs", kw) == 0) {
                    std::string f;
                    if (Get_Dict_Item_Alloc_String("py_ubfrqcel", "filename", kw, f) == 0)
                        filename = f;
                    else {
                        err_clear();
                        Clear_Error();
                    }
                }
            }
            if (!a.ok()) return;
            Mat_View<const float> qv(q.data(), static_cast<int>(q.extent(1)), static_cast<int>(q.extent(2)), 1,
                                     static_cast<std::ptrdiff_t>(q.extent(1)));
            std::vector<Mat3> ubs;
            std::vector<float> rfacs;
            std::optional<std::string_view> fn;
            if (filename) fn = *filename;
            // The search touches no Python object: other threads run meanwhile.
            PyThreadState* save = PyEval_SaveThread();
            ubfrqcel(spg, qv, cell, ubs, rfacs, nrefs_max, npairs_max, std::nullopt, angle_min, rtol, rfac_max, fn);
            PyEval_RestoreThread(save);
            if (Lib_Error.ierr != 0) return;
            LIBRARY_ARRAY<float, 3> u;
            u.data = ubs.empty() ? nullptr : &ubs[0][0][0];
            u.extent = {3, 3, static_cast<int64_t>(ubs.size())};
            u.stride = {12, 4, 36};
            r.add_array(u);
            r.add_array(LIBRARY_ARRAY<float, 1>::contiguous(rfacs.data(), {static_cast<int64_t>(rfacs.size())}));
        },
        [](METHOD_RESULTS& r) {
            r.add_zeros(1);
            r.add_zeros(1);
        });
}

// A method of N real arguments, in the order of names, answering the 3-vector
// that f gives for them (zeros on failure).
template <std::size_t N, class F>
PyObject* vec3_of_reals(std::string_view routine, PyObject* args, const std::array<const char*, N>& names, F f) {
    return Run_Method(
        routine, args, static_cast<int32_t>(N),
        [&](METHOD_ARGS& a, METHOD_RESULTS& r) {
            std::array<float, N> v{};
            for (std::size_t i = 0; i < N; ++i) a.real(static_cast<int32_t>(i), names[i], v[i]);
            if (!a.ok()) return;
            Vec3 z1 = std::apply(f, v);
            r.add_array(LIBRARY_ARRAY<float, 1>::contiguous(z1.data(), {3}));
        },
        [](METHOD_RESULTS& r) { r.add_zeros(3); });
}

// z1frmd(wave, ch, ph, ga, om, nu) -> (code, message, z1)
PyObject* py_z1frmd(PyObject*, PyObject* args) {
    return vec3_of_reals<6>("py_z1frmd", args, {"wave", "ch", "ph", "ga", "om", "nu"}, z1frmd);
}

// z1frnb(wave, ga, om, nu) -> (code, message, z1)
PyObject* py_z1frnb(PyObject*, PyObject* args) {
    return vec3_of_reals<4>("py_z1frnb", args, {"wave", "ga", "om", "nu"}, z1frnb);
}

const METHOD_SPEC methods[] = {
    {"ganu_from_xz", "py_ganu_from_xz", in_turn<py_ganu_from_xz>},
    {"ubfrqcel", "py_ubfrqcel", in_turn<py_ubfrqcel>},
    {"z1frmd", "py_z1frmd", in_turn<py_z1frmd>},
    {"z1frnb", "py_z1frnb", in_turn<py_z1frnb>},
};

}  // namespace

PyMODINIT_FUNC PyInit_py_vtlo_sxtal_geom() {
    return vtlopy_module_create(module, table, "py_vtlo_sxtal_geom", "A Python API for Vantelo08", 4, methods);
}
