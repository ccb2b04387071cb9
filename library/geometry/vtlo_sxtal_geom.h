// Single-crystal diffractometer geometry: circle matrices and the frames of
// a scattering vector, setting angles in four-circle and normal-beam
// geometry, area-detector pixel <-> angle conversions, and UB matrices from
// reflections with the cell they imply.
//
// Conventions: angles in degrees everywhere, wavelengths in angstrom,
// scattering vectors in 1/angstrom without 2 pi (|UB h| = 1/d). Laboratory
// frame: +y along the incident beam, +z up, +x horizontal; gamma is the
// horizontal angle of a scattered ray from +y towards +x, nu its elevation.
// Frames (Busing-Levy): z1 = UB h (crystal, on the phi axis), z2 = Phi z1,
// z3 = Chi z2, z4 = Omega z3 (laboratory); z4 of a ray at (gamma, nu) is
// k_out - k_in = (sin g cos n, cos g cos n - 1, sin n) / lambda.
//
// Failures go to Lib_Error (ierr and msg, never flag), with small codes of
// either sign, as each routine documents.
#ifndef VTLO_SXTAL_GEOM_H
#define VTLO_SXTAL_GEOM_H

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

#include "instruments/vtlo_oxn_instrm_data.h"
#include "reflections/vtlo_metrics.h"

namespace vtlo {

// ---------------------------------------------------------------------------
// Circle matrices and frames (pure functions, Lib_Error untouched)

// [[c, s, 0], [-s, c, 0], [0, 0, 1]]: about the vertical axis (omega, phi).
Mat3 Phi_Mat(float angle);
// [[c, 0, s], [0, 1, 0], [-s, 0, c]]: about y.
Mat3 Chi_Mat(float angle);
// [[1, 0, 0], [0, c, -s], [0, s, c]]: about x.
Mat3 Rot_X_Mat(float angle);

Vec3 phi_rotate(const Vec3& v, float angle);    // Phi_Mat(a) v
Vec3 phi_unrotate(const Vec3& v, float angle);  // Phi_Mat(a)^T v
Vec3 z3_from_z1(const Vec3& z1, float ch, float ph);
Vec3 z4_from_z1(const Vec3& z1, float om, float ch, float ph);
Vec3 z1_from_z3(const Vec3& z3, float ch, float ph);
Vec3 z1_from_z4(const Vec3& z4, float om, float ch, float ph);
Vec3 z4_from_ganu(float wave, float ga, float nu);
Vec3 z1frmd(float wave, float ch, float ph, float ga, float om, float nu);
Vec3 z1frnb(float wave, float ga, float om, float nu);
Vec3 z1_from_gamma_fourc(float wave, float ga, float om, float ch, float ph);
Vec3 z1_from_fourc(float wave, float tth, float om, float ch, float ph);
// The angle brought into [-180, 180] by whole turns (Angle_Fold_180: 180 and -180 kept; NaN
// returned unchanged).
float Fold_Angle_180(float angle);

// ---------------------------------------------------------------------------
// UB matrices from reflections

// Busing-Levy B of the cell (upper triangular, B(3,3) = 1/c); no checks.
Mat3 Get_B_Matrix_BL(const CELL_G_TYPE& cell);
// v to unit length; ierr -1 (v unchanged) when v.v <= 0, else ierr 0.
void Normalize_Vector(Vec3& v);
// T = [t1 t2 t3], p1 becomes t1, p2 becomes t2; ierr -1 (T unchanged) for a
// null or parallel pair. Clears Lib_Error first.
void Get_Orthonormal_Frame(Vec3& p1, Vec3& p2, Mat3& T);
// UB with UB h1 along u1 and UB h2 in the (u1, u2) plane on u2's side;
// zero with ierr -1 when either pair does not span a plane.
Mat3 Get_UB_From_Pair(const Mat3& B, const Vec3& h1, const Vec3& h2, const Vec3& u1, const Vec3& u2);
// UB with both reflections in the XY plane, h2 diffracting at omega. Any
// failure returns a zero UB: co-linear indices (ierr 1), a reflection outside
// the resolution sphere (ierr 1), a failed frame (ierr -1).
Mat3 hkl_hkl_omega(float wave, const CELL_G_TYPE& cell, const Vec3& h1, const Vec3& h2, float omega);
// UB with the zone plane perpendicular to zone.uvw as XY plane, h diffracting
// at omega; zone is replaced by GET_BASIS_FROM_UVW's. Failures as above
// (off-zone h: ierr 1), zero UB.
Mat3 hkl_uvw_omega(float wave, const CELL_G_TYPE& cell, ZONE_BASIS_TYPE& zone, const Vec3& h, float omega);
// r = M n with n = (0,0,1), or (0,1,0) when v lies along the third index
// axis; z = (0,0,1). Null v: ierr -1, " Error: Null input vector @ refvec",
// r and z untouched. Lib_Error is not cleared first.
void refvec(const Vec3& v, const Mat3& M, Vec3& r, Vec3& z);
// Direct and reciprocal cells of ub (and the listing on lun when given).
// The metric and ub are inverted scale-aware: a regular ub of any volume
// leaves Lib_Error as it was.
void Write_UB_Info(const Mat3& ub, std::ostream* lun = nullptr, std::array<float, 6>* dcel = nullptr,
                   std::array<float, 6>* rcel = nullptr);

// UB search from observed scattering vectors of a crystal of known cell and
// space group. q: one vector per column (3 x n, 1/angstrom without 2 pi);
// cell: a, b, c, alpha, beta, gamma. Keeps the nqmax shortest vectors, lists
// for each the reflections of the group whose sin(theta)/lambda lies within
// rtol, pairs vectors more than angle_min degrees apart (npairs_max pairs),
// builds a UB from each pair of candidate indices and keeps the nubs_max
// best distinct ones with R-factor below rfac_max. On success ierr 0, ubs
// and rfacs hold m >= 1 entries, rfacs ascending; on failure both are empty
// and Lib_Error holds ierr -1, flag and "ubfrqcel: ..." (or the error of the
// cell, group or reflection routine). filename: listing to that file
// (created or replaced) or, for "stdout", to standard output, which stays
// open; no listing at all without it. A listing that is not written whole
// fails a search that found its matrices (ierr -1, "ubfrqcel: Error writing
// output file <name>" or "... standard output"), which then returns none; a
// search that failed keeps its error. Defaults: nqmax 20, npairs_max 3,
// nubs_max 20, angle_min 40, rtol 0.2, rfac_max 0.2.
// The vectors are checked first: one that is not finite, or null (length
// at most Ubfrqcel_Null_Length: it has no direction and would fall on
// integer indices under every UB), is refused naming it ("ubfrqcel:
// Scattering vector 2 (0 0 0) is null (length 1e-05 or less): remove it",
// vectors counted from 1 in the order of q); a vector given again (the
// same three components) is searched once, as its first occurrence (with a
// listing, a line "Vector 5 repeats vector 2: searched once"), and fewer
// than two different ones are refused.
// The work of one call is bounded so that a search ends within a few
// seconds: it is refused (ierr -1, the message naming the bound and what to
// narrow) before the step that would pass a bound:
//   - the reflection list of the window [smin, smax] would hold more than
//     Ubfrqcel_Max_Reflections reflections (the number of lattice points of
//     the window's shell, from the cell volume and the centring);
//   - building it would walk more than Ubfrqcel_Max_Walk index triples;
//   - the search would take more than Ubfrqcel_Max_Steps steps, a step
//     being one kept vector scored against one UB matrix (about 14 ns on
//     the machine the weights were measured on): each UB built from a pair
//     of candidate indices costs Ubfrqcel_Steps_Per_UB steps, plus one for
//     each kept vector it is scored on, plus Ubfrqcel_Steps_Per_Entry for
//     each entry of the store it may be compared with (the store's
//     capacity, or the UBs tried when fewer); each line of the listing of
//     the kept vectors and of their candidates Ubfrqcel_Steps_Per_Line; each
//     angle the choice of the pairs may test (every two indexed vectors)
//     Ubfrqcel_Steps_Per_Angle. A search near the bound takes about two
//     seconds here.
inline constexpr int64_t Ubfrqcel_Max_Reflections = 2'000'000;
inline constexpr int64_t Ubfrqcel_Max_Walk = 200'000'000;
inline constexpr int64_t Ubfrqcel_Max_Steps = 150'000'000;
inline constexpr double Ubfrqcel_Steps_Per_UB = 20.0;
inline constexpr double Ubfrqcel_Steps_Per_Entry = 0.25;
inline constexpr double Ubfrqcel_Steps_Per_Line = 40.0;
inline constexpr double Ubfrqcel_Steps_Per_Angle = 2.0;
inline constexpr double Ubfrqcel_Null_Length = 1.0e-5;
void ubfrqcel(std::string_view spg_id, Mat_View<const float> q, const std::array<float, 6>& cell,
              std::vector<Mat3>& ubs, std::vector<float>& rfacs, std::optional<int32_t> nqmax = std::nullopt,
              std::optional<int32_t> npairs_max = std::nullopt, std::optional<int32_t> nubs_max = std::nullopt,
              std::optional<float> angle_min = std::nullopt, std::optional<float> rtol = std::nullopt,
              std::optional<float> rfac_max = std::nullopt, std::optional<std::string_view> filename = std::nullopt);

// ---------------------------------------------------------------------------
// Setting angles

// Every output is written on every path (0 on failure).
void Get_dspacing_theta(float wave, const Vec3& z1, float& ds, float& th);
void Vector_Chi_Phi(const Vec3& z1, float& ch, float& ph);
void Bisecting_Setting(float wave, const Vec3& z1, float& tth, float& om, float& ch, float& ph);
void fixdnu(float wave, const Vec3& z1, float nu, float& ch, float& ph, float& ga, float& om);
void NB_Setting_From_Z1(float wave, const Vec3& z1, float& ga, float& om, float& nu);
void Setting_At_Chi_Phi(float wave, const Vec3& z1, float ch, float ph, float& ga, float& om, float& nu);
// angles(1:4) = gamma, omega, nu, theta; status 0 ok, 1 outside the
// resolution sphere, 2 blind zone for nu, 3 blind zone for gamma, 4 null
// vector. sgn 0 on entry becomes 1. Lib_Error is not used. angles needs at
// least 4 elements (every element is zeroed first).
void Normal_Beam_Angles(float wave, const Mat3& ub, const Vec3& hkl, int32_t& sgn, Vec_View<float> angles,
                        int32_t& status, const std::array<float, 3>* offsets = nullptr,
                        std::optional<int32_t> vsign = std::nullopt);
// Four-circle angles against the current instrument's limits; wave, ub and
// igeom default to Current_Orient / Current_Instrm. All outputs are zeroed
// on entry.
void calang(const Vec3& hkl, float& tth, float& om, float& ch, float& ph, std::optional<float> wave = std::nullopt,
            const Mat3* ub = nullptr, std::optional<int32_t> igeom = std::nullopt);
float Azimuth_From_Setting(const Vec3& hkl, const Vec3& z1, float om, float ch, float ph, const Mat3& ub);
void Get_WaveGaNu_frZ4(const Vec3& z4, float& wave, float& ga, float& nu);
void Dspacing_From_Cell(float wave, const Vec3& hkl, const std::array<float, 6>& cell, float& ds, float& th);
// (2theta, omega, chi, phi) -> (gamma, omega, nu); elements not computed are 0.
std::array<float, 3> FourC_To_NB(const std::array<float, 4>& fc);
// (gamma, omega, nu) -> (2theta, theta, chi, phi).
std::array<float, 4> NB_To_FourC(const std::array<float, 3>& nb);

// ---------------------------------------------------------------------------
// Area-detector pixel <-> angle conversion (detector codes 2 flat, 3
// cylinder about z). Pixels from 1, pixel i centred at i in the pixel to
// angle direction; origin codes 0 (absent): horizontal direct, vertical
// mirrored; 1 both mirrored; 2 horizontal mirrored; other values both
// direct. The angle to pixel direction places pixel boundaries at whole
// numbers (half a pixel from the other direction).
//
// Failures: ierr -1 "Unknown detector" (codes other than 2, 3: outputs other
// than x, z untouched), ierr -1 "Invalid detector description" (nbin < 1,
// distance, pixel sizes or pixel counts not positive and finite: outputs
// untouched as for an unknown detector).

// mode 0: (px, pz) -> x, z, ga, nu; mode != 0: (ga, nu) -> x, z, px, pz.
// use_shifts: the column shift shifts(nint(px) + 1), 0 when outside 1..nx or
// when the instrument has no shift table.
void PSD_Convert(const DIFFRACTOMETER_TYPE& instrm, int32_t nbin, int32_t mode, float ga_D, float nu_D, float& px,
                 float& pz, float& x, float& z, float& ga, float& nu, bool use_shifts = false,
                 std::optional<int32_t> origin = std::nullopt);
// Whether the conversion can place pixel coordinate p of a detector axis of
// n pixels of size s: its distance from the axis' centre, (p - (n + 1)/2) s,
// which the conversion holds in single precision, is finite there. Beyond
// the largest real it is no position (a flat detector would answer the
// limit of its angle, a cylinder NaN). PSD_Extent_Finite: n s finite, which
// every pixel of the axis (p from 1 to n) then satisfies.
bool PSD_Position_Finite(double p, int32_t n, float s);
bool PSD_Extent_Finite(int32_t n, float s);
// Pixel -> (ga, nu) with the detector given by value; no shifts. An answer
// that is not finite (a detector angle that is not) is refused, ga and nu
// unchanged: Lib_Error -1, "The angles of the point are not finite".
void ganu_from_xz(float px, float pz, float ga_D, float nu_D, int32_t ipsd, const std::array<int32_t, 2>& npix,
                  const std::array<float, 2>& pisi, float dist_samp_detector, const std::array<float, 3>& det_offsets,
                  std::optional<int32_t> origin, float& ga, float& nu, std::optional<int32_t> nbin = std::nullopt);

// ---------------------------------------------------------------------------
// Stored detector settings (one set per process, zero at start) and the
// conversions that read them. Detector codes 1 curved about x, 2 flat, 3
// curved about z; zero-based pixels, centre cx = (Nh-1)/2, cz = (Nv-1)/2,
// x = (cx - px) cg (increasing px towards -x).

struct PSD_VAL_TYPE {
    std::array<float, 3> det_offsets{};
    float dist_samp_detector = 0;
    float cathode_gap = 0;  // horizontal pixel size
    float anode_gap = 0;    // vertical pixel size
    int32_t np_horiz = 0;
    int32_t np_vert = 0;
    int32_t ipsd = 0;
};

struct TOF_VAL_TYPE {
    float primary_path = 0;  // L0
    float dist_samp_detector = 0;
    float horiz_size = 0, vert_size = 0;
    std::array<float, 3> det_offsets{};
    float time_offset = 0;    // t0
    float time_constant = 0;  // K: wave = (t0 + time) K / L
    int32_t np_horiz = 0, np_vert = 0;
};

// Read by the programs after Set_PSD_Parameters; changed only by the setters.
extern PSD_VAL_TYPE Stored_PSD;
extern TOF_VAL_TYPE Stored_TOF;

// All six given: Stored_PSD takes them with zero offsets. Any missing:
// everything, offsets included, is copied from Current_Instrm (dist, the two
// gaps, nx, nz, ipsd, det_offsets). Lib_Error untouched.
void Set_PSD_Parameters(std::optional<float> dist_samp_detector = std::nullopt,
                        std::optional<float> cathode_gap = std::nullopt, std::optional<float> anode_gap = std::nullopt,
                        std::optional<int32_t> np_horiz = std::nullopt, std::optional<int32_t> np_vert = std::nullopt,
                        std::optional<int32_t> ipsd = std::nullopt);
// Fills Stored_TOF. Lib_Error untouched.
void Set_TOF_Parameters(float primary_path, float dist_samp_detector, float horiz_size, float vert_size,
                        const std::array<float, 3>& det_offsets, float time_offset, float time_constant,
                        int32_t np_horiz, int32_t np_vert);

// mode >= 0: pixel -> x, z, ga, nu (no centre nu); mode < 0: ga, nu -> x, z,
// px, pz, ierr -1 when the pixel lies outside 0 < px < Nh-1, 0 < pz < Nv-1.
// An unusable stored set (distance or pixel sizes not positive): ierr -1
// "Invalid detector description", nothing written.
void PSD_Convert_Stored(int32_t mode, float ga_D, float& ga, float& nu, float& x, float& z, float& px, float& pz);
// Code-1 geometry whatever ipsd holds; mode >= 0: ga (detector gamma in,
// pixel gamma out) and nu of the pixel; mode < 0: the column where X = 0 and
// the row of nu (ierr -1 outside the detector).
void Vertical_Arc_Convert(int32_t mode, float& ga, float& nu, float& px, float& pz);
// z1 of a pixel in a frame of a scan ("omega", "phi", "q-scan" take their
// scanned angles from tmc_ang rows 4..7), wavelength of Current_Orient.
// ierr -1 and a zero vector for a frame outside the table, too few rows, or
// a stored detector code other than 1, 2, 3.
Vec3 Pixel_Z1_From_Numor(int32_t px, int32_t pz, int32_t frame, const SXTAL_NUMOR_TYPE& numor);
Vec3 Pixel_Z1_From_Angles(int32_t px, int32_t pz, float wave, float ga_D, float om, float ch, float ph);
// mode >= 0: pixel (centred, signed) and time -> x, z, ga, nu, wave;
// mode < 0: ga, nu, wave -> x, z, px, pz, time. ierr -1 for pixels beyond
// the half sizes, |ga - ga_D| >= 90, or while Stored_TOF is unfilled.
void Flight_Time_Convert(int32_t mode, float ga_D, float& wave, float& nu, float& ga, float& x, float& z, float& px,
                         float& time, float& pz);

}  // namespace vtlo

#endif
