// py_vtlo_vtk: NeXus scans as VTK point clouds for Python. A program
// describes the detector (scan_instrm), loads a scan (scan_load), makes three
// arrays of n_points columns and has them filled in place in detector space
// (scan_arrays, on any counts array) or reciprocal space (scan_to_reciprocal,
// on the loaded scan). Every function takes positional arguments only, checks
// their count, types and values before any work, and answers (code, message,
// results...); scan_instrm answers None and prints what it refuses. The doc
// text of each (help()) gives its signature, arguments and answer.
#include <optional>

#include "foundation/vtlo_strings.h"
#include "geometry/vtlo_sxtal_geom.h"
#include "python/api/vtlo_pyapi.h"
#include "python/vtk/vtlo_pyvtk.h"
#include "runtime/vtlo_format.h"

using namespace vtlo;

namespace {

// The table and the module object have static storage because the interpreter goes on using the
// method entries long after PyInit_py_vtlo_vtk has returned.
PYTHONMETHODTABLE table;
PYTHONMODULE module;

// The three numbers of a threshold, kept for the failure values: 0, 0, 0 when
// not computed.
struct LIMITS {
    // The number of points is 64-bit because it can come from the product of three array extents,
    // while a threshold stops at 1000 and a count is itself an int32.
    int32_t th = 0, max_count = 0;
    int64_t n_points = 0;
};

// Appends one integer to the answer. If the conversion fails, its Python exception is cleared, so
// that none is left pending behind a tuple that reports errors by code.
void Add_Int(METHOD_RESULTS& r, int64_t v) {
    OBJECT o;
    if (object_from_int64(o, v) != 0) err_clear();
    r.add(std::move(o));
}

const char* const Module_Doc = R"(NeXus scans of a 2D detector as the three arrays VTK takes for a point
cloud (points, vertex cells, values), in detector space or in reciprocal
space. The module keeps the described detector and the last loaded scan
between calls.

Functions
---------
scan_instrm(di_instrm)
    Describe the whole detector (a dict: a key left out takes its default);
    answers None and prints what it stored.
scan_load(file_nexus)
    Load a NeXus scan and propose the count threshold of its point cloud.
scan_limits(counts)
    Propose the threshold of any int32 counts array.
scan_to_reciprocal(name_inst, th, vtk_points, vtk_cells, vtk_counts)
    Fill the arrays with the scattering vectors of the loaded scan's voxels.
scan_arrays(counts, th, vtk_points, vtk_cells, vtk_counts)
    Fill the arrays with the voxel indices of any int32 counts array.

The order of calls: scan_instrm, then scan_load (which answers n_points and
th), then make the three arrays of n_points rows and have them filled by
scan_to_reciprocal (or, for counts of one's own, scan_limits then
scan_arrays). A description that scan_instrm refuses (it prints why) makes
every scan_load and scan_to_reciprocal answer code -1 until a description
is accepted whole.

Every function but scan_instrm takes positional arguments only and answers
a tuple: the code (0 on success, -1 for a refused argument, else the
library's code), the message (empty on success, else naming what is
wrong), then the results. No function raises an exception for bad input:
test the code.)";

// The signature line, the "--" line and the blank line after it are the form CPython parses into
// the text signature that help() and inspect.signature show. Keep all three when editing; the
// closing slash marks the arguments as positional only.
const char* const Arrays_Doc = R"(scan_arrays(counts, th, vtk_points, vtk_cells, vtk_counts, /)
--

Fill the three arrays with the voxel indices of a counts array's voxels of count th or more.

Parameters
----------
counts : numpy.ndarray of int32, shape (e1, e2, e3)
    Any counts array (for example as h5py reads a scan), row-major or
    column-major; not changed.
th : int
    The threshold: a voxel of count th or more becomes a point.
vtk_points : numpy.ndarray of int32, shape (n, 3)
    Filled in place: the voxel indices, counted from 0 (or a column-major
    (3, n)); writable.
vtk_cells : numpy.ndarray of int64, shape (n, 2)
    Filled in place: the vertex cells (1, m), m counted from 1.
vtk_counts : numpy.ndarray of int32, shape (n,)
    Filled in place: the counts; its length n is the number of points the
    call may write.

Returns
-------
code : int
    0 on success, -1 for a refused argument or more points than n.
message : str
    Empty on success, else what is wrong.)";

// The keys and defaults told here are written out by hand. The keys accepted come from
// Instrm_Rules and the defaults from Described, so a new or changed key has to be edited in all
// three places.
const char* const Instrm_Doc = R"(scan_instrm(di_instrm, /)
--

Describe the detector of the scans to load; the description is accepted whole or not at all.

Parameters
----------
di_instrm : dict
    The whole detector, each call anew: a key left out takes its default
    below, never the value of an earlier call. Lengths in mm (the pixel
    sizes, the distance and the offsets in one unit), angles in degrees.
    name (str, default ""): the instrument's name, only printed
        (scan_to_reciprocal takes its own name_inst).
    bl_frame (str, default "z-up"): the laboratory frame, "z-up" or
        "z-down" (which mirrors both axes of the counts).
    pixel_origin (str, default "bottomleft"): where stored pixel 1,1 lies,
        a text naming top or bottom and left or right, at most 30
        characters. The instrument file's DATA_ORDERING defaults to
        "unknown", read as bottom-right: a scan of such an instrument
        wants "bottomright".
    ipsd (int, default 0): 2 flat, 3 cylindrical about the vertical
        axis.
    wave (float, angstrom, 0 or more, default 0): the wavelength; below
        0.001 (0) each scan's own, taken and checked scan by scan.
    dist (float, mm, positive, default 0): the sample-detector distance.
    nx, nz (int, positive, default 0): the pixels along x (columns) and z
        (rows); a scan of other counts is refused.
    dx, dz (float, mm, positive, default 0): the pixel width and height;
        nx times dx and nz times dz at most the largest real, 3.4E+38.
    x_off, y_off, z_off (float, mm, default 0): the detector offsets
        (the instrument file's DET_OFF as Tessaly, Tunor and Polvex read
        it; Ombrix and Soltren read its x and z in pixels: times dx, dz).
    ga_d, nu_d (float, degrees, default 0): the detector's gamma and nu;
        one above 0.01 in magnitude stands for each frame's own.
    ome_off, chi_off, phi_off (float, degrees, default 0): added to each
        frame's omega, chi and phi.
    Without ipsd scan_to_reciprocal answers code -1 and "Unknown
    detector", without dist, nx, nz, dx or dz "Invalid detector
    description".

Returns
-------
None
    It prints the texts it received and stored. An argument that is no
    dict, an unknown key or a value it cannot use is printed on a line of
    its own with what is wanted and nothing is stored: the next scan_load
    and scan_to_reciprocal answer code -1 until a description is accepted.)";

// The limit of 3,125,000 is typed into this text and into Load_Doc, while the search itself uses
// MAX_VTK_POINTS; a change of that constant has to be carried into both.
const char* const Limits_Doc = R"(scan_limits(counts, /)
--

Propose the threshold that keeps at most 3,125,000 voxels of a counts array.

Parameters
----------
counts : numpy.ndarray of int32, shape (e1, e2, e3)
    Any counts array, row-major or column-major.

Returns
-------
code : int
    0 on success, -1 for a refused argument or no threshold below 1000.
message : str
    Empty on success, else what is wrong.
th : int
    The threshold (0 when the array has at most 3,125,000 voxels).
max_count : int
    The largest count (0 when none is positive).
n_points : int
    The voxels of count th or more.)";

// The results come as n_points, th, max_count here but as th, max_count, n_points from
// scan_limits. Callers unpack by position, so neither order can change without breaking them.
const char* const Load_Doc = R"(scan_load(file_nexus, /)
--

Load a NeXus scan, mirror its counts so that pixel 1,1 is at the bottom left, and propose its threshold.

Parameters
----------
file_nexus : str
    The path of the scan, which must be of the described detector.

Returns
-------
code : int
    0 on success, 1 for a file that is missing or cannot be read, -1 for a
    refused argument, a detector that was not described or was refused, or
    other pixel counts than the scan's.
message : str
    Empty on success, else what is wrong.
n_points : int
    The voxels of count th or more: the rows of the arrays to make.
th : int
    The threshold that keeps at most 3,125,000 voxels.
max_count : int
    The largest count of the scan.)";

// Points and values are float32 here and int32 in scan_arrays. These types follow from the views
// each function declares and passes to Output_Arrays.
const char* const Reciprocal_Doc = R"(scan_to_reciprocal(name_inst, th, vtk_points, vtk_cells, vtk_counts, /)
--

Fill the three arrays with the scattering vectors of the loaded scan's voxels of count th or more.

Parameters
----------
name_inst : str
    The instrument: "k12" or "calbrin" (any case) take the detector angle
    from the scan's 2theta, any other name from its gamma.
th : int
    The threshold, as scan_load proposed it.
vtk_points : numpy.ndarray of float32, shape (n, 3)
    Filled in place: the scattering vectors, 1/angstrom (or a
    column-major (3, n)); writable. Each is in the crystal's frame at its
    frame's angles: the laboratory vector turned back through the frame's
    omega (and chi and phi in four-circle geometry), so a reflection h
    lies at UB h in every frame. The points come frame by frame, in a
    frame column by column (x from the left, as scan_load turned the
    counts), in a column row by row (z from the bottom): the order of
    scan_arrays on the turned counts.
vtk_cells : numpy.ndarray of int64, shape (n, 2)
    Filled in place: the vertex cells (1, m), m counted from 1.
vtk_counts : numpy.ndarray of float32, shape (n,)
    Filled in place: the counts; its length n is the number of points the
    call may write.

Returns
-------
code : int
    0 on success, -1 for a refused argument, no scan loaded, a refused
    detector description, a scan the conversion cannot use (its
    wavelength where the description's wave is below 0.001), a vector
    that is not finite or more points than n.
message : str
    Empty on success, else what is wrong.)";

// The three output arrays of a point cloud, viewed for writing: points of
// 3 rows and cells of 2 rows, each with at least as many columns as the
// values array has elements.
template <class P, class V>
bool Output_Arrays(METHOD_ARGS& a, int32_t first, ARRAY_VIEW<P, 2>& points, ARRAY_VIEW<int64_t, 2>& cells,
                   ARRAY_VIEW<V, 1>& values, VTK_OUTPUT<P, V>& out) {
    // The three arrays sit at consecutive argument positions from first on. Each is examined
    // without stopping at a failure of the one before, and the single ok() test below covers them
    // all.
    a.output(first, "vtk_points", points, 3);
    a.output(first + 1, "vtk_cells", cells, 2);
    a.output(first + 2, "vtk_counts", values);
    if (!a.ok()) return false;
    // The length of the values array sets the capacity for all three. With 500 values, points of 3
    // x 600 are accepted and 500 columns at most are written; points of 3 x 400 are refused, as
    // the write of point 401 would run past their end.
    const int64_t n = values.extent(1);
    if (Check_Output_Extents(a.routine(), "vtk_points", points, 3, n, "vtk_counts") != 0 ||
        Check_Output_Extents(a.routine(), "vtk_cells", cells, 2, n, "vtk_counts") != 0)
        return false;
    // The cores write point m at points + 3 * m and its cell at cells + 2 * m, so each point's
    // numbers must lie together in memory. These are bare pointers that own nothing: the caller's
    // views must outlive the call that uses them.
    out = VTK_OUTPUT<P, V>{points.data(), cells.data(), values.data(), n};
    return true;
}

// scan_arrays(counts, th, vtk_points, vtk_cells, vtk_counts) -> (code, message)
PyObject* py_scan_arrays(PyObject*, PyObject* args) {
    // The 5 is the number of arguments. The first function does the work; the second adds the
    // result values of a failed call, and is empty here because the answer is only code and
    // message.
    return Run_Method(
        "py_scan_arrays", args, 5,
        [](METHOD_ARGS& a, METHOD_RESULTS&) {
            // The views are declared here and not inside Output_Arrays, so that they still exist
            // while the core writes through the pointers in out.
            ARRAY_VIEW<int32_t, 3> counts;
            int32_t th = 0;
            ARRAY_VIEW<int32_t, 2> points;
            ARRAY_VIEW<int64_t, 2> cells;
            ARRAY_VIEW<int32_t, 1> values;
            VTK_OUTPUT<int32_t, int32_t> out;
            a.view(0, "counts", counts);
            a.integer(1, "th", th);
            // Nothing is written until all five arguments have passed. The ok() test comes first,
            // so the output arrays are looked at only when counts and th are usable.
            if (!a.ok() || !Output_Arrays(a, 2, points, cells, values, out)) return;
            // The first extent runs fastest. With e1 = 4 and e2 = 3, the element at offset 17 is
            // voxel (1, 1, 1), since 17 = 1 + 4 * (1 + 3 * 1). If more than n voxels reach th, the
            // call fails with the first n points already written.
            Scan_Arrays_Core(COUNTS_VIEW{counts.data(), counts.extent(1), counts.extent(2), counts.extent(3)}, th,
                             out);
        },
        [](METHOD_RESULTS&) {});
}

// The keys of a detector description and what each must hold.
bool Is_Frame(std::string_view t) {
    // Trailing blanks do not count, in agreement with Described, which trims them before the text
    // is stored.
    t = Trim_Right(t);
    return t == "z-up" || t == "z-down";
}
bool Is_Pixel_Origin(std::string_view t) {
    auto has = [&](const char* w) { return t.find(w) != std::string_view::npos; };
    // Each != acts as an exclusive or: exactly one word of each pair must occur, in any order.
    // "bottomleft" passes; "left" names no vertical side and "topbottomleft" names two, so both
    // fail.
    return has("top") != has("bottom") && has("left") != has("right");
}
using KIND = DICT_RULE::KIND;
// A rule applies to a value that is given, not to a key left out: dist = 0 in the dict is refused
// as not positive, while a dict without dist keeps the default 0. Checks receive integers as
// double too, so 2 and 3 are compared as 2.0 and 3.0, which is exact.
constexpr DICT_RULE Instrm_Rules[] = {
    {"name", KIND::Text},
    {"bl_frame", KIND::Text, {}, {Is_Frame, 0, "\"z-up\" or \"z-down\""}},
    {"pixel_origin", KIND::Text, {}, {Is_Pixel_Origin, 30, "a text naming top or bottom and left or right"}},
    {"ipsd", KIND::Integer, {[](double v) { return v == 2.0 || v == 3.0; }, "2 or 3"}},
    {"wave", KIND::Real, checks::Not_Negative},
    {"dist", KIND::Real, checks::Positive},
    {"ga_d", KIND::Real},
    {"nu_d", KIND::Real},
    {"nx", KIND::Integer, checks::Positive},
    {"nz", KIND::Integer, checks::Positive},
    {"dx", KIND::Real, checks::Positive},
    {"dz", KIND::Real, checks::Positive},
    {"x_off", KIND::Real},
    {"y_off", KIND::Real},
    {"z_off", KIND::Real},
    {"ome_off", KIND::Real},
    {"chi_off", KIND::Real},
    {"phi_off", KIND::Real},
};

// A description as the dict gives it: every key it holds, and for each key
// it leaves out that key's default, the state of the module at start
// (numbers 0, bl_frame "z-up", pixel_origin "bottomleft", a blank name), so
// that no value of an earlier call is taken. The received texts start from
// the buffers as the last accepted description left them.
struct DESCRIPTION {
    DIFFRACTOMETER_TYPE instrm{};
    // These are copies, so a description that Refuse_Extents turns down afterwards leaves the
    // module's own texts as they were.
    Fixed_String name = Instrm_Name_Text, frame = Bl_Frame_Text, origin = Pixel_Origin_Text;
};

// Runs only after Check_Dict_Items has refused no item, so a getter that answers nonzero is taken
// to mean a key left out: the default stays and the error is cleared.
DESCRIPTION Described(const DICT& d) {
    static constexpr const char* R = "py_scan_instrm";
    DESCRIPTION out;
    DIFFRACTOMETER_TYPE& in = out.instrm;
    auto integer = [&](const char* key, int32_t& field) {
        int32_t v = 0;
        // The value goes through a local and reaches the field only on success, so a failed read
        // cannot disturb the default.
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
            // The buffer keeps the text as received, for the first line of Print_Scan_Instrm; the
            // field gets it in lower case without trailing blanks, so "Z-UP " is stored as "z-up".
            field = std::string(Trim_Right(Lower_Case(buffer.Str())));
        } else {
            err_clear();
            field = fallback;
        }
    };
    integer("ipsd", in.ipsd);
    real("wave", in.wave);
    text("bl_frame", out.frame, in.bl_frame, "z-up");
    text("pixel_origin", out.origin, in.data_ordering, "bottomleft");
    text("name", out.name, in.name, "");
    real("ga_d", in.ga_d);
    real("nu_d", in.nu_d);
    real("x_off", in.det_offsets[0]);
    real("y_off", in.det_offsets[1]);
    real("z_off", in.det_offsets[2]);
    // Slots 2, 3 and 4 of ang_offsets are the ones Scan_To_Reciprocal_Core adds to omega, chi and
    // phi, in that order.
    real("ome_off", in.ang_offsets[2]);
    real("chi_off", in.ang_offsets[3]);
    real("phi_off", in.ang_offsets[4]);
    integer("nx", in.nx);
    integer("nz", in.nz);
    // The pixel width goes into cathode_gap and the height into anode_gap. Refuse_Extents pairs
    // them with nx and nz in the same way.
    real("dx", in.cathode_gap);
    real("dz", in.anode_gap);
    real("dist", in.dist);
    // Drops what the getters may have recorded in the library's error state for absent keys, which
    // are no failure.
    Clear_Error();
    return out;
}

// The refusal lines of a description whose detector the conversion cannot
// place: an axis whose pixels times their size is beyond the largest real
// (640 pixels of 1e38), and the keys named.
void Refuse_Extents(const DIFFRACTOMETER_TYPE& in, std::string& lines, std::string& refused) {
    static constexpr const char* R = "py_scan_instrm";
    const struct {
        const char *n_key, *s_key;
        int32_t n;
        float s;
    } axes[] = {{"nx", "dx", in.nx, in.cathode_gap}, {"nz", "dz", in.nz, in.anode_gap}};
    // Both axes are tested even when the first one fails, so one call can report "nx, dx, nz, dz".
    // The item rules cannot catch this case, since each of the two numbers may be fine alone and
    // only their product too large.
    for (const auto& a : axes) {
        if (PSD_Extent_Finite(a.n, a.s)) continue;
        lines += std::string(R) + ": di_instrm items " + a.n_key + " and " + a.s_key + " give a detector " +
                 std::to_string(a.n) + " x " + Fmt_Short(a.s) + " long, beyond the largest real, 3.4E+38\n";
        refused += (refused.empty() ? "" : ", ") + std::string(a.n_key) + ", " + a.s_key;
    }
}

// scan_instrm(di_instrm) -> None. A dict whose every item is usable
// describes the current instrument whole; anything else is refused whole, a
// line naming each refused item, and kept as the module's refusal. Two lines
// show the texts received and stored.
PyObject* py_scan_instrm(PyObject*, PyObject* args) {
    static constexpr const char* R = "py_scan_instrm";
    // A C++ exception must not pass into the interpreter, which is C code. Whatever is thrown ends
    // in the catch below and the call still answers None.
    try {
        Clear_Error();
        std::string lines, refused;
        METHOD_ARGS a(R, args);
        DICT d;
        // Each test relies on the one before: the argument is fetched only once the count is known
        // to be one, and the items are checked only once it is known to be a readable dict.
        if (a.check_count(1, 1) != 0) {
            lines = Result_Message() + "\n";
            refused = "di_instrm";
        } else if (a.dict(0, "di_instrm", d) != 0) {
            OBJECT item;
            // PyTuple_GetItem gives a borrowed reference while adopt takes one over, so a new
            // reference is made first; without it the argument would be released once too often.
            item.adopt(Py_XNewRef(PyTuple_GetItem(args, 0)));
            lines = Result_Message() + ", got " + Value_Text(item) + "\n";
            refused = "di_instrm";
        } else if (Plain_Dict_Copy(d) != 0) {
            lines = std::string(R) + ": di_instrm cannot be read\n";
            refused = "di_instrm";
        } else {
            // Every refused item is collected, so that the user can mend the whole dict after one
            // call.
            for (const DICT_REFUSAL& r : Check_Dict_Items(d, Instrm_Rules)) {
                lines += std::string(R) + ": " + Refusal_Text("di_instrm", r) + "\n";
                refused += (refused.empty() ? "" : ", ") + r.key;
            }
        }
        // The checks may leave a Python exception and a library error behind. Both are cleared
        // here, after their messages have been copied into lines, so that Described starts with
        // neither.
        err_clear();
        Clear_Error();
        std::optional<DESCRIPTION> described;
        if (refused.empty()) {
            described = Described(d);
            Refuse_Extents(described->instrm, lines, refused);
        }
        // Tested again instead of using an else, because Refuse_Extents may just have added to
        // refused.
        if (refused.empty()) {
            // The module's state changes only from here on, after every check. A loaded scan is
            // not touched: its counts stay mirrored as the description at its scan_load asked, so
            // a new bl_frame or pixel_origin reaches the counts at the next scan_load.
            Current_Instrm = std::move(described->instrm);
            Instrm_Name_Text = described->name;
            Bl_Frame_Text = described->frame;
            Pixel_Origin_Text = described->origin;
            Instrm_Described = true;
            Instrm_Refused.clear();
        } else {
            // Current_Instrm still holds the last accepted description. It is the non-empty
            // Instrm_Refused, which both cores test first, that blocks loading and conversion.
            Instrm_Refused = refused;
            lines += std::string(R) + ": the detector description was refused: " + refused +
                     "; nothing of it is stored, and scan_load answers -1 until a description is accepted whole\n";
            // Put_Lines writes to the C stdout and not to Python's sys.stdout, so replacing
            // sys.stdout in Python does not capture these lines.
            Put_Lines(lines);
        }
        err_clear();
        Clear_Error();
        // Runs after a refusal too, and then shows the texts of the last accepted description.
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
    // Kept outside both functions, which capture it by reference, so that the failure function
    // reports what the work function got as far as computing.
    LIMITS l;
    return Run_Method(
        "py_scan_limits", args, 1,
        [&l](METHOD_ARGS& a, METHOD_RESULTS& r) {
            ARRAY_VIEW<int32_t, 3> counts;
            if (a.view(0, "counts", counts) != 0) return;
            // With 5,000,000 voxels, 3,000,000 of them 0 and none negative, taking away the zeros
            // leaves 2,000,000, so th is 1. If no threshold below 1000 is enough, the core sets
            // code -1 and leaves th = 1000 with the number of voxels of 1000 or more.
            Scan_Limits_Core(COUNTS_VIEW{counts.data(), counts.extent(1), counts.extent(2), counts.extent(3)},
                             l.th, l.max_count, l.n_points);
            Add_Int(r, l.th);
            Add_Int(r, l.max_count);
            Add_Int(r, l.n_points);
        },
        [&l](METHOD_RESULTS& r) {
            // The same three values in the same order as on success, so the tuple can be unpacked
            // before the code is tested.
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
            // A refused argument returns before the core runs, so the scan loaded earlier stays
            // usable.
            if (a.string(0, "file_nexus", path) != 0) return;
            bool computed = false;
            // The core discards the previous scan before anything else, so a load that fails
            // inside it leaves no scan for scan_to_reciprocal.
            Scan_Load_Core(path, l.n_points, l.th, l.max_count, computed);
            // The numbers count only when the load got as far as the threshold search. A scan that
            // loads but has no threshold below 1000 is still computed, and reports its 1000 along
            // with code -1.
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
            // The output views are float here, which makes Output_Arrays ask for float32 points
            // and values; the cells are int64 in both fill functions.
            if (!a.ok() || !Output_Arrays(a, 2, points, cells, values, out)) return;
            // Takes the counts and angles from the module's loaded scan and the detector from the
            // current description. A th below the one scan_load proposed can select more points
            // than the arrays hold, which ends the call with code -1 and the arrays filled up to
            // n.
            Scan_To_Reciprocal_Core(name, th, out);
        },
        [](METHOD_RESULTS&) {});
}

const METHOD_SPEC methods[] = {
    {"scan_arrays", Arrays_Doc, py_scan_arrays},
    {"scan_instrm", Instrm_Doc, py_scan_instrm},
    {"scan_limits", Limits_Doc, py_scan_limits},
    {"scan_load", Load_Doc, py_scan_load},
    {"scan_to_reciprocal", Reciprocal_Doc, py_scan_to_reciprocal},
};

}  // namespace

PyMODINIT_FUNC PyInit_py_vtlo_vtk() {
    // The 5 must equal the number of entries in methods. Python finds this function by the name
    // PyInit_ followed by the module's name, so the two names have to change together.
    return vtlopy_module_create(module, table, "py_vtlo_vtk", Module_Doc, 5, methods);
}
