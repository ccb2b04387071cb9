// The GSAS pattern reader: one bank of a GSAS raw-data file, STD, ESD or ALT
// records, constant wavelength (centidegrees) or time of flight.
#include <cmath>
#include <string>
#include <vector>

#include "legacy/diffraction_patterns/pattern_internal.h"
#include "runtime/vtlo_format.h"
#include "runtime/vtlo_text.h"

namespace vtlo_legacy {

namespace {

// Fills one pattern from one numbered bank of a positioned unit. Control runs in a fixed order:
// find a BANK line, step forward to the wanted bank, decode its words, check the point count,
// allocate, then read and convert the records by TYPE. The record reader writes through pointers
// into the pattern's own arrays, so allocation must come before the item list is built. Sigma ends
// up as a variance. A failure is reported through the shared pattern error state and ends the
// read.
const char* const Msg_No_Bank = " => Error in the input GSAS-file: BANK not found!";
const char* const Msg_Count = " Error in Intensity file, check your instr parameter!";
const char* const Msg_Incomplete = " => Error in the input GSAS-file: incomplete BANK line";

// Columns 1-80 of a line, blank-padded.
std::string Line80(const std::string& raw) { return vtlo::Fixed_Text(raw, 80); }
bool Is_Bank(const std::string& l80) { return l80.compare(0, 4, "BANK") == 0; }

// The words of columns 5-80.
std::vector<std::string> Bank_Words(const std::string& l80) {
    // The scan indexes up to column 80 without looking at the length, so it needs the padded line
    // from Line80. "BANK 1 2000 200 CONST 1000 5 0 0 STD" gives nine words, the bank number first
    // and STD last.
    std::vector<std::string> w;
    std::size_t i = 4;
    while (i < 80) {
        while (i < 80 && l80[i] == ' ') ++i;
        if (i >= 80) break;
        const std::size_t b = i;
        while (i < 80 && l80[i] != ' ') ++i;
        w.push_back(l80.substr(b, i - b));
    }
    return w;
}

// Two columns hold -9 to 99, so bank 3 is shown as " 3"; a wider number such as 120 is written in
// full instead of overflowing the field.
std::string Bank_Number_Text(int32_t bank) {
    if (bank >= -9 && bank <= 99) return vtlo::Fmt("(I2)", bank);
    return std::to_string(bank);
}

}  // namespace

void Read_Gsas_Pattern(int32_t unit, DIFFRACTION_PATTERN_TYPE& pat, std::optional<std::string_view> tof_text) {
    // The error state has to start clear, because the test after the allocation reads the same
    // flag.
    Clear_Pattern_Error();
    // Nothing below sets these four, so they are zeroed to keep values of an earlier read out of a
    // reused pattern.
    pat.Sample_Temperature = pat.Setpoint_Temperature = pat.Scale_Factor = pat.Monitor = 0.0f;
    const bool tof = tof_text.has_value();
    // Constant-wavelength coefficients come in hundredths: 1000 becomes 10.0. Time-of-flight
    // values are taken as they stand.
    const float divisor = tof ? 1.0f : 100.0f;
    int32_t wanted = 1;
    if (tof) {
        const std::string_view t = vtlo::Trim_Right(*tof_text);
        // The bank number follows the first three characters: "TOF3" selects bank 3. Exactly three
        // characters, or a rest that does not read as a number, select bank 1.
        if (t.size() != 3) {
            int32_t b = 1;
            if (!vtlo::List_Read(t.size() > 3 ? t.substr(3) : std::string_view(), b).ok()) b = 1;
            wanted = b;
        }
    }
    std::string raw, l80;
    bool found = false;
    for (int k = 1; k <= 7; ++k) {
        if (!Next_Line(unit, raw)) break;
        l80 = Line80(raw);
        if (k == 1) pat.Title = l80;
        if (Is_Bank(l80)) {
            found = true;
            break;
        }
    }
    if (!found) {
        Set_Pattern_Error(Msg_No_Bank);
        return;
    }
    std::vector<std::string> words;
    while (true) {
        // The search only moves forward, starting with the bank just found, so no bank is missed.
        // A bank whose number cannot be read is passed over like one with another number.
        words = Bank_Words(l80);
        int32_t ibank = 0;
        if (!words.empty() && vtlo::List_Read(words[0], ibank).ok() && ibank == wanted) break;
        bool next = false;
        while (Next_Line(unit, raw)) {
            l80 = Line80(raw);
            if (Is_Bank(l80)) {
                next = true;
                break;
            }
        }
        if (!next) {
            Set_Pattern_Error(" Error in Intensity file, BANK number: " + Bank_Number_Text(wanted) + " not found!");
            return;
        }
    }
    // Words 2 to 9 of the wanted bank: NCHAN, NREC, BINTYP, BCOEF1..4, TYPE.
    if (words.size() < 6) {
        Set_Pattern_Error(Msg_Incomplete);
        return;
    }
    int32_t nchan = 0, nrec = 0;
    float bcoef[4] = {0, 0, 0, 0};
    bool ok = vtlo::List_Read(words[1], nchan).ok() && vtlo::List_Read(words[2], nrec).ok();
    // Coefficients missing at the end of the line stay zero, but one that is present must be a
    // number.
    for (std::size_t k = 4; ok && k < 8 && k < words.size(); ++k) ok = vtlo::List_Read(words[k], bcoef[k - 4]).ok();
    if (!ok) {
        Set_Pattern_Error(Msg_Incomplete);
        return;
    }
    const std::string bintyp = vtlo::Fixed_Text(words[3], 8);
    // TYPE counts only as the ninth word; a shorter line is taken as STD.
    const std::string type = words.size() >= 9 ? vtlo::Fixed_Text(words[8], 8) : vtlo::Fixed_Text("STD", 8);

    pat.Npoints = nchan;
    // The count comes from the file, so it is held against the file's size before it decides how
    // much memory is asked for. From here on n is at least 1.
    if (!Count_Fits_File(nchan, unit)) {
        Set_Pattern_Error(Msg_Count);
        return;
    }
    Legacy_Allocate_Diffraction_Pattern(pat);
    if (Pattern_Error) return;
    const int32_t n = pat.Npoints;
    std::vector<int32_t> ncount(static_cast<std::size_t>(n), 0);
    // The items are raw pointers into the pattern and ncount, so neither may be resized before the
    // read is done. ALT needs the most, three for each point.
    std::vector<Fixed_Item> items;
    items.reserve(static_cast<std::size_t>(n) * 3);
    // An early stop leaves the rest zero; a record that does not fit (the next
    // BANK line) is read again by the next read of the file.
    const auto read = [&](const std::vector<Fixed_Field>& group, int per_line) {
        // Only a bad field gives its line back; at the end of the file there is no line to return.
        if (Read_Fixed_Records(unit, group, per_line, items) == Fixed_Outcome::Bad_Value) Step_Back(unit);
    };
    const auto is = [](const std::string& text, const char* key) { return vtlo::Equal_Padded(text, key); };
    if (is(type, "STD")) {
        pat.Constant_Step = true;
        if (!is(bintyp, "CONST")) {
            Set_Pattern_Error(" => Only BINTYP=CONST is allowed for STD data");
            return;
        }
        // With 2000 points and coefficients 1000 and 5 at constant wavelength, x runs from 10.0 in
        // steps of 0.05 to 109.95.
        pat.X_Min = bcoef[0] / divisor;
        pat.Step = bcoef[1] / divisor;
        pat.X_Max = pat.X_Min + float(double(n) - 1.0) * pat.Step;
        if (tof) {
            // Time-of-flight records hold ten intensities of eight columns and no counter, so each
            // counter is set to 1 and the variance becomes |Y|.
            for (int32_t i = 1; i <= n; ++i) items.emplace_back(&pat.Y(i));
            read({{'F', 8, 0}}, 10);
            for (auto& c : ncount) c = 1;
        } else {
            // Counter and intensity alternate in the list to match the I2, F6 pairs, ten to an
            // 80-column line.
            for (int32_t i = 1; i <= n; ++i) {
                items.emplace_back(&ncount[static_cast<std::size_t>(i - 1)]);
                items.emplace_back(&pat.Y(i));
            }
            read({{'I', 2}, {'F', 6, 0}}, 10);
        }
        for (int32_t i = 1; i <= n; ++i) {
            int32_t& c = ncount[static_cast<std::size_t>(i - 1)];
            // A blank counter reads as 0 and would divide by zero. With Y = 900 and a counter of 3
            // the variance is 300.
            if (c == 0) c = 1;
            pat.Sigma(i) = std::fabs(pat.Y(i)) / float(c);
            pat.X(i) = pat.X_Min + float(i - 1) * pat.Step;
        }
    } else if (is(type, "ESD")) {
        if (!is(bintyp, "CONST")) {
            Set_Pattern_Error(" => Only BINTYP=CONST is allowed for ESD data");
            return;
        }
        pat.Constant_Step = true;
        pat.X_Min = bcoef[0] / divisor;
        pat.Step = bcoef[1] / divisor;
        pat.X_Max = pat.X_Min + float(double(n) - 1.0) * pat.Step;
        for (int32_t i = 1; i <= n; ++i) {
            items.emplace_back(&pat.Y(i));
            items.emplace_back(&pat.Sigma(i));
        }
        read({{'F', 8, 0}, {'F', 8, 0}}, 5);
        for (int32_t i = 1; i <= n; ++i) {
            pat.X(i) = pat.X_Min + float(i - 1) * pat.Step;
            // The file gives a standard deviation; it is squared so that Sigma holds a variance as
            // for STD, 12 becoming 144.
            pat.Sigma(i) = pat.Sigma(i) * pat.Sigma(i);
        }
    } else if (is(type, "ALT")) {
        const bool ralf = is(bintyp, "RALF");
        if (!ralf && !is(bintyp, "CONST")) {
            Set_Pattern_Error(" =>  Only BINTYP=RALF or CONST is allowed for ALT data");
            Set_Y_Range(pat, pat.Npoints);
            return;
        }
        for (int32_t i = 1; i <= n; ++i) {
            items.emplace_back(&pat.X(i));
            items.emplace_back(&pat.Y(i));
            items.emplace_back(&pat.Sigma(i));
        }
        read({{'F', 8, 0}, {'F', 7, 0}, {'F', 5, 0}}, 4);
        // This must come before the RALF branch, whose intervals are differences of the scaled x:
        // 64000 is 2000 here.
        for (int32_t i = 1; i <= n; ++i) pat.X(i) /= 32.0f;
        if (ralf) {
            pat.Constant_Step = false;
            for (int32_t i = 1; i < n; ++i) {
                const float d = pat.X(i + 1) - pat.X(i);
                // Two points at one x (or the zeros after an early stop)
                // have no interval to scale by: the point stays as read.
                if (d == 0.0f) {
                    pat.Sigma(i) = pat.Sigma(i) * pat.Sigma(i);
                    continue;
                }
                // Y and its deviation are scaled alike, and the deviation is squared afterwards.
                // For d = 4, Y = 20 becomes 5000 and a deviation of 2 becomes 500, stored as
                // 250000.
                pat.Y(i) = pat.Y(i) * 1000.0f / d;
                const float s = pat.Sigma(i) * 1000.0f / d;
                pat.Sigma(i) = s * s;
            }
            // The last point has no following x and so no interval; it is left out of the count. A
            // one-point bank ends with none, hence the guard on X_Max.
            pat.Npoints = n - 1;
            pat.X_Min = bcoef[0] / 32.0f;
            pat.Step = bcoef[1] / 32.0f;
            pat.X_Max = pat.Npoints >= 1 ? pat.X(pat.Npoints) : pat.X_Min;
        } else {
            pat.Constant_Step = true;
            for (int32_t i = 1; i <= n; ++i) pat.Sigma(i) = pat.Sigma(i) * pat.Sigma(i);
            pat.X_Min = bcoef[0];
            pat.Step = bcoef[1];
            pat.X_Max = pat.X(n);
        }
    } else {
        Set_Pattern_Error(" => Unknown TYPE in the GSAS BANK line");
        Set_Y_Range(pat, pat.Npoints);
        return;
    }
    // Npoints is used here, not n, since RALF has lowered it by one.
    Set_Y_Range(pat, pat.Npoints);
}

}  // namespace vtlo_legacy
