// View notes: a note typed over the running map, recorded with the view position by the game's
// "recordViewNotes", with a numbered screenshot of the view beside it.
#include <cstdio>
#include <cstring>

#include "core/lib/CmdArgs.h"
#include "core/lib/Lib.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/decls/DeclEntityDef.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "renderer/RenderSystem.h"
#include "session/SessionLocal.h"
#include "ui/ListGUI.h"
#include "ui/UserInterface.h"

// The people an extended note can be addressed to, then nobody.
static const char* const noteAddressees[] = {
    "Aino", "Bram", "Cleo", "Dario", "Edda",  "Femi", "Gus",  "Hana",  "Ilya", "Jonas", "Kira",   "Luca",
    "Mira", "Nils", "Oona", "Pavel", "Quinn", "Rosa", "Sven", "Tilde", "Ugo",  "Vera",  "Nobody",
};

// Starting number when none can be read back: with no number file, or one shorter than four bytes,
// the first note starts at 1000.
static const int DEFAULT_NOTE_NUMBER = 1000;
// One file holds the running number, in the save folder: read and written at the same place,
// so the numbers go on from note to note.
static const char* const NOTE_NUMBER_FILE = "viewnotes/notenumber.dat";

// Falls back to the default without a warning, since a save folder that has had no note yet has no
// such file.
static int ReadNoteNumber() {
    int number = DEFAULT_NOTE_NUMBER;
    vxFile* f = fileSystem->OpenFileRead(NOTE_NUMBER_FILE, FS_SEARCH_FOLDERS, nullptr, false, nullptr);
    if (f) {
        int stored = 0;
        if (f->Read(&stored, 4) == 4) {
            // The file holds the number in little-endian order, matching WriteNoteNumber, so it
            // reads the same on a host of either byte order.
            number = LittleInt32(stored);
        }
        fileSystem->CloseFile(f);
    }
    return number;
}

// A failure only warns: the note itself is already recorded by then, but the next one will start
// from the old number again.
static void WriteNoteNumber(int number) {
    vxFile* f = fileSystem->OpenFileWrite(NOTE_NUMBER_FILE, "fs_savepath");
    if (!f) {
        common->Warning("could not write the view-note number to %s", NOTE_NUMBER_FILE);
        return;
    }
    const int stored = LittleInt32(number);
    f->Write(&stored, 4);
    fileSystem->CloseFile(f);
}

// Only opens the note window. The text is handled later by HandleNoteCommands, which reads back
// the "note", "notefile" and "extended" values set here, so these names must match on both sides.
void vxSessionLocal::TakeNotes(const char* author, bool extended) {
    if (!mapSpawned) {
        common->Printf("No map loaded!\n");
        return;
    }
    takeNotesGui =
        userInterfaceManager->FindGui(extended ? "guis/takeNotes2.gui" : "guis/takeNotes.gui", true, false, true);
    if (!takeNotesGui) {
        return;
    }
    if (extended) {
        vxListGUI* people = userInterfaceManager->AllocListGUI();
        people->Config(takeNotesGui, "person");
        for (const char* name : noteAddressees) {
            people->Push(name);
        }
        // The list object can go now: NoteFolders takes the names from the GUI's own
        // "person_item_" values.
        userInterfaceManager->FreeListGUI(people);
    }
    // Must come before the lines below, which reach the window through activeGui.
    SetGUI(takeNotesGui, nullptr);
    activeGui->SetStateString("note", "");
    activeGui->SetStateString("notefile", author);
    activeGui->SetStateBool("extended", extended);
    activeGui->Activate(true, frameTime);
}

static vxStr Joined(const char* a, const char* b, const char* c = "") {
    vxStr text = a;
    text += b;
    text += c;
    return text;
}

// The folders a note goes to: one per chosen addressee for an extended note, else the map's.
static void NoteFolders(vxUserInterface* gui, const char* mapName, bool extended, const char* severityFolder,
                        vxList<vxStr>& folders) {
    vxStr map = mapName;
    // A plain note has one folder: map "game/alpha" gives "viewnotes/maps/game/alpha". The
    // severity plays no part here.
    if (!extended) {
        map.StripFileExtension();
        folders.Append(Joined("viewnotes/maps/", map.c_str()));
        return;
    }
    vxStr folder = "viewnotes/";
    folder += severityFolder;
    // The map's declaration, if found, supplies the folder name through its "devname"; otherwise
    // the map name without its extension is used.
    const vxDecl* def = declManager->FindType(DECL_ENTITYDEF, mapName, false);
    if (def) {
        folder += static_cast<const vxDeclEntityDef*>(def)->keyValues.GetString("devname");
    } else {
        map.StripFileExtension();
        folder += map.c_str();
    }
    const int selections = gui->GetStateInt("person_numsel", "0");
    for (int i = 0; i < selections; i++) {
        char key[32];
        snprintf(key, sizeof(key), "person_sel_%i", i);
        // Two lookups per addressee: the selection gives a row and the row gives the name. With
        // person_sel_0 = 4, the name is read from person_item_4, "Edda" in the list TakeNotes
        // filled.
        const int row = gui->GetStateInt(key, "0");
        snprintf(key, sizeof(key), "person_item_%i", row);
        folders.Append(Joined(folder.c_str(), "/", gui->GetStateString(key, "Nobody")));
    }
    // Keeps the list from being empty, so a note addressed to nobody is still recorded once.
    if (selections <= 0) {
        folders.Append(Joined(folder.c_str(), "/Nobody"));
    }
}

// Clears activeGui before looking at the command, so any command ends the window, while the local
// pointer keeps its values readable. Only "note" with a map running goes on to record something.
void vxSessionLocal::HandleNoteCommands(const char* command) {
    vxUserInterface* gui = activeGui;
    activeGui = nullptr;
    if (vxStr::CompareNoCase(command, "note") != 0 || !mapSpawned || !gui) {
        return;
    }
    int noteNumber = ReadNoteNumber();
    vxStr author = gui->GetStateString("notefile", "");
    if (author.Length() == 0) {
        author = cvarSystem->GetCVarString("ui_name");
    }
    const bool extended = gui->GetStateInt("extended", "0") != 0;
    // Only 1 selects the wish list; a missing or different value counts as must-fix.
    const char* severityFolder = gui->GetStateInt("severity", "0") == 1 ? "WishList_Viewnotes/" : "MustFix_Viewnotes/";
    vxList<vxStr> folders;
    NoteFolders(gui, mapSpawnData.serverInfo.GetString("si_map"), extended, severityFolder, folders);

    // The console setting is remembered and put back at the end. An early return added between the
    // two would leave printing switched off.
    const bool noPrint = cvarSystem->GetCVarBool("con_noPrint");
    cvarSystem->SetCVarBool("con_noPrint", true);
    const vxStr note = gui->GetStateString("note", "");
    for (int i = 0; i < folders.Num(); i++) {
        vxStr path = Joined(folders[i].c_str(), "/", author.c_str());
        vxStr shotFile;
        R_ScreenshotFileName(noteNumber, path.c_str(), shotFile);
        // The command gets the bare shot name, without folder or extension, while the screenshot
        // below needs the full shotFile.
        vxStr shot = shotFile;
        shot.StripPath();
        shot.StripFileExtension();
        // An extended note is recorded under one path per severity, whoever it is addressed to;
        // only its shot goes to the addressee's folder.
        if (extended) {
            path = Joined(severityFolder, "viewNotes");
        }
        // The texts go as arguments: a quote or a line break in the note stays in the note.
        vxCmdArgs args;
        args.AppendArg("recordViewNotes");
        args.AppendArg(path.c_str());
        args.AppendArg(shot.c_str());
        args.AppendArg(note.c_str());
        // The order matters: the command is run first, then the screen is redrawn, then the shot
        // is taken, so the picture shows a frame drawn after the command ran and with activeGui
        // already null.
        cmdSystem->BufferCommandArgs(EXEC_NOW, args);
        cmdSystem->ExecuteCommandBuffer();
        UpdateScreen(true);
        renderSystem->TakeScreenshot(renderSystem->GetScreenWidth(), renderSystem->GetScreenHeight(), shotFile.c_str(),
                                     1, nullptr);
    }
    // Stored once, after the last folder, so the next note starts one past the number this one
    // ended with.
    WriteNoteNumber(noteNumber + 1);
    cmdSystem->BufferCommandText(EXEC_NOW, "closeViewNotes\n");
    cvarSystem->SetCVarBool("con_noPrint", noPrint);
}

// Without an argument the author is empty, and HandleNoteCommands then uses "ui_name".
void Session_TakeViewNotes_f(const vxCmdArgs& args) {
    sessionLocal.TakeNotes(args.Argc() > 1 ? args.Argv(1) : "", false);
}

void Session_TakeViewNotes2_f(const vxCmdArgs& args) {
    sessionLocal.TakeNotes(args.Argc() > 1 ? args.Argv(1) : "", true);
}
