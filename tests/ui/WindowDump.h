// Parsing a ".gui" text into a test GUI as the user interface does, and a readable dump of a
// window tree (kinds, flags, variables, registers, operations, scripts) for the parse goldens.
#ifndef VX_TESTS_UI_WINDOWDUMP_H
#define VX_TESTS_UI_WINDOWDUMP_H

#include <cstdarg>
#include <cstdio>
#include <string>

#include "core/text/Parser.h"
#include "ui/GuiScript.h"
#include "ui/SimpleWindow.h"
#include "ui/UserInterfaceLocal.h"
#include "ui/Window.h"

// Every "windowDef" at the top of the text is read into the desktop, then the tree is fixed up.
inline bool ParseGuiText(vxUserInterfaceLocal& gui, vxGuiDrawContext* dc, const std::string& text,
                         const char* fileName) {
    vxParser src(text.c_str(), static_cast<int>(text.size()), fileName, 0x180C);
    vxWindow* desktop = gui.GetDesktop();
    bool parsed = false;
    vxToken token;
    // Tokens other than windowDef are read past without a warning. Parse consumes the definition
    // from the same src, so the loop goes on after its end, and a second top-level windowDef is
    // read into the same desktop.
    while (src.ReadToken(&token)) {
        if (vxStr::CompareNoCase(token.c_str(), "windowDef") == 0) {
            desktop->SetDrawContext(dc);
            // A failed Parse leaves parsed as it was, so the result is true when at least one
            // definition succeeded, even if another failed.
            if (desktop->Parse(&src, true)) {
                desktop->SetFlags(WIN_DESKTOP);
                desktop->ResolveScriptParameters();
                parsed = true;
            }
        }
    }
    return parsed;
}

namespace vxDump {

inline std::string Fmt(const char* fmt, ...) VX_PRINTF_LIKE(1, 2);
// vsnprintf cuts the output at 511 characters and still terminates it, so a very long text
// shortens that piece of the dump.
inline std::string Fmt(const char* fmt, ...) {
    char buf[512];
    va_list args;
    va_start(args, fmt);
    vsnprintf(buf, sizeof(buf), fmt, args);
    va_end(args);
    return buf;
}

inline const char* KindName(const vxWinVar* v) {
    // Indexed by Kind(), so the order has to follow the kind values, 0 to 7, and a new kind needs
    // a name here.
    static const char* const names[] = {"bool", "str", "int", "float", "rect", "vec2", "vec4", "background"};
    return names[v->Kind()];
}

inline std::string Indent(int depth) { return std::string(static_cast<size_t>(depth) * 2, ' '); }

// Gives, for example, str label = "3.5", with a dash for an unnamed variable and " bound" at the
// end when a dictionary is attached.
inline std::string Var(const vxWinVar* v) {
    return Fmt("%s %s = \"%s\"%s", KindName(v), v->GetRawName() ? v->GetRawName() : "-", v->c_str(),
               v->GetDict() ? " bound" : "");
}

inline void Scripts(std::string& out, const vxGuiScriptList* list, int depth) {
    for (int i = 0; i < list->Num(); i++) {
        const vxGuiScript* s = (*list)[i];
        // A condition register of 0 or more marks an if entry: its branches are dumped one level
        // deeper, either may be null, and the command part is skipped.
        if (s->conditionReg >= 0) {
            out += Indent(depth) + Fmt("if reg %d\n", s->conditionReg);
            if (s->ifList) {
                Scripts(out, s->ifList, depth + 1);
            }
            if (s->elseList) {
                out += Indent(depth) + "else\n";
                Scripts(out, s->elseList, depth + 1);
            }
            continue;
        }
        out += Indent(depth) + (s->Command() ? s->Command()->name : "?");
        for (int p = 0; p < s->NumParms(); p++) {
            const vxWinVar* v = s->Parm(p);
            // The ampersand marks a parameter that the script does not own, so a golden tells it
            // apart from an owned one with the same value.
            out += Fmt(" [%s%s \"%s\"]", s->ParmOwned(p) ? "" : "&", KindName(v), v->c_str());
        }
        out += "\n";
    }
}

inline void Window(std::string& out, vxWindow* w, int depth) {
    // The names follow the order of the slot numbers. If SCRIPT_COUNT grew without a name here,
    // the last pointer would be null and appending it to a string would be undefined.
    static const char* const slotNames[SCRIPT_COUNT] = {"onMouseEnter",    "onMouseExit", "onAction",      "onActivate",
                                                        "onDeactivate",    "onESC",       "onEvent",       "onTrigger",
                                                        "onActionRelease", "onEnter",     "onEnterRelease"};
    const std::string in = Indent(depth);
    const vxRectangle& r = w->rect.Value();
    out += in + Fmt("window %s flags=0x%08x children=%d\n", w->GetName(), w->GetFlags(), w->NumChildren());
    out += in + Fmt("  rect=%g %g %g %g visible=%d fore=%s back=%s text=\"%s\"\n", r.x, r.y, r.w, r.h,
                    static_cast<bool>(w->visible) ? 1 : 0, w->foreColor.c_str(), w->backColor.c_str(), w->text.c_str());
    out += in + Fmt("  textScale=%g border=%g align=%d shadow=%d shear=%g %g notime=%d comment=\"%s\"\n",
                    static_cast<float>(w->textScale), w->borderSize, w->textAlign, w->textShadow, w->shear.x,
                    w->shear.y, static_cast<bool>(w->noTime) ? 1 : 0, w->GetComment());
    for (int i = 0; i < w->NumDefinedVariables(); i++) {
        out += in + "  var " + Var(w->GetDefinedVariable(i)) + "\n";
    }
    vxRegisterList& regs = w->GetRegisterList();
    for (int i = 0; i < regs.Num(); i++) {
        const vxRegister* reg = regs[i];
        out += in + Fmt("  reg %s kind=%d enabled=%d regs=", reg->name.c_str(), reg->kind, reg->enabled ? 1 : 0);
        for (int c = 0; c < reg->componentCount; c++) {
            out += Fmt("%s%d", c ? "," : "", reg->registerIndex[c]);
        }
        out += "\n";
    }
    for (int i = 0; i < w->NumOps(); i++) {
        const vxWindowExpressionOp& op = w->GetOp(i);
        // The ops in this range refer to a variable and print "var" instead of a number for a. The
        // test relies on the variable op types staying contiguous in the enum.
        const bool isVar = op.opType >= EXPR_VECTOR_VAR && op.opType <= EXPR_BOOL_VAR;
        // The string made by the inner Fmt lives until the end of the full statement, so its
        // c_str() is still valid while the outer Fmt reads it.
        out += in + Fmt("  op %d %s %d %d %d\n", op.opType, isVar ? "var" : Fmt("%d", static_cast<int>(op.a)).c_str(),
                        op.b, op.c, op.d);
    }
    for (int i = 0; i < SCRIPT_COUNT; i++) {
        if (w->GetEventScript(i)) {
            out += in + "  " + slotNames[i] + "\n";
            Scripts(out, w->GetEventScript(i), depth + 2);
        }
    }
    for (int i = 0; i < w->NumTimeEvents(); i++) {
        const vxWindowTimeEvent* ev = w->GetTimeEvent(i);
        out += in + Fmt("  onTime %d%s\n", ev->time, ev->pending ? " pending" : "");
        Scripts(out, ev->event, depth + 2);
    }
    for (int i = 0; i < w->NumNamedEvents(); i++) {
        const vxWindowNamedEvent* ev = w->GetNamedEvent(i);
        out += in + Fmt("  onNamedEvent %s\n", ev->name.c_str());
        Scripts(out, ev->event, depth + 2);
    }
    for (int i = 0; i < w->DrawEntryCount(); i++) {
        // Child windows and simple windows share one list, so the dump keeps their relative order.
        // DrawEntryWindow gives null for a simple one, which is a leaf here: one line and no
        // recursion.
        if (vxWindow* child = w->DrawEntryWindow(i)) {
            Window(out, child, depth + 1);
            continue;
        }
        const vxSimpleWindow* simp = w->DrawEntrySimple(i);
        const vxRectangle& sr = simp->rect.Value();
        out += in + Fmt("  simple %s flags=0x%08x rect=%g %g %g %g fore=%s back=%s text=\"%s\"\n", simp->name.c_str(),
                        simp->flags, sr.x, sr.y, sr.w, sr.h, simp->foreColor.c_str(), simp->backColor.c_str(),
                        simp->text.c_str());
    }
}

}  // namespace vxDump

inline std::string DumpWindowTree(vxWindow* root) {
    std::string out;
    vxDump::Window(out, root, 0);
    return out;
}

#endif
