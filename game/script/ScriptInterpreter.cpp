// The script interpreter: entering and leaving functions, the statement loop, entity, object
// and thread events, thread starts, errors, traces and the interpreter's save record.
#include "game/script/ScriptInterpreter.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/math/Math.h"
#include "core/math/Vector.h"
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/entities/Entity.h"
#include "game/script/ScriptCompiler.h"
#include "game/script/ScriptProgram.h"
#include "game/script/ScriptThread.h"

namespace {

// The result DIV stores for a zero divisor, and what UDIV_F and each component of UDIV_V get in
// the same case, so the script goes on after the warning.
const float SCRIPT_INFINITY = vxMath::Infinity;
// Runs nest: "thread" runs the new thread inside the starting statement. Bounded so that a
// function that starts itself as a thread ends in a script error, not a blown native stack.
const int MAX_NESTED_RUNS = 64;
// Shared by all interpreters: Execute raises it for as long as a run is on the native stack,
// whichever thread that run belongs to.
int nestedRuns = 0;

// Field handles: the entity's number + 1 in the low 13 bits, the byte offset above.
const int FIELD_REF_BITS = 13;
// 18 bits of offset, so at most 262143. One bit fewer than the 19 left over, which keeps the sign
// bit of a handle clear.
const int FIELD_MAX_OFFSET = (1 << (32 - FIELD_REF_BITS - 1)) - 1;

// Script values live in plain byte arrays, so these helpers go through memcpy. Reading through a
// cast pointer would break the aliasing rules and would need the address to be aligned.
inline float GetFloat(const unsigned char* p) {
    float f;
    memcpy(&f, p, sizeof(f));
    return f;
}
inline void SetFloat(unsigned char* p, float f) { memcpy(p, &f, sizeof(f)); }
inline int GetInt(const unsigned char* p) {
    int i;
    memcpy(&i, p, sizeof(i));
    return i;
}
inline void SetInt(unsigned char* p, int i) { memcpy(p, &i, sizeof(i)); }
inline void GetVec(const unsigned char* p, float v[3]) { memcpy(v, p, 3 * sizeof(float)); }
inline void SetVec(unsigned char* p, const float v[3]) { memcpy(p, v, 3 * sizeof(float)); }
// Comparisons and logical operators give the script a float. 0.0f has all bits zero, so IF and
// IFNOT, which test the raw word, agree with it.
inline float Truth(bool b) { return b ? 1.0f : 0.0f; }
inline int ToInt(float f) { return vxMath::FloatToIntSat(f); }
inline const char* Str(const unsigned char* p) { return reinterpret_cast<const char*>(p); }
inline char* Str(unsigned char* p) { return reinterpret_cast<char*>(p); }

// The remainder with the sign of the dividend; a zero divisor is the caller's.
inline int Remainder(int a, int b) { return b == -1 ? 0 : a % b; }

// The destination must have room for MAX_STRING_LEN bytes, the size of a string slot on the stack,
// in an object and in a definition.
void CopyText(unsigned char* dest, const char* src) { vxStr::Copynz(Str(dest), src, MAX_STRING_LEN); }

// dest = first then second, cut to 127 characters; dest may be either source.
void JoinText(unsigned char* dest, const char* first, const char* second) {
    // Joined aside first: writing into dest directly would destroy the second text before it is
    // read when dest is that operand.
    char joined[MAX_STRING_LEN];
    vxStr::Copynz(joined, first, MAX_STRING_LEN);
    vxStr::Append(joined, MAX_STRING_LEN, second);
    // Copies the text and its terminator; the rest of the destination slot keeps its old bytes.
    memcpy(dest, joined, strlen(joined) + 1);
}

// Infinity counts as whole, since trunc leaves it unchanged. NaN does not, as it equals nothing,
// itself included.
bool FloatIsWhole(float f) { return f == std::trunc(f); }

// Two references name the same entity, or neither names one: a reference to a removed entity
// equals null.
bool SameEntity(const unsigned char* a, const unsigned char* b) {
    const int first = GetInt(a);
    const int second = GetInt(b);
    // Equal words need no lookup. Different words can still match: references to two removed
    // entities both resolve to null and so compare equal.
    return first == second ||
           (!vxInterpreter::EntityFromReference(first) && !vxInterpreter::EntityFromReference(second));
}

}  // namespace

// Starts with no function and instructionPointer at -1, so Execute returns at once until one of
// the entry methods has set up a function.
vxInterpreter::vxInterpreter()
    : doneProcessing(true),
      threadDying(false),
      terminateOnExit(true),
      debugOutput(false),
      callStackDepth(0),
      maxCallStackDepth(0),
      localStackUsed(0),
      localStackBase(0),
      maxLocalStackUsed(0),
      clearedTo(0),
      currentFunction(nullptr),
      instructionPointer(-1),
      pendingPop(0),
      multiFrameEvent(nullptr),
      eventEntity(nullptr),
      thread(nullptr) {
    memset(callStack, 0, sizeof(callStack));
}

// Zeroes the stack from the mark clearedTo up to top and moves the mark: with the mark at 100 and
// top 160, bytes 100 to 159 are cleared. It must run before anything is written above the mark, or
// that would be wiped, and top must not lie below the mark, since the length is their difference.
void vxInterpreter::ClearStackUpTo(int top) {
    memset(localStack + clearedTo, 0, top - clearedTo);
    clearedTo = top;
}

// Resets the run state and leaves the stack's bytes and clearedTo alone. Old values therefore stay
// in the array, and OpenLocals has to zero a function's locals itself. The thread, terminateOnExit
// and debugOutput also survive.
void vxInterpreter::Clear() {
    callStackDepth = 0;
    maxCallStackDepth = 0;
    localStackUsed = 0;
    localStackBase = 0;
    maxLocalStackUsed = 0;
    pendingPop = 0;
    currentFunction = nullptr;
    multiFrameEvent = nullptr;
    eventEntity = nullptr;
    instructionPointer = -1;
    doneProcessing = true;
    threadDying = false;
}

// ---- values ----

int vxInterpreter::ReferenceTo(const vxEntity* ent) { return ent ? gameLocal->EntityHandle(ent) : 0; }

// Reference 0 is null and is not looked up. The result can be null for other references too, so
// callers test the pointer and not the word.
vxEntity* vxInterpreter::EntityFromReference(int ref) { return ref ? gameLocal->EntityFromHandle(ref) : nullptr; }

// Null for a null reference, for one that no longer resolves, and for an entity without script
// data. The result points into the entity, so it must not be kept beyond it.
const vxScriptObject* vxInterpreter::ValidObject(int objectRef) {
    const vxEntity* ent = EntityFromReference(objectRef);
    if (!ent || !ent->scriptObject.data) {
        return nullptr;
    }
    return &ent->scriptObject;
}

// A field of a valid object, or null; the object's own size bounds the read, because a
// reference may name an entity whose object is of another type than the script assumed.
static unsigned char* FieldOf(const vxEntity* ent, int offset, int size) {
    const vxScriptObject* obj = ent && ent->scriptObject.data ? &ent->scriptObject : nullptr;
    // The whole value has to fit, not just its first byte. In an object of 20 bytes a 12-byte
    // vector fits at offset 8 (8 + 12 = 20) but not at 12 (24).
    if (!obj || offset < 0 || offset + size > obj->type->Size()) {
        return nullptr;
    }
    return obj->data + offset;
}

// The path for statements that name object and offset together, such as the INDIRECT reads. Stores
// through an address use MakeFieldHandle and FieldAddress, and end in the same bounds check.
unsigned char* vxInterpreter::ObjectField(int objectRef, int offset, int size) {
    return FieldOf(EntityFromReference(objectRef), offset, size);
}

// The handle lives from the address statement to the store that follows it, so the entity's
// number is enough there.
int vxInterpreter::MakeFieldHandle(int entityRef, int offset) {
    const vxEntity* ent = EntityFromReference(entityRef);
    // An offset too large for its bits would spill over the handle, so it gives 0, the handle that
    // names no field.
    if (!ent || offset < 0 || offset > FIELD_MAX_OFFSET) {
        return 0;
    }
    // Entity 4 with offset 16 gives 5 | (16 << 13) = 131077. The + 1 keeps the handle for entity 0
    // at offset 0 different from 0.
    return (ent->entityNumber + 1) | (offset << FIELD_REF_BITS);
}

// Undoes MakeFieldHandle: 131077 has 5 in its low 13 bits, so entity 4, and 16 above them. Handle
// 0 gives number -1 and so null, which the STOREP statements take as a store to drop.
unsigned char* vxInterpreter::FieldAddress(int handle, int size) const {
    const int number = (handle & ((1 << FIELD_REF_BITS) - 1)) - 1;
    if (number < 0 || number >= MAX_GENTITIES) {
        return nullptr;
    }
    // Shifted as unsigned, so that a word with its top bit set cannot give a negative offset.
    const int offset = static_cast<int>(static_cast<unsigned int>(handle) >> FIELD_REF_BITS);
    // The slot may be empty by now; FieldOf accepts a null entity and checks the object's size
    // again, as the slot's entity decides what is there.
    return FieldOf(gameLocal->entities[number], offset, size);
}

// Whole numbers print without a fraction: 3.0 becomes "3", while 2.5 becomes "2.500000". Scripts
// see this text wherever a float is joined to or stored as a string.
void vxInterpreter::FloatToText(float f, char out[MAX_STRING_LEN]) {
    if (FloatIsWhole(f)) {
        snprintf(out, MAX_STRING_LEN, "%d", ToInt(f));
    } else {
        snprintf(out, MAX_STRING_LEN, "%f", f);
    }
}

void vxInterpreter::VectorToText(const float* v, char out[MAX_STRING_LEN]) {
    vxVec3 vec(v[0], v[1], v[2]);
    vxStr::Copynz(out, vec.ToString(2), MAX_STRING_LEN);
}

// Any nonzero word reads as true, not just 1.
static const char* BoolText(int value) { return value ? "true" : "false"; }

// ---- the stack ----

void vxInterpreter::PopParms(int numParms) {
    // numParms is a size in bytes, not a number of parameters: a receiver and a vector take 4 + 12
    // = 16. The bytes stay in the array; just the top moves down.
    if (numParms > localStackUsed) {
        Error("locals stack underflow\n");
    }
    localStackUsed -= numParms;
}

// Inlined, so that a push of a constant size copies without a call.
__attribute__((always_inline)) inline void vxInterpreter::PushBytes(const void* bytes, int size) {
    // Checked before anything is written, so an overflowing push ends in a script error with the
    // stack as it was.
    if (localStackUsed + size > LOCALSTACK_SIZE) {
        Error("Push: locals stack overflow\n");
    }
    ClaimStack(localStackUsed + size);
    memcpy(localStack + localStackUsed, bytes, size);
    localStackUsed += size;
    // The high-water mark changes nothing in how the script runs; ShowInfo prints it.
    if (localStackUsed > maxLocalStackUsed) {
        maxLocalStackUsed = localStackUsed;
    }
}

// A string takes a full slot of MAX_STRING_LEN bytes however short the text is. The offsets of
// arguments and locals thus depend on their types alone, and a longer text is cut.
void vxInterpreter::PushString(const char* text) {
    if (localStackUsed > LOCALSTACK_SIZE - MAX_STRING_LEN) {
        Error("PushString: locals stack overflow\n");
    }
    ClaimStack(localStackUsed + MAX_STRING_LEN);
    vxStr::Copynz(Str(localStack + localStackUsed), text, MAX_STRING_LEN);
    localStackUsed += MAX_STRING_LEN;
    if (localStackUsed > maxLocalStackUsed) {
        maxLocalStackUsed = localStackUsed;
    }
}

// ---- where we are ----

int vxInterpreter::CurrentLine() const {
    const vxScriptProgram* program = gameLocal->program;
    if (instructionPointer < 0 || !program || instructionPointer >= program->NumStatements()) {
        return 0;
    }
    return program->GetStatement(instructionPointer).line;
}

const char* vxInterpreter::CurrentFile() const {
    const vxScriptProgram* program = gameLocal->program;
    if (instructionPointer < 0 || !program || instructionPointer >= program->NumStatements()) {
        return "";
    }
    const int file = program->GetStatement(instructionPointer).file;
    return file < program->NumFilenames() ? program->GetFilename(file) : "";
}

// An interpreter may have no thread yet; its reports then carry an empty name.
static const char* ThreadName(const vxThread* thread) { return thread ? thread->GetThreadName() : ""; }

static const char* FunctionFile(const vxScriptFunction* func) {
    const vxScriptProgram* program = gameLocal->program;
    // A function without a valid file index gets an empty name, so that a stack trace can list it
    // like the others.
    if (!program || func->fileIndex < 0 || func->fileIndex >= program->NumFilenames()) {
        return "";
    }
    return program->GetFilename(func->fileIndex);
}

// ---- errors ----

bool vxInterpreter::reporting = false;

namespace {

// Marks the thread's report as passing through the game, for the report's lifetime.
struct vxReportGuard {
    // The value before this report, put back at the end. With a report made inside another, the
    // inner one ends and the flag stays set until the outer one is done too.
    bool previous;
    vxReportGuard(bool& flag) : previous(flag), flag(flag) { flag = true; }
    // Runs on every way out of the reporting method, an exception included, so the flag does not
    // stay set behind a report.
    ~vxReportGuard() { flag = previous; }
    bool& flag;
};

}  // namespace

// Does not return, and callers rely on it: EnterFunction, for one, uses func right after its null
// check without an else or a return. The trace is printed before the error is raised, because
// nothing after that call runs.
void vxInterpreter::Error(const char* fmt, ...) {
    char text[1024];
    va_list args;
    va_start(args, fmt);
    // Formatted before the trace is printed; a message longer than 1023 characters is cut.
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    StackTrace();
    vxReportGuard guard(reporting);
    const vxScriptProgram* program = gameLocal->program;
    if (program && instructionPointer >= 0 && instructionPointer < program->NumStatements()) {
        // Needs no else: this call does not come back, so the line below serves the case without a
        // valid statement.
        gameLocal->RaiseError("%s(%d): Thread '%s': %s\n", CurrentFile(), CurrentLine(), ThreadName(thread), text);
    }
    gameLocal->RaiseError("Thread '%s': %s\n", ThreadName(thread), text);
    abort();  // the game's error never returns
}

// Unlike Error it returns and prints no call stack. The thread goes on unless the caller stops it,
// as FillEventArgs does by setting threadDying.
void vxInterpreter::Warning(const char* fmt, ...) {
    char text[1024];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    vxReportGuard guard(reporting);
    const vxScriptProgram* program = gameLocal->program;
    if (program && instructionPointer >= 0 && instructionPointer < program->NumStatements()) {
        gameLocal->PrintWarning("%s(%d): Thread '%s': %s", CurrentFile(), CurrentLine(), ThreadName(thread), text);
    } else {
        gameLocal->PrintWarning("Thread '%s' : %s", ThreadName(thread), text);
    }
}

// The running function, then its callers from the innermost out; callers' lines are indented.
void vxInterpreter::PrintCallStack(const char* callerIndent) const {
    if (callStackDepth == 0) {
        gameLocal->Print("<NO STACK>\n");
        return;
    }
    if (currentFunction) {
        gameLocal->Print("%12s : %s\n", FunctionFile(currentFunction), currentFunction->Name());
    } else {
        gameLocal->Print("<NO FUNCTION>\n");
    }
    // A frame holds the caller's function, not the one called. The frame pushed when a cleared
    // interpreter enters its first function has none, so a trace of foo called from main lists
    // foo, main and then <NO FUNCTION>.
    for (int i = callStackDepth - 1; i >= 0; i--) {
        const vxScriptFunction* func = callStack[i].function;
        if (func) {
            gameLocal->Print("%s%12s : %s\n", callerIndent, FunctionFile(func), func->Name());
        } else {
            gameLocal->Print("%s<NO FUNCTION>\n", callerIndent);
        }
    }
}

void vxInterpreter::StackTrace() const { PrintCallStack(""); }

void vxInterpreter::ShowInfo() const {
    gameLocal->Print(" Stack depth: %d bytes, %d max\n", localStackUsed, maxLocalStackUsed);
    gameLocal->Print("  Call depth: %d, %d max\n", callStackDepth, maxCallStackDepth);
    gameLocal->Print("  Call Stack: ");
    // The indent is as wide as the heading printed before it, so that callers line up under the
    // running function.
    PrintCallStack("              ");
}

// ---- calls ----

inline void vxInterpreter::PushFrame() {
    // The caller must have checked that callStackDepth is below MAX_STACK_DEPTH. The frame keeps
    // what PopFrame will restore: the caller's function, its stack base and the statement after
    // the call.
    vxScriptFrame& frame = callStack[callStackDepth];
    frame.returnStatement = instructionPointer + 1;
    frame.function = currentFunction;
    frame.stackBase = localStackBase;
    callStackDepth++;
    if (callStackDepth > maxCallStackDepth) {
        maxCallStackDepth = callStackDepth;
    }
}

// Gives the entered function its locals above its arguments, zeroed; the caller has checked
// that they fit.
inline void vxInterpreter::OpenLocals(const vxScriptFunction* func, int locals) {
    // The arguments are already on the stack and become the bottom of the new frame, so just the
    // locals are added.
    ClaimStack(localStackUsed + locals);
    // Zeroed on each entry, because the bytes may hold values of an earlier call, and a script
    // variable that is not set must read as zero, null or an empty string.
    memset(localStack + localStackUsed, 0, locals);
    localStackUsed += locals;
    // The base lands on the first argument. With 8 bytes of arguments from 100 to 107 and 12 bytes
    // of locals, stackUsed is 20, the top becomes 120 and the base 100.
    localStackBase = localStackUsed - func->stackUsed;
    if (localStackUsed > maxLocalStackUsed) {
        maxLocalStackUsed = localStackUsed;
    }
}

// Sets up the frame and runs nothing: the statements run when the loop in Execute goes on. The
// arguments must already be the topmost bytes of the stack, except with clearStack, which drops
// them.
void vxInterpreter::EnterFunction(const vxScriptFunction* func, bool clearStack) {
    if (clearStack) {
        Clear();
    } else if (pendingPop) {
        // The arguments of the event call whose handler started this call.
        PopParms(pendingPop);
        // Tells RunEventHandler and CallSysEvent, which look at pendingPop after the handler
        // returns, that the arguments are gone. They would otherwise pop the same number of bytes
        // from the new function's frame.
        pendingPop = 0;
    }
    if (callStackDepth >= MAX_STACK_DEPTH) {
        Error("call stack overflow");
    }
    // Saves the caller's state before currentFunction and instructionPointer are changed below.
    PushFrame();
    if (!func) {
        Error("NULL function");
    }
    // Traced before the switch, while currentFunction and the current line still belong to the
    // caller.
    if (debugOutput) {
        const char* suffix = clearStack ? " clear stack" : "";
        if (currentFunction) {
            gameLocal->Print("%d: call '%s' from '%s'(line %d)%s\n", gameLocal->time, func->Name(),
                             currentFunction->Name(), CurrentLine(), suffix);
        } else {
            gameLocal->Print("%d: call '%s'%s\n", gameLocal->time, func->Name(), suffix);
        }
    }
    currentFunction = func;
    // One before the first statement, because the loop steps forward before it runs a statement.
    instructionPointer = func->firstStatement - 1;
    // stackUsed covers arguments and locals together. A negative difference means the function's
    // own sizes do not agree, and is refused along with an overflow.
    const int locals = func->stackUsed - func->paramTotal;
    if (locals < 0 || localStackUsed + locals > LOCALSTACK_SIZE) {
        Error("EnterFuncton: locals stack overflow\n");
    }
    OpenLocals(func, locals);
}

// The statement loop's call: EnterFunction's work when none of its errors, traces or pending
// pops can apply; false, having done nothing, when one may.
__attribute__((always_inline)) inline bool vxInterpreter::EnterFunctionFast(const vxScriptFunction* func) {
    // All the tests come before the first change of state, so that after a false the caller can
    // hand the same call to EnterFunction, which then reports the fault, pops or traces.
    if (!func || pendingPop || debugOutput || callStackDepth >= MAX_STACK_DEPTH) {
        return false;
    }
    const int locals = func->stackUsed - func->paramTotal;
    if (locals < 0 || localStackUsed + locals > LOCALSTACK_SIZE) {
        return false;
    }
    PushFrame();
    currentFunction = func;
    instructionPointer = func->firstStatement - 1;
    OpenLocals(func, locals);
    return true;
}

// Calls a function on an object: the entity's reference goes on the stack as the first 4 bytes of
// the arguments, then the call is entered like a plain one.
void vxInterpreter::EnterObjectFunction(vxEntity* self, const vxScriptFunction* func, bool clearStack) {
    const int ref = ReferenceTo(self);
    if (clearStack) {
        // Cleared here and not by EnterFunction, which would also drop the reference written
        // below.
        Clear();
        ClaimStack(4);
        SetInt(localStack, ref);
        localStackUsed = 4;
    } else {
        // The event's arguments have to go before the receiver is pushed. Left to EnterFunction,
        // the pop would start at the top and take the receiver first.
        if (pendingPop) {
            PopParms(pendingPop);
            pendingPop = 0;
        }
        PushBytes(&ref, 4);
    }
    // The rest as for a plain call; the object form never names cleared stacks in its trace.
    EnterFunction(func, false);
}

// Starts a function on this interpreter with arguments taken from another one's stack. The source
// is left as it is; ThreadStart pops the arguments there afterwards.
void vxInterpreter::ThreadCall(vxInterpreter* source, const vxScriptFunction* func, int args) {
    Clear();
    // args is checked against both stacks: it must fit into this one, and the source must really
    // hold that many bytes.
    if (args < 0 || args > LOCALSTACK_SIZE || args > source->localStackUsed) {
        Error("locals stack underflow\n");
    }
    ClaimStack(args);
    // Copies the topmost bytes of the source. With 96 bytes used and args 12, bytes 84 to 95 move
    // to 0 to 11 here.
    memcpy(localStack, source->localStack + source->localStackUsed - args, args);
    localStackUsed = args;
    localStackBase = 0;
    maxLocalStackUsed = args;
    // Without clearStack, which would discard the arguments just copied.
    EnterFunction(func, false);
    // The thread takes the name of the function it runs, which is the name warnings and errors
    // then show.
    if (thread) {
        thread->SetThreadName(currentFunction->Name());
    }
}

// The value of a return statement goes to the program's return definitions; the operand's
// type is read as the statement runs, since compiling more code may change it.
inline void vxInterpreter::StoreReturnValue(const vxScriptVarDef* returnDef) {
    vxScriptProgram* program = gameLocal->program;
    // Read while the function's frame still stands: the operand may be one of its locals, so both
    // callers store the value before they pop.
    const unsigned char* value = Operand(returnDef);
    const int kind = returnDef->type ? returnDef->type->Kind() : KIND_VOID;
    // Strings have a return definition of their own. Floats, references and vectors share the
    // other one, of which a vector fills 12 bytes and the rest 4.
    if (kind == KIND_STRING) {
        CopyText(program->returnStringDef->value.bytes, Str(value));
    } else if (kind == KIND_VECTOR) {
        memcpy(program->returnDef->value.bytes, value, 12);
    } else {
        memcpy(program->returnDef->value.bytes, value, 4);
    }
}

// The caller must have checked that a frame is left. The entry read here lies above the new depth
// but stays intact until the next PushFrame.
inline void vxInterpreter::PopFrame() {
    callStackDepth--;
    const vxScriptFrame& frame = callStack[callStackDepth];
    currentFunction = frame.function;
    localStackBase = frame.stackBase;
    // The frame holds the statement after the call, and the loop steps forward before it runs one.
    // A call at 40 saves 41; this sets 40, and the loop goes on at 41.
    instructionPointer = frame.returnStatement - 1;
}

void vxInterpreter::LeaveFunction(const vxScriptVarDef* returnDef) {
    if (callStackDepth <= 0) {
        Error("prog stack underflow");
    }
    vxScriptProgram* program = gameLocal->program;
    if (returnDef) {
        StoreReturnValue(returnDef);
    }
    // Takes arguments and locals in one step, so the code that called a script function has
    // nothing to pop. Event calls differ: there the calling side pops the arguments.
    PopParms(currentFunction->stackUsed);
    // Traced before PopFrame, while the function and the line are still those of the return
    // statement.
    if (debugOutput) {
        gameLocal->Print("%d: %s(%d): exit %s", gameLocal->time, CurrentFile(), CurrentLine(), currentFunction->Name());
        if (callStackDepth <= 1) {
            gameLocal->Print(" done\n");
        } else {
            const vxScriptFrame& top = callStack[callStackDepth - 1];
            const vxScriptProgram& view = *program;
            const int line = top.returnStatement >= 0 && top.returnStatement < program->NumStatements()
                                 ? view.GetStatement(top.returnStatement).line
                                 : 0;
            gameLocal->Print(" return to %s(line %d)\n", top.function ? top.function->Name() : "", line);
        }
    }
    PopFrame();
    // The thread's first function has returned, so the thread is over. Setting doneProcessing
    // stops the loop, and threadDying makes Execute return true.
    if (callStackDepth == 0) {
        currentFunction = nullptr;
        doneProcessing = true;
        threadDying = true;
    }
}

// The statement loop's return to a calling function: LeaveFunction's work when the thread
// goes on and nothing is traced or can fail; false, having done nothing, otherwise.
__attribute__((always_inline)) inline bool vxInterpreter::LeaveFunctionFast(const vxScriptVarDef* returnDef) {
    // At depth 1 the return ends the thread, which LeaveFunction has to mark, and a frame larger
    // than the stack in use is its error to report. Both are tested before the return value is
    // stored.
    if (callStackDepth <= 1 || debugOutput || currentFunction->stackUsed > localStackUsed) {
        return false;
    }
    if (returnDef) {
        StoreReturnValue(returnDef);
    }
    localStackUsed -= currentFunction->stackUsed;
    PopFrame();
    return true;
}

// ---- events ----

void vxInterpreter::FillEventArgs(const vxScriptFunction* func, const vxEventDef* evdef, int pos, int argsize,
                                  vxEventWord* data, bool& entityMissing) {
    // Turns the arguments on the stack into the words the handler takes. The event's format has
    // one character for each argument, and func->paramSizes the bytes it fills; i steps through
    // both. For an entity event the walk begins after the receiver, which neither of them lists.
    entityMissing = false;
    const char* format = evdef->GetArgFormat();
    // The arguments are the topmost bytes, so the walk must end exactly here. With a float and a
    // vector after the receiver, argsize is 20, and pos goes from start + 4 by 4 and then 12 to
    // the end.
    const int end = localStackUsed;
    int i = 0;
    for (; format[i]; i++) {
        if (i >= D_EVENT_MAXARGS || i >= func->paramSizes.Num()) {
            Error("Invalid arg format string for '%s' event.", evdef->GetName());
        }
        const int size = func->paramSizes[i];
        if (pos < 0 || pos + size > end) {
            Error("Invalid arg format string for '%s' event.", evdef->GetName());
        }
        unsigned char* arg = localStack + pos;
        switch (format[i]) {
            // A float travels as its bits inside the word, not as a converted number.
            case D_EVENT_FLOAT: data[i] = vxEventArg::FloatBits(GetFloat(arg)); break;
            // Script numbers are floats, so an integer argument is converted here: 3.7 arrives as
            // 3.
            case D_EVENT_INTEGER: data[i] = ToInt(GetFloat(arg)); break;
            case D_EVENT_VECTOR:
            // Passed as a pointer into the local stack, not as a copy, so it holds only as long as
            // those bytes are not popped and overwritten.
            case D_EVENT_STRING: data[i] = reinterpret_cast<vxEventWord>(arg); break;
            // This kind of argument may be null, and the handler gets the null pointer. The other
            // entity kind, below, insists on an entity.
            case D_EVENT_ENTITY_NULL: data[i] = reinterpret_cast<vxEventWord>(EntityFromReference(GetInt(arg))); break;
            case D_EVENT_ENTITY: {
                vxEntity* ent = EntityFromReference(GetInt(arg));
                if (!ent) {
                    Warning("Entity not found for event '%s'. Terminating thread.", evdef->GetName());
                    // Marks the thread as over; Execute sees it as soon as the statement is done
                    // and returns true.
                    threadDying = true;
                    // Popped here because both callers leave without running the handler, and with
                    // it the pop that follows the handler.
                    PopParms(argsize);
                    entityMissing = true;
                    return;
                }
                data[i] = reinterpret_cast<vxEventWord>(ent);
                break;
            }
            case D_EVENT_TRACE: Error("trace type not supported from script for '%s' event.", evdef->GetName());
            default: Error("Invalid arg format string for '%s' event.", evdef->GetName());
        }
        pos += size;
    }
    // Sizes that do not add up to the arguments pushed mean the script's declaration and the
    // event's format disagree, so the event is not sent.
    if (pos != end) {
        Error("Invalid arg format string for '%s' event.", evdef->GetName());
    }
}

// Gives up an event call but lets the script go on: it leaves a neutral result and takes the
// arguments off the stack.
void vxInterpreter::DropEvent(const vxEventDef* evdef, int argsize) {
    vxScriptProgram* program = gameLocal->program;
    // The result goes where the event would have put its own. Without it the script would read
    // whatever an earlier call had returned.
    switch (evdef->GetReturnType()) {
        case D_EVENT_INTEGER:
        case D_EVENT_FLOAT: program->ReturnFloat(0.0f); break;
        case D_EVENT_VECTOR: {
            const float zero[3] = {0.0f, 0.0f, 0.0f};
            program->ReturnVector(zero);
            break;
        }
        case D_EVENT_STRING: program->ReturnString(""); break;
        case D_EVENT_ENTITY:
        case D_EVENT_ENTITY_NULL: program->ReturnEntity(nullptr); break;
        default: break;
    }
    PopParms(argsize);
    // CallEvent has already set the receiver when it finds no handler for the event, so it is
    // taken back here.
    eventEntity = nullptr;
}

// The handler run for an event call whose receiver is eventEntity, then the call's arguments
// popped unless the event goes on over more frames.
__attribute__((always_inline)) inline void vxInterpreter::RunEventHandler(vxEntity* ent, vxEventThunk handler,
                                                                          const vxEventDef* evdef, int argsize,
                                                                          const vxEventWord* data) {
    // Set before the handler runs, because a handler may start a script function on this
    // interpreter. EnterFunction then pops the arguments first and sets pendingPop to 0.
    pendingPop = argsize;
    ent->ProcessEventWith(handler, evdef, data);
    // The handler has begun an event over several frames and not ended it. The arguments stay on
    // the stack, since Execute steps back on the next run and makes the same call again with them.
    // The receiver stays set too.
    if (multiFrameEvent) {
        doneProcessing = true;
        pendingPop = 0;
        return;
    }
    // Zero when the handler entered a script function, whose entry has already popped the
    // arguments.
    if (pendingPop) {
        PopParms(pendingPop);
    }
    pendingPop = 0;
    eventEntity = nullptr;
}

// CallEvent within the statement loop, right after the push of the receiver, for the usual
// call: an event of no arguments on a receiver that has a handler for it. Everything else, each
// fault included, goes to CallEvent, which finds the same receiver on the stack.
__attribute__((always_inline)) inline void vxInterpreter::CallReceiverEvent(const vxScriptFunction* func, int argsize,
                                                                            int receiver) {
    const vxEventDef* evdef = func ? func->eventDef : nullptr;
    if (!evdef || !TakesOnlyReceiver(evdef, argsize)) {
        CallEvent(func, argsize);
        return;
    }
    // The receiver comes as a value and is also on the stack already, so each way out to CallEvent
    // needs no further push.
    vxEntity* ent = EntityFromReference(receiver);
    const vxEventThunk handler = ent ? ent->EventHandler(*evdef) : nullptr;
    if (!handler) {
        CallEvent(func, argsize);
        return;
    }
    // Set before the handler runs, as BeginMultiFrameEvent compares its entity with this one.
    eventEntity = ent;
    // Left unset: the event takes no arguments, so nothing in here is filled or read.
    vxEventWord data[D_EVENT_MAXARGS];
    RunEventHandler(ent, handler, evdef, argsize, data);
}

// Sends an event to the entity whose reference is the first 4 of the argsize topmost bytes. The
// handler's arguments follow that reference.
void vxInterpreter::CallEvent(const vxScriptFunction* func, int argsize) {
    if (!func || !func->eventDef) {
        Error("NULL function");
    }
    const vxEventDef* evdef = func->eventDef;
    const int start = localStackUsed - argsize;
    // Fewer than 4 bytes cannot hold a receiver.
    if (argsize < 4 || start < 0) {
        Error("locals stack underflow\n");
    }
    vxEntity* ent = EntityFromReference(GetInt(localStack + start));
    // A null or removed receiver is no error: the call gives a neutral result and the script goes
    // on. A missing entity in the arguments is treated more strictly, and FillEventArgs ends the
    // thread for it.
    if (!ent) {
        DropEvent(evdef, argsize);
        return;
    }
    eventEntity = ent;
    const vxEventThunk handler = ent->EventHandler(*evdef);
    if (!handler) {
        // An entity that does not know the event is passed over without a message unless the
        // developer setting is on.
        if (vxLib::cvarSystem && vxLib::cvarSystem->GetCVarBool("developer")) {
            Warning("Function '%s' not supported on entity '%s'", evdef->GetName(), ent->Name());
        }
        DropEvent(evdef, argsize);
        return;
    }
    // Most events take nothing but the receiver: no words to fill and nothing to check, and
    // their handlers read none.
    vxEventWord data[D_EVENT_MAXARGS];
    bool entityMissing = false;
    if (!TakesOnlyReceiver(evdef, argsize)) {
        // Words past the event's own arguments reach the handler as zero.
        memset(data, 0, sizeof(data));
        FillEventArgs(func, evdef, start + 4, argsize, data, entityMissing);
    }
    if (entityMissing) {
        // Nothing refers to the receiver once the call is given up.
        eventEntity = nullptr;
        return;
    }
    RunEventHandler(ent, handler, evdef, argsize, data);
}

// Sends an event to the thread itself. There is no receiver on the stack, so all argsize bytes are
// arguments, and argsize may be 0.
void vxInterpreter::CallSysEvent(const vxScriptFunction* func, int argsize) {
    if (!func || !func->eventDef) {
        Error("NULL function");
    }
    const vxEventDef* evdef = func->eventDef;
    const int start = localStackUsed - argsize;
    if (argsize < 0 || start < 0) {
        Error("locals stack underflow\n");
    }
    vxEventWord data[D_EVENT_MAXARGS] = {};
    // An event without arguments, a frame wait every waiting script makes, reads nothing off the
    // stack: the fill would check an empty format against an empty span.
    if (argsize != 0 || evdef->GetArgFormat()[0]) {
        bool entityMissing;
        FillEventArgs(func, evdef, start, argsize, data, entityMissing);
        // FillEventArgs has already popped the arguments and marked the thread as over, so nothing
        // is left to undo.
        if (entityMissing) {
            return;
        }
    }
    // As for entity events: the thread's handler may enter a script function, whose entry then
    // pops these bytes and sets pendingPop to 0.
    pendingPop = argsize;
    thread->ProcessEventArgs(evdef, data);
    if (pendingPop) {
        PopParms(pendingPop);
    }
    pendingPop = 0;
}

// Called by a handler that needs several frames. It returns true the first time, when the handler
// should start its work, and false on each repeat of the call while the event goes on.
bool vxInterpreter::BeginMultiFrameEvent(vxEntity* ent, const vxEventDef* event) {
    // Only the entity whose event is being run may hold the script here.
    if (ent != eventEntity) {
        Error("vxInterpreter::BeginMultiFrameEvent called with wrong entity");
    }
    if (!multiFrameEvent) {
        multiFrameEvent = event;
        return true;
    }
    if (multiFrameEvent != event) {
        Error("vxInterpreter::BeginMultiFrameEvent called with wrong event");
    }
    return false;
}

void vxInterpreter::EndMultiFrameEvent(vxEntity*, const vxEventDef* event) {
    if (multiFrameEvent != event) {
        Error("vxInterpreter::EndMultiFrameEvent called with wrong event");
    }
    // With this cleared, RunEventHandler pops the arguments after the handler returns, and the
    // script moves on to the next statement.
    multiFrameEvent = nullptr;
}

// ---- object calls and thread starts ----

void vxInterpreter::ObjectCall(const vxScriptStatement& st) {
    const int ref = GetInt(Operand(st.a));
    // An index into the function table of the object's actual type, so one statement can reach
    // different functions for objects of different types. The range is checked against that same
    // type.
    const int number = static_cast<int>(st.b->value.intValue);
    const vxScriptObject* obj = ValidObject(ref);
    if (obj && number >= 0 && number < obj->type->NumFunctions()) {
        // The arguments pushed for the call become the function's frame, and its return pops them;
        // this path must not.
        EnterFunction(obj->type->GetFunction(number), false);
        return;
    }
    vxScriptProgram* program = gameLocal->program;
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    // The function that would have run is unknown, and so is its return type. Both return
    // definitions are therefore reset, the string one and the one shared by numbers and vectors.
    program->ReturnVector(zero);
    program->ReturnString("");
    // No function was entered, so nothing else would take the arguments off the stack.
    PopParms(static_cast<int>(st.c->value.intValue));
}

void vxInterpreter::ThreadStart(const vxScriptStatement& st, bool object) {
    vxScriptProgram* program = gameLocal->program;
    int popSize;
    if (!object) {
        const vxScriptFunction* func = st.a->value.functionPtr;
        popSize = static_cast<int>(st.b->value.intValue);
        // The new thread takes this interpreter and the argument size, so the arguments must still
        // be on this stack when it is made; they are popped at the end.
        vxThread* newThread = new vxThread(this, func, popSize);
        newThread->Start();
        // Written after Start, because the new thread may run within it, and its own returns and
        // events use the same return definitions.
        program->ReturnFloat(static_cast<float>(newThread->GetThreadNum()));
    } else {
        const int ref = GetInt(Operand(st.a));
        const int number = static_cast<int>(st.b->value.intValue);
        popSize = static_cast<int>(st.c->value.intValue);
        const vxScriptObject* obj = ValidObject(ref);
        if (obj && number >= 0 && number < obj->type->NumFunctions()) {
            const vxScriptFunction* func = obj->type->GetFunction(number);
            // The argument size comes from the function's own paramTotal, while the pop below uses
            // the size given by the statement.
            vxThread* newThread = new vxThread(this, EntityFromReference(ref), func, func->paramTotal);
            newThread->Start();
            program->ReturnFloat(static_cast<float>(newThread->GetThreadNum()));
        } else {
            // Without a usable object no thread is started, and the script gets 0 in place of a
            // thread number.
            program->ReturnFloat(0.0f);
        }
    }
    // The new thread may have ended and been queued for removal; it is not touched again.
    PopParms(popSize);
}

// ---- the statement loop ----

// Inlined into the statement loop: one switch, no call per statement. The loop keeps the
// statement index and the frame's base in locals; a statement that may move them (a call, a
// return, an event, a thread start) reads them from the interpreter and returns true.
__attribute__((always_inline)) inline bool vxInterpreter::ExecuteStatement(const vxScriptLinkedStatement& ls,
                                                                           unsigned char*& frame, int& ip,
                                                                           int& budget) {
    // The few operations that need a definition's type find the statement itself.
    const auto Statement = [&ip]() -> const vxScriptStatement& {
        // ip is captured by reference, so this finds the statement ip names at the time of the
        // call. A case has to ask before it moves ip.
        const vxScriptProgram& program = *gameLocal->program;
        return program.GetStatement(ip);
    };
    // The operands' addresses from the linked words alone: a frame offset or a global address.
    const auto A = [frame, &ls]() {
        // frame is captured by value. These three addresses are right for the frame the statement
        // began in, so a case that switches frames must not use them afterwards.
        return ls.frameOperands & vxScriptLinkedStatement::FRAME_A ? frame + ls.a.intValue : ls.a.bytes;
    };
    const auto B = [frame, &ls]() {
        return ls.frameOperands & vxScriptLinkedStatement::FRAME_B ? frame + ls.b.intValue : ls.b.bytes;
    };
    const auto C = [frame, &ls]() {
        return ls.frameOperands & vxScriptLinkedStatement::FRAME_C ? frame + ls.c.intValue : ls.c.bytes;
    };
    // A comparison's result stored, then the IFNOT after it run as the loop would run it.
    const auto CompareThenBranch = [&](bool truth) {
        // Stored although the branch below does not read it, since later statements may use the
        // result.
        SetFloat(C(), Truth(truth));
        // Both counters move to the IFNOT, so that an error names its line and the jump is counted
        // from its own index. The budget is charged for it as well.
        instructionPointer = ++ip;
        if (--budget <= 0) {
            Error("runaway loop error");
        }
        if (!truth) {
            // The jump is relative to the IFNOT, less one for the loop's step. With the comparison
            // at 50, the IFNOT at 51 and an offset of 6, ip becomes 56 and the loop runs 57.
            ip += static_cast<int>((&ls)[1].b.intValue) - 1;
        }
    };
    unsigned char* a;
    unsigned char* b;
    // Vector operands are copied out before the result is written, so the result may share its
    // address with an operand.
    float va[3];
    float vb[3];
    float vc[3];
    char text[MAX_STRING_LEN];
    switch (ls.op) {
        case OP_RETURN:
            // Within one thread the loop goes on without reloading what only a return to
            // the game can change.
            if (LeaveFunctionFast(Statement().a)) {
                // Taken over from the interpreter, which the return has just set back to the
                // caller's position and base.
                ip = instructionPointer;
                frame = localStack + localStackBase;
                break;
            }
            LeaveFunction(Statement().a);
            return true;

        case OP_UINC_F:
            a = A();
            SetFloat(a, GetFloat(a) + 1.0f);
            break;
        case OP_UDEC_F:
            a = A();
            SetFloat(a, GetFloat(a) - 1.0f);
            break;
        case OP_UINCP_F:
        case OP_UDECP_F: {
            unsigned char* field = ObjectField(GetInt(A()), static_cast<int>(ls.b.intValue), 4);
            // No object, or a field outside it: the step is skipped and the script goes on.
            if (field) {
                SetFloat(field, GetFloat(field) + (ls.op == OP_UINCP_F ? 1.0f : -1.0f));
            }
            break;
        }
        // The float goes through an integer: 5.0 becomes ~5, which is stored as -6.0.
        case OP_COMP_F: SetFloat(C(), static_cast<float>(~ToInt(GetFloat(A())))); break;

        case 6:  // MUL_F
            SetFloat(C(), GetFloat(A()) * GetFloat(B()));
            break;
        case 7:  // MUL_V
            GetVec(A(), va);
            GetVec(B(), vb);
            SetFloat(C(), va[0] * vb[0] + va[1] * vb[1] + va[2] * vb[2]);
            break;
        case 8: {  // MUL_FV
            const float f = GetFloat(A());
            GetVec(B(), vb);
            vc[0] = vb[0] * f;
            vc[1] = vb[1] * f;
            vc[2] = vb[2] * f;
            SetVec(C(), vc);
            break;
        }
        case 9: {  // MUL_VF
            GetVec(A(), va);
            const float f = GetFloat(B());
            vc[0] = va[0] * f;
            vc[1] = va[1] * f;
            vc[2] = va[2] * f;
            SetVec(C(), vc);
            break;
        }
        case 10: {  // DIV
            const float fb = GetFloat(B());
            // Also true for -0.0. The result is positive infinity whatever the sign of the
            // dividend, 0 included.
            if (fb == 0.0f) {
                Warning("Divide by zero");
                SetFloat(C(), SCRIPT_INFINITY);
            } else {
                SetFloat(C(), GetFloat(A()) / fb);
            }
            break;
        }
        case 11: {  // MOD_F
            const float fa = GetFloat(A());
            // Both sides are cut to integers first, so 7 modulo 2.9 is 7 % 2 = 1.
            const int ib = ToInt(GetFloat(B()));
            if (ib == 0) {
                // Also a divisor below 1 in magnitude, which truncates to a zero divisor.
                Warning("Divide by zero");
                SetFloat(C(), fa);
            } else {
                // The sign follows the dividend: -7 modulo 3 gives -1. Remainder answers a divisor
                // of -1 itself, because the lowest int % -1 overflows.
                SetFloat(C(), static_cast<float>(Remainder(ToInt(fa), ib)));
            }
            break;
        }
        case 12:  // ADD_F
            SetFloat(C(), GetFloat(A()) + GetFloat(B()));
            break;
        case 13:  // ADD_V
        case 20:  // SUB_V
            GetVec(A(), va);
            GetVec(B(), vb);
            if (ls.op == 13) {
                vc[0] = va[0] + vb[0];
                vc[1] = va[1] + vb[1];
                vc[2] = va[2] + vb[2];
            } else {
                vc[0] = va[0] - vb[0];
                vc[1] = va[1] - vb[1];
                vc[2] = va[2] - vb[2];
            }
            SetVec(C(), vc);
            break;
        case 14:  // ADD_S
            JoinText(C(), Str(A()), Str(B()));
            break;
        case 15:  // ADD_FS
            FloatToText(GetFloat(A()), text);
            JoinText(C(), text, Str(B()));
            break;
        case 16:  // ADD_SF
            FloatToText(GetFloat(B()), text);
            JoinText(C(), Str(A()), text);
            break;
        case 17:  // ADD_VS
            GetVec(A(), va);
            VectorToText(va, text);
            JoinText(C(), text, Str(B()));
            break;
        case 18:  // ADD_SV
            GetVec(B(), vb);
            VectorToText(vb, text);
            JoinText(C(), Str(A()), text);
            break;
        case 19:  // SUB_F
            SetFloat(C(), GetFloat(A()) - GetFloat(B()));
            break;
        case 21:  // EQ_F
            SetFloat(C(), Truth(GetFloat(A()) == GetFloat(B())));
            break;
        case 28:  // NE_F
            SetFloat(C(), Truth(GetFloat(A()) != GetFloat(B())));
            break;
        case 22:  // EQ_V
        case 29:  // NE_V
        {
            GetVec(A(), va);
            GetVec(B(), vb);
            // An exact comparison without tolerance; 0.0 and -0.0 are equal, and a NaN component
            // makes the vectors unequal.
            const bool equal = va[0] == vb[0] && va[1] == vb[1] && va[2] == vb[2];
            SetFloat(C(), Truth(ls.op == 22 ? equal : !equal));
            break;
        }
        case 23:  // EQ_S
        case 30:  // NE_S
        {
            const bool equal = vxStr::Compare(Str(A()), Str(B())) == 0;
            SetFloat(C(), Truth(ls.op == 23 ? equal : !equal));
            break;
        }
        case 24:
        case 25:
        case 26:
        case 27:  // EQ_E, EQ_EO, EQ_OE, EQ_OO: a reference to a removed entity equals null
            SetFloat(C(), Truth(SameEntity(A(), B())));
            break;
        case 31:
        case 32:
        case 33:
        case 34:  // the NE_ forms
            SetFloat(C(), Truth(!SameEntity(A(), B())));
            break;
        case 35:  // LE
            SetFloat(C(), Truth(GetFloat(A()) <= GetFloat(B())));
            break;
        case 36:  // GE
            SetFloat(C(), Truth(GetFloat(A()) >= GetFloat(B())));
            break;
        case 37:  // LT
            SetFloat(C(), Truth(GetFloat(A()) < GetFloat(B())));
            break;
        case 38:  // GT
            SetFloat(C(), Truth(GetFloat(A()) > GetFloat(B())));
            break;

        case 39:  // INDIRECT_F
        case 42:  // INDIRECT_E
        case 43:  // INDIRECT_BOOL
        case 44:  // INDIRECT_OBJ
        {
            const unsigned char* field = ObjectField(GetInt(A()), static_cast<int>(ls.b.intValue), 4);
            if (field) {
                memcpy(C(), field, 4);
            } else {
                // One zero word serves for all four kinds: null reference, false and 0.0.
                SetInt(C(), 0);  // also the float 0.0
            }
            break;
        }
        case 40: {  // INDIRECT_V
            const unsigned char* field = ObjectField(GetInt(A()), static_cast<int>(ls.b.intValue), 12);
            if (field) {
                memcpy(C(), field, 12);
            } else {
                const float zero[3] = {0.0f, 0.0f, 0.0f};
                SetVec(C(), zero);
            }
            break;
        }
        case 41: {  // INDIRECT_S
            const unsigned char* field = ObjectField(GetInt(A()), static_cast<int>(ls.b.intValue), MAX_STRING_LEN);
            if (field) {
                memcpy(text, field, MAX_STRING_LEN);
                // The terminator is forced, so the copy stops within the slot even when the
                // field's bytes hold none.
                text[MAX_STRING_LEN - 1] = '\0';
                CopyText(C(), text);
            } else {
                CopyText(C(), "");
            }
            break;
        }
        case OP_ADDRESS: {
            const int ref = GetInt(A());
            const int offset = static_cast<int>(ls.b.intValue);
            // Gives a handle and not an address, since the script has a 4-byte word for it. With
            // 0, the STOREP statement that uses it stores nothing.
            SetInt(C(), ValidObject(ref) ? MakeFieldHandle(ref, offset) : 0);
            break;
        }
        // A true return makes the loop check whether the thread stopped and reload its position:
        // the handler may have entered a function or begun a wait.
        case OP_EVENTCALL: CallEvent(ls.a.functionPtr, static_cast<int>(ls.b.intValue)); return true;
        case vxScriptLinkedStatement::PUSH_EVENTCALL: {
            // The receiver as pushed, kept for the call rather than read back from the stack.
            const int receiver = GetInt(A());
            PushBytes(&receiver, 4);
            // The call is the next statement, counted as the loop counts it.
            instructionPointer = ++ip;
            if (--budget <= 0) {
                Error("runaway loop error");
            }
            const vxScriptLinkedStatement& call = (&ls)[1];
            CallReceiverEvent(call.a.functionPtr, static_cast<int>(call.b.intValue), receiver);
            return true;
        }
        case OP_OBJECTCALL: ObjectCall(Statement()); return true;
        case OP_SYSCALL: CallSysEvent(ls.a.functionPtr, static_cast<int>(ls.b.intValue)); return true;

        case OP_STORE_F:
        case OP_STORE_ENT:
        case OP_STORE_BOOL:
        case OP_STORE_OBJ:
        case 56:  // STORE_OBJENT, entity from object
            // All of these are 4-byte words and are copied as bits, with no conversion.
            memcpy(B(), A(), 4);
            break;
        case OP_STORE_V: memcpy(B(), A(), 12); break;
        case OP_STORE_S: {
            a = A();
            b = B();
            if (a != b) {
                memcpy(text, a, MAX_STRING_LEN);
                text[MAX_STRING_LEN - 1] = '\0';
                CopyText(b, text);
            }
            break;
        }
        case OP_STORE_OBJENT: {
            const int ref = GetInt(A());
            const vxScriptObject* obj = ValidObject(ref);
            // The type is known only at run time, so it is checked here: the target gets the
            // reference if the object's type inherits the target's, and null otherwise.
            SetInt(B(), obj && obj->type->Inherits(Statement().b->type) ? ref : 0);
            break;
        }
        case OP_STORE_FTOS:
            FloatToText(GetFloat(A()), text);
            CopyText(B(), text);
            break;
        case OP_STORE_BTOS: CopyText(B(), BoolText(GetInt(A()))); break;
        case OP_STORE_VTOS:
            GetVec(A(), va);
            VectorToText(va, text);
            CopyText(B(), text);
            break;
        // Compared as a float, so 0.5 gives 1, while 0.0 and -0.0 give 0.
        case OP_STORE_FTOBOOL: SetInt(B(), GetFloat(A()) != 0.0f ? 1 : 0); break;
        case OP_STORE_BOOLTOF: SetFloat(B(), static_cast<float>(GetInt(A()))); break;

        case OP_STOREP_F:
        case OP_STOREP_ENT:
        case 66:  // STOREP_FLD
        case OP_STOREP_BOOL:
        case OP_STOREP_OBJ: {
            // B holds the handle an OP_ADDRESS statement made, not the value's destination itself.
            // If it no longer leads to a field of this size, the store is dropped without a
            // message.
            unsigned char* field = FieldAddress(GetInt(B()), 4);
            if (field) {
                memcpy(field, A(), 4);
            }
            break;
        }
        case OP_STOREP_V: {
            unsigned char* field = FieldAddress(GetInt(B()), 12);
            if (field) {
                memcpy(field, A(), 12);
            }
            break;
        }
        case 64: {  // STOREP_S
            unsigned char* field = FieldAddress(GetInt(B()), MAX_STRING_LEN);
            if (field) {
                memcpy(text, A(), MAX_STRING_LEN);
                text[MAX_STRING_LEN - 1] = '\0';
                CopyText(field, text);
            }
            break;
        }
        case OP_STOREP_OBJENT: {
            unsigned char* field = FieldAddress(GetInt(B()), 4);
            if (field) {
                const int ref = GetInt(A());
                const vxScriptObject* obj = ValidObject(ref);
                const vxScriptStatement& st = Statement();
                const vxTypeDef* target = st.c ? st.c->type : nullptr;
                // Without a type to check against, null is stored and not an unchecked reference.
                SetInt(field, obj && target && obj->type->Inherits(target) ? ref : 0);
            }
            break;
        }
        case OP_STOREP_FTOS:
        case OP_STOREP_BTOS:
        case OP_STOREP_VTOS: {
            unsigned char* field = FieldAddress(GetInt(B()), MAX_STRING_LEN);
            if (field) {
                if (ls.op == OP_STOREP_FTOS) {
                    FloatToText(GetFloat(A()), text);
                } else if (ls.op == OP_STOREP_BTOS) {
                    vxStr::Copynz(text, BoolText(GetInt(A())), MAX_STRING_LEN);
                } else {
                    GetVec(A(), va);
                    VectorToText(va, text);
                }
                CopyText(field, text);
            }
            break;
        }
        case OP_STOREP_FTOBOOL: {
            unsigned char* field = FieldAddress(GetInt(B()), 4);
            if (field) {
                SetInt(field, GetFloat(A()) != 0.0f ? 1 : 0);
            }
            break;
        }
        case OP_STOREP_BOOLTOF: {
            unsigned char* field = FieldAddress(GetInt(B()), 4);
            if (field) {
                SetFloat(field, static_cast<float>(GetInt(A())));
            }
            break;
        }

        case 75:  // UMUL_F
            // In the statements from here to UOR_F, B is both the left operand and the result:
            // this one is b = b * a.
            b = B();
            SetFloat(b, GetFloat(b) * GetFloat(A()));
            break;
        case 76: {  // UMUL_V
            b = B();
            const float f = GetFloat(A());
            GetVec(b, vb);
            vb[0] *= f;
            vb[1] *= f;
            vb[2] *= f;
            SetVec(b, vb);
            break;
        }
        case 77: {  // UDIV_F
            const float fa = GetFloat(A());
            b = B();
            if (fa == 0.0f) {
                Warning("Divide by zero");
                SetFloat(b, SCRIPT_INFINITY);
            } else {
                SetFloat(b, GetFloat(b) / fa);
            }
            break;
        }
        case 78: {  // UDIV_V
            const float fa = GetFloat(A());
            b = B();
            if (fa == 0.0f) {
                Warning("Divide by zero");
                const float inf[3] = {SCRIPT_INFINITY, SCRIPT_INFINITY, SCRIPT_INFINITY};
                SetVec(b, inf);
            } else {
                // One division and three products; the last bits may differ from dividing each
                // component.
                const float inv = 1.0f / fa;
                GetVec(b, vb);
                vb[0] *= inv;
                vb[1] *= inv;
                vb[2] *= inv;
                SetVec(b, vb);
            }
            break;
        }
        case 79: {  // UMOD_F
            const float fa = GetFloat(A());
            const int ia = ToInt(fa);
            b = B();
            if (ia == 0) {
                Warning("Divide by zero");
                SetFloat(b, fa);
            } else {
                SetFloat(b, static_cast<float>(Remainder(ToInt(GetFloat(b)), ia)));
            }
            break;
        }
        case 80:  // UADD_F
            b = B();
            SetFloat(b, GetFloat(b) + GetFloat(A()));
            break;
        case 81:  // UADD_V
        case 83:  // USUB_V
            b = B();
            GetVec(b, vb);
            GetVec(A(), va);
            if (ls.op == 81) {
                vb[0] += va[0];
                vb[1] += va[1];
                vb[2] += va[2];
            } else {
                vb[0] -= va[0];
                vb[1] -= va[1];
                vb[2] -= va[2];
            }
            SetVec(b, vb);
            break;
        case 82:  // USUB_F
            b = B();
            SetFloat(b, GetFloat(b) - GetFloat(A()));
            break;
        case 84:  // UAND_F
            b = B();
            // Works on integers: 6.0 and 3.0 give 6 & 3 = 2, stored as 2.0.
            SetFloat(b, static_cast<float>(ToInt(GetFloat(b)) & ToInt(GetFloat(A()))));
            break;
        case 85:  // UOR_F
            b = B();
            SetFloat(b, static_cast<float>(ToInt(GetFloat(b)) | ToInt(GetFloat(A()))));
            break;

        case OP_NOT_BOOL: SetFloat(C(), Truth(GetInt(A()) == 0)); break;
        case OP_NOT_F: SetFloat(C(), Truth(GetFloat(A()) == 0.0f)); break;
        case 88:  // NOT_V
            GetVec(A(), va);
            SetFloat(C(), Truth(va[0] == 0.0f && va[1] == 0.0f && va[2] == 0.0f));
            break;
        case 89:  // NOT_S
            SetFloat(C(), Truth(A()[0] == '\0'));
            break;
        case 90:  // NOT_ENT
            // A reference to a removed entity counts as no entity here, just as it equals null in
            // the comparisons.
            SetFloat(C(), Truth(EntityFromReference(GetInt(A())) == nullptr));
            break;
        case 91:  // NEG_F
            SetFloat(C(), -GetFloat(A()));
            break;
        case 92:  // NEG_V
            GetVec(A(), va);
            vc[0] = -va[0];
            vc[1] = -va[1];
            vc[2] = -va[2];
            SetVec(C(), vc);
            break;
        case 93:  // INT_F
            SetFloat(C(), static_cast<float>(ToInt(GetFloat(A()))));
            break;
        case 94:  // IF: the word, not the float, so -0.0 is true
            if (GetInt(A()) != 0) {
                ip += static_cast<int>(ls.b.intValue) - 1;
            }
            break;
        case 95:  // IFNOT
            // True here means that all 32 bits are zero, which is how false, null and 0.0 are
            // stored.
            if (GetInt(A()) == 0) {
                ip += static_cast<int>(ls.b.intValue) - 1;
            }
            break;
        case 96:  // CALL
            if (EnterFunctionFast(ls.a.functionPtr)) {
                // The call is set up; the loop goes on in this same run with the new function's
                // position and base, without the checks a true return brings.
                ip = instructionPointer;
                frame = localStack + localStackBase;
                break;
            }
            // The full entry, for the cases the fast one refused without changing anything.
            EnterFunction(ls.a.functionPtr, false);
            return true;
        case 97: ThreadStart(Statement(), false); return true;
        case 98: ThreadStart(Statement(), true); return true;

        case 99:   // PUSH_F
        case 102:  // PUSH_ENT
        case 103:  // PUSH_OBJ
        case 104:  // PUSH_OBJENT
            PushBytes(A(), 4);
            break;
        case 100: PushBytes(A(), 12); break;
        case 101:
            memcpy(text, A(), MAX_STRING_LEN);
            // PushString needs a terminated text, and the slot read may have been filled to its
            // last byte.
            text[MAX_STRING_LEN - 1] = '\0';
            PushString(text);
            break;
        case 105:  // PUSH_FTOS
            FloatToText(GetFloat(A()), text);
            PushString(text);
            break;
        case 108:  // PUSH_VTOS
            GetVec(A(), va);
            VectorToText(va, text);
            PushString(text);
            break;
        case 109:  // PUSH_BTOS
            PushString(BoolText(GetInt(A())));
            break;
        case 106: {  // PUSH_BTOF
            const float f = static_cast<float>(GetInt(A()));
            PushBytes(&f, 4);
            break;
        }
        case 107: {  // PUSH_FTOB
            // The parameter is a bool, so a word of 0 or 1 is pushed and not the float's bits.
            const int i = GetFloat(A()) != 0.0f ? 1 : 0;
            PushBytes(&i, 4);
            break;
        }
        case 110:  // GOTO
            // Offsets may be negative: at 30 with -10, ip becomes 19 and the loop runs 20.
            ip += static_cast<int>(ls.a.intValue) - 1;
            break;

        case 111:  // AND
            SetFloat(C(), Truth(GetFloat(A()) != 0.0f && GetFloat(B()) != 0.0f));
            break;
        case 112:  // AND_BOOLF
            // In these mixed forms each operand is read by its own type, the bool as a word and
            // the float as a number. A float of -0.0 is therefore false here, though IF takes its
            // word as true.
            SetFloat(C(), Truth(GetInt(A()) != 0 && GetFloat(B()) != 0.0f));
            break;
        case 113:  // AND_FBOOL
            SetFloat(C(), Truth(GetFloat(A()) != 0.0f && GetInt(B()) != 0));
            break;
        case 114:  // AND_BOOLBOOL
            SetFloat(C(), Truth(GetInt(A()) != 0 && GetInt(B()) != 0));
            break;
        case 115:  // OR
            SetFloat(C(), Truth(GetFloat(A()) != 0.0f || GetFloat(B()) != 0.0f));
            break;
        case 116:  // OR_BOOLF
            SetFloat(C(), Truth(GetInt(A()) != 0 || GetFloat(B()) != 0.0f));
            break;
        case 117:  // OR_FBOOL
            SetFloat(C(), Truth(GetFloat(A()) != 0.0f || GetInt(B()) != 0));
            break;
        case 118:  // OR_BOOLBOOL
            SetFloat(C(), Truth(GetInt(A()) != 0 || GetInt(B()) != 0));
            break;
        case 119:  // BITAND
            SetFloat(C(), static_cast<float>(ToInt(GetFloat(A())) & ToInt(GetFloat(B()))));
            break;
        case 120:  // BITOR
            SetFloat(C(), static_cast<float>(ToInt(GetFloat(A())) | ToInt(GetFloat(B()))));
            break;
        // These six stand for a comparison and the IFNOT behind it. With a NaN operand all but
        // NE_F are false, and so take the jump.
        case vxScriptLinkedStatement::EQ_F_IFNOT: CompareThenBranch(GetFloat(A()) == GetFloat(B())); break;
        case vxScriptLinkedStatement::NE_F_IFNOT: CompareThenBranch(GetFloat(A()) != GetFloat(B())); break;
        case vxScriptLinkedStatement::LE_IFNOT: CompareThenBranch(GetFloat(A()) <= GetFloat(B())); break;
        case vxScriptLinkedStatement::GE_IFNOT: CompareThenBranch(GetFloat(A()) >= GetFloat(B())); break;
        case vxScriptLinkedStatement::LT_IFNOT: CompareThenBranch(GetFloat(A()) < GetFloat(B())); break;
        case vxScriptLinkedStatement::GT_IFNOT: CompareThenBranch(GetFloat(A()) > GetFloat(B())); break;
        default: Error("Bad opcode %i", Statement().op);
    }
    return false;
}

// Runs the thread until it ends or has to wait. True means the thread is over or has nothing to
// run, false that a later call should go on where this one stopped.
bool vxInterpreter::Execute() {
    if (threadDying || !currentFunction) {
        return true;
    }
    vxScriptProgram* program = gameLocal->program;
    if (!program) {
        return true;
    }
    // Tested before this run is counted, so the error leaves the count right for the runs around
    // it.
    if (nestedRuns >= MAX_NESTED_RUNS) {
        Error("thread starts nested too deep");
    }
    // Counts by constructor and destructor, so each return below, and an exception too, lowers the
    // count again.
    struct NestedRun {
        NestedRun() { nestedRuns++; }
        ~NestedRun() { nestedRuns--; }
    } nested;

    doneProcessing = false;
    // An event over several frames stopped the last run at its call. One step back, and the loop's
    // step forward lands on that call again.
    if (multiFrameEvent) {
        instructionPointer--;
    }
    // A fresh budget for each call of Execute: a script that loops forever but waits in each round
    // is fine, one that never waits ends in an error.
    int budget = MAX_RUN_STATEMENTS;
    int ip = instructionPointer;
    unsigned char* frame = localStack + localStackBase;
    const vxScriptLinkedStatement* linked = program->LinkedStatements();
    unsigned int numStatements = static_cast<unsigned int>(program->NumStatements());
    for (;;) {
        // Kept current for the reports a statement may make.
        instructionPointer = ++ip;
        if (--budget <= 0) {
            Error("runaway loop error");
        }
        // One unsigned test for both ends; a bad opcode is the switch's default.
        if (static_cast<unsigned int>(ip) >= numStatements) {
            Error("statement %d outside the program", ip);
        }
        if (ExecuteStatement(linked[ip], frame, ip, budget)) {
            // A statement that returned false cannot have set these in passing, so they are tested
            // only here. doneProcessing alone means a wait, and the result is then false.
            if (doneProcessing || threadDying) {
                return threadDying;
            }
            // What ran may have compiled more statements.
            ip = instructionPointer;
            frame = localStack + localStackBase;
            // Fetched again because adding statements may move the array.
            linked = program->LinkedStatements();
            numStatements = static_cast<unsigned int>(program->NumStatements());
        }
    }
}
