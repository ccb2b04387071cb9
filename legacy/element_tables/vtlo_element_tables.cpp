// The element-table module of the older generation: storage, fillers,
// removers, lookups by symbol and the labels of magnetic species.
#include "legacy/element_tables/vtlo_element_tables.h"

#include <cstdlib>
#include <optional>

#include "legacy/element_tables/element_tables_data.h"
#include "legacy/foundation/vtlo_messages.h"
#include "legacy/foundation/vtlo_text_utilities.h"
#include "runtime/vtlo_listread.h"

namespace vtlo_legacy {

namespace data = element_tables_data;

// Copies the constant rows into process-wide tables, answers lookups by symbol from the element
// table and builds labels for magnetic species. A lookup cuts its text to a two-character key,
// creates the element table if it is absent and scans it from record 1 for an equal key. The other
// tables have no such step here, so their fillers must run before a record is read. Label building
// works on text alone and needs no table.
Legacy_Table<CHEM_ELEMENT_TYPE, 108> Chem_Elements;
Legacy_Table<DISPERSION_TERMS_TYPE, 98> Dispersion_Terms;
Legacy_Table<MAG_FORM_FACTOR_TYPE, 119> Mag_Form_J0;
Legacy_Table<MAG_FORM_FACTOR_TYPE, 97> Mag_Form_J2;
Legacy_Table<MAG_FORM_FACTOR_TYPE, 97> Mag_Form_J4;
Legacy_Table<MAG_FORM_FACTOR_TYPE, 39> Mag_Form_J6;
Legacy_Table<LEGACY_XRAY_COEFF_TYPE, 214> Xray_Coeff_Table;

void Legacy_Table_Out_Of_Memory() {
    // the older generation's fatal stop: report, exit with status 1
    Legacy_Error_Message("Out of memory while creating a table", std::nullopt, "VTLO_Element_Tables", true);
    // The function is declared noreturn, and Allocate relies on that: it makes no further test of
    // the pointer after the call.
    std::exit(1);
}

// ---- Element table ----

void Legacy_Set_Chem_Tables() {
    // Storage that already exists is kept, so a second call overwrites the records in place and
    // pointers to them stay valid, but changes made to the records since are lost.
    Chem_Elements.Allocate();
    for (std::size_t i = 1; i <= 108; ++i) {
        const data::Chem_Row& r = data::Chem_Rows[i - 1];
        CHEM_ELEMENT_TYPE e;
        e.Symbol = r.symbol;
        e.Name = r.name;
        e.Z = r.z;
        e.Atomic_Weight = r.weight;
        e.Covalent_Radius = r.covalent;
        e.Vdw_Radius = r.vdw;
        e.Atomic_Volume = r.volume;
        for (int k = 0; k < 5; ++k) {
            // State and radius share the slot number k; the ionic radius lookup finds the state's
            // slot and reads the radius at the same index.
            e.Oxidation_States[k] = r.states[k];
            e.Ionic_Radii[k] = r.radii[k];
        }
        e.Scatt_Length = r.scatt;
        e.Incoh_XS = r.incoh;
        e.Absorb_XS = r.absorb;
        Chem_Elements(i) = e;
    }
}

// Release also nulls the pointer, so the next lookup finds the table absent and builds it again.
// Pointers to the old records are dead from here on.
void Legacy_Free_Chem_Tables() { Chem_Elements.Release(); }

namespace {

// The first two characters of a text, a shorter text read as blank-filled.
std::string First_Two(std::string_view text) {
    // The result has two characters even for an empty text, so callers may read or write index 1
    // without a length test.
    std::string two(2, ' ');
    for (std::size_t i = 0; i < 2 && i < text.size(); ++i) two[i] = text[i];
    return two;
}

// The key of a lookup: upper case; unless kept, a second character that is
// not a letter becomes a blank.
std::string Lookup_Key(std::string_view symbol, bool keep_second) {
    std::string key = Legacy_Upper_Case(First_Two(symbol));
    const unsigned char c = static_cast<unsigned char>(key[1]);
    // The range test covers capitals only and so depends on the upper-casing above. "O2-" is cut
    // to "O2" and becomes "O " here, while "Fe3+" stays "FE".
    if (!keep_second && (c < 'A' || c > 'Z')) key[1] = ' ';
    return key;
}

// The record whose Symbol is key, creating the table when absent; nullptr
// when none matches.
const CHEM_ELEMENT_TYPE* Find_Element(const std::string& key) {
    // A lookup can therefore write global state: the first one allocates and fills the table.
    if (!Chem_Elements.Allocated()) Legacy_Set_Chem_Tables();
    for (std::size_t i = 1; i <= 108; ++i) {
        // The key is two characters long, so a one-letter symbol matches only with its trailing
        // blank, as in "H ".
        if (Chem_Elements(i).Symbol.View() == key) return &Chem_Elements(i);
    }
    return nullptr;
}

// The field function is called only with a record that was found, so it needs no null test of its
// own.
template <class Field>
float Lookup(std::string_view symbol, bool keep_second, float missing, Field field) {
    const CHEM_ELEMENT_TYPE* e = Find_Element(Lookup_Key(symbol, keep_second));
    return e ? field(*e) : missing;
}

}  // namespace

void Legacy_Get_Chem_Info(std::string_view label, vtlo::Fixed_String& symbol, int32_t* z) {
    // Leading blanks are dropped here but not in the lookups by symbol, where " Fe" gives the key
    // " F".
    std::string two = First_Two(vtlo::Trim_Left(label));
    // Only these characters are blanked, whereas Lookup_Key blanks whatever is not a letter.
    if (std::string_view("1234567890+-.").find(two[1]) != std::string_view::npos) two[1] = ' ';
    two = Legacy_Upper_Case(two);
    two[1] = Legacy_Lower_Case(two.substr(1, 1))[0];
    symbol = two;
    // Without z the work ends here, so the call neither needs nor creates the element table.
    if (!z) return;
    // The key is read back from symbol, not from two, so the search uses the text as it was stored
    // at the caller's length.
    const CHEM_ELEMENT_TYPE* e = Find_Element(Legacy_Upper_Case(First_Two(symbol.View())));
    if (e) *z = e->Z;
}

float Legacy_Element_Weight(std::string_view symbol) {
    // The second character is kept, so "O2-" searches for "O2" and not for "O ".
    return Lookup(symbol, true, 0.0f, [](const CHEM_ELEMENT_TYPE& e) { return e.Atomic_Weight; });
}
float Legacy_Element_Volume(std::string_view symbol) {
    return Lookup(symbol, true, 0.0f, [](const CHEM_ELEMENT_TYPE& e) { return e.Atomic_Volume; });
}
float Legacy_Element_Covalent_Radius(std::string_view symbol) {
    // The 1.4 applies only when no record matches; a record whose radius is held as 0 returns 0.
    return Lookup(symbol, false, 1.4f, [](const CHEM_ELEMENT_TYPE& e) { return e.Covalent_Radius; });
}
float Legacy_Element_Scatt_Length(std::string_view symbol) {
    return Lookup(symbol, false, 0.0f, [](const CHEM_ELEMENT_TYPE& e) { return e.Scatt_Length; });
}
float Legacy_Element_Incoh_XS(std::string_view symbol) {
    return Lookup(symbol, false, 0.0f, [](const CHEM_ELEMENT_TYPE& e) { return e.Incoh_XS; });
}
float Legacy_Element_Absorb_XS(std::string_view symbol) {
    return Lookup(symbol, false, 0.0f, [](const CHEM_ELEMENT_TYPE& e) { return e.Absorb_XS; });
}
float Legacy_Element_Ionic_Radius(std::string_view symbol, int32_t state) {
    return Lookup(symbol, false, 0.0f, [state](const CHEM_ELEMENT_TYPE& e) {
        for (int k = 0; k < 5; ++k) {
            // The first equal slot wins. State 0 matches the first slot holding 0, so an empty
            // slot answers for it.
            if (e.Oxidation_States[k] == state) return e.Ionic_Radii[k];
        }
        return 0.0f;
    });
}

// ---- Anomalous dispersion ----

void Legacy_Set_Dispersion_Table() {
    Dispersion_Terms.Allocate();
    for (std::size_t i = 1; i <= 98; ++i) {
        const data::Dispersion_Row& r = data::Dispersion_Rows[i - 1];
        DISPERSION_TERMS_TYPE d;
        d.Symbol = r.symbol;
        // Here k starts at 0: Cr is k = 0 and Ag is k = 4.
        for (int k = 0; k < 5; ++k) {
            d.F_Prime[k] = r.fp[k];
            d.F_Double_Prime[k] = r.fdp[k];
        }
        Dispersion_Terms(i) = d;
    }
}

void Legacy_Free_Dispersion_Table() { Dispersion_Terms.Release(); }

// ---- Magnetic form factors ----

namespace {

// The table must already be present, because table(i) writes through its pointer without a test.
template <std::size_t N>
void Fill_Mag(Legacy_Table<MAG_FORM_FACTOR_TYPE, N>& table, const data::Mag_Row (&rows)[N]) {
    for (std::size_t i = 1; i <= N; ++i) {
        MAG_FORM_FACTOR_TYPE m;
        m.Label = rows[i - 1].label;
        for (int k = 0; k < 7; ++k) m.Coeff[k] = rows[i - 1].coeff[k];
        table(i) = m;
    }
}

// A charge read in free form: optional sign and digits ended by a blank, a
// comma, a slash or the end. False when it does not read (all blanks, a lone
// sign, a first comma or slash, a letter after the digits).
bool Read_Charge(std::string_view text, int32_t& charge) {
    const std::string_view t = vtlo::Trim_Left(text);
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    // This test comes before List_Read, which is thus called only on text that begins with a digit
    // or with a sign and a digit.
    if (i >= t.size() || t[i] < '0' || t[i] > '9') return false;
    int32_t value = 0;
    if (!vtlo::List_Read(t, value).ok()) return false;
    charge = value;
    return true;
}

// The charge takes exactly one character of the label, so a value outside 0 to 9, such as -1 or
// 12, becomes an asterisk.
char Charge_Digit(int32_t charge) { return charge >= 0 && charge <= 9 ? static_cast<char>('0' + charge) : '*'; }

// Twelve two-letter symbols run together in lower case. They are read at even offsets only, so a
// pair across two symbols, such as "ep", is not tested; a longer list needs a larger loop bound in
// Legacy_Element_Symbols.
constexpr std::string_view Rare_Earth_List = "ceprndsmeugdtbdyhoertmyb";

}  // namespace

void Legacy_Set_Scattering_Tables() {
    Mag_Form_J0.Allocate();
    Mag_Form_J2.Allocate();
    Mag_Form_J4.Allocate();
    Mag_Form_J6.Allocate();
    // The fills come after the allocations because Fill_Mag expects storage to exist.
    Fill_Mag(Mag_Form_J0, data::Mag_J0_Rows);
    Fill_Mag(Mag_Form_J2, data::Mag_J2_Rows);
    Fill_Mag(Mag_Form_J4, data::Mag_J4_Rows);
    Fill_Mag(Mag_Form_J6, data::Mag_J6_Rows);
}

void Legacy_Free_Mag_Form_Tables() {
    Mag_Form_J0.Release();
    Mag_Form_J2.Release();
    Mag_Form_J4.Release();
    Mag_Form_J6.Release();
}

std::string Legacy_Element_Symbols(std::string_view text) {
    // Lower case is needed to match the rare-earth list, and the padding to six characters keeps
    // the fixed substrings below in range.
    std::string w = vtlo::Fixed_Text(Legacy_Lower_Case(text.substr(0, std::min<std::size_t>(text.size(), 6))), 6);
    bool rare_earth = false;
    for (std::size_t k = 0; k < 12 && !rare_earth; ++k) {
        // The pair may match anywhere in the six characters, but the label takes the first two, so
        // the symbol has to open the text.
        rare_earth = w.find(Rare_Earth_List.substr(2 * k, 2)) != std::string::npos;
    }
    std::string label;
    if (rare_earth) {
        std::string charge_text = w.substr(2, 4);
        int32_t charge = 3;
        const std::size_t plus = charge_text.find('+');
        if (plus != std::string::npos) {
            // With the plus blanked, the digits read on either side of it: "ce3+" leaves "3" and
            // "ce+3" leaves " 3", both charge 3. Without a plus the charge stays 3 whatever digits
            // follow.
            charge_text[plus] = ' ';
            if (!Read_Charge(charge_text, charge)) charge = 3;
        }
        label = "J" + w.substr(0, 2) + Charge_Digit(charge);
    } else {
        int32_t charge = 2;
        const std::size_t p = w.find('+');
        if (p != std::string::npos) {
            w[p] = ' ';
            charge = 3;
            if (p > 0) {
                // The single character before the plus is read as the charge, and must be read
                // before it is blanked. For "fe3+" the plus is at index 3, the "3" at index 2
                // gives the charge, and "fe" remains, making "MFE3". Left in place, the digit
                // would appear twice.
                if (!Read_Charge(w.substr(p - 1, 1), charge)) charge = 3;
                w[p - 1] = ' ';
            }
        }
        // Trimming puts the charge right after the symbol: "v" without a plus gives "MV2".
        label = "M" + std::string(vtlo::Trim_Right(w)) + Charge_Digit(charge);
    }
    return Legacy_Upper_Case(vtlo::Fixed_Text(label, 6));
}

// ---- X-ray form-factor coefficients ----

void Legacy_Set_Xray_Coeff_Table() {
    Xray_Coeff_Table.Allocate();
    for (std::size_t i = 1; i <= 214; ++i) {
        const data::Xray_Row& r = data::Xray_Rows[i - 1];
        LEGACY_XRAY_COEFF_TYPE x;
        // These symbols are lower case and up to four characters long, so the upper-case keys of
        // Lookup_Key do not suit this table.
        x.symbol = r.symbol;
        x.z = r.z;
        for (int k = 0; k < 4; ++k) {
            x.a[k] = r.a[k];
            x.b[k] = r.b[k];
        }
        x.c = r.c;
        Xray_Coeff_Table(i) = x;
    }
}

void Legacy_Free_Xray_Form_Table() { Xray_Coeff_Table.Release(); }

}  // namespace vtlo_legacy
