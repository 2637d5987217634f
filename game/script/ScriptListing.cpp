// What the script program writes about itself: the statement checksum, the listing
// "script/disasm.txt" and the compile statistics.
#include <cstring>

#include "core/math/MD4.h"
#include "core/math/Vector.h"
#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "game/GameServices.h"
#include "game/script/ScriptCompiler.h"
#include "game/script/ScriptProgram.h"
#include "game/script/ScriptThread.h"

// Turns compiled statements into readable text, a checksum and memory figures, reading the program
// without changing it. Disassemble walks the functions that have script bodies and passes their
// statement numbers to DisassembleStatement, which lets PrintInfo render the operands; the
// statement number travels along because jump operands are relative to it. CalculateChecksum reads
// the same statements but reduces operands to definition indices, so its result follows the order
// of definitions and not where they lie in memory. CompileStats reports counts and sizes, partly
// estimated from fixed sizes per record.
void vxScriptVarDef::PrintInfo(vxFile* file, int instructionPointer) const {
    if (state == DEF_CONSTANT) {
        file->Printf("const ");
    }
    const vxScriptProgram* program = gameLocal->program;
    switch (Kind()) {
        case KIND_JUMP: {
            const int target = instructionPointer + static_cast<int>(value.intValue);
            const bool valid = target >= 0 && target < program->NumStatements();
            const vxScriptStatement* statement = valid ? &program->GetStatement(target) : nullptr;
            const char* name =
                statement && statement->file < program->NumFilenames() ? program->GetFilename(statement->file) : "";
            file->Printf("address %d [%s(%d)]", target, name, statement ? statement->line : 0);
            return;
        }
        case KIND_FUNCTION:
            if (value.functionPtr && value.functionPtr->eventDef) {
                file->Printf("event %s", GlobalName());
            } else {
                file->Printf("function %s", GlobalName());
            }
            return;
        case KIND_FIELD: file->Printf("field %d", static_cast<int>(value.intValue)); return;
        case KIND_ARGSIZE: file->Printf("args %d", static_cast<int>(value.intValue)); return;
        default: break;
    }
    file->Printf("%s ", type ? type->Name() : "void");
    if (state == DEF_CONSTANT) {
        switch (Kind()) {
            case KIND_STRING:
                file->Printf("\"");
                // Bytes are read as unsigned so that those from 0x80 up compare as large numbers
                // and print as two hex digits. A tab becomes \x09, and 0x7f to 0xa0 are escaped as
                // well, which keeps a string on one line of the listing.
                for (const unsigned char* c = reinterpret_cast<const unsigned char*>(value.stringPtr); *c; c++) {
                    if ((*c >= 0x20 && *c <= 0x7e) || *c >= 0xa1) {
                        file->Printf("%c", *c);
                    } else if (*c == '\n') {
                        file->Printf("\\n");
                    } else {
                        file->Printf("\\x%.2x", *c);
                    }
                }
                file->Printf("\"");
                break;
            case KIND_VECTOR: {
                const vxVec3 v(value.floatPtr[0], value.floatPtr[1], value.floatPtr[2]);
                file->Printf("'%s'", v.ToString());
                break;
            }
            case KIND_FLOAT: file->Printf("%f", *value.floatPtr); break;
            case KIND_VIRTUALFUNCTION: file->Printf("vtable[ %d ]", static_cast<int>(value.intValue)); break;
            // These kinds print a plain 0 and leave value alone, where the default case would
            // follow it as a pointer.
            case KIND_VOID:
            case KIND_SCRIPTEVENT:
            case KIND_NAMESPACE: file->Printf("%d", 0); break;
            default: file->Printf("%d", *value.intPtr); break;
        }
    } else if (state == DEF_STACK) {
        // A stack operand shows its offset in the function's frame; a global shows its definition
        // index, the same number the checksum uses.
        file->Printf("stack[%d]", static_cast<int>(value.intValue));
    } else {
        file->Printf("global[%d]", index);
    }
}

// ---- checksum ----

unsigned int vxScriptProgram::CalculateChecksum(bool oldChecksum) const {
    // The explicit pad makes 2 + 2 + 4 + 4 + 4 + 2 + 2 = 20 bytes with no hidden gaps. Changing a
    // field here changes the checksum of an unchanged script.
    struct statementBlock_t {
        unsigned short op;
        unsigned short pad;
        int a;
        int b;
        int c;
        unsigned short line;
        unsigned short file;
    };
    static_assert(sizeof(statementBlock_t) == 20, "checksum record is 20 bytes");

    // With oldChecksum set, object calls whose flags are 1 record the index of the first zero
    // argument size found among the immediates instead of their own c operand. If there is none,
    // -1 stays, the same number a missing operand gets.
    int oldArgSize = -1;
    if (oldChecksum) {
        for (const vxScriptVarDef* def = GetDefList("<IMMEDIATE>"); def; def = def->next) {
            if (def->type && def->Kind() == KIND_ARGSIZE && def->value.intValue == 0) {
                oldArgSize = def->index;
                break;
            }
        }
    }
    vxList<statementBlock_t> block;
    block.SetNum(numStatements);
    for (int i = 0; i < numStatements; i++) {
        const vxScriptStatement& s = statements[i];
        statementBlock_t& out = block[i];
        // Cleared first because pad is hashed too but not assigned below.
        memset(&out, 0, sizeof(out));
        out.op = s.op;
        out.a = s.a ? s.a->index : -1;
        out.b = s.b ? s.b->index : -1;
        out.c = s.c ? s.c->index : -1;
        if (oldChecksum && s.op == OP_OBJECTCALL && s.flags == 1 && s.c) {
            out.c = oldArgSize;
        }
        out.line = s.line;
        out.file = s.file;
    }
    // An empty block has no element 0 to point at, so a program without statements passes null and
    // length 0.
    return MD4_BlockChecksum(numStatements ? &block[0] : nullptr, numStatements * sizeof(statementBlock_t));
}

// ---- listing ----

void vxScriptProgram::DisassembleStatement(vxFile* file, int instructionPointer) const {
    const vxScriptStatement& statement = statements[instructionPointer];
    const char* name = statement.file < fileNames.Num() ? fileNames[statement.file].c_str() : "";
    file->Printf("%20s(%d):\t%6d: %15s\t", name, statement.line, instructionPointer,
                 vxScriptOpcodes[statement.op].opname);
    if (statement.a) {
        file->Printf("\ta: ");
        statement.a->PrintInfo(file, instructionPointer);
    }
    if (statement.b) {
        file->Printf("\tb: ");
        statement.b->PrintInfo(file, instructionPointer);
    }
    if (statement.c) {
        file->Printf("\tc: ");
        statement.c->PrintInfo(file, instructionPointer);
    }
    file->Printf("\n");
}

void vxScriptProgram::Disassemble() const {
    vxFile* file = fileSystem->OpenFileByMode("script/disasm.txt", FS_WRITE);
    if (!file) {
        gameLocal->PrintWarning("Couldn't open script/disasm.txt for writing");
        return;
    }
    for (int i = 0; i < numFunctions; i++) {
        const vxScriptFunction& func = functions[i];
        // Event functions need no script body, so there is nothing to list for them.
        if (func.eventDef) {
            continue;
        }
        // Locals are whatever the frame holds beyond the parameters, temporaries included: 32 used
        // with 12 of parameters gives 20.
        file->Printf("\nfunction %s() %d stack used, %d parms, %d locals {\n", func.Name(), func.stackUsed,
                     func.paramTotal, func.stackUsed - func.paramTotal);
        for (int j = 0; j < func.numStatements; j++) {
            DisassembleStatement(file, func.firstStatement + j);
        }
        file->Printf("}\n");
    }
    fileSystem->CloseFile(file);
}

// ---- statistics ----

static int HeapSize(const vxStr& text) { return text.Allocated() > vxStr::BASE_BUFFER_SIZE ? text.Allocated() : 0; }

void vxScriptProgram::CompileStats() {
    gameLocal->Print("----- Compile stats -----\n");
    gameLocal->DeveloperPrint("Files loaded:\n");
    int stringBytes = 16;
    for (int i = 0; i < fileNames.Num(); i++) {
        gameLocal->DeveloperPrint("   %s\n", fileNames[i].c_str());
        stringBytes += 32 + 2 * HeapSize(fileNames[i]);
    }
    int functionBytes = numFunctions * 80;
    for (int i = 0; i < numFunctions; i++) {
        functionBytes += 4 * functions[i].paramSizes.NumAllocated() + HeapSize(functions[i].name);
    }
    int memused = types.Num() * 96 + defs.Num() * 32 + stringBytes;
    for (int i = 0; i < types.Num(); i++) {
        memused += types[i]->MemoryUsed();
    }
    // The arrays count at full capacity however little of them is in use, and the globals count
    // twice because globalDefaults mirrors them.
    const size_t staticData = sizeof(*this) + 2 * MAX_GLOBALS + MAX_FUNCS * sizeof(vxScriptFunction) +
                              MAX_STATEMENTS * sizeof(vxScriptStatement);
    gameLocal->Print("Memory usage:\n");
    gameLocal->Print("     Strings: %d, %d bytes\n", fileNames.Num(), stringBytes);
    gameLocal->Print("  Statements: %d, %zd bytes\n", numStatements, static_cast<size_t>(numStatements) * 20);
    gameLocal->Print("   Functions: %d, %d bytes\n", numFunctions, functionBytes);
    gameLocal->Print("   Variables: %d bytes\n", globalsUsed);
    // Global data enters this sum as the whole MAX_GLOBALS, not as the globalsUsed printed above.
    gameLocal->Print("    Mem used: %d bytes\n", memused + numStatements * 20 + numFunctions * 80 + MAX_GLOBALS);
    gameLocal->Print(" Static data: %zd bytes\n", staticData);
    gameLocal->Print("   Allocated: %d bytes\n", memused + functionBytes + static_cast<int>(staticData));
    gameLocal->Print(" Thread size: %zd bytes\n", sizeof(vxThread));
}
