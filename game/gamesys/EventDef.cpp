// Event definitions: the format check, the argument block layout and the table of names.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "game/gamesys/Event.h"

// Turns each event's format string into the layout and match data that posting, saving and loading
// work from, and keeps one table of definitions by name. The constructor checks the letters, lays
// out the argument block, then looks for an earlier definition of the same name before it lists
// itself. Definitions in other sources may be constructed in any order; this works because the
// table and its count are plain statics, already zero before the first constructor runs. Errors
// are kept as text for DefinitionError to hand out later.
static const vxEventDef* eventDefList[MAX_EVENTS];
static int numEventDefs;
static bool eventError;
static char eventErrorMsg[128];

int vxEventDef::SlotSize(char letter) {
    switch (letter) {
        case D_EVENT_INTEGER:
        case D_EVENT_FLOAT:
        case D_EVENT_ENTITY:
        case D_EVENT_ENTITY_NULL: return EVENT_SLOT_WORD;
        case D_EVENT_VECTOR: return EVENT_SLOT_VECTOR;
        case D_EVENT_STRING: return EVENT_SLOT_STRING;
        case D_EVENT_TRACE: return EVENT_SLOT_TRACE;
        default: return 0;
    }
}

// Holds one message: a later error overwrites an earlier one, and text beyond 127 characters is
// cut.
void vxEventDef::SetDefinitionError(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    vsnprintf(eventErrorMsg, sizeof(eventErrorMsg), fmt, args);
    va_end(args);
    eventError = true;
}

const char* vxEventDef::DefinitionError() { return eventError ? eventErrorMsg : nullptr; }

vxEventDef::vxEventDef(const char* command, const char* format, char returnTypeLetter)
    : name(command),
      formatspec(format ? format : ""),
      signature(1u << 8),
      returnType(returnTypeLetter),
      numArgs(0),
      argSize(0),
      argOffset(),
      eventnum(numEventDefs),
      formatValid(false),
      packedLetters(0),
      matchArgs(-1) {
    numArgs = static_cast<int>(strlen(formatspec));
    if (numArgs > D_EVENT_MAXARGS) {
        SetDefinitionError("vxEventDef::vxEventDef : Too many args for '%s' event.", name);
        return;
    }
    unsigned int floatBits = 0;
    uint64_t letters = 0;
    for (int i = 0; i < numArgs; i++) {
        int size = SlotSize(formatspec[i]);
        if (size == 0) {
            SetDefinitionError("vxEventDef::vxEventDef : Invalid arg format '%s' string for '%s' event.", formatspec,
                               name);
            return;
        }
        // For "fvs" the offsets are 0, 4 and 16 and the block is 4 + 12 + 128 = 144 bytes.
        argOffset[i] = argSize;
        argSize += size;
        if (formatspec[i] == D_EVENT_FLOAT) {
            floatBits |= 1u << i;
        }
        // Widened to 64 bits before the shift, since an eighth letter lands in bits 56 to 63.
        // "fvs" packs to 0x737666.
        letters |= static_cast<uint64_t>(static_cast<unsigned char>(formatspec[i])) << (8 * i);
    }
    // For "fvs" this is bit 0 for the float and bit 11 for three arguments, 0x801.
    signature = floatBits | (1u << (8 + numArgs));
    formatValid = true;
    packedLetters = letters;
    matchArgs = numArgs;

    for (int i = 0; i < numEventDefs; i++) {
        const vxEventDef* ev = eventDefList[i];
        if (strcmp(command, ev->name) != 0) {
            continue;
        }
        if (strcmp(formatspec, ev->formatspec) != 0) {
            SetDefinitionError("vxEvent '%s' defined twice with same name but differing format strings ('%s'!='%s').",
                               command, formatspec, ev->formatspec);
            return;
        }
        if (ev->returnType != returnType) {
            SetDefinitionError("vxEvent '%s' defined twice with same name but differing return types ('%c'!='%c').",
                               command, returnType, ev->returnType);
            return;
        }
        // An agreeing duplicate shares the first definition's number and stays out of the table,
        // so a name is listed once.
        eventnum = ev->eventnum;
        return;
    }

    if (numEventDefs >= MAX_EVENTS) {
        SetDefinitionError("numEventDefs >= MAX_EVENTS");
        return;
    }
    eventDefList[numEventDefs++] = this;
}

int vxEventDef::NumEventCommands() { return numEventDefs; }

// No range check: the number must be from 0 to NumEventCommands() - 1.
const vxEventDef* vxEventDef::GetEventCommand(int number) { return eventDefList[number]; }

const vxEventDef* vxEventDef::FindEvent(const char* name) {
    for (int i = 0; i < numEventDefs; i++) {
        if (strcmp(name, eventDefList[i]->name) == 0) {
            return eventDefList[i];
        }
    }
    return nullptr;
}
