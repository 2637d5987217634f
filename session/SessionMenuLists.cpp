// The menus' lists: the save games newest first with their dates, the installed mods and the
// player skins, and the load, save, delete and describe commands on the selected save.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/System.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "renderer/Material.h"
#include "session/SaveGameHeader.h"
#include "session/SessionLocal.h"
#include "ui/UserInterface.h"

// Turns files on disk into numbered GUI state variables and reads the picked row back from the
// GUI. loadGameList links the two: UpdateLoadGameState fills it in row order, and
// HandleSaveGameMenuCommand uses the selected row as an index into it, so it must be rebuilt
// whenever the saves change, as the save and delete commands do. A save is a .save file under
// savegames/ that may have a .txt description and a .tga picture beside it. The mod and skin lists
// use numbered keys in the same way.
static const char* const BLANK_LEVEL_SHOT = "guis/assets/blankLevelShot";

static bool Is(const char* word, const char* name) { return vxStr::CompareNoCase(word, name) == 0; }

// An empty fs_game becomes null, so the file calls get either a folder name or no folder.
static const char* GameFolder() {
    const char* folder = cvarSystem->GetCVarString("fs_game");
    return folder[0] ? folder : nullptr;
}

// The extension brings its own dot: "quick" and ".txt" give "savegames/quick.txt". A name that
// still has its extension is passed with an empty one.
static vxStr SaveFile(const char* name, const char* extension) {
    vxStr path = "savegames/";
    path += name;
    path += extension;
    return path;
}

// Without a buffer, ReadFile reports the timestamp and length but hands over no contents. A
// missing file gives 0, which sorts behind later times.
static int FileTime(const char* path) {
    int timestamp = 0;
    if (fileSystem->ReadFile(path, nullptr, &timestamp) < 0) {
        return 0;
    }
    return timestamp;
}

// The description file of a listed save; false when it is missing or not three strings.
static bool ReadDescription(const char* name, vxSaveGameDescription* description) {
    void* buffer = nullptr;
    const int length = fileSystem->ReadFile(SaveFile(name, ".txt").c_str(), &buffer);
    if (length < 0 || !buffer) {
        return false;
    }
    // The result is held in a local so that the buffer is freed whether or not the text parsed.
    const bool parsed = ParseSaveGameDescription(static_cast<const char*>(buffer), length, description);
    fileSystem->FreeFile(buffer);
    return parsed;
}

// The description's first line names the save in the menu; a save made without a description
// (the menu's own and the quick save) shows its file name rather than nothing.
static vxStr DisplayName(const char* saveName) {
    vxSaveGameDescription description;
    if (ReadDescription(saveName, &description) && description.description.Length()) {
        return description.description;
    }
    return SaveGameNameFromFile(saveName);
}

// Positive when b is newer, which moves b forward: times 100 and 200 give 1 - 0 = 1. Comparing
// rather than subtracting cannot overflow.
static int NewestFirst(const vxSaveGameTime* a, const vxSaveGameTime* b) {
    return (b->time > a->time) - (b->time < a->time);
}

// Gives -1 without a GUI or for a row outside the list; with three saves, rows 0 to 2 pass. An
// unset variable reads as row 0. A result of 0 or more also proves that gui is not null, which the
// callers rely on.
static int SelectedSave(vxUserInterface* gui, int count) {
    const int index = gui ? gui->GetStateInt("loadgame_sel_0", "0") : -1;
    return index >= 0 && index < count ? index : -1;
}

// names keeps the order of the file listing and times alone is sorted, each entry's index pointing
// back into names. Files a, b, c with times 10, 30, 20 leave the indexes 1, 2, 0. Reordering names
// would break that link.
void vxSessionLocal::ListSaveGames(vxList<vxStr>& names, vxList<vxSaveGameTime>& times) {
    names.Clear();
    times.Clear();
    vxFileList* files = fileSystem->ListFiles("savegames", ".save", false, false, GameFolder());
    if (!files) {
        return;
    }
    for (int i = 0; i < files->GetNumFiles(); i++) {
        vxStr name = files->GetFile(i);
        // Read while the name still has its extension; after the strip below, this path would no
        // longer name the file.
        const int time = FileTime(SaveFile(name.c_str(), "").c_str());
        while (name.Length() && name[0] == '/') {
            name = name.c_str() + 1;
        }
        name.StripFileExtension();
        names.Append(name);
        times.Append({i, time});
    }
    fileSystem->FreeFileList(files);
    times.Sort(NewestFirst);
}

// loadGameList is rebuilt even when no GUI is active; the GUI rows are then written from the same
// order, so row and list index agree.
void vxSessionLocal::UpdateLoadGameState() {
    loadGameList.Clear();
    vxList<vxStr> names;
    vxList<vxSaveGameTime> times;
    ListSaveGames(names, times);
    for (int row = 0; row < times.Num(); row++) {
        loadGameList.Append(names[times[row].index]);
    }
    if (!activeGui) {
        return;
    }
    for (int row = 0; row < times.Num(); row++) {
        const vxStr& name = loadGameList[row];
        vxStr item = DisplayName(name.c_str());
        item += "\t";
        item += Sys_TimeStampToText(static_cast<time_t>(times[row].time));
        char key[32];
        snprintf(key, sizeof(key), "loadgame_item_%i", row);
        activeGui->SetStateString(key, item.c_str());
    }
    // Drops the row just past the end. Going from four saves to three rewrites rows 0 to 2 and
    // deletes loadgame_item_3, which would otherwise still show the old last save.
    char key[32];
    snprintf(key, sizeof(key), "loadgame_item_%i", times.Num());
    activeGui->DeleteStateVar(key);
    // A row number may stand for a different save after the rebuild, so the selection and its
    // picture are cleared.
    activeGui->SetStateString("loadgame_sel_0", "-1");
    activeGui->SetStateString("loadgame_shot", BLANK_LEVEL_SHOT);
}

// icmd already points past the command word, hence icmd - 1. True means the word was one of these
// commands, even if nothing was selected; false leaves it to the caller.
bool vxSessionLocal::HandleSaveGameMenuCommand(const vxCmdArgs& args, int& icmd) {
    const char* cmd = args.Argv(icmd - 1);
    if (Is(cmd, "loadGame")) {
        const int index = SelectedSave(activeGui, loadGameList.Num());
        if (index >= 0) {
            LoadGame(SaveGameNameFromFile(loadGameList[index].c_str()).c_str());
        }
        return true;
    }
    if (Is(cmd, "saveGame")) {
        const vxStr name = activeGui ? activeGui->GetStateString("saveGameName", "") : "";
        if (name.Length() == 0) {
            return true;
        }
        bool forced = false;
        // The optional argument is consumed by moving icmd on: for "saveGame 1" with icmd at 1,
        // forced becomes true and icmd 2.
        if (icmd < args.Argc()) {
            forced = atoi(args.Argv(icmd++)) != 0;
        }
        if (!forced) {
            // The name as this build spells it, then as earlier builds did (a save they wrote,
            // an autosave among them, still loads by the name).
            vxStr scrubbed = name;
            ScrubSaveGameFileName(scrubbed);
            for (const vxStr& fileName : {SaveGameFileName(name.c_str()), scrubbed}) {
                // Opening the file serves as the test for its existence; it is closed again
                // unread.
                vxFile* existing =
                    fileSystem->OpenFileReadDefault(SaveFile(fileName.c_str(), ".save").c_str(), true, GameFolder());
                if (!existing) {
                    continue;
                }
                fileSystem->CloseFile(existing);
                vxSaveGameDescription description;
                const bool autosave =
                    ReadDescription(fileName.c_str(), &description) && description.autosaveShot.Length() != 0;
                // Nothing is written yet: the GUI is told of the clash, and a saveGame with a
                // non-zero argument skips this check. activeGui cannot be null here, since a
                // non-empty name came from it.
                activeGui->HandleNamedEvent(autosave ? "autosaveOverwriteError" : "saveGameOverwrite");
                return true;
            }
        }
        SaveGame(name.c_str(), false, nullptr);
        UpdateLoadGameState();
        if (activeGui) {
            activeGui->StateChanged(frameTime, false);
        }
        return true;
    }
    if (Is(cmd, "deleteGame")) {
        const int index = SelectedSave(activeGui, loadGameList.Num());
        if (index >= 0) {
            const vxStr name = loadGameList[index];
            fileSystem->RemoveFile(SaveFile(name.c_str(), ".save").c_str());
            fileSystem->RemoveFile(SaveFile(name.c_str(), ".tga").c_str());
            fileSystem->RemoveFile(SaveFile(name.c_str(), ".txt").c_str());
            // Relisting comes after the removals, or the deleted save would still be in the list.
            UpdateLoadGameState();
            activeGui->StateChanged(frameTime, false);
        }
        return true;
    }
    if (Is(cmd, "updateSaveGameInfo")) {
        const int index = SelectedSave(activeGui, loadGameList.Num());
        if (index >= 0) {
            UpdateSaveGameInfo(loadGameList[index].c_str());
        }
        return true;
    }
    return false;
}

// Needs an active GUI. Without a readable description, the file name serves as both name and text,
// and the save's own .tga as picture.
void vxSessionLocal::UpdateSaveGameInfo(const char* saveName) {
    vxSaveGameDescription description;
    vxStr name = saveName;
    vxStr text = saveName;
    vxStr shot;
    if (ReadDescription(saveName, &description)) {
        name = description.description.Length() ? description.description : vxStr(saveName);
        text = description.mapTitle;
        shot = description.autosaveShot;
    }
    if (shot.Length() == 0) {
        shot = SaveFile(saveName, ".tga");
    }
    // The picture's path stays the same when a save is overwritten, so an image already loaded is
    // asked to reload.
    const vxMaterial* material = declManager->FindMaterial(shot.c_str(), false);
    if (material) {
        material->ReloadImages(false);
    }
    activeGui->SetStateString("loadgame_shot", shot.c_str());
    // The saveGame command reads this variable back as the name to save under, so colour codes
    // must not get into it.
    name.RemoveColors();
    activeGui->SetStateString("saveGameName", name.c_str());
    activeGui->SetStateString("saveGameDescription", text.c_str());

    const int time = FileTime(SaveFile(saveName, ".save").c_str());
    vxStr date = Sys_TimeStampToText(static_cast<time_t>(time));
    vxStr clock;
    // The part after the tab is copied before Truncate cuts it off. Text without a tab goes whole
    // into the date and leaves the time empty.
    const int tab = date.Find('\t');
    if (tab >= 0) {
        clock = date.c_str() + tab + 1;
        date.Truncate(tab);
    }
    activeGui->SetStateString("saveGameDate", date.c_str());
    activeGui->SetStateString("saveGameTime", clock.c_str());
}

// modsList and the GUI rows share the index i, so a selected row finds its mod. The descriptions
// are handed to the GUI before FreeModList releases them.
void vxSessionLocal::UpdateModsListState() {
    vxModList* mods = fileSystem->ListMods();
    modsList.Clear();
    if (!mods) {
        return;
    }
    char key[32];
    for (int i = 0; i < mods->GetNumMods(); i++) {
        modsList.Append(mods->GetMod(i));
        if (activeGui) {
            snprintf(key, sizeof(key), "modsList_item_%i", i);
            activeGui->SetStateString(key, mods->GetDescription(i));
        }
    }
    if (activeGui) {
        snprintf(key, sizeof(key), "modsList_item_%i", mods->GetNumMods());
        activeGui->DeleteStateVar(key);
        activeGui->SetStateString("modsList_sel_0", "-1");
    }
    fileSystem->FreeModList(mods);
}

void vxSessionLocal::UpdateSkinState() {
    if (!mainMenuGui) {
        return;
    }
    const vxStr current = cvarSystem->GetCVarString("ui_skin");
    const char* rest = cvarSystem->GetCVarString("mod_validSkins");
    int count = 0;
    // Positions count from 1, and 1 stays selected when no skin matches.
    int selected = 1;
    // A walk over "a;b;c": each cut at the next ';', the whole rest when none is left.
    while (rest && rest[0]) {
        const char* end = strchr(rest, ';');
        vxStr skin = rest;
        if (end) {
            skin.Truncate(static_cast<int>(end - rest));
        }
        // An empty entry between two separators counts as well: in "a;;b", b is number 3.
        count++;
        if (vxStr::CompareNoCase(skin.c_str(), current.c_str()) == 0) {
            selected = count;
        }
        rest = end ? end + 1 : nullptr;
    }
    char key[32];
    // Clears one key more than there are skins, then sets the selected one. For "a;b;c" with b
    // current, skin1 to skin4 become "0" and skin2 then "1". With an empty list, skin1 still ends
    // up "1".
    for (int i = 1; i <= count + 1; i++) {
        snprintf(key, sizeof(key), "skin%i", i);
        mainMenuGui->SetStateString(key, "0");
    }
    snprintf(key, sizeof(key), "skin%i", selected);
    mainMenuGui->SetStateString(key, "1");
}
