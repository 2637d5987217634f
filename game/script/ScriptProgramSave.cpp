// The script program's save-game record. A restore recompiles the files listed and refuses
// positions and sizes outside the global area before it writes a byte.
#include "game/GameServices.h"
#include "game/SaveGame.h"
#include "game/script/ScriptProgram.h"

// A save lists at most the files a program can name; more is a damaged stream.
static const int MAX_SAVED_FILES = 0x10000;
// The record opens with its version: the script values in the globals, the threads' stacks
// and the objects hold entity references as handles. An older record opens with its file
// count instead, and its references are entity numbers, which no load can tell from handles.
static const int PROGRAM_RECORD_VERSION = -2;

void vxScriptProgram::Save(vxSaveGame* savefile) const {
    savefile->WriteInt(PROGRAM_RECORD_VERSION);
    savefile->WriteInt(fileNames.Num() - startFiles);
    for (int i = startFiles; i < fileNames.Num(); i++) {
        savefile->WriteString(fileNames[i].c_str());
    }
    for (int i = 0; i < numGlobalDefaults; i++) {
        if (globals[i] != globalDefaults[i]) {
            savefile->WriteInt(i);
            savefile->WriteByte(globals[i]);
        }
    }
    savefile->WriteInt(-1);
    savefile->WriteInt(globalsUsed);
    savefile->Write(globals + numGlobalDefaults, globalsUsed - numGlobalDefaults);
    savefile->WriteInt(static_cast<int>(CalculateChecksum(false)));
}

bool vxScriptProgram::Restore(vxRestoreGame* savefile) {
    int version;
    savefile->ReadInt(version);
    if (version != PROGRAM_RECORD_VERSION) {
        savefile->Error(
            "vxScriptProgram::Restore: a script record of another version (%d): its entity references "
            "cannot be read",
            version);
    }
    int num;
    savefile->ReadInt(num);
    if (num < 0 || num > MAX_SAVED_FILES) {
        savefile->Error("vxScriptProgram::Restore: invalid file count %d", num);
    }
    vxStr filename;
    for (int i = 0; i < num; i++) {
        savefile->ReadString(filename);
        CompileFile(filename.c_str());
    }

    for (;;) {
        int index;
        savefile->ReadInt(index);
        if (index < 0) {
            break;
        }
        if (index >= numGlobalDefaults) {
            savefile->Error("vxScriptProgram::Restore: global byte %d outside the start-up globals (%d bytes)", index,
                            numGlobalDefaults);
        }
        unsigned char value;
        savefile->ReadByte(value);
        globals[index] = value;
    }

    int used;
    savefile->ReadInt(used);
    if (used < numGlobalDefaults || used > MAX_GLOBALS) {
        savefile->Error("vxScriptProgram::Restore: globals size %d outside %d to %d bytes", used, numGlobalDefaults,
                        MAX_GLOBALS);
    }
    savefile->Read(globals + numGlobalDefaults, used - numGlobalDefaults);

    int saved;
    savefile->ReadInt(saved);
    const unsigned int checksum = CalculateChecksum(savefile->GetBuildNumber() < 1305);
    if (static_cast<unsigned int>(saved) != checksum) {
        gameLocal->PrintWarning("WARNING: Real Script checksum didn't match the one from the savegame!");
        return false;
    }
    return true;
}
