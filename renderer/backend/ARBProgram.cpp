// The ARB program table and loader. Programs come only from "glprogs/" files; a ".vfp" file
// holds a vertex and a fragment program, each entry taking its own by its start marker.
#include "renderer/backend/ARBProgram.h"

#include <cstring>
#include <strings.h>

#include "framework/Common.h"
#include "framework/files/FileSystem.h"
#include "renderer/GLConfig.h"
#include "renderer/backend/ARBInteractionGL.h"
#include "renderer/backend/RenderGL.h"
#include "renderer/world/RenderCVars.h"

// Holds the table of ARB programs and turns each entry's file into a program object in GL. Control
// runs from lookup to load to submit: R_FindARBProgram searches the table and, for an unknown
// name, appends an entry and has R_LoadARBProgram read the file, cut out the section for the
// entry's target, add gamma correction if wanted and pass the text to SubmitProgram.
// R_ReloadARBPrograms sends every entry down the same path again. The table is the shared state:
// entries are used up to the first empty name, and an identifier, once set, survives reloads.
progDef_t progs[MAX_GLPROGS] = {
    {GL_VERTEX_PROGRAM_TARGET, VPROG_TEST, "test.vfp"},
    {GL_FRAGMENT_PROGRAM_TARGET, FPROG_TEST, "test.vfp"},
    {GL_VERTEX_PROGRAM_TARGET, VPROG_INTERACTION, "interaction.vfp"},
    {GL_FRAGMENT_PROGRAM_TARGET, FPROG_INTERACTION, "interaction.vfp"},
    {GL_VERTEX_PROGRAM_TARGET, VPROG_BUMPY_ENVIRONMENT, "bumpyEnvironment.vfp"},
    {GL_FRAGMENT_PROGRAM_TARGET, FPROG_BUMPY_ENVIRONMENT, "bumpyEnvironment.vfp"},
    {GL_VERTEX_PROGRAM_TARGET, VPROG_AMBIENT, "ambientLight.vfp"},
    {GL_FRAGMENT_PROGRAM_TARGET, FPROG_AMBIENT, "ambientLight.vfp"},
    {GL_VERTEX_PROGRAM_TARGET, VPROG_STENCIL_SHADOW, "shadow.vp"},
    {GL_VERTEX_PROGRAM_TARGET, VPROG_ENVIRONMENT, "environment.vfp"},
    {GL_FRAGMENT_PROGRAM_TARGET, FPROG_ENVIRONMENT, "environment.vfp"},
    {GL_VERTEX_PROGRAM_TARGET, VPROG_GLASSWARP, "arbVP_glasswarp.txt"},
    {GL_FRAGMENT_PROGRAM_TARGET, FPROG_GLASSWARP, "arbFP_glasswarp.txt"},
};

namespace {

const GLenum GL_PROGRAM_FORMAT_ASCII = 0x8875;
const GLenum GL_PROGRAM_ERROR_POSITION = 0x864B;
const GLenum GL_PROGRAM_ERROR_STRING = 0x8874;
const GLenum GL_INVALID_OPERATION_ERROR = 0x0502;

const char GAMMA_TEMP_LINE[] = "TEMP quolm3tmpres; # injected by quolm3 for gamma correction\n";
// Takes the place of the program's own END. MUL_SAT scales the colour by env[4].xyz and clamps it
// to 0..1, so POW never gets a negative base; POW is scalar, hence one line per channel. With
// scale 1.2 and exponent 0.5, a channel of 0.5 becomes 0.6 and then about 0.77. Alpha passes
// through unchanged.
const char GAMMA_TAIL[] =
    "# gamma correction in shader, injected by quolm3 \n"
    "MUL_SAT quolm3tmpres.xyz, program.env[4], quolm3tmpres;\n"
    "POW result.color.x, quolm3tmpres.x, program.env[4].w;\n"
    "POW result.color.y, quolm3tmpres.y, program.env[4].w;\n"
    "POW result.color.z, quolm3tmpres.z, program.env[4].w;\n"
    "MOV result.color.w, quolm3tmpres.w;\n"
    "\n"
    "END\n"
    "\n";
static_assert(sizeof(GAMMA_TEMP_LINE) - 1 == 61, "the injected declaration is one 61-character line");
static_assert(sizeof(GAMMA_TAIL) - 1 == 310, "the injected tail is 310 characters");

std::string WithoutExtension(const char* name) {
    std::string s(name);
    const size_t dot = s.rfind('.');
    const size_t slash = s.find_last_of("/\\");
    // A dot counts only after the last slash, so "a.b/c" stays whole while "a/b.vfp" becomes
    // "a/b".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        s.resize(dot);
    }
    return s;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineBreak(char c) { return c == '\n' || c == '\r'; }
bool IsIdentChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

// Start of the line after [at], past every line break that follows it.
size_t NextLineStart(const std::string& text, size_t at) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) {
        end = text.size();
    }
    // Also swallows blank lines, so the result is the first character of the next line with
    // content, or the text's size at the end.
    while (end < text.size() && IsLineBreak(text[end])) {
        end++;
    }
    return end;
}

// The declaration has to follow the "!!ARBfp" header and an OPTION line, as ARB syntax puts
// options before all other statements. An OPTION counts only with nothing but blanks before it on
// its line, so "# OPTION" in a comment is passed over. Without one, the spot is right after the
// first line.
size_t GammaInsertionPoint(const std::string& text) {
    for (size_t at = text.find("OPTION"); at != std::string::npos; at = text.find("OPTION", at + 1)) {
        size_t before = at;
        while (before > 0 && IsBlank(text[before - 1])) {
            before--;
        }
        if (before == 0 || IsLineBreak(text[before - 1])) {
            return NextLineStart(text, at);
        }
    }
    return NextLineStart(text, 0);
}

// An OUTPUT declaration bound to the colour becomes an ALIAS of the injected temporary.
void TurnOutputIntoAlias(std::string& text, size_t match) {
    // Signed, because the backward walk may run off the front and end at -1. For "OUTPUT oCol =
    // result.color;" the match is 14: the walk meets '=' at 12, skips the name and stops at 5, the
    // last letter of OUTPUT.
    long at = static_cast<long>(match) - 1;
    while (at >= 0 && IsBlank(text[at])) {
        at--;
    }
    if (at < 0 || text[at] != '=') {
        return;
    }
    at--;
    while (at >= 0 && IsBlank(text[at])) {
        at--;
    }
    while (at >= 0 && IsIdentChar(text[at])) {
        at--;
    }
    if (at < 0 || !IsBlank(text[at])) {
        return;
    }
    while (at >= 0 && IsBlank(text[at])) {
        at--;
    }
    if (at >= 5 && text.compare(at - 5, 6, "OUTPUT") == 0) {
        // The trailing blank keeps the length at six, so the caller's offsets stay valid after the
        // edit.
        text.replace(at - 5, 6, "ALIAS ");
    }
}

typedef void(APIENTRY* bindProgram_t)(GLenum, GLuint);
typedef void(APIENTRY* programString_t)(GLenum, GLenum, GLsizei, const void*);

void SubmitProgram(const progDef_t& prog, const std::string& text) {
    auto bindProgram = reinterpret_cast<bindProgram_t>(qgl.bindProgramARB);
    auto programString = reinterpret_cast<programString_t>(qgl.programStringARB);
    bindProgram(prog.target, prog.ident);
    // Clears an error left from earlier calls, so that the one read after programString belongs to
    // this program.
    qgl.GetError();
    programString(prog.target, GL_PROGRAM_FORMAT_ASCII, static_cast<GLsizei>(text.size()), text.c_str());
    const GLenum err = qgl.GetError();
    GLint position = 0;
    qgl.GetIntegerv(GL_PROGRAM_ERROR_POSITION, &position);
    if (err == GL_INVALID_OPERATION_ERROR) {
        const GLubyte* message = qgl.GetString(GL_PROGRAM_ERROR_STRING);
        common->Printf("\nGL_PROGRAM_ERROR_STRING_ARB: %s\n", message ? reinterpret_cast<const char*>(message) : "");
        if (position < 0) {
            common->Printf("GL_PROGRAM_ERROR_POSITION_ARB < 0 with error\n");
        } else if (position < static_cast<GLint>(text.size())) {
            // Starts the excerpt up to 20 characters ahead of the error for context: position 50
            // prints from 30, position 12 from 0.
            const int from = position < 20 ? 0 : position - 20;
            common->Printf("error at %i:\n%s", position, text.c_str() + from);
        } else {
            common->Printf("error at end of program\n");
        }
        return;
    }
    // GL sets the position to -1 when it accepts a program.
    if (position != -1) {
        common->Printf("\nGL_PROGRAM_ERROR_POSITION_ARB != -1 without error\n");
        return;
    }
    common->Printf("\n");
    // Only accepted programs are written out, and in the form GL received, with any gamma code
    // included.
    if (r_splitShaders.GetBool()) {
        std::string path = "glprogs/" + WithoutExtension(prog.name);
        path += prog.target == GL_VERTEX_PROGRAM_TARGET ? ".vp" : ".fp";
        fileSystem->WriteFile(path.c_str(), text.data(), static_cast<int>(text.size()), "fs_savepath");
    }
}

}  // namespace

// Result registers are write-only in ARB fragment programs, so the colour is collected in a
// temporary that the tail can read. In "!!ARBfp1.0\nMOV result.color, c;\nEND" the declaration
// goes in at offset 11, the MOV then writes quolm3tmpres, and the tail supplies the final writes
// and END.
std::string R_GammaCorrectFragmentProgram(const std::string& text) {
    const size_t insertAt = GammaInsertionPoint(text);
    size_t bodyEnd = text.size();
    if (bodyEnd >= 3 && text.compare(bodyEnd - 3, 3, "END") == 0) {
        bodyEnd -= 3;
    }
    std::string out;
    out.reserve(text.size() + 395);
    // The insertion point can lie past the body when END shares the first line, hence the clamp.
    out.append(text, 0, insertAt < bodyEnd ? insertAt : bodyEnd);
    out += GAMMA_TEMP_LINE;
    if (insertAt < bodyEnd) {
        out.append(text, insertAt, bodyEnd - insertAt);
    }
    // Must run before the tail is appended, or the tail's own writes to result.color would be
    // redirected too. Both names are 12 characters long, so the text does not shift.
    for (size_t at = out.find("result.color"); at != std::string::npos; at = out.find("result.color", at + 13)) {
        out.replace(at, 12, "quolm3tmpres");
        TurnOutputIntoAlias(out, at);
    }
    out += GAMMA_TAIL;
    return out;
}

void R_LoadARBProgram(int progIndex) {
    progDef_t& prog = progs[progIndex];
    const std::string path = std::string("glprogs/") + prog.name;
    common->Printf("Loading external shader ARB2 == %s\n", path.c_str());
    void* buffer = nullptr;
    // Without a file system (tools, early start-up) there is nothing to read.
    const bool canRead = fileSystem && fileSystem->IsInitialized();
    const int length = canRead ? fileSystem->ReadFile(path.c_str(), &buffer) : -1;
    if (length < 0 || !buffer) {
        common->Printf(": File not found\n");
        return;
    }
    std::string text(static_cast<const char*>(buffer), static_cast<size_t>(length));
    // The text has been copied, so the buffer is released here, ahead of every later return.
    fileSystem->FreeFile(buffer);
    if (!glConfig.isInitialized) {
        return;
    }
    // Appended entries get a number from their index, clear of the fixed ones: the first, at index
    // 13, becomes 14 + 13 = 27.
    if (prog.ident == 0) {
        prog.ident = static_cast<uint32_t>(PROG_USER + progIndex);
    }
    const char* marker = nullptr;
    if (prog.target == GL_VERTEX_PROGRAM_TARGET) {
        if (!glConfig.ARBVertexProgramAvailable) {
            common->Printf(": GL_VERTEX_PROGRAM_ARB not available\n");
            return;
        }
        marker = "!!ARBvp";
    } else if (prog.target == GL_FRAGMENT_PROGRAM_TARGET) {
        if (!glConfig.ARBFragmentProgramAvailable) {
            common->Printf(": GL_FRAGMENT_PROGRAM_ARB not available\n");
            return;
        }
        marker = "!!ARBfp";
    } else {
        common->Printf(": !!ARB not found\n");
        return;
    }
    const size_t start = text.find(marker);
    if (start == std::string::npos) {
        common->Printf(": !!ARB not found\n");
        return;
    }
    // Searching from the marker skips the END of a program placed earlier in the same file.
    const size_t end = text.find("END", start);
    if (end == std::string::npos) {
        common->Printf(": END not found\n");
        return;
    }
    text = text.substr(start, end + 3 - start);
    // The cvar is read at load time, so changing it affects a program only once that is loaded
    // again.
    if (prog.target == GL_FRAGMENT_PROGRAM_TARGET && r_gammaInShader.GetBool()) {
        text = R_GammaCorrectFragmentProgram(text);
    }
    SubmitProgram(prog, text);
}

void R_ReloadARBPrograms() {
    common->Printf("----- R_ReloadARBPrograms -----\n");
    for (int i = 0; i < MAX_GLPROGS && progs[i].name[0]; i++) {
        R_LoadARBProgram(i);
    }
    common->Printf("-------------------------------\n");
}

// Names match without extension or case, but only within one target: "Interaction.vp" as a vertex
// program finds "interaction.vfp" and returns 1. An entry whose file was not found keeps
// identifier 0, and later lookups return that 0 without reading again; R_ReloadARBPrograms does
// retry it.
int R_FindARBProgram(int target, const char* program) {
    const std::string wanted = WithoutExtension(program);
    int i = 0;
    for (; i < MAX_GLPROGS && progs[i].name[0]; i++) {
        if (progs[i].target != static_cast<uint32_t>(target)) {
            continue;
        }
        if (strcasecmp(WithoutExtension(progs[i].name).c_str(), wanted.c_str()) == 0) {
            return static_cast<int>(progs[i].ident);
        }
    }
    // The table is fixed in size: a further program is refused rather than written past it.
    if (i == MAX_GLPROGS) {
        common->Warning("R_FindARBProgram: no room for \"%s\" (%i programs)", program, MAX_GLPROGS);
        return 0;
    }
    // The entry must be complete before the load, which takes target and name from the table.
    progs[i].target = static_cast<uint32_t>(target);
    progs[i].ident = 0;
    strncpy(progs[i].name, program, sizeof(progs[i].name) - 1);
    progs[i].name[sizeof(progs[i].name) - 1] = '\0';
    R_LoadARBProgram(i);
    return static_cast<int>(progs[i].ident);
}

// The flag is cleared first and set last, so each early return leaves the path disallowed. Entry
// points are fetched before the program extensions are checked, so they are loaded even where ARB
// programs are missing.
void R_ARB2_Init() {
    glConfig.allowARB2Path = false;
    // The fixed-function path draws through the same entry points.
    const bool haveEntryPoints = R_LoadARBInteractionFunctions();
    common->Printf("---------- R_ARB2 renderer Init ----------\n");
    if (!haveEntryPoints || !glConfig.ARBVertexProgramAvailable || !glConfig.ARBFragmentProgramAvailable) {
        common->Printf("Not available.\n");
        return;
    }
    common->Printf("Available.\n");
    common->Printf("---------------------------------\n");
    glConfig.allowARB2Path = true;
}
