// py_vtlo_vtk: NeXus scans as VTK point clouds for Python. A program
// describes the detector (scan_instrm), loads a scan (scan_load), makes three
// arrays of n_points columns and has them filled in place in detector space
// (scan_arrays, on any counts array) or reciprocal space (scan_to_reciprocal,
// on the loaded scan). Every function takes positional arguments only and
// answers (code, message, results...); scan_instrm answers None.
#include "foundation/vtlo_strings.h"
#include "python/api/vtlo_pyapi.h"
#include "python/vtk/vtlo_pyvtk.h"

using namespace vtlo;

namespace {

PYTHONMETHODTABLE table;
PYTHONMODULE module;

// The three numbers of a threshold, kept for the failure values: 0, 0, 0 when
// not computed.
struct LIMITS {
    int32_t th = 0, max_count = 0;
    int64_t n_points = 0;
};

void Add_Int(METHOD_RESULTS& r, int64_t v) {
    OBJECT o;
    if (object_from_int64(o, v) != 0) err_clear();
    r.add(std::move(o));
}

// The three output arrays of a point cloud, viewed for writing: points of
// 3 rows and cells of 2 rows, each with at least as many columns as the
// values array has elements.
template <class P, class V>
bool Output_Arrays(METHOD_ARGS& a, int32_t first, ARRAY_VIEW<P, 2>& points, ARRAY_VIEW<int64_t, 2>& cells,
                   ARRAY_VIEW<V, 1>& values, VTK_OUTPUT<P, V>& out) {
    a.output(first, "vtk_points", points, 3);
    a.output(first + 1, "vtk_cells", cells, 2);
    a.output(first + 2, "vtk_counts", values);
    if (!a.ok()) return false;
    const int64_t n = values.extent(1);
    if (Check_Output_Extents(a.routine(), "vtk_points", points, 3, n) != 0 ||
        Check_Output_Extents(a.routine(), "vtk_cells", cells, 2, n) != 0)
        return false;
    out = VTK_OUTPUT<P, V>{points.data(), cells.data(), values.data(), n};
    return true;
}

// scan_arrays(counts, th, vtk_points, vtk_cells, vtk_counts) -> (code, message)
PyObject* py_scan_arrays(PyObject*, PyObject* args) {
    return Run_Method(
        "py_scan_arrays", args, 5,
        [](METHOD_ARGS& a, METHOD_RESULTS&) {
            ARRAY_VIEW<int32_t, 3> counts;
            int32_t th = 0;
            ARRAY_VIEW<int32_t, 2> points;
            ARRAY_VIEW<int64_t, 2> cells;
            ARRAY_VIEW<int32_t, 1> values;
            VTK_OUTPUT<int32_t, int32_t> out;
            a.view(0, "counts", counts);
            a.integer(1, "th", th);
            if (!a.ok() || !Output_Arrays(a, 2, points, cells, values, out)) return;
            Scan_Arrays_Core(COUNTS_VIEW{counts.data(), counts.extent(1), counts.extent(2), counts.extent(3)}, th,
                             out);
        },
        [](METHOD_RESULTS&) {});
}

// scan_instrm(di_instrm) -> None. The dict describes the current instrument;
// nothing is reported, two lines are printed.
PyObject* py_scan_instrm(PyObject*, PyObject* args) {
    static constexpr const char* R = "py_scan_instrm";
    try {
        DIFFRACTOMETER_TYPE& in = Current_Instrm;
        in.wave = 0.0f;
        in.bl_frame = "z-up";
        Clear_Error();
        METHOD_ARGS a(R, args);
        DICT d;
        if (a.check_count(1) == 0 && a.dict(0, "di_instrm", d) == 0) {
            // Each item on its own: a missing or unconvertible one keeps its
            // field, and its Python error never reaches the next fetch.
            auto integer = [&](const char* key, int32_t& field) {
                int32_t v = 0;
                if (Get_Dict_Item_Int(R, key, d, v) == 0) field = v;
                else err_clear();
            };
            auto real = [&](const char* key, float& field) {
                float v = 0;
                if (Get_Dict_Item_Real(R, key, d, v) == 0) field = v;
                else err_clear();
            };
            auto text = [&](const char* key, Fixed_String& buffer, std::string& field, const char* fallback) {
                if (Get_Dict_Item_String(R, key, d, buffer) == 0) {
                    field = std::string(Trim_Right(Lower_Case(buffer.Str())));
                } else {
                    err_clear();
                    Clear_Error();
                    field = fallback;
                }
            };
            integer("ipsd", in.ipsd);
            real("wave", in.wave);
            text("bl_frame", Bl_Frame_Text, in.bl_frame, "z-up");
            text("pixel_origin", Pixel_Origin_Text, in.data_ordering, "bottomleft");
            text("name", Instrm_Name_Text, in.name, "");
            real("ga_d", in.ga_d);
            real("nu_d", in.nu_d);
            real("x_off", in.det_offsets[0]);
            real("y_off", in.det_offsets[1]);
            real("z_off", in.det_offsets[2]);
            real("ome_off", in.ang_offsets[2]);
            real("chi_off", in.ang_offsets[3]);
            real("phi_off", in.ang_offsets[4]);
            integer("nx", in.nx);
            integer("nz", in.nz);
            real("dx", in.cathode_gap);
            real("dz", in.anode_gap);
            real("dist", in.dist);
            Clear_Error();
        }
        err_clear();
        Print_Scan_Instrm();
    } catch (...) {
        PyErr_Clear();
    }
    OBJECT none;
    nonetype_create(none);
    return none.release();
}

// scan_limits(counts) -> (code, message, th, max_count, n_points)
PyObject* py_scan_limits(PyObject*, PyObject* args) {
    LIMITS l;
    return Run_Method(
        "py_scan_limits", args, 1,
        [&l](METHOD_ARGS& a, METHOD_RESULTS& r) {
            ARRAY_VIEW<int32_t, 3> counts;
            if (a.view(0, "counts", counts) != 0) return;
            Scan_Limits_Core(COUNTS_VIEW{counts.data(), counts.extent(1), counts.extent(2), counts.extent(3)},
                             l.th, l.max_count, l.n_points);
            Add_Int(r, l.th);
            Add_Int(r, l.max_count);
            Add_Int(r, l.n_points);
        },
        [&l](METHOD_RESULTS& r) {
            Add_Int(r, l.th);
            Add_Int(r, l.max_count);
            Add_Int(r, l.n_points);
        });
}

// scan_load(file_nexus) -> (code, message, n_points, th, max_count)
PyObject* py_scan_load(PyObject*, PyObject* args) {
    LIMITS l;
    return Run_Method(
        "py_scan_load", args, 1,
        [&l](METHOD_ARGS& a, METHOD_RESULTS& r) {
            std::string path;
            if (a.string(0, "file_nexus", path) != 0) return;
            bool computed = false;
            Scan_Load_Core(path, l.n_points, l.th, l.max_count, computed);
            if (!computed) l = LIMITS{};
            Add_Int(r, l.n_points);
            Add_Int(r, l.th);
            Add_Int(r, l.max_count);
        },
        [&l](METHOD_RESULTS& r) {
            Add_Int(r, l.n_points);
            Add_Int(r, l.th);
            Add_Int(r, l.max_count);
        });
}

// scan_to_reciprocal(name_inst, th, vtk_points, vtk_cells, vtk_counts) -> (code, message)
PyObject* py_scan_to_reciprocal(PyObject*, PyObject* args) {
    return Run_Method(
        "py_scan_to_reciprocal", args, 5,
        [](METHOD_ARGS& a, METHOD_RESULTS&) {
            std::string name;
            int32_t th = 0;
            ARRAY_VIEW<float, 2> points;
            ARRAY_VIEW<int64_t, 2> cells;
            ARRAY_VIEW<float, 1> values;
            VTK_OUTPUT<float, float> out;
            a.string(0, "name_inst", name);
            a.integer(1, "th", th);
            if (!a.ok() || !Output_Arrays(a, 2, points, cells, values, out)) return;
            Scan_To_Reciprocal_Core(name, th, out);
        },
        [](METHOD_RESULTS&) {});
}

const METHOD_SPEC methods[] = {
    {"scan_arrays", "py_scan_arrays", py_scan_arrays},
    {"scan_instrm", "py_scan_instrm", py_scan_instrm},
    {"scan_limits", "py_scan_limits", py_scan_limits},
    {"scan_load", "py_scan_load", py_scan_load},
    {"scan_to_reciprocal", "py_scan_to_reciprocal", py_scan_to_reciprocal},
};

}  // namespace

PyMODINIT_FUNC PyInit_py_vtlo_vtk() {
    return vtlopy_module_create(module, table, "py_vtlo_vtk", "A Python API for Vantelo08", 5, methods);
}
