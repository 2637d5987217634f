// The console-variable commands: typing a variable's name, toggle, the set family, reset,
// cvar_restart and the listings of listCvars.
#include <cstdlib>
#include <cstring>

#include "core/lib/CmdArgs.h"
#include "core/lib/Str.h"
#include "core/math/Math.h"
#include "framework/CVarSystemLocal.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"

namespace {

// Copies the half-open range from start up to but not including end, so equal bounds add nothing.
// CreateColumn relies on this to leave out the character at the break.
void AppendRange(vxStr& out, const char* text, int start, int end) {
    for (int i = start; i < end; i++) {
        out.Append(text[i]);
    }
}

// Wraps text to lines of at most width characters, replacing the blank, '/', ',' or '\' where a
// line breaks (and every line feed) by the indent. A word longer than the column is cut at the
// column width.
void CreateColumn(const char* text, int width, const char* indent, vxStr& out) {
    // The cast matters for bytes above 127: as negative chars they would compare below the blank
    // and count as break points.
    auto isBreak = [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == '/' || c == ',' || c == '\\'; };
    // With a width of zero the scan could stop at lineStart on an ordinary letter, emit nothing
    // and never move on, so one character per line is the least.
    if (width < 1) {
        width = 1;
    }
    out.MakeEmpty();
    int lineStart = 0;
    int pos = 0;
    while (text[pos]) {
        // Moves on while the line still has room. The scan stops at a line feed, or one character
        // past a full line.
        if (pos - lineStart < width && text[pos] != '\n') {
            pos++;
            continue;
        }
        // Searches backwards from the stopping character itself, so a word that ends exactly at
        // the width stays whole. With width 5, "ab cdef" stops at 'e', steps back to the blank at
        // index 2, emits "ab" and starts the next line at 'c'.
        int breakPos = pos;
        while (breakPos > lineStart && !isBreak(text[breakPos])) {
            breakPos--;
        }
        if (isBreak(text[breakPos])) {
            AppendRange(out, text, lineStart, breakPos);
            lineStart = breakPos + 1;
        } else {
            // The search reached lineStart without a break, so the word alone fills the line.
            // Nothing is dropped here: with width 5, "abcdefg" gives "abcde" and then "fg".
            AppendRange(out, text, lineStart, pos);
            lineStart = pos;
        }
        out += indent;
        // The scan may have run past the break, so it returns to the new line start and measures
        // the width from there.
        pos = lineStart;
    }
    // The loop writes a line only when it breaks one, so the last piece, possibly empty, is still
    // to be added.
    out += text + lineStart;
}

}  // namespace

// ---- commands ----

bool vxCVarSystemLocal::Command(const vxCmdArgs& args) {
    // The first word decides: false tells the caller that it names no variable. Once a record is
    // found the result is true, even if Set turns the new value down.
    vxInternalCVar* record = FindInternal(args.Argv(0));
    if (!record) {
        return false;
    }
    if (args.Argc() == 1) {
        common->Printf("\"%s\" is:\"%s\"^7 default:\"%s\"\n", record->GetName(), record->GetString(),
                       record->resetString.c_str());
        if (record->descriptionString.Length() > 0) {
            common->Printf("^7%s\n", record->GetDescription());
        }
    } else {
        // Neither forced nor from the server, so the read-only, write-protection and multiplayer
        // checks of Set all apply.
        record->Set(args.Args(), false, false);
    }
    return true;
}

// The argument count picks the form: two or three arguments switch between zero and a number, four
// or more cycle through texts.
void vxCVarSystemLocal::Toggle_f(const vxCmdArgs& args) {
    if (args.Argc() < 2) {
        common->Printf(
            "usage:\n"
            "   toggle <variable>  - toggles between 0 and 1\n"
            "   toggle <variable> <value> - toggles between 0 and <value>\n"
            "   toggle <variable> [string 1] [string 2]...[string n] - cycles through all strings\n");
        return;
    }
    vxInternalCVar* record = localCVarSystem.FindInternal(args.Argv(1));
    if (!record) {
        common->Warning("Toggle_f: cvar \"%s\" not found", args.Argv(1));
        return;
    }
    if (args.Argc() > 3) {
        // The value after the first match, wrapping to the first value.
        int chosen = 2;
        for (int i = 2; i < args.Argc(); i++) {
            if (vxStr::CompareNoCase(record->GetString(), args.Argv(i)) == 0) {
                chosen = i + 1 < args.Argc() ? i + 1 : 2;
                break;
            }
        }
        common->Printf("set %s = %s\n", args.Argv(1), args.Argv(chosen));
        record->Set(args.Argv(chosen), false, false);
        return;
    }
    const float target = args.Argc() == 3 ? CVarFloatFromText(args.Argv(2)) : 1.0f;
    // A value other than zero goes to zero first. With "toggle x 5", a variable holding 3 becomes
    // 0, and the next call makes it 5.
    const float newValue = record->GetFloat() == 0.0f ? target : 0.0f;
    common->Printf("set %s = %f\n", args.Argv(1), newValue);
    record->Set(vxStr(newValue).c_str(), false, false);
}

// Shared body of the set commands. The value is put together from the third word onwards, so a
// text of several words needs no quotes.
void vxCVarSystemLocal::SetWithFlags(const vxCmdArgs& args, int addedFlags) {
    // A variable with the empty name would be unreachable: say how the command is used instead.
    if (args.Argc() < 2) {
        common->Printf("usage: %s <variable> [value]\n", args.Argv(0));
        return;
    }
    const char* name = args.Argv(1);
    localCVarSystem.SetInternal(name, args.Args(2), 0);
    if (addedFlags) {
        // SetInternal creates the record if the name is new, so this lookup finds one. The flags
        // are added to those already there and none are taken away.
        localCVarSystem.FindInternal(name)->flags |= addedFlags;
    }
}

void vxCVarSystemLocal::Set_f(const vxCmdArgs& args) { SetWithFlags(args, 0); }
void vxCVarSystemLocal::SetS_f(const vxCmdArgs& args) { SetWithFlags(args, CVF_SERVERINFO | CVF_ARCHIVE); }
void vxCVarSystemLocal::SetU_f(const vxCmdArgs& args) { SetWithFlags(args, CVF_USERINFO | CVF_ARCHIVE); }
void vxCVarSystemLocal::SetT_f(const vxCmdArgs& args) { SetWithFlags(args, CVF_TOOL); }
// Sets exactly like "set"; it does not archive the variable.
void vxCVarSystemLocal::SetA_f(const vxCmdArgs& args) { SetWithFlags(args, 0); }

void vxCVarSystemLocal::Reset_f(const vxCmdArgs& args) {
    if (args.Argc() != 2) {
        common->Printf("usage: reset <variable>\n");
        return;
    }
    // An unknown name is ignored without a message, since ResetCVarByName does nothing when it
    // finds no record.
    localCVarSystem.ResetCVarByName(args.Argv(1));
}

void vxCVarSystemLocal::Restart_f(const vxCmdArgs&) { localCVarSystem.Restart(); }

// Protected variables stay, variables created by name go, declared ones get their defaults.
void vxCVarSystemLocal::Restart() {
    // The index advances only when a record stays, because after a removal another record takes
    // the place at i.
    for (int i = 0; i < cvars.Num();) {
        vxInternalCVar* record = cvars[i];
        if (record->flags & (CVF_READONLY | CVF_INIT)) {
            i++;
        } else if (!(record->flags & CVF_STATIC)) {
            // The hash holds positions in cvars, so its entry has to go together with the list
            // element. The record is deleted last because its name is needed for the hash key.
            cvarHash.RemoveIndex(vxStr::HashNoCase(record->nameString.c_str()), i);
            cvars.RemoveIndex(i);
            delete record;
        } else {
            // Declared variables hold a pointer to their record, set by Register, so the record
            // must survive and only its value is put back.
            record->Reset();
            i++;
        }
    }
}

void vxCVarSystemLocal::ListCvars_f(const vxCmdArgs& args) { localCVarSystem.ListByFlags(args, CVF_ALL); }

namespace {

enum listForm_t { LIST_VALUES, LIST_DESCRIPTIONS, LIST_TYPES, LIST_FLAGS };

// The list holds pointers, so the comparison receives pointers to them. Case is ignored, as it is
// when a name is looked up.
int CompareCVarNames(vxInternalCVar* const* a, vxInternalCVar* const* b) {
    return vxStr::CompareNoCase((*a)->GetName(), (*b)->GetName());
}

void PrintType(const vxInternalCVar* cvar) {
    const int flags = cvar->GetFlags();
    // A minimum that is not below the maximum means no range, the same test UpdateValue uses
    // before it clamps.
    const bool ranged = cvar->GetMinValue() < cvar->GetMaxValue();
    // The tests run in the order of UpdateValue, so the type shown is the one the value is checked
    // under.
    if (flags & CVF_BOOL) {
        common->Printf("%-32s ^5bool\n", cvar->GetName());
    } else if (flags & CVF_INTEGER) {
        if (ranged) {
            // The bounds are stored as floats and go through the same saturating conversion that
            // UpdateValue applies when it clamps.
            common->Printf("%-32s ^2int ^7[%d, %d]\n", cvar->GetName(), vxMath::FloatToIntSat(cvar->GetMinValue()),
                           vxMath::FloatToIntSat(cvar->GetMaxValue()));
        } else {
            common->Printf("%-32s ^2int\n", cvar->GetName());
        }
    } else if (flags & CVF_FLOAT) {
        if (ranged) {
            common->Printf("%-32s ^1float ^7[%s, %s]\n", cvar->GetName(), vxStr(cvar->GetMinValue()).c_str(),
                           vxStr(cvar->GetMaxValue()).c_str());
        } else {
            common->Printf("%-32s ^1float\n", cvar->GetName());
        }
    } else if (cvar->GetValueStrings() && cvar->GetValueStrings()[0]) {
        const char** strings = cvar->GetValueStrings();
        common->Printf("%-32s ^7string ^7[", cvar->GetName());
        for (int i = 0; strings[i]; i++) {
            common->Printf(i == 0 ? "^7%s" : "^7, %s", strings[i]);
        }
        common->Printf("^7]\n");
    } else {
        common->Printf("%-32s ^7string\n", cvar->GetName());
    }
}

void PrintFlags(const vxInternalCVar* cvar) {
    const int flags = cvar->GetFlags();
    vxStr text;
    if (flags & CVF_BOOL) {
        text += "^5B ";
    } else if (flags & CVF_INTEGER) {
        text += "^2I ";
    } else if (flags & CVF_FLOAT) {
        text += "^1F ";
    } else {
        text += "^7S ";
    }
    static const struct {
        int flag;
        const char* text;
    } owners[] = {{CVF_SYSTEM, "^7SYS  "}, {CVF_RENDERER, "^7RNDR "}, {CVF_SOUND, "^7SND  "},
                  {CVF_GUI, "^7GUI  "},    {CVF_GAME, "^7GAME "},     {CVF_TOOL, "^7TOOL "}};
    // Five blanks, as wide as an owner's text after its colour code, keep the later columns
    // aligned when no owner flag is set.
    const char* owner = "^7     ";
    for (const auto& o : owners) {
        if (flags & o.flag) {
            // Only one owner is shown: with several of these flags set, the earliest in the table
            // wins.
            owner = o.text;
            break;
        }
    }
    text += owner;
    static const struct {
        int flag;
        const char* text;
    } columns[] = {{CVF_USERINFO, "UI "}, {CVF_SERVERINFO, "SI "}, {CVF_STATIC, "ST "},  {CVF_CHEAT, "CH "},
                   {CVF_INIT, "IN "},     {CVF_READONLY, "RO "},   {CVF_ARCHIVE, "AR "}, {CVF_MODIFIED, "MO "}};
    for (const auto& c : columns) {
        // A flag that is not set leaves three blanks, so each flag keeps its own column on every
        // line.
        text += (flags & c.flag) ? c.text : "   ";
    }
    text += "\n";
    common->Printf("%-32s ", cvar->GetName());
    common->Printf("%s", text.c_str());
}

}  // namespace

void vxCVarSystemLocal::ListByFlags(const vxCmdArgs& args, int flags) const {
    listForm_t form = LIST_VALUES;
    int searchStart = 1;
    // The dash or slash is expected as a word of its own, with the option after it. In "- type
    // abc" the search text therefore starts at argument 3. An option that is not recognised leaves
    // searchStart at 1, and the dash and the word become part of the search.
    if (vxStr::Compare(args.Argv(1), "-") == 0 || vxStr::Compare(args.Argv(1), "/") == 0) {
        const char* option = args.Argv(2);
        if (vxStr::CompareNoCase(option, "help") == 0 || vxStr::CompareNoCase(option, "?") == 0) {
            form = LIST_DESCRIPTIONS;
            searchStart = 3;
        } else if (vxStr::CompareNoCase(option, "type") == 0 || vxStr::CompareNoCase(option, "range") == 0) {
            form = LIST_TYPES;
            searchStart = 3;
        } else if (vxStr::CompareNoCase(option, "flags") == 0) {
            form = LIST_FLAGS;
            searchStart = 3;
        }
    }
    vxStr match(args.Args(searchStart));
    // Args puts blanks between the words it joins. Taking them out makes one pattern again of a
    // search text that was split: "ab * cd" becomes "ab*cd".
    match.Replace(" ", "");

    vxList<vxInternalCVar*> listed;
    for (int i = 0; i < cvars.Num(); i++) {
        // One common flag is enough to be listed; the record need not carry the whole mask.
        if ((cvars[i]->flags & flags) &&
            (match.Length() == 0 || vxStr::MatchFilter(match.c_str(), cvars[i]->GetName(), false))) {
            listed.Append(cvars[i]);
        }
    }
    // Sorts a list of copied pointers. The order of cvars itself must not change, because cvarHash
    // refers to positions in it.
    listed.Sort(CompareCVarNames);

    vxStr column;
    for (int i = 0; i < listed.Num(); i++) {
        const vxInternalCVar* cvar = listed[i];
        switch (form) {
            case LIST_VALUES: common->Printf("%-32s ^7\"%s\"\n", cvar->GetName(), cvar->GetString()); break;
            case LIST_DESCRIPTIONS:
                // The indent continues wrapped lines under the description, past the 32-character
                // name column and its blank. CreateColumn empties column first, so one string
                // serves every row.
                CreateColumn(cvar->GetDescription(), 44, "\n                                 ", column);
                common->Printf("%-32s ^7%s\n", cvar->GetName(), column.c_str());
                break;
            case LIST_TYPES: PrintType(cvar); break;
            case LIST_FLAGS: PrintFlags(cvar); break;
        }
    }
    common->Printf("\n%i cvars listed\n\n", listed.Num());
    common->Printf(
        "listCvar [search string]          = list cvar values\n"
        "listCvar -help [search string]    = list cvar descriptions\n"
        "listCvar -type [search string]    = list cvar types\n"
        "listCvar -flags [search string]   = list cvar flags\n");
}
