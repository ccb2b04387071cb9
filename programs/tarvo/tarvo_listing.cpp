// Tarvo: the head of every run's listing, the banner and the parameter
// summary (contract in tarvo_listing.h).
#include "programs/tarvo/tarvo_listing.h"

#include <iostream>

#include "programs/tarvo/tarvo_adapter.h"
#include "programs/tarvo/tarvo_files.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_text.h"

namespace vtlo {

namespace {

// A text placed from column `from` (1-based) of a line of 84 characters.
std::string Line84(std::string_view text, int from) {
    // `from` must be at least 1, since a smaller value would turn into a huge unsigned length.
    // With 34 the text starts after 33 blanks; the resize then pads the line to 84 or cuts what
    // runs past it.
    std::string s(static_cast<std::size_t>(from - 1), ' ');
    s += text;
    s.resize(84, ' ');
    return s;
}

// A line of the 132-character buffer: padded, or cut, to its full width.
std::string Buf(std::string s) {
    s.resize(132, ' ');
    return s;
}

std::string Row(const std::array<float, 3>& r) { return Fmt_Listing("(3F10.6)", r[0], r[1], r[2]); }

// Each vector takes 17 characters (5+1+5+1+5), which lets the two neighbour lines of the summary
// stand in columns.
std::string Vector(const std::array<float, 3>& v) { return Fmt_Listing("(F5.2,1X,F5.2,1X,F5.2)", v[0], v[1], v[2]); }

}  // namespace

std::vector<std::string> Banner_Lines() {
    const std::string rule(84, '-');
    // The order of these entries matters: the erase below picks the NeXus line by its position, 8
    // counted from 0. A line added or removed above it calls for a new index there.
    std::vector<std::string> lines{"",
            rule,
            Line84("PROGRAM: Tarvo", 34),
            std::string(84, ' '),
            Line84("Integration of area-detector numors: strong peaks modelled as ellipsoids,", 9),
            Line84("weak peaks integrated with the shapes of a library of strong ones.", 9),
            Line84("History: raw numors of k5 and k12 first, NeXus scans of two layouts later.", 9),
            std::string(84, ' '),
            Line84("This new version is able to read the OXN NEXUS files from k5 and k12", 9),
            rule,
            "",
            " Detector dimensions.  Number of pixels: " + Fmt_I(det_rows, 3) + " x " + Fmt_I(det_cols, 3),
            "                             Pixel size: " + Fmt_F(row_pixel_size, 6, 3) + " x " +
                Fmt_F(col_pixel_size, 6, 3) + " (mm^2)",
            " "};
    // TarvoLegacy reads no NeXus files: its banner has no line on them.
    if (Tarvo_Legacy_Build()) lines.erase(lines.begin() + 8);
    return lines;
}

void Print_Banner(Tarvo_File* unit) {
    for (const auto& l : Banner_Lines()) {
        if (unit) {
            unit->Write_Line(l);
        } else {
            std::cout << l << '\n';
        }
    }
    if (!unit) std::cout.flush();
}

// Builds the text from the global config and file_code and prints nothing, so that Print_Summary
// can walk the lines and open the twin file at the right place. Lines passed through Buf are
// exactly 132 characters; headings, matrix rows and the data source line keep their own length.
std::vector<std::string> Summary_Lines(std::size_t* twin_end) {
    const TARVO_CONFIG_TYPE& c = config;
    std::vector<std::string> out;
    auto heading = [&](const char* text) {
        out.push_back("");
        out.push_back(text);
    };
    heading(" General Parameters:");
    out.push_back(Buf(" The counts will be scaled to " + Fmt_I(c.monitor, 8) +
                      (c.scale_to_time == 0 ? " Counts on the Monitor." : "/1000 Sec.")));
    out.push_back(Buf(c.regulation_temp == 0 ? " The sample temperature will be recorded on the Output File."
                                             : " The regulation temperature will be recorded on the Output File."));
    heading(" Integration Parameters:");
    out.push_back(Buf(" Contour the peak at " + Fmt_F(c.contour_level, 5, 2) + " of Maximum to find Centroid."));
    out.push_back(Buf(" The Integration Volume for Weak Reflections is " + Fmt_F(c.weak_volume, 6, 0) + " Pixels,"));
    out.push_back(Buf("  Multiplied by " + Fmt_F(c.strong_factor, 3, 0) + " for Strong Reflections."));
    out.push_back(Buf(" Reflections with Sigbr less than " + Fmt_F(c.sigbg_limit, 5, 2) + " are treated as Weak."));
    out.push_back(
        Buf(" Reflections with Fill Fractions less than " + Fmt_F(c.fill_limit, 5, 2) + " are treated as Weak."));
    out.push_back(Buf(" Reflections whose Calc. and Obs. Centres differ by " + Fmt_F(c.centre_limit, 5, 2) +
                      " Deg. are Flagged."));
    heading(" Control and Output parameters:");
    out.push_back(Buf(c.fill_library == 1 ? " Treat only the Strong Reflections, and Fill the Library."
                                          : " Freeze the Library and treat all Reflections"));
    // The sign picks the mode: 50 announces a matrix after each 50 reflections, a negative value
    // one matrix at the end, and 0 adds no line.
    if (c.nudge_ub_every > 0)
        out.push_back(Buf(" Print a nudged UB=Matrix after each " + Fmt_I(c.nudge_ub_every, 4) + " Reflections."));
    else if (c.nudge_ub_every < 0)
        out.push_back(Buf(" Print a nudged UB-Matrix after all Reflections are treated."));
    switch (c.print_level) {
        case 1: out.push_back(Buf(" Print Integration Details and Modelling Contours.")); break;
        case 2: out.push_back(Buf(" Print Integration and Modelling Contours.")); break;
        case 3: out.push_back(Buf(" Print Integration Details and Profile.")); break;
        default: out.push_back(Buf(" Print Other??")); break;
    }
    const std::string code(Trim_Right(file_code));
    const char* form = c.hkl_format == 1   ? " Write floating H K L (2 decimal figures) to "
                       : c.hkl_format == 2 ? " Write floating H K L (4 decimal figures) to "
                                           : " Write integer H K L to ";
    out.push_back(Buf(form + code + ".col file."));
    heading(" Masking Parameters:");
    out.push_back(Buf(" Consider just Pixels " + Fmt_I(c.i_first, 2) + " to " + Fmt_I(c.i_last, 2) +
                      " Horizontally," + " Pixels " + Fmt_I(c.j_first, 2) + " to " + Fmt_I(c.j_last, 2) +
                      " Vertically,"));
    out.push_back(Buf("  and Steps " + Fmt_I(c.k_first, 2) + " to " + Fmt_I(c.k_last, 2) + "."));
    // The count only decides whether the block appears; above 0, all six vectors are listed. The
    // 21 blanks of the second line equal the length of the label, so the last three vectors stand
    // under the first three.
    if (c.n_neighbours > 0) {
        const auto& v = c.neighbours;
        out.push_back(Buf(" Nearest Neighbours: " + Vector(v[0]) + "   " + Vector(v[1]) + "   " + Vector(v[2])));
        out.push_back(Buf(std::string(21, ' ') + Vector(v[3]) + "   " + Vector(v[4]) + "   " + Vector(v[5])));
    }
    heading(" Offsets and Wavelength:");
    out.push_back(Buf(" Sample-Detector Dist.: " + Fmt_F(c.sample_det_dist, 5, 1) + ".  Offsets: Detx: " +
                      Fmt_F(c.ver_offset, 6, 3) + " Detz: " + Fmt_F(c.hor_offset, 6, 3) + " Omega: " +
                      Fmt_F(c.omega_offset, 6, 3)));
    // A wavelength not above 0 counts as not given, the same test the NeXus loader makes before it
    // turns to the scan's own.
    if (c.wavelength > 0.0f) out.push_back(Buf(" Treat with Wavelength : " + Fmt_F(c.wavelength, 7, 4)));
    out.push_back("");
    if (c.ub_given) {
        out.push_back(" Processing UB-Matrix:" + Row(c.ub[0]));
        // The 22 blanks match the length of the label above, so the three rows line up. The twin
        // label is padded to the same length.
        out.push_back(std::string(22, ' ') + Row(c.ub[1]));
        out.push_back(std::string(22, ' ') + Row(c.ub[2]));
    } else {
        out.push_back(" Treatment performed with measurement UB-Matrix.");
    }
    if (c.twin_given) {
        out.push_back("");
        out.push_back(" UB-Matrix of Twin   :" + Row(c.ub_twin[0]));
        out.push_back(std::string(22, ' ') + Row(c.ub_twin[1]));
        out.push_back(std::string(22, ' ') + Row(c.ub_twin[2]));
    }
    // Taken before the next push, so the index names the blank line that follows the matrices.
    // That line is added in every case, which keeps the index inside the list with or without a
    // twin.
    if (twin_end) *twin_end = out.size();
    out.push_back("");
    const std::string instr(Trim_Right(c.instrument));
    // A data directory takes precedence over instrument and cycle, and its line is not cut at 132
    // characters, so a long path stays whole. Cycle 71 is written 071.
    if (!Trim_Right(c.data_dir).empty())
        out.push_back(" Treating Data from Directory " + std::string(Trim_Right(c.data_dir)));
    else if (c.year_cycle == -1)
        out.push_back(" Treating Data from " + Fmt_A(instr, 8) + " Unknown Cycle");
    else
        out.push_back(" Treating Data from " + Fmt_A(instr, 8) + " Cycle " + Fmt_I(c.year_cycle, 3, 3));
    out.push_back("");
    // The instrument test matches the one in Dead_Time_Correction, which corrects k5 and k12 only.
    // A name added there has to be added here too, or the listing would deny a correction that was
    // made.
    if (c.dead_time == 0.0f)
        out.push_back(Buf(" No Dead-Time Correction Applied"));
    else if (instr != "k5" && instr != "k12")
        out.push_back(Buf(" No Dead-Time Correction implemented for " + instr));
    else
        out.push_back(Buf(" Dead-Time is " + Fmt_F(c.dead_time, 11, 8) + " Sec."));
    return out;
}

void Print_Summary() {
    Tarvo_File* ans = Output_File(".ans");
    std::size_t twin_end = 0;
    const std::vector<std::string> lines = Summary_Lines(&twin_end);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // twin_end is set even without a twin, hence the second test. The file is opened after the
        // matrices are listed and before the rest, so a failed open leaves a listing that ends
        // with the twin block.
        if (i == twin_end && config.twin_given) {
            if (!Open_File_Ext_Or_Stop(file_code, ".twn", "Append", "New")) {
                // The throw passes over the flush at the end of the function, so the lines printed
                // so far are pushed out here.
                std::cout.flush();
                throw Tarvo_Exit{1};
            }
        }
        std::cout << lines[i] << '\n';
        if (ans) ans->Write_Line(lines[i]);
    }
    std::cout.flush();
}

}  // namespace vtlo
