// Crystal structures written as CIF files: the submission forms for a
// structure report (single-crystal and powder, every item still to be filled
// in holding "?") and the CIF with the structural data only.
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "legacy/foundation/vtlo_text_utilities.h"
#include "legacy/io_formats/io_formats_internal.h"
#include "legacy/io_formats/io_formats_output.h"
#include "legacy/io_formats/vtlo_io_formats.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

using io_formats_detail::Format_Output_File;

// Writes a CIF file as a fixed sequence of lines, either a submission form or the structural data
// alone. Write_CIF_Form opens the output file, wraps it in Cif_Lines and calls one function per
// section; the order of these calls is the order of the file. Crystal_Data and Atom_Sites fill in
// values from the structure, and the other sections print only fixed text and "?". form_kind 0
// gives the single-crystal form, 1 the powder form and 2 the short file. Write failures are kept
// by the output file and come out when it is finished.
std::string Pad(std::string_view s, std::size_t n) {
    std::string t(s);
    if (t.size() < n) t.resize(n, ' ');
    return t;
}

// The lines of one CIF file, with the kinds of line the forms are made of.
class Cif_Lines {
public:
    // Only a reference is kept, so the output file must outlive this object. Write_CIF_Form
    // ensures that by declaring the file first.
    explicit Cif_Lines(Format_Output_File& out) : out_(out) {}

    // Nothing is reported back here: after a failed write the output file ignores further lines,
    // so the section functions need no checks of their own.
    void Line(std::string_view text) { out_.Line(text); }
    // The line holds one space and is not empty; a comparison of files byte by byte will see it.
    void Blank() { out_.Line(" "); }
    void Rule() { out_.Line("#" + std::string(77, '=')); }
    void Section(std::string_view header) {
        Blank();
        Rule();
        Blank();
        Line(header);
        Blank();
    }
    // The data name and "?" in column col.
    static std::string Placeholder_Text(std::string_view name, std::size_t col) {
        // Columns count from 1, so the name is padded to col - 1 characters. With col 38 the 21
        // characters of "_cell_formula_units_Z" are followed by 16 blanks and "?" stands in column
        // 38. A name longer than col - 1 is not cut but gets one blank, which moves its "?" to the
        // right.
        std::string t = Pad(name, col - 1);
        if (t.size() > col - 1) t += ' ';
        return t + "?";
    }
    void Placeholder(std::string_view name, std::size_t col = 38) { Line(Placeholder_Text(name, col)); }
    void Placeholders(std::initializer_list<std::string_view> names, std::size_t col = 38) {
        for (std::string_view n : names) Placeholder(n, col);
    }
    // A placeholder with an inline comment from column hash, and the
    // comment's continuation lines ("#" in the same column).
    void Placeholder_Comment(std::string_view name, std::size_t col, std::size_t hash, std::string_view comment,
                             std::initializer_list<std::string_view> more = {}) {
        // The text is padded to hash - 1 characters so that "#" falls in column hash: with col 38
        // and hash 42, "?" is followed by three blanks. The continuation lines start their "#" in
        // the same column.
        Line(Pad(Placeholder_Text(name, col), hash - 1) + "#" + std::string(comment));
        Continuations(hash, more);
    }
    // A data name with an inline comment (no "?").
    void Name_Comment(std::string_view name, std::size_t hash, std::string_view comment,
                      std::initializer_list<std::string_view> more = {}) {
        // No value is written here, so the caller has to follow with Text_Field_Body; a CIF data
        // name without a value would make the file invalid.
        Line(Pad(name, hash - 1) + "#" + std::string(comment));
        Continuations(hash, more);
    }
    void Continuations(std::size_t hash, std::initializer_list<std::string_view> more) {
        for (std::string_view m : more) Line(std::string(hash - 1, ' ') + "#" + std::string(m));
    }
    void Comment(std::string_view text) { Line("#" + std::string(text)); }
    // A text field holding " ?".
    void Text_Field(std::string_view name) {
        Line(name);
        Text_Field_Body();
    }
    void Text_Field_Body() {
        // CIF recognises a text field only by a ";" in the first column, at its start and at its
        // end, so neither line may be indented.
        Line("; ?");
        Line(";");
    }
    void Text_Fields(std::initializer_list<std::string_view> names) {
        for (std::string_view n : names) Text_Field(n);
    }
    // "loop_", the data names (indent, padded to width), one row of "?".
    void Question_Loop(std::initializer_list<std::string_view> names, std::size_t indent, std::size_t width,
                       std::size_t row_indent) {
        Line("loop_");
        // Pad never cuts, so a width below the name's length, such as 0, just means no trailing
        // blanks.
        for (std::string_view n : names) Line(std::string(indent, ' ') + Pad(n, width));
        std::string row(row_indent, ' ');
        // A CIF loop needs as many values in a row as it has names, so the row is counted from
        // names: three names give "?   ?   ?". Adding a name to a call extends the row by itself.
        for (std::size_t k = 0; k < names.size(); ++k) row += k ? "   ?" : "?";
        Line(row);
    }

private:
    Format_Output_File& out_;
};

// ---- Blocks from the banner to section 5 ----------------------------------------

void Form_Opening(Cif_Lines& w) {
    // Banner and rules are both 78 characters wide: 3 + 4 + 66 + 2 + 3 for the text line. Each
    // starts with "#", which makes it a comment for CIF readers.
    w.Line(std::string(78, '#'));
    w.Line("###    CIF submission form for molecular structure report (Acta Cryst. C)  ###");
    w.Line(std::string(78, '#'));
    w.Blank();
    w.Rule();
    // Opens the first data block. The items of the sections up to and including the text section
    // belong to it, until Write_CIF_Form writes the heading of the structure's own block.
    w.Line("data_global");
    w.Rule();
    w.Blank();
}

void Structural_Opening(Cif_Lines& w) {
    // The rules match the banner text, 3 + 4 + 52 + 4 + 3 = 66 characters; a change of the wording
    // needs a change of this number.
    w.Line(std::string(66, '#'));
    w.Line("###    CIF file from Vantelo, contains only structural data    ###");
    w.Line(std::string(66, '#'));
}

void Processing_Summary(Cif_Lines& w) {
    // The heading is written directly because Form_Opening has just ended with a rule and a blank
    // line, which Section would write a second time.
    w.Line("# PROCESSING SUMMARY (IUCr Office Use Only)");
    w.Blank();
    w.Placeholder("_journal_data_validation_number");
    w.Blank();
    w.Placeholders({"_journal_date_recd_electronic", "_journal_date_to_coeditor", "_journal_date_from_coeditor",
                    "_journal_date_accepted", "_journal_date_printers_first", "_journal_date_printers_final",
                    "_journal_date_proofs_out", "_journal_date_proofs_in", "_journal_coeditor_name",
                    "_journal_coeditor_code"});
    // The notes may run over several lines, so they get a text field; a plain "?" in a column has
    // room for a single value only.
    w.Text_Field("_journal_coeditor_notes");
    w.Placeholder("_journal_techeditor_code");
    w.Text_Field("_journal_techeditor_notes");
    w.Placeholders({"_journal_coden_ASTM", "_journal_name_full", "_journal_year", "_journal_volume",
                    "_journal_issue", "_journal_page_first", "_journal_page_last", "_journal_paper_category",
                    "_journal_suppl_publ_number", "_journal_suppl_publ_pages"});
}

void Submission_Details(Cif_Lines& w) {
    w.Section("# 1. SUBMISSION DETAILS");
    w.Placeholder_Comment("_publ_contact_author_name", 38, 42, " Name of author for correspondence");
    // The address takes several lines, so its value is the text field written next. The two calls
    // belong together.
    w.Name_Comment("_publ_contact_author_address", 42, " Address of author for correspondence");
    w.Text_Field_Body();
    w.Placeholders({"_publ_contact_author_email", "_publ_contact_author_fax", "_publ_contact_author_phone"});
    w.Blank();
    w.Text_Field("_publ_contact_letter");
    w.Blank();
    w.Placeholders({"_publ_requested_journal", "_publ_requested_coeditor_name"});
    w.Placeholder_Comment("_publ_requested_category", 38, 42, " Acta C: one of CI/CM/CO/FI/FM/FO");
}

void Title_And_Authors(Cif_Lines& w) {
    // This rule has 78 "=" and so is 79 characters long, one more than those of Rule, and no blank
    // line precedes it. Calling Section here would change the output in both points.
    w.Line("#" + std::string(78, '='));
    w.Blank();
    w.Line("# 3. TITLE AND AUTHOR LIST");
    w.Blank();
    w.Text_Field("_publ_section_title");
    w.Line("_publ_section_title_footnote");
    // Two lines with ";" alone are an empty text field: the footnote has a value, but without the
    // "?" of the other fields.
    w.Line(";");
    w.Line(";");
    w.Blank();
    w.Comment(" The loop below holds the name and address of every author, in the order ");
    w.Comment(" of publication; repeat the name, footnote and address as needed");
    w.Blank();
    w.Line("loop_");
    w.Line("    _publ_author_name");
    w.Line("    _publ_author_footnote");
    w.Line("    _publ_author_address");
    // The row for the three names above: "?" is the author's name, and the two text fields that
    // follow are the footnote and the address. Their order must stay that of the names.
    w.Line(Pad("?", 36) + "# Give as: last name, first name ");
    w.Text_Field_Body();
    w.Text_Field_Body();
}

void Text_Section(Cif_Lines& w) {
    w.Section("# 4. TEXT");
    w.Line("_publ_section_synopsis");
    w.Line(";  ?");
    w.Line(";");
    w.Line("_publ_section_abstract");
    w.Line("; ?");
    w.Line(";" + std::string(10, ' '));
    w.Text_Field("_publ_section_comment");
    // The comment starts in column 31 here and its second line is aligned to it; the text field
    // after the call is the value.
    w.Name_Comment("_publ_section_exptl_prep", 31, " Details of the preparation of the sample(s)",
                   {" should be given here. "});
    w.Text_Field_Body();
    w.Text_Fields({"_publ_section_exptl_refinement", "_publ_section_references", "_publ_section_figure_captions",
                   "_publ_section_acknowledgements"});
}

void Per_Structure_Note(Cif_Lines& w) {
    // Only comments and blank lines are written here, so they can stand between the last item of
    // data_global and the next data_ heading without adding to either block.
    w.Blank();
    w.Rule();
    w.Blank();
    w.Rule();
    w.Comment(" When more than one structure is reported, the sections below are given ");
    w.Comment(" once for each structure. For each data set, replace the '?' of the");
    w.Comment(" data_? line below by a unique name.");
}

void Chemical_Data(Cif_Lines& w) {
    w.Section("# 5. CHEMICAL DATA");
    w.Text_Field("_chemical_name_systematic");
    w.Placeholders({"_chemical_name_common", "_chemical_formula_moiety", "_chemical_formula_structural",
                    "_chemical_formula_analytical", "_chemical_formula_iupac", "_chemical_formula_sum",
                    "_chemical_formula_weight", "_chemical_melting_point"},
                   35);
    w.Placeholder_Comment("_chemical_compound_source", 35, 43, " for minerals and ", {" natural products"});
    w.Blank();
    w.Line("loop_");
    for (std::string_view n : {"_atom_type_symbol", "_atom_type_description", "_atom_type_scat_dispersion_real",
                               "_atom_type_scat_dispersion_imag", "_atom_type_scat_source"})
        w.Line(Pad("    " + std::string(n), 36));
    // The sixth name of the loop stands apart from the list above because it is padded to 41
    // characters, which puts its comment in column 42.
    w.Line(Pad("    _atom_type_scat_length_neutron", 41) + "# include if applicable");
    std::string row(36, ' ');
    // Column c is index c - 1 of the row. The six "?" answer the five names of the list and the
    // neutron scattering length; a further name needs a further column here.
    for (std::size_t c : {5u, 10u, 15u, 20u, 25u, 32u}) row[c - 1] = '?';
    w.Line(row);
}

// ---- Section 6: crystal data -------------------------------------------------------

// The value text of SetNum_Std; a negative s.u. (which it refuses with a
// blank text, leaving a row one value short) is dropped.
std::string Value_Text(float value, float sigma) {
    vtlo::Fixed_String t(30);
    SetNum_Std(value, sigma < 0.0f ? 0.0f : sigma, t);
    return t.Str();
}

// The Hall symbol of a tabulated group in its usual letter case (the lattice
// letter upper case, the rest lower case); blank when it has none.
std::string Hall_Text(const SPACE_GROUP_TYPE& spg) {
    std::string h(vtlo::Trim_Both(spg.hall.View()));
    // Returning the empty text for "unknown", in any letter case, lets the caller write "?"
    // instead of quoting the word as if it were a symbol.
    if (h.empty() || Legacy_Lower_Case(h) == "unknown") return std::string();
    h = Legacy_Lower_Case(h);
    // Only the first letter is raised, and a leading minus sign is passed over: "-P 2YBC" becomes
    // "-p 2ybc" and then "-P 2ybc".
    for (char& c : h) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
            break;
        }
    }
    return h;
}

// The first part, down to the cell volume, is written for every kind and carries real values. What
// follows is left for the author to fill in and depends on the kind of form.
void Crystal_Data(Cif_Lines& w, int32_t form_kind, const LEGACY_CELL_TYPE& cell, const SPACE_GROUP_TYPE& spg) {
    if (form_kind == 0 || form_kind == 2) w.Line("# 6. CRYSTAL DATA");
    if (form_kind == 1) w.Line("# 6. POWDER SPECIMEN AND CRYSTAL DATA");
    w.Blank();
    w.Placeholder("_symmetry_cell_setting");
    // a group outside the tables has "?" for its symbols: the operators
    // below are the group
    const std::string hm = io_formats_detail::Table_Symbol(spg);
    // The Hall symbol is given only together with a Hermann-Mauguin symbol, so a group without the
    // latter gets "?" on both lines.
    const std::string hall = hm.empty() ? std::string() : Hall_Text(spg);
    // The symbols contain blanks, as in 'P 21/c', and without the quotes CIF would read them as
    // several values. The name and its blanks take 37 characters, which puts the value in column
    // 38 like the default placeholders.
    w.Line("_symmetry_space_group_name_H-M       " + (hm.empty() ? std::string("?") : "'" + hm + "'"));
    w.Line("_symmetry_space_group_name_Hall      " + (hall.empty() ? std::string("?") : "'" + hall + "'"));
    w.Blank();
    w.Line("loop_");
    w.Line("    _symmetry_equiv_pos_as_xyz");
    // The loop has a single name, so each operator is a complete row and their number is free. The
    // index i refers to the operators of spg, not to a position in this list.
    for (const int32_t i : io_formats_detail::Distinct_Operators(spg))
        w.Line("'" + io_formats_detail::Written_Op_Text(spg, i) + "'");
    w.Blank();
    static const char* const names[6] = {"_cell_length_a",    "_cell_length_b",   "_cell_length_c",
                                         "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
    for (std::size_t k = 0; k < 6; ++k) {
        // The first three names take lengths and the last three angles, with the index shifted by
        // 3: k = 4 is _cell_angle_beta and reads ang[1] and sang[1].
        const float v = k < 3 ? cell.cell[k] : cell.ang[k - 3];
        const float s = k < 3 ? cell.scell[k] : cell.sang[k - 3];
        // Value_Text may carry blanks at both ends; trimming them makes the value start in column
        // 38.
        w.Line(Pad(names[k], 37) + std::string(vtlo::Trim_Both(Value_Text(v, s))));
    }
    w.Line(Pad("_cell_volume", 31) + vtlo::Fmt_F_Lossless(cell.vol, 14, 4));
    // The file with structural data only ends this section here, so it has no "?" items from the
    // forms.
    if (form_kind >= 2) return;

    w.Placeholders({"_cell_formula_units_Z", "_cell_measurement_temperature"});
    w.Text_Field("_cell_special_details");
    // Crystal description and size belong to the single-crystal form; the powder form describes
    // its specimen in the next block instead.
    if (form_kind == 0) {
        w.Placeholders({"_cell_measurement_reflns_used", "_cell_measurement_theta_min", "_cell_measurement_theta_max"});
        w.Blank();
        w.Placeholders({"_exptl_crystal_description", "_exptl_crystal_colour", "_exptl_crystal_size_max",
                        "_exptl_crystal_size_mid", "_exptl_crystal_size_min", "_exptl_crystal_size_rad",
                        "_exptl_crystal_density_diffrn", "_exptl_crystal_density_meas",
                        "_exptl_crystal_density_method", "_exptl_crystal_F_000"});
    }
    if (form_kind == 1) {
        w.Comment(" The next three fields give the dimensions of the specimen in mm; the ");
        w.Comment(" equatorial plane holds the incident and diffracted beams");
        w.Blank();
        // In this block "?" stands in column 35 and the comments in column 43; the second text is
        // a continuation line aligned to that column.
        w.Placeholder_Comment("_pd_spec_size_axial", 35, 43, " perpendicular to the ", {" equatorial plane"});
        w.Placeholder_Comment("_pd_spec_size_equat", 35, 43, " parallel to the ",
                              {" scattering vector in", " transmission"});
        w.Placeholder_Comment("_pd_spec_size_thick", 35, 43, " parallel to the ",
                              {" scattering vector in", " reflection"});
        w.Blank();
        w.Comment(" The next five fields are character fields describing the specimen");
        w.Blank();
        // The mounting is free text, so the name carries only the comment and the text field in
        // the next call is its value.
        w.Name_Comment("_pd_spec_mounting", 43, " details of the container, the",
                       {" sealing and the material around the ", " specimen"});
        w.Text_Field_Body();
        w.Placeholder_Comment("_pd_spec_mount_mode", 35, 43, " options are 'reflection'", {" or 'transmission'"});
        w.Placeholder_Comment("_pd_spec_shape", 35, 43, " options are 'cylinder' ", {" 'flat_sheet' or 'irregular'"});
        w.Placeholder("_pd_char_particle_morphology", 35);
        w.Placeholder_Comment("_pd_char_colour", 35, 43, " use ICDD colour descriptions");
        w.Blank();
        w.Line(Pad("# The next three fields describe the preparation of the specimen:", 70));
        w.Line(Pad("# the cooling rate in K/min, the pressure at which the sample was", 70));
        w.Line(Pad("# prepared in kPa and the temperature of preparation in K", 70));
        w.Blank();
        w.Placeholders({"_pd_prep_cool_rate", "_pd_prep_pressure", "_pd_prep_temperature"}, 35);
    }
    // From here on the items are common to both forms.
    w.Blank();
    w.Comment(" The following fields are normally needed only for transmission experiments");
    w.Blank();
    w.Placeholders({"_exptl_absorpt_coefficient_mu", "_exptl_absorpt_correction_type",
                    "_exptl_absorpt_process_details", "_exptl_absorpt_correction_T_min",
                    "_exptl_absorpt_correction_T_max"});
}

// ---- Sections 7 and 8: experiment and refinement ------------------------------------

void Experimental_Data(Cif_Lines& w, int32_t form_kind) {
    // Called for the two forms only. Items for both kinds stand outside the tests of form_kind, so
    // an item moved into or out of a test changes which form contains it.
    w.Section("# 7. EXPERIMENTAL DATA");
    w.Text_Field("_exptl_special_details");
    if (form_kind == 1) {
        w.Blank();
        w.Comment(" The next item identifies the equipment used to record the powder");
        w.Comment(" pattern when the diffractogram was measured at a laboratory other");
        w.Comment(" than the authors' home institution, as is usual with neutron or");
        w.Comment(" synchrotron radiation");
        w.Blank();
        w.Text_Field("_pd_instr_location");
        // The value of this name is the text field that follows the two comment lines.
        w.Name_Comment("_pd_calibration_special_details", 43, " description of the method used",
                       {" to calibrate the instrument"});
        w.Text_Field_Body();
    }
    w.Blank();
    w.Placeholders({"_diffrn_ambient_temperature", "_diffrn_radiation_type", "_diffrn_radiation_wavelength",
                    "_diffrn_radiation_source", "_diffrn_source", "_diffrn_source_target", "_diffrn_source_type"});
    w.Blank();
    w.Placeholders({"_diffrn_radiation_monochromator", "_diffrn_measurement_device_type",
                    "_diffrn_measurement_method"});
    w.Placeholder_Comment("_diffrn_detector_area_resol_mean", 38, 42, " Not in version 2.0.1");
    w.Placeholder("_diffrn_detector");
    w.Placeholder_Comment("_diffrn_detector_type", 38, 42, " make or model of detector");
    if (form_kind == 1) {
        w.Placeholder_Comment("_pd_meas_scan_method", 38, 42, " options are 'step', 'cont',",
                              {" 'tof', 'fixed' or", " 'disp' (= dispersive)"});
        w.Line("_pd_meas_special_details");
        w.Line(";  ?");
        w.Line(";");
    }
    // Reflection counts, index limits and standards are asked for in the single-crystal form only;
    // the powder form has its measured range and step in the block after this one.
    if (form_kind == 0) {
        w.Blank();
        w.Placeholders({"_diffrn_reflns_number", "_diffrn_reflns_av_R_equivalents", "_diffrn_reflns_av_sigmaI/netI",
                        "_diffrn_reflns_theta_min", "_diffrn_reflns_theta_max", "_diffrn_reflns_theta_full",
                        "_diffrn_measured_fraction_theta_max", "_diffrn_measured_fraction_theta_full",
                        "_diffrn_reflns_limit_h_min", "_diffrn_reflns_limit_h_max", "_diffrn_reflns_limit_k_min",
                        "_diffrn_reflns_limit_k_max", "_diffrn_reflns_limit_l_min", "_diffrn_reflns_limit_l_max",
                        "_diffrn_reflns_reduction_process"});
        w.Blank();
        w.Placeholders({"_diffrn_standards_number", "_diffrn_standards_interval_count",
                        "_diffrn_standards_interval_time", "_diffrn_standards_decay_%"});
        // The names are indented by 4 and not padded, while the row starts in column 1. CIF
        // attaches no meaning to this layout, only to the count of three values.
        w.Question_Loop({"_diffrn_standard_refln_index_h", "_diffrn_standard_refln_index_k",
                         "_diffrn_standard_refln_index_l"},
                        4, 0, 0);
    }
    if (form_kind == 1) {
        w.Blank();
        w.Comment(" The next four items give details of the measured (not processed)");
        w.Comment(" powder pattern; angles are in degrees");
        w.Blank();
        w.Placeholders({"_pd_meas_number_of_points", "_pd_meas_2theta_range_min", "_pd_meas_2theta_range_max",
                        "_pd_meas_2theta_range_inc"},
                       35);
        w.Blank();
        w.Comment(" The next three items are for time-of-flight measurements only");
        w.Blank();
        w.Placeholders({"_pd_instr_dist_src/spec", "_pd_instr_dist_spec/detc", "_pd_meas_2theta_fixed"}, 35);
    }
}

void Refinement_Data(Cif_Lines& w, int32_t form_kind) {
    w.Section("# 8. REFINEMENT DATA");
    w.Text_Field("_refine_special_details");
    // The powder form is handled in two separate blocks, with the single-crystal reflection counts
    // tested between them, so that the profile function items come before the R factors of the
    // profile.
    if (form_kind == 1) {
        w.Blank();
        w.Comment(" The next field holds any special details of the fitting of the");
        w.Comment(" powder pattern");
        w.Blank();
        w.Text_Field("_pd_proc_ls_special_details");
        w.Blank();
        w.Comment(" The next three items are given as text");
        w.Blank();
        w.Placeholders({"_pd_proc_ls_profile_function", "_pd_proc_ls_background_function"}, 35);
        w.Text_Field("_pd_proc_ls_pref_orient_corr");
    }
    if (form_kind == 0) {
        w.Blank();
        w.Placeholders({"_reflns_number_total", "_reflns_number_gt", "_reflns_threshold_expression"});
    }
    if (form_kind == 1) {
        w.Blank();
        w.Placeholders({"_pd_proc_ls_prof_R_factor", "_pd_proc_ls_prof_wR_factor", "_pd_proc_ls_prof_wR_expected"},
                       35);
        w.Blank();
        w.Comment(" The next four items apply to angular-dispersive measurements; the");
        w.Comment(" 2theta minimum, maximum and increment (in degrees) are those of the");
        w.Comment(" intensities used in the refinement");
        w.Blank();
        w.Placeholders({"_pd_proc_2theta_range_min", "_pd_proc_2theta_range_max", "_pd_proc_2theta_range_inc",
                        "_pd_proc_wavelength"},
                       35);
        w.Blank();
        w.Placeholder_Comment("_pd_block_diffractogram_id", 35, 38, " The id of the data block holding",
                              {" the powder pattern profile (section 11)"});
        w.Blank();
        w.Comment(" Give appropriate details in the next two text fields");
        w.Blank();
        w.Placeholders({"_pd_proc_info_excluded_regions", "_pd_proc_info_data_reduction"}, 35);
    }
    w.Blank();
    // Written for both kinds of form. Names such as "_refine_ls_shift/su_max" contain a slash and
    // must be kept exactly, since CIF readers look items up by their full name.
    w.Placeholders({"_refine_ls_structure_factor_coef", "_refine_ls_matrix_type", "_refine_ls_R_I_factor",
                    "_refine_ls_R_Fsqd_factor", "_refine_ls_R_factor_all", "_refine_ls_R_factor_gt",
                    "_refine_ls_wR_factor_all", "_refine_ls_wR_factor_ref", "_refine_ls_goodness_of_fit_all",
                    "_refine_ls_goodness_of_fit_ref", "_refine_ls_restrained_S_all", "_refine_ls_restrained_S_obs",
                    "_refine_ls_number_reflns", "_refine_ls_number_parameters", "_refine_ls_number_restraints",
                    "_refine_ls_number_constraints", "_refine_ls_hydrogen_treatment", "_refine_ls_weighting_scheme",
                    "_refine_ls_weighting_details", "_refine_ls_shift/su_max", "_refine_ls_shift/su_mean",
                    "_refine_diff_density_max", "_refine_diff_density_min", "_refine_ls_extinction_method",
                    "_refine_ls_extinction_coef", "_refine_ls_abs_structure_details",
                    "_refine_ls_abs_structure_Flack", "_refine_ls_abs_structure_Rogers"});
    w.Blank();
    w.Comment(" The following items identify the programs used");
    w.Blank();
    w.Placeholders({"_computing_data_collection", "_computing_cell_refinement", "_computing_data_reduction",
                    "_computing_structure_solution", "_computing_structure_refinement",
                    "_computing_molecular_graphics", "_computing_publication_material"});
}

// ---- Section 9: atom sites -------------------------------------------------------------

// Appends one blank and the text without its trailing blanks to the line
// without its trailing blanks.
void Append(std::string& line, std::string_view text) {
    // Padding left by the previous field is removed first, so columns do not line up from row to
    // row: adding "0.25" to " C1  C   " gives " C1  C 0.25". Blanks at the front of text are kept.
    line.resize(vtlo::Len_Trim(line));
    line += ' ';
    line += vtlo::Trim_Right(text);
}

// The label as a value of a row ('' when blank) and the type symbol: the
// scattering-factor symbol, else the chemical symbol, else "?".
std::string Label_Value(const ATOM_TYPE& a) { return io_formats_detail::Cif_Value(a.label.View(), "''"); }
std::string Type_Value(const ATOM_TYPE& a) {
    return io_formats_detail::Cif_Value(a.sfac_symb.Blank() ? a.chem_symb.View() : a.sfac_symb.View());
}

// Writes one row per atom, then a second loop for the anisotropic atoms alone. Both rely on
// writing a value for each name even when nothing is known, because CIF assigns the values of a
// loop by counting.
void Atom_Sites(Cif_Lines& w, const LEGACY_CELL_TYPE& cell, const SPACE_GROUP_TYPE& spg, const ATOM_LIST_TYPE& atoms) {
    w.Section("# 9. ATOMIC COORDINATES AND DISPLACEMENT PARAMETERS");
    w.Line("loop_");
    // Nine names, so each row below needs nine values: label, type, x, y, z, U, occupancy,
    // displacement type and again the type symbol as label component.
    for (std::string_view n : {"_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x", "_atom_site_fract_y",
                               "_atom_site_fract_z", "_atom_site_U_iso_or_equiv", "_atom_site_occupancy",
                               "_atom_site_adp_type", "_atom_site_label_component_0"})
        w.Line("    " + std::string(n));
    // num_atoms is limited to the size of the array, and a list that was never allocated counts as
    // empty.
    const int32_t n = atoms.atoms.Allocated() ? std::min(atoms.num_atoms, atoms.atoms.Size()) : 0;
    if (n < 1) return;

    // Chemical occupancies: the library's occupancy over the site's share of
    // the general positions (a zero divisor leaves the value as it is).
    std::vector<float> occ(static_cast<std::size_t>(n)), occ_s(static_cast<std::size_t>(n));
    for (int32_t i = 1; i <= n; ++i) {
        const ATOM_TYPE& a = atoms.atoms(i);
        float o = a.occ, s = a.occ_std;
        // An atom on a special position is stored with its occupancy scaled by mult / multip. With
        // mult 4 in a group of 8 the share is 0.5, and a stored 0.5 is written as 1.0. The
        // standard uncertainty is divided by the same share.
        if (a.mult != 0 && spg.multip != 0) {
            const float share = static_cast<float>(a.mult) / static_cast<float>(spg.multip);
            o /= share;
            s /= share;
        }
        occ[static_cast<std::size_t>(i - 1)] = o;
        occ_s[static_cast<std::size_t>(i - 1)] = s;
    }

    // The factor 8 pi squared between B and U: a biso of 3.948 is written as a U of 0.05.
    constexpr double eight_pi2 = 78.95683520871486;
    bool any_aniso = false;
    for (int32_t i = 1; i <= n; ++i) {
        const ATOM_TYPE& a = atoms.atoms(i);
        const std::string type = Type_Value(a);
        // Label and type are padded to 20 and 4 characters, but the first Append removes the
        // blanks after the type. A longer label is written in full.
        std::string line = " " + Pad(Label_Value(a), 20) + "  " + Pad(type, 4);
        for (std::size_t k = 0; k < 3; ++k) Append(line, Value_Text(a.x[k], a.x_std[k]));
        // "." is CIF's mark for a value that does not apply; it stays for atoms that are neither
        // isotropic nor anisotropic, whose U is written as "?".
        std::string adp = ".";
        if (a.th_type.View() == "isotr") {
            Append(line, Value_Text(static_cast<float>(a.biso / eight_pi2), static_cast<float>(a.biso_std / eight_pi2)));
            adp = "Uiso";
        } else if (a.th_type.View() == "aniso") {
            any_aniso = true;
            // U_eq: a third of the trace of the Cartesian U, as outside
            // readers take it (the mean of U11, U22 and U33 differs from it
            // in an oblique cell)
            Legacy_Aniso6 u{}, s{};
            // Atom_U_Set supplies the U values whatever form the atom holds them in, and when it
            // returns false a "?" keeps the place. The 0.0 leaves the equivalent value without a
            // standard uncertainty.
            Append(line, io_formats_detail::Atom_U_Set(a, cell, u, s) ? Value_Text(Legacy_U_Equiv(cell, u), 0.0f) : std::string(" ?"));
            adp = "Uani";
        } else {
            Append(line, " ?");
        }
        Append(line, Value_Text(occ[static_cast<std::size_t>(i - 1)], occ_s[static_cast<std::size_t>(i - 1)]));
        line.resize(vtlo::Len_Trim(line));
        // The type symbol appears a second time as the ninth value, for
        // _atom_site_label_component_0.
        w.Line(line + " " + adp + " " + Pad(type, 4));
    }
    // Without an anisotropic atom the second loop is left out entirely, as it would have names but
    // no rows.
    if (!any_aniso) return;
    w.Blank();
    w.Line("loop_");
    w.Line(Pad("    _atom_site_aniso_label", 27));
    // The order 11, 22, 33, 12, 13, 23 is that of u[0] to u[5] below; changing one without the
    // other would give the values wrong names.
    for (std::string_view c : {"11", "22", "33", "12", "13", "23"}) w.Line(Pad("    _atom_site_aniso_U_" + std::string(c), 27));
    w.Line("    _atom_site_aniso_type_symbol");
    for (int32_t i = 1; i <= n; ++i) {
        const ATOM_TYPE& a = atoms.atoms(i);
        if (!(a.th_type.View() == "aniso")) continue;
        std::string line = " " + Label_Value(a);
        Legacy_Aniso6 u{}, s{};
        const bool known = io_formats_detail::Atom_U_Set(a, cell, u, s);
        // An atom whose U values cannot be obtained gets six "?", so its row still has eight
        // values with the label and the type symbol.
        for (std::size_t k = 0; k < 6; ++k) Append(line, known ? Value_Text(u[k], s[k]) : std::string(" ?"));
        line.resize(vtlo::Len_Trim(line));
        w.Line(line + "  " + Pad(Type_Value(a), 4));
    }
}

// ---- Notes, section 10 and the closing lines -------------------------------------------

void Molecular_Geometry(Cif_Lines& w) {
    // The note refers to the atom sites just written, so it comes before the heading of section
    // 10.
    w.Blank();
    w.Comment(" If the displacement parameters were refined anisotropically,");
    w.Comment(" the U matrices should be given as for single-crystal studies");
    w.Section("# 10. MOLECULAR GEOMETRY");
    w.Placeholder("_geom_special_details");
    w.Blank();
    // The width of 30 leaves a margin after the longest name here, with 28 characters. The contact
    // and torsion loops use 32 because their names reach 31.
    w.Question_Loop({"_geom_bond_atom_site_label_1", "_geom_bond_atom_site_label_2", "_geom_bond_site_symmetry_1",
                     "_geom_bond_site_symmetry_2", "_geom_bond_distance", "_geom_bond_publ_flag"},
                    4, 30, 4);
    w.Blank();
    w.Question_Loop({"_geom_contact_atom_site_label_1", "_geom_contact_atom_site_label_2", "_geom_contact_distance",
                     "_geom_contact_site_symmetry_1", "_geom_contact_site_symmetry_2", "_geom_contact_publ_flag"},
                    4, 32, 4);
    w.Blank();
    // These names and their row start in column 1, unlike those of the bonds and contacts, which
    // are indented by 4.
    w.Question_Loop({"_geom_angle_atom_site_label_1", "_geom_angle_atom_site_label_2", "_geom_angle_atom_site_label_3",
                     "_geom_angle_site_symmetry_1", "_geom_angle_site_symmetry_2", "_geom_angle_site_symmetry_3",
                     "_geom_angle", "_geom_angle_publ_flag"},
                    0, 30, 0);
    w.Blank();
    w.Question_Loop({"_geom_torsion_atom_site_label_1", "_geom_torsion_atom_site_label_2",
                     "_geom_torsion_atom_site_label_3", "_geom_torsion_atom_site_label_4",
                     "_geom_torsion_site_symmetry_1", "_geom_torsion_site_symmetry_2", "_geom_torsion_site_symmetry_3",
                     "_geom_torsion_site_symmetry_4", "_geom_torsion", "_geom_torsion_publ_flag"},
                    0, 32, 0);
    w.Blank();
    // Eleven names, hence a row of eleven "?"; donor, hydrogen and acceptor each have a label and
    // a symmetry code.
    w.Question_Loop({"_geom_hbond_atom_site_label_D", "_geom_hbond_atom_site_label_H", "_geom_hbond_atom_site_label_A",
                     "_geom_hbond_site_symmetry_D", "_geom_hbond_site_symmetry_H", "_geom_hbond_site_symmetry_A",
                     "_geom_hbond_distance_DH", "_geom_hbond_distance_HA", "_geom_hbond_distance_DA",
                     "_geom_hbond_angle_DHA", "_geom_hbond_publ_flag"},
                    0, 30, 0);
}

void Closing_Lines(Cif_Lines& w) {
    // All that is written here is comment or blank, so the last data block is not changed by it.
    w.Blank();
    w.Rule();
    w.Blank();
    w.Rule();
    w.Line("# Additional structures (last six sections and associated data_? identifiers) ");
    w.Line(Pad("# may be added at this point.", 78));
    w.Rule();
    w.Blank();
    w.Line(Pad("# The following lines test the character set of files sent by network", 78));
    w.Line(Pad("# e-mail or other means. They are not part of the CIF data set.", 78));
    w.Line(Pad("# abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 78));
    // The backslashes before the quotation mark and the backslash are C++ escapes; in the file
    // each of the two characters stands once. The line is there to be compared after transfer, so
    // its characters must not be altered.
    w.Line("# !@#$%^&*()_+{}:\"~<>?|\\-=[];'`,./ ");
}

}  // namespace

void Write_CIF_Form(std::string_view filename, int32_t form_kind, std::string_view block_name,
                    const LEGACY_CELL_TYPE& cell, const SPACE_GROUP_TYPE& spg, const ATOM_LIST_TYPE& atoms) {
    // The lines go to a temporary file, and the target is replaced only by Finish at the end. If
    // the function is left earlier, the destructor removes the temporary file. Finish's result is
    // dropped because a failure is already recorded in the module's error state.
    Format_Output_File out(filename);
    Cif_Lines w(out);
    // Any kind below 2 is treated as a form, and the calls tested with it below have to agree with
    // the tests of form_kind inside Crystal_Data.
    const bool form = form_kind < 2;
    if (form) {
        Form_Opening(w);
        Processing_Summary(w);
        Submission_Details(w);
        Title_And_Authors(w);
        Text_Section(w);
        Per_Structure_Note(w);
    } else {
        Structural_Opening(w);
    }
    w.Blank();
    // A block name is one word: its outer blanks are dropped and blanks
    // inside it become "_", so that the line stays a data block heading.
    std::string name(vtlo::Trim_Both(block_name));
    // One character is replaced by one, so " my  block " becomes "my__block" and the heading
    // "data_my__block".
    for (char& c : name)
        if (c == ' ' || c == '\t') c = '_';
    // An empty name gives "data_?", the line that the note in the form asks the author to
    // complete.
    w.Line("data_" + (name.empty() ? std::string("?") : name));
    w.Blank();
    if (form) Chemical_Data(w);
    w.Blank();
    w.Rule();
    w.Blank();
    Crystal_Data(w, form_kind, cell, spg);
    if (form) {
        Experimental_Data(w, form_kind);
        Refinement_Data(w, form_kind);
    }
    // Written for all kinds: together with the cell and the symmetry operators this is the
    // structure itself.
    Atom_Sites(w, cell, spg, atoms);
    if (form) {
        Molecular_Geometry(w);
        Closing_Lines(w);
    }
    (void)out.Finish();
}

}  // namespace vtlo_legacy
