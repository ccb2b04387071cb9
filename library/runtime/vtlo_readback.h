// Texts of values that a reader of the suite takes back.
//
// The writers of files that are read again (pattern files, instrument files)
// write their numbers through the formatter (runtime/vtlo_format.h); where a
// field would print asterisks, or would cut a value that the reader rebuilds
// others from, these helpers choose the formatter's form that the
// list-directed reader (runtime/vtlo_listread.h) gives back as the value.
// "Gives back" means: read as one list item into a 4-byte real, it equals
// the value taken as a 4-byte real (the precision of the records written).
//
// Nothing here touches Lib_Error; NaN and infinities are written as the
// formatter writes them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vtlo {

// Whether text, read as one list item, gives back v as a 4-byte real.
bool Reads_Back_Real(std::string_view text, double v);

// The text with one blank before it where it fills its field (its first
// character is not a blank), so that it never runs into the value before it
// (the readers split values at blanks).
std::string Set_Apart(std::string text);

// v under Fw.d in the formatter's lossless form (Fmt_F_Lossless, never
// asterisks), within the field's w columns and apart from what stands before
// it: a text that fills the field is written one column narrower after a
// blank (-98765.43 under F16.9: "-98765.42968750", not "-98765.429687500"),
// so that fields in a row read as one value each. For the records of a
// fixed width that a list-directed reader takes back (instrument files).
std::string Fmt_Apart(double v, int w, int d);

// A name (a scan's file code, a file name) as a line of values that the
// list-directed reader reads back, or that splits at blanks, holds it: as it
// stands where it reads back whole as one text item; else in double quotes,
// a double quote inside doubled ("my data/scan F" for a name with a blank,
// and so a name with a comma, a quote, a "*" of a repeat count, or an empty
// name "").
std::string Readback_Name(std::string_view name);

// v under Fw.d (Iw when d < 0) in its lossless form (Fmt_Lossless) where that
// text gives v back; else the lossless form in the narrowest wider field, up
// to w + 24 columns, whose text does (an integer of nine digits in an I8
// field is written whole, " 102507216", not "1.03E+08"); the text of w
// columns where none does (NaN, infinities). No blank is added.
std::string Fmt_Readback(double v, int w, int d);

// A step from which a reader rebuilds every abscissa, in a field of w
// columns: Fw.d's lossless form where the value it reads back as (a 4-byte
// real) is accepted; else the fewest more decimals whose value is, within the
// same field; the most decimals that fit where none is (a step cut to d
// decimals moves the last abscissae by many steps: F12.5 holds 0.0012345 as
// 0.00123). NaN and infinities as the formatter writes them. The first form
// accepts the value that gives the step back.
std::string Fmt_Step(double step, int w, int d);
std::string Fmt_Step(double step, int w, int d, const std::function<bool(float)>& accept);

// A value a listing echoes (a job's or an instrument's value as it was
// given), in the field Fw.d: the field's own text where it gives v back or
// is off by at most 0.5 % of v (three significant digits: 1.23456 under
// F12.4 is "      1.2346"); where the decimals of the field lose more, the
// exponent form with the most digits that fit w - 1 columns, after a blank,
// when it comes nearer (1e-06 under F9.5: " 1.00E-06", not "  0.00000";
// 0.05 under F6.1: " 50E-3", not "   0.1"); a value too wide for the field
// whole after a blank, as Fmt_Listing writes it (Fmt_F_Too_Wide: 12345.6
// under F9.4 " 12345.6000", wider than the field). The text never runs into
// what stands before it, unless the field's own text does. NaN and
// infinities as the formatter writes them.
std::string Fmt_Echo(double v, int w, int d);
// text, the text of the value v in a field of w columns, unless it shows v
// as 0 where v is not 0 (F14.5 of 1e-07 is "       0.00000", an integer
// field of 0.3 rounded "       0"): then v in the exponent form with the
// most digits that fit w - 1 columns, after a blank (" 1.0000000E-07",
// " 3.0E-01"), so that a value above or below 0 never reads as one of 0.
// NaN and infinities keep text.
std::string Fmt_Not_Zero(double v, int w, std::string text);
// An integer a listing echoes: Iw, or the whole number where it does not
// fit (5000 under I3: "5000", not "***").
std::string Fmt_Echo_I(int64_t v, int w);

}  // namespace vtlo
