// Drives the older symmetry module for the Python comparisons. One request
// per line on standard input, fields separated by "|"; one answer line each:
//   xsym|<text>                  err|message|r11 .. r33 (by rows)|t1 t2 t3
//   opstr|<9 ints by rows>|<t>   the integer operator text (50 characters)
//   realop|<9 reals by rows>|<t> the real operator text (40 characters)
//   element|<text>               ok|err|message|element name (40 characters)
//   prod|<mode>|<A>|<B>          A B as 9 ints and 3 reals; mode 0 plain
//                                product, 1 reduced (argument absent), 2
//                                reduced true, 3 reduced false
//   group|<ops>                  err|message|system|centro|index|n|bravais|
//                                centre|num_gen|lattice symbol|num_lat|
//                                centring vectors|operators
//   lattice|<given or ->|<ops>   err|message|system|centro|index|bravais|
//                                centre|letter|num_lat|centring vectors
//   laue|<hexagonal 0/1>|<centred>|<ops>
//                                err|message|laue|pg|system|family letter
//   rtype|<ops>                  the rotation type of each operator
//   hexaxes|<ops>                0 or 1
// <ops> are operator texts separated by ";"; operators are answered as
// "r11 .. r33 t1 t2 t3" separated by ";".
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "legacy/crystallographic_symmetry/vtlo_crystallographic_symmetry.h"
#include "tests/support/split_text.h"

using vtlo_test::Split_Fields;
using vtlo_test::Float_Text;

using namespace vtlo_legacy;

namespace {

// Answers one request per input line by calling the older symmetry module on operators given as
// numbers or as texts. main picks the branch by the first field and the number of fields,
// Numeric_Op or Read_Ops turns the text into matrices and translations, and the result is printed
// through Rot_Text and Tr_Text. Some results come back through the module's shared variables and
// not through arguments: Error reads the error state and Centring the lattice vectors, so both
// must run after the call they describe and before another call changes them.
std::string Rot_Text(const Legacy_Rot& r) {
    std::string s;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) s += (s.empty() ? "" : " ") + std::to_string(r(i, j));
    return s;
}

std::string Tr_Text(const Legacy_Tr& t) { return Float_Text(t[0]) + " " + Float_Text(t[1]) + " " + Float_Text(t[2]); }

// Fills two answer fields, the flag and the message, from whatever the module's state is at that
// moment.
std::string Error() {
    return std::string(legacy_symm_error ? "1" : "0") + "|" + std::string(legacy_symm_error_mess.Trimmed());
}

// Reads "r11 .. r33" and "t1 t2 t3" from two fields (or one field of 12 numbers).
SYM_OPER_TYPE Numeric_Op(const std::string& text) {
    // Expects 12 numbers in one text, nine for the rotation by rows and then three for the
    // translation. Callers that hold them in two fields join these with a space first.
    std::istringstream in(text);
    SYM_OPER_TYPE op;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) in >> op.rot(i, j);
    for (float& t : op.tr) in >> t;
    return op;
}

// Fills both vectors in step, so rot[k] and tr[k] belong to the same operator. Old contents are
// dropped, and an empty field leaves both empty, which makes the operator count 0.
void Read_Ops(const std::string& field, std::vector<Legacy_Rot>& rot, std::vector<Legacy_Tr>& tr) {
    rot.clear();
    tr.clear();
    if (field.empty()) return;
    for (const std::string& t : Split_Fields(field, ';')) {
        Legacy_Rot r{};
        Legacy_Tr v{};
        Legacy_Read_Xsym(t, 1, r, &v, false);
        rot.push_back(r);
        tr.push_back(v);
    }
}

// Gives two answer fields, the number of vectors and the vectors joined by ";". They come from the
// module's shared lattice, so the text describes the latest call that set it.
std::string Centring() {
    std::string s;
    for (int32_t j = 1; j <= legacy_num_lat; ++j) {
        if (j > 1) s += ";";
        s += Tr_Text({legacy_lat_tr(1, j), legacy_lat_tr(2, j), legacy_lat_tr(3, j)});
    }
    return std::to_string(legacy_num_lat) + "|" + s;
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        const std::vector<std::string> f = Split_Fields(line, '|');
        const std::string& cmd = f[0];
        // Each branch also tests the number of fields. A known command with too few of them falls
        // through to the last branch and is answered with "?".
        if (cmd == "xsym" && f.size() >= 2) {
            Legacy_Rot r{};
            Legacy_Tr t{};
            Legacy_Read_Xsym(f[1], 1, r, &t);
            std::cout << Error() << "|" << Rot_Text(r) << "|" << Tr_Text(t) << "\n";
        } else if (cmd == "opstr" && f.size() >= 3) {
            const SYM_OPER_TYPE op = Numeric_Op(f[1] + " " + f[2]);
            vtlo::Fixed_String text(50);
            Legacy_Op_String(op.rot, op.tr, text);
            std::cout << text.Trimmed() << "\n";
        } else if (cmd == "realop" && f.size() >= 3) {
            std::istringstream in(f[1] + " " + f[2]);
            vtlo::Col_Mat3<float> m{};
            Legacy_Tr t{};
            for (int i = 1; i <= 3; ++i)
                for (int j = 1; j <= 3; ++j) in >> m(i, j);
            for (float& v : t) in >> v;
            vtlo::Fixed_String text(40);
            Legacy_Real_Op_String(m, t, text);
            std::cout << text.Trimmed() << "\n";
        } else if (cmd == "element" && f.size() >= 2) {
            bool ok = false;
            vtlo::Fixed_String element(40);
            Legacy_Generator_Element(f[1], ok, &element);
            // The ok result and the module's error flag are answered as separate fields, so a
            // disagreement between the two would show.
            std::cout << (ok ? 1 : 0) << "|" << Error() << "|" << element.Trimmed() << "\n";
        } else if (cmd == "prod" && f.size() >= 4) {
            const SYM_OPER_TYPE a = Numeric_Op(f[2]);
            const SYM_OPER_TYPE b = Numeric_Op(f[3]);
            SYM_OPER_TYPE c;
            // Mode 1 leaves the last argument out and so tests the callee's default, while modes 2
            // and 3 pass true and false.
            if (f[1] == "0") c = Legacy_Product_Symop(a, b);
            else if (f[1] == "1") c = Legacy_Product_Symop_Reduced(a, b);
            else c = Legacy_Product_Symop_Reduced(a, b, f[1] == "2");
            std::cout << Rot_Text(c.rot) << " " << Tr_Text(c.tr) << "\n";
        } else if (cmd == "group" && f.size() >= 2) {
            std::vector<Legacy_Rot> rot;
            std::vector<Legacy_Tr> tr;
            Read_Ops(f[1], rot, tr);
            // The number of generators has to be taken before the vectors grow. After the resize
            // their size is 384 and no longer tells how many operators were read.
            int32_t n = static_cast<int32_t>(rot.size());
            rot.resize(384);
            tr.resize(384);
            // The starting value of -1 makes a result that the call never set stand out in the
            // answer.
            int32_t system = -1, centro = -1, index = -1, num_gen = -1;
            vtlo::Fixed_String bravais(2), symbol(20);
            Legacy_Tr centre{};
            // Cleared after Read_Ops, so an error raised while reading the operator texts is
            // dropped and the flag answered belongs to the group call alone.
            Legacy_Clear_Symmetry_Error();
            // n goes in as the number of generators and is used afterwards as the number of
            // operators to print, and rot and tr are both the input and the output list.
            Legacy_Group_From_Generators(system, centro, index, n, rot, tr, bravais, centre, num_gen, symbol);
            std::cout << Error() << "|" << system << "|" << centro << "|" << index << "|" << n << "|"
                      << bravais.Str() << "|" << Tr_Text(centre) << "|" << num_gen << "|" << symbol.Trimmed()
                      << "|" << Centring() << "|";
            // The second limit keeps the loop inside the vectors if n comes back above 384. The
            // answer still shows n itself in full.
            for (int32_t k = 0; k < n && k < 384; ++k)
                std::cout << (k ? ";" : "") << Rot_Text(rot[static_cast<std::size_t>(k)]) << " "
                          << Tr_Text(tr[static_cast<std::size_t>(k)]);
            std::cout << "\n";
        } else if (cmd == "lattice" && f.size() >= 3) {
            std::vector<Legacy_Rot> rot;
            std::vector<Legacy_Tr> tr;
            Read_Ops(f[2], rot, tr);
            int32_t system = -1, centro = -1, index = -1;
            vtlo::Fixed_String bravais(2), letter(1);
            Legacy_Tr centre{};
            Legacy_Clear_Symmetry_Error();
            // Three cases are told apart: "-" leaves the letter absent, an empty field passes a
            // blank, and otherwise the first character counts, so "Cm" would pass C.
            std::optional<char> given;
            if (f[1] != "-") given = f[1].empty() ? ' ' : f[1][0];
            Legacy_Get_Lattice_Type(system, centro, index, static_cast<int32_t>(rot.size()), rot, tr, bravais, centre,
                                    letter, given);
            // Bravais and letter are printed with Str, so blanks in them survive and the fields
            // keep their fixed widths of 2 and 1.
            std::cout << Error() << "|" << system << "|" << centro << "|" << index << "|" << bravais.Str() << "|"
                      << Tr_Text(centre) << "|" << letter.Str() << "|" << Centring() << "\n";
        } else if (cmd == "laue" && f.size() >= 4) {
            SPACE_GROUP_TYPE g;
            std::vector<Legacy_Rot> rot;
            std::vector<Legacy_Tr> tr;
            Read_Ops(f[3], rot, tr);
            g.hexagonal = f[1] == "1";
            // The field must start with an integer, since std::stoi throws when it finds none.
            g.centred = std::stoi(f[2]);
            g.numops = static_cast<int32_t>(rot.size());
            // The storage must exist before the loop writes to it. symop counts from 1 and the
            // vectors from 0, hence the k - 1 below.
            g.symop.Allocate(g.numops);
            for (int32_t k = 1; k <= g.numops; ++k) {
                g.symop(k).rot = rot[static_cast<std::size_t>(k - 1)];
                g.symop(k).tr = tr[static_cast<std::size_t>(k - 1)];
            }
            vtlo::Fixed_String laue(5), pg(5);
            Legacy_Laue_And_Point_Group(g, laue, pg);
            // The error state is saved as text here because the clear and the second call below
            // would overwrite it. The answer therefore reports the Laue and point group step, not
            // the crystal system step.
            const std::string err = Error();
            Legacy_Clear_Symmetry_Error();
            int32_t system = 0;
            char family = ' ';
            // Works from the rotations alone, so its system and family letter are found
            // independently of the Laue class and point group printed beside them.
            Legacy_Crystal_System_From_Rotations(g.numops, rot, system, family);
            std::cout << err << "|" << laue.Trimmed() << "|" << pg.Trimmed() << "|" << system << "|" << family
                      << "\n";
        } else if (cmd == "rtype" && f.size() >= 2) {
            std::vector<Legacy_Rot> rot;
            std::vector<Legacy_Tr> tr;
            Read_Ops(f[1], rot, tr);
            // The types are printed in the order of the operators given, so the k-th number
            // answers the k-th text.
            for (std::size_t k = 0; k < rot.size(); ++k) std::cout << (k ? " " : "") << Legacy_Rotation_Type(rot[k]);
            std::cout << "\n";
        } else if (cmd == "hexaxes" && f.size() >= 2) {
            std::vector<Legacy_Rot> rot;
            std::vector<Legacy_Tr> tr;
            Read_Ops(f[1], rot, tr);
            // The question is put once for the whole set of rotations, so there is one digit
            // however many operators were given. The translations read with them are not used.
            std::cout << (Legacy_Hexagonal_Axes(static_cast<int32_t>(rot.size()), rot) ? 1 : 0) << "\n";
        } else {
            std::cout << "?\n";
        }
    }
    return 0;
}
