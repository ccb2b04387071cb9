// VTLO_DIFFRACTOMETER_GEOMETRY (older generation): single-crystal
// diffractometer geometry: the cell deduced from a UB matrix, angle folding,
// the Busing-Levy frames, setting angles of a reflection, azimuthal
// rotations, UB matrices from reflections, scattering vectors of detector
// pixels, pixel and angle conversions, normal-beam angles and the
// time-of-flight flat detector.
//
// Frames: laboratory y along the incident beam, z vertical up, x completing a
// right-handed set. A diffracted beam at horizontal angle gamma and elevation
// nu has the scattering vector z4 = (sin gamma cos nu, cos gamma cos nu - 1,
// sin nu) / wavelength. z1 = UB h in the crystal (phi-axis) frame, z3 =
// Chi(chi) Phi(phi) z1, z4 = Omega(omega) z3 with Phi(a) = Omega(a) = rows
// (cos a, sin a, 0), (-sin a, cos a, 0), (0, 0, 1) and Chi(a) = rows
// (cos a, 0, sin a), (0, 1, 0), (-sin a, 0, cos a).
//
// Reals are float; conversions between degrees and radians multiply in
// double precision and store in float. Angles are in degrees, wavelengths in
// angstrom, scattering vectors in inverse angstrom (length 2 sin(theta) /
// wavelength). 3 x 3 matrices are vtlo::Col_Mat3 (element (i, j) row i,
// column j, held column by column) and act on column vectors; 3-vectors are
// std::array (component k at [k - 1]).
//
// Failures: most routines return a 32-bit status (0 success, codes given per
// routine) and leave the module's error state alone; no routine writes a
// non-finite value and reports success. The error state (Sxtal_Geom_Error
// with its 150-character message) is only ever set, never cleared, by the
// module. Nothing prints except Cell_From_UB_Matrix when given a unit.
//
// State, process-wide and unguarded (no two calls may overlap): the error
// state, the detector block (zero until Set_Detector_Block runs) and the
// time-of-flight detector block (zero until Set_TOF_Detector_Block runs).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "legacy/cell_metrics/vtlo_cell_metrics.h"
#include "legacy/runtime/vtlo_colmajor.h"
#include "runtime/vtlo_fixed_string.h"

namespace vtlo_legacy {

struct SXTAL_NUMOR_TYPE;
struct FILE_LIST_TYPE;

using Sxtal_Vec3 = std::array<float, 3>;
using Sxtal_Mat3 = vtlo::Col_Mat3<float>;
using Sxtal_Cell6 = std::array<float, 6>;

// ---- Module state ------------------------------------------------------------

extern bool Sxtal_Geom_Error;                 // a routine that reports here failed; never cleared
extern vtlo::Fixed_String Sxtal_Geom_Message;  // 150 characters, the last failure's text

// Records a failure: the message (padded or cut to 150), then the flag.
void Sxtal_Geom_Set_Error(std::string_view text);

// The detector block. Distance, pixel sizes and offsets share the
// instrument's length unit; the detector centre lies at column
// 0.5 (Det_Columns - 1) and row 0.5 (Det_Rows - 1), pixels numbered from 0.
extern float Det_Distance;      // sample to detector
extern float Det_Pixel_Width;   // horizontal size of a pixel (multiplies a column offset)
extern float Det_Pixel_Height;  // vertical size of a pixel (multiplies a row offset)
extern int32_t Det_Columns;     // horizontal pixel count
extern int32_t Det_Rows;        // vertical pixel count
extern int32_t Det_Type;        // 1 cylinder curved vertically, 2 flat, 3 cylinder curved horizontally
extern float Det_Offset_X;      // added to the x coordinate of a pixel
extern float Det_Offset_Y;      // added to the y coordinate (along the beam)
extern float Det_Offset_Z;      // added to the z coordinate (vertical)

// All six given: stored as given, the three offsets 0. Any one absent: all
// nine values come from the older instrument module's Current_Instrm
// (det_offsets, dist_det, cathode_gap as width, anode_gap as height,
// horiz_pixels, vert_pixels, ipsd) and the given ones are ignored. Values are
// not checked; the conversions refuse zero sizes.
void Set_Detector_Block(std::optional<float> distance = std::nullopt, std::optional<float> pixel_width = std::nullopt,
                        std::optional<float> pixel_height = std::nullopt, std::optional<int32_t> columns = std::nullopt,
                        std::optional<int32_t> rows = std::nullopt, std::optional<int32_t> code = std::nullopt);

// ---- Cell from a UB matrix -----------------------------------------------------

// The direct (a, b, c, alpha, beta, gamma) and reciprocal (a*, b*, c*,
// alpha*, beta*, gamma*) cells of UB, whose columns are A*, B*, C* in the
// phi-axis frame: G* = UB^T UB in float, then double; G = G*^-1 by cofactors
// (the zero matrix when singular). An angle whose two lengths multiply to 0
// is 0 (a singular UB gives a zero direct cell, never NaN). With a unit the
// listing of both cells, UB and its inverse and the angles between the
// reciprocal and the diffractometer axes is written there (13 lines; a
// cosine above 1 by rounding gives an error line and the angle 0).
void Cell_From_UB_Matrix(const Sxtal_Mat3& ub, std::optional<int32_t> unit = std::nullopt,
                         Sxtal_Cell6* direct = nullptr, Sxtal_Cell6* reciprocal = nullptr);

// ---- Angle conventions, rotations and small vector routines -------------------

// While above 180 subtract 360, while below -180 add 360: [-180, 180], both
// ends kept.
float Fold_Angle_Degrees(float angle);

// The fold of the setting-angle and azimuth routines: x - 360 trunc((x + 180
// s) / 360), s = -1 for x < 0 else 1, in float: 180 becomes -180, -180
// becomes 180.
float Fold_Angle_By_Truncation(float x);

// z3 = Chi(chi) Phi(phi) z1.
void Z3_From_Z1_Chi_Phi(const Sxtal_Vec3& z1, float chi, float phi, Sxtal_Vec3& z3);

// m = Chi(angle).
void Chi_Rotation_Matrix(float angle, Sxtal_Mat3& m);

// t = columns e1 = a / |a|, e3 = unit normal of (a, b), e2 = e3 x e1; a and b
// are replaced by e1 and e2. status -1 (t not written, a and b possibly
// changed) for a null a or a b parallel to a.
void Orthonormal_Frame_Of_Vectors(Sxtal_Vec3& a, Sxtal_Vec3& b, Sxtal_Mat3& t, int32_t& status);

// r1 = m (0, 0, 1), or m (0, 1, 0) for h along the third axis; r2 = (0, 0, 1).
// status -1 (outputs untouched) when |h1| + |h2| + |h3| < 1e-4.
void Psi_Reference_Vectors(const Sxtal_Vec3& h, const Sxtal_Mat3& m, Sxtal_Vec3& r1, Sxtal_Vec3& r2,
                           int32_t& status);

// The bisecting chi and phi of v: Chi(chi) Phi(phi) v lies along +x. A
// vertical v gives phi 0 and chi +-90 (+90 for the null vector).
void Chi_Phi_From_Vector(const Sxtal_Vec3& v, float& chi, float& phi);

// The Busing-Levy B of the cell: rows (a*, b* cos gamma*, c* cos beta*),
// (0, b* sin gamma*, -c* sin beta* cos alpha), (0, 0, 1 / c).
void Busing_Levy_B_Matrix(const LEGACY_CELL_TYPE& cell, Sxtal_Mat3& b);

// d = 1 / |z| and theta = asin(wave |z| / 2) (degrees). status 1 (d = theta
// = 0) for |z| <= 1e-4; 2 (theta = 0) outside the resolution sphere.
void Dspacing_Theta_From_Z(float wave, const Sxtal_Vec3& z, float& d, float& theta, int32_t& status);

// The same from the indices h and the cell (a, b, c, alpha, beta, gamma).
// status -1 (d = theta = 0) for a volume factor of exactly 0; 1 (d = Q, the
// squared reciprocal spacing, theta = 0) for Q <= 0; 2 (theta = 0) outside
// the resolution sphere.
void Dspacing_Theta_From_Cell(float wave, const Sxtal_Vec3& h, const Sxtal_Cell6& cell, float& d, float& theta,
                              int32_t& status);

// ---- UB matrix from reflections ------------------------------------------------

// UB = U B with U = Tphi Tc^T, Tc the frame of (B h1, B h2), Tphi that of
// the observed crystal-frame vectors (w1, w2, not changed). status -1 and UB
// all zero when either frame fails.
void UB_From_Observed_Vectors(const Sxtal_Mat3& b, const Sxtal_Vec3& h1, const Sxtal_Vec3& h2, const Sxtal_Vec3& w1,
                              const Sxtal_Vec3& w2, Sxtal_Mat3& ub, int32_t& status);

// Both reflections in the equatorial plane with chi = phi = 0, reflection 2
// diffracting at omega, reflection 1 turned from it by the angle between the
// two. ok false with the message for collinear indices or a reflection
// outside the resolution sphere (UB not written), or a failed core (UB
// zero). The message is blanked on success.
void UB_From_Two_Reflections(float wave, const LEGACY_CELL_TYPE& cell, const Sxtal_Vec3& h1, const Sxtal_Vec3& h2,
                             float omega, Sxtal_Mat3& ub, bool& ok, vtlo::Fixed_String& message);

// The same for a reflection h of the zone uvw (zone.uvw, in) diffracting at
// omega, the second reflection the zone's first basis vector (the second
// when h is collinear with it); the zone axis comes along z. zone receives
// the basis. Failures as above, and h not in the zone (|h . uvw| > 0.01) or
// no basis found.
void UB_From_Reflection_Plane(float wave, const LEGACY_CELL_TYPE& cell, LEGACY_ZONE_BASIS_TYPE& zone,
                              const Sxtal_Vec3& h, float omega, Sxtal_Mat3& ub, bool& ok,
                              vtlo::Fixed_String& message);

// ---- Setting angles of a reflection ------------------------------------------

// Bisecting position (omega = theta) of a four-circle diffractometer with the
// detector in the horizontal plane: Omega(omega) Chi(chi) Phi(phi) z =
// |z| (cos theta, -sin theta, 0). status 1 for |z| <= 1e-4, 2 outside the
// resolution sphere, the four angles then 0.
void Bisecting_Angles_From_Z1(float wave, const Sxtal_Vec3& z, float& two_theta, float& omega, float& chi,
                              float& phi, int32_t& status);

// The four-circle angles of indices h in mode 1 (bisecting), 2 (chi' = 180 -
// chi, phi' = phi + 180), 3 (chi = -90) or 4 (chi = +90); wavelength, UB and
// mode default to Current_Orient's wavelength and UB and Current_Instrm's
// geometry code. Limits from Current_Instrm's motor table: 2theta within
// motor 1's limits clipped to [0, 180]; chi may run past 180 up to motor 3's
// upper limit (at most 200 in mode 2, 170 otherwise). status 1 outside the
// resolution sphere (angles untouched) or for 2theta outside its limits
// (2theta and omega written). Any other mode: omega = theta, chi and phi
// untouched.
void Four_Circle_Angles_From_Hkl(const Sxtal_Vec3& h, float& two_theta, float& omega, float& chi, float& phi,
                                 int32_t& status, std::optional<float> wave = std::nullopt,
                                 const Sxtal_Mat3* ub = nullptr, std::optional<int32_t> mode = std::nullopt);

// Four-circle angles with the detector held at elevation nu, turning in
// gamma: Omega(omega) Chi(chi) Phi(phi) z = the scattering vector at (gamma,
// nu). status 1 and 2 as for the bisecting angles, -1 for a vertical
// detector unless theta is 45, -2 when cos 2theta / cos nu exceeds 1 in
// magnitude; the four angles then 0.
void Four_Circle_Angles_Fixed_Nu(float wave, const Sxtal_Vec3& z, float nu, float& chi, float& phi, float& gamma,
                                 float& omega, int32_t& status);

// Normal-beam angles of v in the omega frame: Omega(omega) v = the scattering
// vector at (gamma, nu), gamma in [0, 180]. status 1 and 2 as above, -1 for
// v on the omega axis, -2 when no omega reaches the detector; angles then 0.
void Normal_Beam_Angles_From_Z3(float wave, const Sxtal_Vec3& v, float& gamma, float& omega, float& nu,
                                int32_t& status);

// ---- Detector pixel and angle conversions ------------------------------------

// Between a fractional pixel (column, row; pixel k centred at k) and the beam
// angles (gamma, nu) for the detector block's shape: 1 cylinder curved
// vertically, 2 flat plate, 3 cylinder curved horizontally, the detector
// turned to gammaD. direction >= 0: pixel to angles (gamma, nu, x, z
// written); < 0: angles to pixel (x, z, column, row written; status -1 when
// the position is not strictly inside 0 < column < Det_Columns - 1, 0 < row <
// Det_Rows - 1, the values written all the same). x, z: the local
// coordinates of the position (arc lengths on the cylinders). Type 3 takes
// D + oy as its radius back to pixels, exact only without offsets. status -1
// with nothing written for another code, a zero distance or pixel size, or
// a result that is not finite.
void Convert_Pixel_Angles(int32_t direction, float gamma_d, float& gamma, float& nu, float& x, float& z,
                          float& column, float& row, int32_t& status);

// The same along the column through the detector's own gamma, with the
// vertically curved formulas whatever Det_Type holds. Pixel to angles: gamma
// holds the detector's gamma on entry and the beam's on return. Angles to
// pixel: column = cx + ox / width (gamma not used), status -1 when it is
// outside (row not written) or the row found is. status -1 with nothing
// written for a zero distance or pixel size or a result that is not finite.
void Convert_Pixel_Nu_Central_Column(int32_t direction, float& gamma, float& nu, float& column, float& row,
                                     int32_t& status);

// ---- Scattering vectors from setting angles and detector pixels ---------------

// z1 = Phi(phi)^T Chi(chi)^T v.
void Z1_From_Z3_Chi_Phi(const Sxtal_Vec3& v, float chi, float phi, Sxtal_Vec3& z1);

// The crystal-frame scattering vector of a four-circle setting with the
// detector in the equatorial plane at 2theta; the zero vector for a zero
// wavelength.
void Z1_From_Four_Circle_Angles(float wave, float two_theta, float omega, float chi, float phi, Sxtal_Vec3& z1);

// z1 of pixel (column i, row j) of the detector block with the detector at
// gamma and the crystal at (omega, chi, phi). The zero vector for a detector
// code other than 1 to 3, a zero distance or wavelength, or a result that is
// not finite.
void Z1_From_Pixel_Angles(float wave, int32_t i, int32_t j, float gamma, float omega, float chi, float phi,
                          Sxtal_Vec3& z1);

// The same for frame k of a numor, at Current_Orient's wavelength: the
// header angles, with omega (scan type "omega") or phi ("phi") from row 4 of
// the frame's column, or gamma, omega, chi, phi from rows 4 to 7 ("q-scan");
// scan types compare case-sensitively. Also the zero vector for a frame
// outside the numor's table or a table without the rows the scan reads.
void Z1_From_Numor_Pixel(int32_t i, int32_t j, int32_t k, const SXTAL_NUMOR_TYPE& numor, Sxtal_Vec3& z1);

// The wavelength and detector angles of a laboratory scattering vector.
// status is set to 1 on failure only (the caller sets 0 first): y >= 0 or a
// null vector (all three 0), |sin nu| > 1 or no gamma (gamma and nu 0, the
// wavelength kept).
void Wave_Gamma_Nu_From_Z4(const Sxtal_Vec3& z4, float& wave, float& gamma, float& nu, int32_t& status);

// ---- Normal-beam angles and scattering vectors ---------------------------------

// Four-circle angles are (2theta, omega, chi, phi), normal-beam angles
// (gamma, omega, nu); sgn(x) is -1 for x < 0, else +1.

// Normal-beam angles of a bisecting setting (its omega is not read). code 1
// when |2 sin chi sin theta| > 1 (nu holds that value), 2 when |cos 2theta /
// cos nu| > 1 (gamma holds the ratio), 3 when 4 sin^2 theta - sin^2 nu is not
// positive (gamma and nu final); the outputs not named keep their values.
void Bisecting_To_Normal_Beam(const std::array<float, 4>& fc, std::array<float, 3>& nb, int32_t& code);

// The bisecting setting of normal-beam angles; chi and phi are 0 when
// sin theta is 0.
void Normal_Beam_To_Bisecting(const std::array<float, 3>& nb, std::array<float, 4>& fc);

// z4 = (sin gamma cos nu, cos gamma cos nu - 1, sin nu) / wave.
void Z4_From_Gamma_Nu(float wave, float gamma, float nu, Sxtal_Vec3& z4);
// Omega(omega)^T z4(gamma, nu).
void Z1_From_Normal_Beam(float wave, float gamma, float omega, float nu, Sxtal_Vec3& z1);
// Omega(omega)^T v and Omega(omega) v.
void Z1_From_Z4_Normal_Beam(const Sxtal_Vec3& v, float omega, Sxtal_Vec3& z1);
void Z4_From_Z1_Normal_Beam(const Sxtal_Vec3& v, float omega, Sxtal_Vec3& z4);
// Phi^T Chi^T Omega^T v and Omega Chi Phi v.
void Z1_From_Z4_Eulerian(const Sxtal_Vec3& v, float omega, float chi, float phi, Sxtal_Vec3& z1);
void Z4_From_Z1_Eulerian(const Sxtal_Vec3& v, float omega, float chi, float phi, Sxtal_Vec3& z4);
// Phi^T Chi^T Omega^T z4(gamma, 0), the detector in the horizontal plane.
void Z1_From_Equatorial_Angles(float wave, float gamma, float omega, float chi, float phi, Sxtal_Vec3& z1);
// Phi^T Chi^T Omega^T z4(gamma, nu); note the order of the angles.
void Z1_From_Eulerian_Detector(float wave, float chi, float phi, float gamma, float omega, float nu,
                               Sxtal_Vec3& z1);

// ---- Time-of-flight flat detector ----------------------------------------------

// A flat detector perpendicular to the horizontal direction at ga_D, at
// Sample_Det_Distance + Y_Offset from the sample; pixel coordinates are
// signed from its centre, within +-(N_Pix / 2, integer division).
struct TOF_DETECTOR_BLOCK_TYPE {
    float Flight_Path = 0.0f;          // added to the sample-pixel distance for the time of flight
    float Sample_Det_Distance = 0.0f;  // sample to detector plane
    float Det_Width = 0.0f;            // along x
    float Det_Height = 0.0f;           // along z
    float X_Offset = 0.0f;             // horizontal offset of the detector centre
    float Y_Offset = 0.0f;             // added to Sample_Det_Distance
    float Z_Offset = 0.0f;             // vertical offset of the detector centre
    float Time_Offset = 0.0f;          // subtracted from the computed time
    float Time_Factor = 0.0f;          // path length x wavelength / Time_Factor = time
    int32_t N_Pix_X = 0;               // pixels across Det_Width
    int32_t N_Pix_Z = 0;               // pixels across Det_Height
};

extern TOF_DETECTOR_BLOCK_TYPE TOF_Detector_Block;  // all zero until set

// Stores the eleven values in the block's order.
void Set_TOF_Detector_Block(float flight_path, float sample_det_distance, float det_width, float det_height,
                            float x_offset, float y_offset, float z_offset, float time_offset, float time_factor,
                            int32_t n_pix_x, int32_t n_pix_z);

// code < 0: (wave, nu, gamma) to (x, z, pixel x, time, pixel z); code >= 0:
// (pixel x, time, pixel z) to (wave, nu, gamma, x, z). failed is set true
// (never false) when |gamma - ga_D| >= 90, a pixel lies beyond half the
// count (x, z and the pixels written, not the time, going to the detector),
// or the block's width, height, time factor or a pixel count is 0 (nothing
// written).
void TOF_Detector_Convert(int32_t code, float ga_d, float& wave, float& nu, float& gamma, float& x, float& z,
                          float& pixel_x, float& time, float& pixel_z, bool& failed);

// ---- Normal-beam setting angles and small routines -------------------------------

// Normal_Beam_Angles_From_Z3 of Chi(chi) Phi(phi) z1.
void Normal_Beam_Angles_From_Z1(float wave, const Sxtal_Vec3& z1, float chi, float phi, float& gamma, float& omega,
                                float& nu, int32_t& status);

// angles = (gamma, omega, nu, theta) of indices h: Omega(omega) UB h =
// z4(gamma, nu) for side +1; side -1 mirrors gamma, omega and theta (only the
// sign of side counts; 0 becomes 1, written back). nu_sign multiplies the
// sine of nu; offsets are added to gamma, omega, nu on success. status 4 for
// |UB h| < 1e-6, 1 outside the resolution sphere, 2 for |sin nu| > 1 or a
// vector next to the vertical, 3 for |cos gamma| > 1; the angles then all 0.
void Normal_Beam_Angles_From_UB(float wave, const Sxtal_Mat3& ub, const Sxtal_Vec3& h, int32_t& side,
                                std::array<float, 4>& angles, int32_t& status, const Sxtal_Vec3* offsets = nullptr,
                                std::optional<int32_t> nu_sign = std::nullopt);

// v / |v|; status -1 (v unchanged) for a null vector.
void Normalize_Vector_Checked(Sxtal_Vec3& v, int32_t& status);

// Phi(a) (also Omega(a)) and the rotation about x, rows (1, 0, 0),
// (0, cos a, -sin a), (0, sin a, cos a).
void Phi_Rotation_Matrix(float a, Sxtal_Mat3& m);
void X_Rotation_Matrix(float a, Sxtal_Mat3& m);

// ---- Azimuth about the scattering vector --------------------------------------

// The azimuth psi of a reflection at a setting R = Omega Chi Phi: the angle,
// right-handed about u = R z1 / |z1|, from the vertical's part perpendicular
// to u to that of R r1, r1 = UB (0, 0, 1) (UB (0, 1, 0) for h along the third
// axis). h only chooses r1.

// The setting of azimuth psi keeping R z1 where the given setting (omega,
// chi, phi; replaced) has it. status -1 (angles untouched) for a null h or
// z1, z1 parallel to r1, or R z1 vertical.
void Angles_From_Psi(const Sxtal_Vec3& h, const Sxtal_Vec3& z1, float psi, const Sxtal_Mat3& ub, float& omega,
                     float& chi, float& phi, int32_t& status);

// The azimuth at a setting; status -1 (psi untouched) as above.
void Psi_From_Angles(const Sxtal_Vec3& h, const Sxtal_Vec3& z1, float omega, float chi, float phi,
                     const Sxtal_Mat3& ub, float& psi, int32_t& status);

// The setting and detector angles that put the reflection z1 into the
// detector at (gamma, nu) with the direct direction uvw horizontal and across
// the diffracted beam: R n = (cos gamma, -sin gamma, 0), R z1 = z4(gamma,
// nu). uvw is negated (written back) when its crystal-frame vector points
// away from z1. status -1 for a null direction, v wavelength above 1 or a
// failing frame, 1 for |z1| <= 1e-4, 2 outside the resolution sphere, -2 when
// no nu reaches; the six angles then 0.
void Angles_With_Horizontal_Direction(float wave, const Sxtal_Vec3& z1, const Sxtal_Mat3& ub, Sxtal_Vec3& uvw,
                                      float& psi, float& chi, float& phi, float& gamma, float& omega, float& nu,
                                      int32_t& status);

// ---- Azimuthal scan within limits ------------------------------------------------

// The settings (omega, chi, phi) that bring the crystal-frame vector z along
// t = (0, sin a, cos a), turned about t by n azimuths psi from psi_start to
// psi_end (n = 1: psi_start alone). Step k: G = R(t, psi_k) M with M the
// rotation turning z onto t (for z opposite to t the 180-degree turn about
// the laboratory x axis), decomposed by Get_OmegaChiPhi in degrees with the
// structure-geometry error state cleared first; a failure prints its trimmed
// message on standard output and leaves the slot cleared. The first
// solution is kept when within limits (column k of the 2 x 3 table: lower
// and upper bound of omega, chi, phi, both included), else (omega + 180,
// -chi, phi + 180) folded into [-180, 180] when that is; otherwise the first
// solution and psi are stored with in_limits false. The outputs are cleared
// over their whole size first and grown to n when shorter; m receives M.
void Psi_Scan_Angles_In_Limits(const Sxtal_Vec3& z, float a, float psi_start, float psi_end, int32_t n,
                               vtlo::Mat_View<const float> limits, std::vector<float>& psi, std::vector<float>& omega,
                               std::vector<float>& chi, std::vector<float>& phi, std::vector<bool>& in_limits,
                               Sxtal_Mat3* m = nullptr);

// ---- Twin laws -----------------------------------------------------------------

inline constexpr int32_t Max_Twin_Domains = 48;

// A twin law of up to 48 domains; domain n is entry n - 1 of the arrays.
// Twin_Kind 1: P turns the observed (hkl) into the domain's indices; 2: the
// indices belong to a superlattice whose direct cell the matrix relates to
// the parent cell; 3: the rows of the matrix are the Cartesian directions of
// the domain's a, b, c; 4: domains 2 on are rotations (axis in the
// Busing-Levy frame, angle) of the unrotated domain 1.
struct TWIN_LAW_TYPE {
    vtlo::Fixed_String Law_Name{80};                        // name of the law
    int32_t Twin_Kind = 0;                                   // 1 to 4; 0 while no type was given
    int32_t N_Domains = 0;                                   // domains in use
    std::array<Sxtal_Mat3, Max_Twin_Domains> Dom_Matrix{};   // matrix of each domain
    std::array<Sxtal_Mat3, Max_Twin_Domains> Dom_Inverse{};  // its inverse
    std::array<Sxtal_Vec3, Max_Twin_Domains> Dom_Axis{};     // rotation axis (not normalised)
    std::array<float, Max_Twin_Domains> Dom_Angle{};         // rotation angle, degrees
};

// Fills the law from keyword lines (TWIN_nam, TWIN_typ, TWIN_rot, TWIN_uma,
// TWIN_mat, TWIN_end in the first eight columns after the leading blanks,
// "!" and "#" comments, the first 132 characters of each line) read on unit,
// or else taken from lines; with neither the input is empty. The name
// becomes " No-name ", the type 0 and every matrix the identity first.
// TWIN_rot: axis and angle as read, the matrix their rotation; TWIN_uma:
// Rx(a1) Ry(a2) Rz(a3) with the axis and angle of that rotation (so that
// axis and angle rebuild the matrix as for TWIN_rot); TWIN_mat: the matrix
// as read, its inverse zero when singular. TWIN_typ 4 restarts the domains
// at 1. done is true when the input was read to its end. Failures set the
// module's error state: an unreadable record (the input then ends there), an
// item whose values do not read, a type outside 1 to 4, a 49th domain
// (" => Error: more than 48 domains in the twin law"; these return at once
// with N_Domains untouched), and more than one domain without a type.
void Read_Twin_Law_Input(TWIN_LAW_TYPE& twin, bool& done, std::optional<int32_t> unit = std::nullopt,
                         const FILE_LIST_TYPE* lines = nullptr);

// Lists the law on unit (header, name, type and its explanation, the input
// matrices, or for type 4 the axes and angles of domains 2 on) and, for
// types 1 to 3, completes and lists the final matrices acting on (hkl): type
// 1 the inverses; type 2 every matrix times the inverse of domain 1's; type 3
// G A(n)^-1 A(1) G* with A(n) the columns of domain n's rows scaled to the
// cell lengths (a domain with a zero row, or with domain 1 having one, gets
// zero matrices like a singular one). Type 3 without a cell sets " => Error:
// fow TWIN_typ=3, cell must be given!" after the input lines.
void Write_Twin_Law_Info(TWIN_LAW_TYPE& twin, int32_t unit, const LEGACY_CELL_TYPE* cell = nullptr);

}  // namespace vtlo_legacy
