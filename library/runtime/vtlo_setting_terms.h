// VTLO_SETTING_TERMS: the one rule of a setting's basis terms, shared by the
// setting readers of both library generations ("a-b,a+b,2c;1/2,0,0", the
// basis vectors in the axis letters before the separator, the origin after
// it).
//
// A basis vector is one to a few terms, split at their signs outside double
// quotes (the sign of an exponent, 1e-3 or 1.5D+2, splits nothing); a term
// is one number read whole times one axis letter: "2c", "-c/2", "1/2a",
// "0.25b", blanks allowed between its pieces. What is no such term is named
// with its reason (Setting_Basis_Fault): a term without a letter (a
// translation, whose place is the origin), digits after the letter ("2c1"),
// an exponent, digits across a blank ("1 2c"), a side of a fraction single
// precision cannot hold (33554431c/3) and a sign with no term after it. A
// vector that is a lone 0 is a zero row (a singular matrix, which a setting
// change refuses for itself). Texts are taken as given (the readers lower
// their case first); nothing here touches an error record.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vtlo {

// Whether the text (blanks and tabs around it passed over) is one decimal
// number whole: an optional sign, digits with an optional point (a digit at
// least) and an optional exponent (E or D, an optional sign, digits). "1 2",
// "1.0+2", "16q22", "inf" and "nan" are none.
bool Decimal_Text_Shape(std::string_view text);

// One decimal number read whole: a text of Decimal_Text_Shape that the
// list-directed reader gives as one finite single-precision real. False,
// value untouched, for any other text.
bool Read_Decimal_Whole(std::string_view text, float& value);

// Whether two pieces of a number (digits or a point) stand on either side of
// blanks or tabs ("1 2c", "c/2 2"): packed, they read as one number.
bool Digits_Across_Blank(std::string_view text);

// The terms of a basis vector (trimmed first), split at its signs outside
// double quotes, an exponent's sign excepted (a sign after an E or D, when
// no axis letter, that follows a digit or a point): a "+" is dropped, a "-"
// stays in front of its term, a sign in the first column only opens the
// first term; each term keeps its blanks, and a sign with nothing after it
// gives an empty term. False when there are more than `most` terms (0: any
// number).
bool Setting_Vector_Terms(std::string_view vector, std::string_view letters, std::vector<std::string_view>& terms,
                          std::size_t most = 0);

// The letter of a packed term: the first of the three letters, in their
// order, that occurs in it (1 to 3; p its 0-based position), 0 when none.
int Setting_Term_Letter(std::string_view term, std::string_view letters, std::size_t& p);

// Whether a digit or a point follows the letter at 0-based position p of a
// packed term ("2c1", "c.5"): no part of its coefficient, which with the
// letter taken out would read "2c1" as 21.
bool Digits_After_Letter(std::string_view term, std::size_t p);

// The coefficient text of a packed term whose letter stands at 0-based
// position p: the term with its letter replaced, by a 1 where the letter
// stands for one ("c", "c/2", "-c/2"), else by a blank ("2c", "-c", "1/2c"),
// to be packed and read by the reader's own number reader.
std::string Setting_Term_Coefficient(std::string_view term, std::size_t p);

// The three vectors of the basis part of a setting: up to the first comma,
// between the first and the last, after the last (a text of no comma is the
// third alone, the others empty).
void Setting_Basis_Vectors(std::string_view basis, std::string_view (&vectors)[3]);

// The first fault of the basis part of a setting (its vectors up to the
// first comma, between the first and the last, after the last), in the words
// of a refusal: "The basis term <term> <why>" (the term trimmed, as given)
// or "The basis vector <vector> has a sign with no term after it"; empty
// when every term is a number times a letter. A vector of more than `most`
// terms is left to the reader's own refusal. Other faults of a term (a
// coefficient that is no number: "ab", "1.5c/2") are the reader's too.
std::string Setting_Basis_Fault(std::string_view basis, std::string_view letters, char separator,
                                std::size_t most = 0);

// The refusal of a setting (the text as given) whose basis part holds a
// fault of Setting_Basis_Fault, read before the basis is: " => Wrong
// setting! <fault>: <setting, trimmed>"; empty when there is none. The parts
// are the basis and the origin as the reader takes them (exchanged: they
// were, the first part holding no first letter). Exchanged parts whose basis
// holds no letter while the origin holds one (a basis without the first
// letter, written first, taken for the origin) are not looked at: the
// origin's reading refuses its letters.
std::string Setting_Basis_Refusal(std::string_view setting, std::string_view basis, std::string_view origin,
                                  bool exchanged, std::string_view letters, char separator, std::size_t most = 0);

}  // namespace vtlo
