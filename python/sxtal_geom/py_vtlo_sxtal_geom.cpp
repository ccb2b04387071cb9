// py_vtlo_sxtal_geom: single-crystal geometry for Python. Each function takes
// positional arguments only, checks their count, types and values before any
// work, and answers (code, message, results...); its doc text (help()) gives
// its signature, arguments and answer.
#include <array>
#include <cmath>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>

#include "geometry/vtlo_sxtal_geom.h"
#include "python/api/vtlo_pyapi.h"
#include "reflections/vtlo_metrics.h"
#include "runtime/vtlo_format.h"

using namespace vtlo;

namespace {

// Exposes four library routines to Python through one shape: a body reads the arguments into C++
// values, refuses bad ones, calls the library and appends the results. Run_Method takes that body
// and a second callback that supplies placeholder results, used when the body leaves early after a
// refusal or an error in Lib_Error. in_turn wraps each method so that a whole call, from the first
// argument to the reading of Lib_Error, holds the library alone. The method table at the end ties
// names, doc texts and wrapped functions together for the import.
PYTHONMETHODTABLE table;
PYTHONMODULE module;

// The library's error record and its other process-wide state serve one
// call at a time: each method waits for its turn with the interpreter lock
// released, so that the search of ubfrqcel, which runs without the lock, and
// a method called meanwhile by another thread never meet in the library.
std::mutex library_turn;

// F is a template argument, not a run-time one, so each instantiation is itself a plain function
// with the signature Python calls. The mutex is not recursive: F must not call another wrapped
// method on the same thread.
template <PyCFunction F>
PyObject* in_turn(PyObject* self, PyObject* args) {
    // The interpreter lock goes before the mutex is asked for. A thread that waited for the mutex
    // while holding the interpreter lock would block a running ubfrqcel, which needs that lock
    // back before it can finish and free the mutex: both would wait forever.
    PyThreadState* save = PyEval_SaveThread();
    library_turn.lock();
    // Taking the interpreter lock back with the mutex held cannot deadlock, because threads
    // queuing for the mutex here have already given the interpreter lock up.
    PyEval_RestoreThread(save);
    // The mutex covers the whole of F, since the bodies read Lib_Error after the library call
    // returns and another call in between could overwrite it.
    PyObject* result = F(self, args);
    library_turn.unlock();
    return result;
}

// Whether every value lies strictly between 0 and 180 degrees.
bool Angle_Inside(double v) { return v > 0.0 && v < 180.0; }

// Whether the library sets a cell of these lengths and angles: one that
// closes, of a volume above 1e-05 that single precision holds. Lib_Error is
// left clear.
bool Cell_Closes(const std::array<float, 6>& c) {
    CELL_G_TYPE cell;
    // An error left by earlier work would otherwise be taken for a fault of this cell.
    Clear_Error();
    // Only the error status matters; the cell built here is thrown away. For 5 5 5 10 10 170 each
    // angle is in range, but 170 exceeds 10 + 10, so the three cannot meet and the cell is
    // refused.
    SET_CRYSTAL_CELL({c[0], c[1], c[2]}, {c[3], c[4], c[5]}, cell);
    // The status has to be saved before the second clearing wipes it.
    const bool closes = Lib_Error.ierr == 0;
    Clear_Error();
    return closes;
}

// Values as a message names them: "5 5 5 10 10 170".
template <std::size_t N>
std::string Shown(const std::array<float, N>& v) {
    std::string s;
    // The text is empty only before the first value, so the space goes between values and not in
    // front.
    for (float x : v) s += (s.empty() ? "" : " ") + Fmt_Short(x);
    return s;
}

// The predicate takes a double even for an integer argument; a 32-bit integer converts exactly, so
// comparing with == is sound. The phrase beside it is the wording of the allowed values.
constexpr NUMBER_CHECK Detector_Code{[](double v) { return v == 2.0 || v == 3.0; }, "2 or 3"};
// Both ends are allowed, unlike in Angle_Inside, which serves the cell angles: a smallest pair
// angle of 0 is meaningful, a cell angle of 0 is not. NaN fails both comparisons.
constexpr NUMBER_CHECK Angle_Range{[](double v) { return v >= 0.0 && v <= 180.0; }, "between 0 and 180"};

// Plain text, not built from the method table: a function added, renamed or given other arguments
// has to be changed here as well.
const char* const Module_Doc = R"(Single-crystal geometry of the Vantelo08 library: detector pixels to
angles, angles to scattering vectors, and the search of UB matrices.

Functions
---------
ganu_from_xz(px, pz, ga_D, nu_D, ipsd, npix, pisi, dist_samp_detector, det_offsets, origin)
    The gamma and nu angles of a point of an area detector.
z1frnb(wave, ga, om, nu)
    The scattering vector of a normal-beam diffractometer.
z1frmd(wave, ch, ph, ga, om, nu)
    The scattering vector of a four-circle diffractometer.
ubfrqcel(spg_id, q, cell, nrefs_max, npairs_max, angle_min, rtol, rfac_max[, kwargs])
    UB matrices that index observed scattering vectors for a cell and a
    space group.

The order of calls: ganu_from_xz gives each observed spot's gamma and nu
from its pixel; z1frnb (or z1frmd) turns them, with the spot's omega (and
chi, phi), into its scattering vector; ubfrqcel searches the UB matrices
that index the vectors.

Every function takes positional arguments only and answers a tuple: the
code (0 on success, -1 for a refused argument, else the library's code),
the message (empty on success, else naming what is wrong), then the
results (zeros when the code is not 0). No function raises an exception
for bad input: test the code. Angles are in degrees, lengths in mm (the
pixel sizes, the distance and the offsets in one unit), scattering vectors
in 1/angstrom; an array is a numpy array of exactly the element type named
(a float64 array is refused where float32 is wanted).)";

// The first line, with the "--" and the blank line after it, follows CPython's convention for
// built-in functions: it is split off as the text signature that inspect shows, and help() prints
// the rest as the description. Changing that layout loses the signature.
const char* const Ganu_Doc = R"(ganu_from_xz(px, pz, ga_D, nu_D, ipsd, npix, pisi, dist_samp_detector, det_offsets, origin, /)
--

The gamma and nu angles of a point of an area detector seen from the sample.

Parameters
----------
px : float
    Coordinate of the point along the detector's horizontal pixel axis x,
    in pixels counted from 1 (px = k is the centre of pixel k); its
    distance from the centre, (px - (npix[0] + 1)/2) pisi[0], at most the
    largest real, 3.4E+38.
pz : float
    Coordinate along the vertical pixel axis z, in pixels; likewise.
ga_D : float
    Gamma of the detector, degrees.
nu_D : float
    Nu of the detector, degrees.
ipsd : int
    Detector kind: 2 flat, 3 cylindrical about the vertical axis.
npix : numpy.ndarray of int32, shape (2,)
    Pixels along x, along z (positive).
pisi : numpy.ndarray of float32, shape (2,)
    Pixel width and height (positive), mm; npix times pisi at most the
    largest real, 3.4E+38, along each axis.
dist_samp_detector : float
    Sample-detector distance (positive), mm.
det_offsets : numpy.ndarray of float32, shape (3,)
    Detector offsets x, y, z, mm (the instrument file's DET_OFF as
    Tessaly, Tunor and Polvex read it; Ombrix and Soltren read its x and
    z in pixels: times pisi).
origin : int
    The corner of pixel 1,1 as seen from the sample: 0 top left, 1 top
    right, 2 bottom right, 3 and any other value bottom left (no default:
    the instrument file's DATA_ORDERING without a line, "unknown", is
    bottom right, 2; py_vtlo_vtk's pixel_origin without a key,
    "bottomleft", is 3).

Returns
-------
code : int
    0 on success, -1 for a refused argument, else the library's code.
message : str
    Empty on success, else what is wrong (naming the argument).
gamma : float
    Gamma of the point, degrees (0.0 when the code is not 0); an angle
    that is not finite is refused with code -1.
nu : float
    Nu of the point, degrees (0.0 when the code is not 0).)";

// The limits quoted under Notes are text only; no check in this module uses them, so they must be
// kept in step with the search by hand.
const char* const Ubfrqcel_Doc = R"(ubfrqcel(spg_id, q, cell, nrefs_max, npairs_max, angle_min, rtol, rfac_max, kwargs=None, /)
--

UB matrices that index observed scattering vectors for a cell and a space group.

Parameters
----------
spg_id : str
    The space group: a symbol (Hermann-Mauguin or Hall) or a number, as text.
q : numpy.ndarray of float32, shape (n, 3)
    The observed scattering vectors, 1/angstrom, one a row (or its
    transpose q.T, a column-major (3, n)); not empty. A null vector
    (length 1e-05 or less) is refused, named by its number counted from 1
    (row 0 is vector 1); a vector given again is searched once.
cell : numpy.ndarray of float32, shape (6,)
    Cell lengths a, b, c (angstrom, positive) and angles alpha, beta,
    gamma (degrees, between 0 and 180) of a cell that closes: each angle
    below the sum of the other two, the three below 360 degrees, a volume
    above 1e-05 cubic angstrom that single precision holds (else code -1,
    the six values named).
nrefs_max : int
    The most vectors used (at least 1).
npairs_max : int
    The most pairs of vectors tested (at least 1).
angle_min : float
    Smallest angle between the two vectors of a pair, degrees (0 to 180).
rtol : float
    Indexing tolerance in reciprocal space, 1/angstrom (0 or more).
rfac_max : float
    Largest R-factor kept (0 or more).
kwargs : dict, optional
    Options; its only key "filename" names a text file for the search's
    listing ("stdout" for the screen). None or {} writes no listing.

Returns
-------
code : int
    0 on success, -1 for a refused argument or a failed search, else the
    library's code.
message : str
    Empty on success, else what is wrong.
ubs : numpy.ndarray of float32, shape (3, 3, m)
    The UB matrices found, matrix j is ubs[:, :, j], best first
    (numpy.zeros(1) when the code is not 0).
rfacs : numpy.ndarray of float32, shape (m,)
    Their R-factors, ascending (numpy.zeros(1) when the code is not 0).

Notes
-----
The search does a bounded amount of work, so that it ends within a few
seconds: it is refused (code -1, the message naming the bound) when the
reflection list of its window of sin(theta)/lambda would hold more than
2000000 reflections or take more than 200000000 index triples to build
(narrow it with a smaller rtol or shorter vectors), and when its pair
tests would take more than 150000000 steps, about two seconds (narrow it
with a smaller rtol, fewer vectors, nrefs_max, or pairs, npairs_max, or a
smaller cell).)";

// The parameter order here has to match the names listed in py_z1frmd, because arguments are known
// by position alone.
const char* const Z1frmd_Doc = R"(z1frmd(wave, ch, ph, ga, om, nu, /)
--

The scattering vector z1 of a four-circle diffractometer with an area detector.

Parameters
----------
wave : float
    Wavelength, angstrom (positive).
ch : float
    Chi, degrees.
ph : float
    Phi, degrees.
ga : float
    Gamma of the spot, degrees.
om : float
    Omega, degrees.
nu : float
    Nu of the spot, degrees.

Returns
-------
code : int
    0 on success, -1 for a refused argument.
message : str
    Empty on success, else the refused argument.
z1 : numpy.ndarray of float32, shape (3,)
    The scattering vector, 1/angstrom (numpy.zeros(3) when the code is not 0).)";

const char* const Z1frnb_Doc = R"(z1frnb(wave, ga, om, nu, /)
--

The scattering vector z1 of a normal-beam diffractometer.

Parameters
----------
wave : float
    Wavelength, angstrom (positive).
ga : float
    Gamma of the spot, degrees.
om : float
    Omega, degrees.
nu : float
    Nu of the spot, degrees.

Returns
-------
code : int
    0 on success, -1 for a refused argument.
message : str
    Empty on success, else the refused argument.
z1 : numpy.ndarray of float32, shape (3,)
    The scattering vector, 1/angstrom (numpy.zeros(3) when the code is not 0).)";

// ganu_from_xz(px, pz, ga_D, nu_D, ipsd, npix, pisi, dist_samp_detector,
//              det_offsets, origin) -> (code, message, gamma, nu)
PyObject* py_ganu_from_xz(PyObject*, PyObject* args) {
    // Exactly ten arguments. The first callback does the work and may return at any point before
    // it adds results; the second then gives the same number and types of result, so a caller can
    // always unpack four values.
    return Run_Method(
        "py_ganu_from_xz", args, 10,
        [](METHOD_ARGS& a, METHOD_RESULTS& r) {
            float px = 0, pz = 0, ga_D = 0, nu_D = 0, dist = 0;
            int32_t ipsd = 0, origin = 0;
            std::array<int32_t, 2> npix{};
            std::array<float, 2> pisi{};
            std::array<float, 3> offsets{};
            // Each read gives the position in the argument tuple and the name for messages. The
            // reads run one after another without a test between them; the single ok() below
            // answers for them all.
            a.real(0, "px", px);
            a.real(1, "pz", pz);
            a.real(2, "ga_D", ga_D);
            a.real(3, "nu_D", nu_D);
            a.integer(4, "ipsd", ipsd, Detector_Code);
            a.fixed(5, "npix", npix, checks::Positive);
            a.fixed(6, "pisi", pisi, checks::Positive);
            a.real(7, "dist_samp_detector", dist, checks::Positive);
            a.fixed(8, "det_offsets", offsets);
            a.integer(9, "origin", origin);
            // Past this point each value has been read and npix, pisi and the distance are
            // positive, which the extent tests below build on.
            if (!a.ok()) return;
            // A detector, or a point, whose distance from the centre no
            // real holds: the conversion could place none (a cylinder's
            // angles NaN, a flat detector's the limits of its angles).
            const struct {
                // Pairs each axis with its argument name and value. The order x, z must stay that
                // of npix and pisi, since the same index picks from all three.
                const char *axis, *coordinate;
                float p;
            } axes[] = {{"x", "px", px}, {"z", "pz", pz}};
            for (int i = 0; i < 2; ++i) {
                const std::string size = Fmt_Short(pisi[static_cast<size_t>(i)]);
                // The size is tested before the position. Two pixels of 3E+38 each are
                // representable singly but make 6E+38, beyond a float, and are refused.
                if (!PSD_Extent_Finite(npix[static_cast<size_t>(i)], pisi[static_cast<size_t>(i)])) {
                    // The text is worded to follow the argument name: "npix and pisi give a
                    // detector ...".
                    a.refuse("npix", std::string("and pisi give a detector ") +
                                         std::to_string(npix[static_cast<size_t>(i)]) + " x " + size + " long along " +
                                         axes[i].axis + ", beyond the largest real, 3.4E+38");
                    return;
                }
                // The distance is counted from the centre, (npix + 1)/2: with 255 pixels the
                // centre is 128, so px = 128 gives 0. A finite px can still fail: 1E+38 on pixels
                // of 10 lies 1E+39 away.
                if (!PSD_Position_Finite(axes[i].p, npix[static_cast<size_t>(i)], pisi[static_cast<size_t>(i)])) {
                    a.refuse(axes[i].coordinate, Fmt_Short(axes[i].p) + " on pixels of " + size +
                                                     " lies beyond the largest real, 3.4E+38, from the centre");
                    return;
                }
            }
            float ga = 0, nu = 0;
            // an answer that is not finite is refused by the conversion
            // itself (the checks above leave none)
            ganu_from_xz(px, pz, ga_D, nu_D, ipsd, npix, pisi, dist, offsets, origin, ga, nu);
            // Leaving before the first add_real keeps a failed call from mixing half an answer
            // with the placeholders.
            if (Lib_Error.ierr != 0) return;
            r.add_real(ga);
            r.add_real(nu);
        },
        [](METHOD_RESULTS& r) {
            // Two reals, as on success, in place of gamma and nu.
            r.add_real(0.0f);
            r.add_real(0.0f);
        });
}

// The options of ubfrqcel.
constexpr DICT_RULE Ubfrqcel_Options[] = {
    {"filename", DICT_RULE::KIND::Text, {}, {[](std::string_view t) { return !t.empty(); }, 0, "a file name"}},
};

// ubfrqcel(spg_id, q, cell, nrefs_max, npairs_max, angle_min, rtol, rfac_max
//          [, kwargs]) -> (code, message, ubs (3, 3, n), rfacs (n))
PyObject* py_ubfrqcel(PyObject*, PyObject* args) {
    // Eight or nine arguments: only the trailing kwargs may be left out.
    return Run_Method(
        "py_ubfrqcel", args, 8, 9,
        [](METHOD_ARGS& a, METHOD_RESULTS& r) {
            std::string spg;
            ARRAY_VIEW<float, 2> q;
            std::array<float, 6> cell{};
            int32_t nrefs_max = 0, npairs_max = 0;
            float angle_min = 0, rtol = 0, rfac_max = 0;
            a.string(0, "spg_id", spg);
            a.view(1, "q", q, true);
            // The range test is written as a negated conjunction so that a NaN, which fails every
            // comparison, is refused. The closing test runs only when nothing has been refused so
            // far: it needs values already in range, and it clears Lib_Error as a side effect.
            if (a.fixed(2, "cell", cell) == 0 &&
                !(cell[0] > 0 && cell[1] > 0 && cell[2] > 0 && Angle_Inside(cell[3]) && Angle_Inside(cell[4]) &&
                  Angle_Inside(cell[5])))
                a.refuse("cell", "must hold three positive lengths and three angles between 0 and 180 degrees");
            else if (a.ok() && !Cell_Closes(cell))
                a.refuse("cell", Shown(cell) + " closes no cell of a volume above 1e-05");
            a.integer(3, "nrefs_max", nrefs_max);
            a.integer(4, "npairs_max", npairs_max);
            a.real(5, "angle_min", angle_min, Angle_Range);
            a.real(6, "rtol", rtol, checks::Not_Negative);
            a.real(7, "rfac_max", rfac_max, checks::Not_Negative);
            DICT kw;
            bool with_options = false;
            a.options(8, "kwargs", Ubfrqcel_Options, kw, with_options);
            std::optional<std::string> filename;
            // The dictionary is looked into only when one was given and all arguments were
            // accepted.
            if (a.ok() && with_options) {
                std::string f;
                if (Get_Dict_Item_Alloc_String("py_ubfrqcel", "filename", kw, f) == 0) {
                    filename = f;
                } else {  // no "filename": no listing
                    // The key is optional, yet looking up a missing one records an error. Both
                    // records are cleared so that its absence is not reported as a failure of the
                    // call.
                    err_clear();
                    Clear_Error();
                }
            }
            if (!a.ok()) return;
            // Lays a matrix view over q's own data, so q must outlive it. The step is 1 along a
            // vector and extent(1) from one vector to the next: with three components, the third
            // vector starts at float 6.
            Mat_View<const float> qv(q.data(), static_cast<int>(q.extent(1)), static_cast<int>(q.extent(2)), 1,
                                     static_cast<std::ptrdiff_t>(q.extent(1)));
            std::vector<Mat3> ubs;
            std::vector<float> rfacs;
            std::optional<std::string_view> fn;
            // fn only refers to the characters of filename, which therefore has to stay alive and
            // unchanged until the search returns. Left empty, it means no listing.
            if (filename) fn = *filename;
            // The search touches no Python object: other threads run meanwhile.
            PyThreadState* save = PyEval_SaveThread();
            ubfrqcel(spg, qv, cell, ubs, rfacs, nrefs_max, npairs_max, std::nullopt, angle_min, rtol, rfac_max, fn);
            // The interpreter lock must be back before any result is turned into a Python object
            // below.
            PyEval_RestoreThread(save);
            if (Lib_Error.ierr != 0) return;
            LIBRARY_ARRAY<float, 3> u;
            // An empty vector has no first element to point to; a null pointer goes with a last
            // extent of 0.
            u.data = ubs.empty() ? nullptr : &ubs[0][0][0];
            u.extent = {3, 3, static_cast<int64_t>(ubs.size())};
            // Steps in bytes for (row, column, matrix): a row is 3 floats, 12 bytes, and a matrix
            // 9 floats, 36 bytes. Element [1, 2, 1] lies at 12 + 8 + 36 = 56 bytes, float 14,
            // which is ubs[1][1][2]. This relies on Mat3 being nine packed floats stored by rows.
            u.stride = {12, 4, 36};
            r.add_array(u);
            r.add_array(LIBRARY_ARRAY<float, 1>::contiguous(rfacs.data(), {static_cast<int64_t>(rfacs.size())}));
        },
        [](METHOD_RESULTS& r) {
            // One-element arrays, not empty ones of the success shape, so callers must test the
            // code before indexing three dimensions.
            r.add_zeros(1);
            r.add_zeros(1);
        });
}

// A wavelength the routines can use in single precision: positive, with a
// finite reciprocal (1e-45 is a positive float whose reciprocal is not, and
// gave a vector of NaN).
constexpr NUMBER_CHECK Usable_Wavelength{[](double v) {
                                             // Narrowed first, so that the test sees the number
                                             // the routine will get: 1e-50 is positive as a double
                                             // but becomes 0 as a float and is refused.
                                             const float w = static_cast<float>(v);
                                             // 1e-38 passes, its reciprocal 1e38 fitting a float;
                                             // 1e-39 does not, as 1e39 overflows to infinity.
                                             return w > 0.0f && std::isfinite(1.0f / w);
                                         },
                                         "positive"};

// A method of N real arguments, in the order of names (the first, the
// wavelength, positive with a finite reciprocal; every one finite),
// answering the 3-vector that f gives for them (zeros on failure).
template <std::size_t N, class F>
PyObject* vec3_of_reals(std::string_view routine, PyObject* args, const std::array<const char*, N>& names, F f) {
    return Run_Method(
        routine, args, static_cast<int32_t>(N),
        [&](METHOD_ARGS& a, METHOD_RESULTS& r) {
            std::array<float, N> v{};
            // Only index 0 gets the wavelength check, so the wavelength has to stay first in
            // names.
            for (std::size_t i = 0; i < N; ++i)
                a.real(static_cast<int32_t>(i), names[i], v[i], i == 0 ? Usable_Wavelength : checks::Any);
            if (!a.ok()) return;
            // std::apply spreads the array into N separate arguments, so the order of names must
            // be that of f's parameters: swapping two would compile and give a wrong vector. A
            // wrong N does not compile.
            Vec3 z1 = std::apply(f, v);
            r.add_array(LIBRARY_ARRAY<float, 1>::contiguous(z1.data(), {3}));
        },
        [](METHOD_RESULTS& r) { r.add_zeros(3); });
}

// z1frmd(wave, ch, ph, ga, om, nu) -> (code, message, z1)
PyObject* py_z1frmd(PyObject*, PyObject* args) {
    // The 6 must be written out, because N cannot be deduced from a braced list.
    return vec3_of_reals<6>("py_z1frmd", args, {"wave", "ch", "ph", "ga", "om", "nu"}, z1frmd);
}

// z1frnb(wave, ga, om, nu) -> (code, message, z1)
PyObject* py_z1frnb(PyObject*, PyObject* args) {
    // The four names leave out chi and phi, which this geometry does not take.
    return vec3_of_reals<4>("py_z1frnb", args, {"wave", "ga", "om", "nu"}, z1frnb);
}

// Each entry goes through in_turn; one registered without it could enter the library while a
// search is running.
const METHOD_SPEC methods[] = {
    {"ganu_from_xz", Ganu_Doc, in_turn<py_ganu_from_xz>},
    {"ubfrqcel", Ubfrqcel_Doc, in_turn<py_ubfrqcel>},
    {"z1frmd", Z1frmd_Doc, in_turn<py_z1frmd>},
    {"z1frnb", Z1frnb_Doc, in_turn<py_z1frnb>},
};

}  // namespace

// The import system looks this function up by name, PyInit_ followed by the module's name, so the
// two must change together.
PyMODINIT_FUNC PyInit_py_vtlo_sxtal_geom() {
    // The 4 is the number of rows in methods and has to be raised with each row added.
    return vtlopy_module_create(module, table, "py_vtlo_sxtal_geom", Module_Doc, 4, methods);
}
