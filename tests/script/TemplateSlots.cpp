// Built by the template_* tests with one CASE_ macro defined: only CASE_Filled
// compiles. A template's slots must each be filled once, by name, with nothing
// left over, and the template itself must read whole.

#include "script/Emit.h"

#include <string>

using namespace tolvane::emit;
using namespace tolvane::emit::literals;

constexpr Template kLine{"add name=<name> comment=\"tolvane: line <i>\""};

void Put(Writer& out) {
#if defined(CASE_Filled)
    PutLine<kLine>(out, "name"_slot = Word("x"), "i"_slot = 1);
#elif defined(CASE_Misspelt)
    PutLine<kLine>(out, "nmae"_slot = Word("x"), "i"_slot = 1);
#elif defined(CASE_Missing)
    PutLine<kLine>(out, "name"_slot = Word("x"));
#elif defined(CASE_LeftOver)
    PutLine<kLine>(out, "name"_slot = Word("x"), "i"_slot = 1, "mark"_slot = "m");
#elif defined(CASE_Twice)
    PutLine<kLine>(out, "name"_slot = Word("x"), "i"_slot = 1, "i"_slot = 2);
#elif defined(CASE_Unclosed)
    static constexpr Template kBroken{"add name=<name comment=x"};
    PutLine<kBroken>(out);
#endif
}
