// Saving and loading single-player games: the session's header, the game's data, the shot and
// the description, and the "saveGame" and "loadGame" commands.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/lib/LangDict.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/Console.h"
#include "framework/UsercmdGen.h"
#include "framework/decls/DeclEntityDef.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "game/Game.h"
#include "renderer/RenderSystem.h"
#include "session/SaveGameHeader.h"
#include "session/SessionLocal.h"
#include "sound/SoundSystem.h"
#include "sound/SoundWorld.h"

// Saving needs this much room on the save folder's drive, in megabytes.
static const int MIN_SAVE_FREE_MB = 25;
static const int SHOT_WIDTH = 320;
static const int SHOT_HEIGHT = 240;

static const char* Lang(const char* id) {
    vxLangDict* dict = common->GetLanguageDict();
    return dict ? dict->GetString(id) : id;
}

// Longer file names are refused by some hosts (255 bytes with the extension).
static const int MAX_SAVE_FILE_NAME = 200;

static vxStr SaveFolderPath(const vxStr& fileName, const char* extension) {
    vxStr path = "savegames/";
    path += fileName.c_str();
    path += extension;
    return path;
}

// "savegames/" and the save's file name with the extension.
static vxStr SaveGamePath(const char* saveName, const char* extension) {
    return SaveFolderPath(SaveGameFileName(saveName), extension);
}

// Where earlier builds wrote a save of this name: the scrubbed name, and before dots became
// '_', the name cut at its last dot.
static vxStr ScrubbedSaveGamePath(const char* saveName) {
    vxStr name = saveName;
    ScrubSaveGameFileName(name);
    return SaveFolderPath(name, ".save");
}

static vxStr EarlierSaveGamePath(const char* saveName) {
    vxStr name = saveName;
    name.RemoveColors();
    name.StripFileExtension();
    return ScrubbedSaveGamePath(name.c_str());
}

vxStr SessionMapTitle(const char* mapName) {
    const vxDecl* decl = declManager ? declManager->FindType(DECL_MAPDEF, mapName, false) : nullptr;
    if (!decl) {
        return mapName;
    }
    const vxDeclEntityDef* mapDef = static_cast<const vxDeclEntityDef*>(decl);
    return Lang(mapDef->keyValues.GetString("name", mapName));
}

vxStr SessionAutosaveName(const char* mapName) {
    char text[512];
    snprintf(text, sizeof(text), "^3AutoSave:^0 %s", SessionMapTitle(mapName).c_str());
    return text;
}

// The megabytes free to this user on the file system that will hold the folder: a save folder
// not made yet (a fresh one before its first save) is measured at its nearest existing parent.
// 0 for no path, or when the drive cannot be asked, so a save is refused rather than written blind.
int SessionDriveFreeMegabytes(const char* path) {
    if (!path || !path[0]) {
        return 0;
    }
    std::error_code error;
    std::filesystem::path folder(path);
    while (!folder.empty() && !std::filesystem::exists(folder, error)) {
        folder = folder.has_relative_path() ? folder.parent_path() : std::filesystem::path();
    }
    if (folder.empty()) {
        folder = std::filesystem::path(path).is_relative() ? "." : "";
    }
    const std::filesystem::space_info space = std::filesystem::space(folder, error);
    if (error) {
        return 0;
    }
    const uintmax_t megabytes = space.available / (1024 * 1024);
    return megabytes > static_cast<uintmax_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(megabytes);
}

int vxSessionLocal::SaveDriveFreeMegabytes() const {
    const char* savePath = cvarSystem->GetCVarString("fs_savepath");
    return driveFreeSpace ? driveFreeSpace(savePath) : SessionDriveFreeMegabytes(savePath);
}

bool vxSessionLocal::SaveGame(const char* saveName, bool autosave, const char* description) {
    const vxStr fileName = SaveGameFileName(saveName);
    if (fileName.Length() == 0) {
        common->Printf("A save needs a name.\n");
        return false;
    }
    if (fileName.Length() > MAX_SAVE_FILE_NAME) {
        common->Printf("The save name '%s' is too long.\n", saveName);
        return false;
    }
    if (!mapSpawned) {
        common->Printf("Not playing a game.\n");
        return false;
    }
    if (IsMultiplayer()) {
        common->Printf("Can't save during net play.\n");
        return false;
    }
    const vxDict* player = game->GetClientPersistentDict(0);
    if ((player ? player->GetInt("health", "0") : 0) <= 0) {
        MessageBox(MSGBOX_OK, Lang("#str_04311"), Lang("#str_04312"), true);
        common->Printf("You must be alive to save the game\n");
        return false;
    }
    if (SaveDriveFreeMegabytes() < MIN_SAVE_FREE_MB) {
        MessageBox(MSGBOX_OK, Lang("#str_04313"), Lang("#str_04314"), true);
        common->Printf("Not enough drive space to save the game\n");
        return false;
    }
    if (!game->CanSaveGame()) {
        return false;
    }
    vxSoundWorld* pausedWorld = soundSystem->GetPlayingSoundWorld();
    if (pausedWorld) {
        pausedWorld->Pause();
        soundSystem->SetPlayingSoundWorld(nullptr);
    }
    const bool saved = WriteSaveGameFiles(saveName, autosave, description);
    if (pausedWorld) {
        soundSystem->SetPlayingSoundWorld(pausedWorld);
        pausedWorld->UnPause();
    }
    if (saved) {
        syncNextGameFrame = true;
    }
    return saved;
}

// The save and its description are written whole into memory, then each replaces its old file
// only when it reached the disk complete, so a failed write keeps the old save.
bool vxSessionLocal::WriteSaveGameFiles(const char* saveName, bool autosave, const char* description) {
    const vxStr savePath = SaveGamePath(saveName, ".save");
    vxStr shotPath = savePath;
    shotPath.SetFileExtension(".tga");
    vxStr descriptionPath = savePath;
    descriptionPath.SetFileExtension(".txt");

    vxSaveGameHeader header;
    header.gameVersion = SAVEGAME_GAME_VERSION;
    header.version = SAVEGAME_VERSION;
    header.mapName = mapSpawnData.serverInfo.GetString("si_map");
    for (int i = 0; i < SAVEGAME_CLIENTS; i++) {
        const vxDict* persistent = game->GetClientPersistentDict(i);
        mapSpawnData.persistentInfo[i] = persistent ? *persistent : vxDict();
        header.persistent[i] = mapSpawnData.persistentInfo[i];
    }
    vxFile_Memory saveFile(savePath.c_str());
    if (!WriteSaveGameHeader(&saveFile, header)) {
        common->Warning("Failed to open save file '%s'\n", savePath.c_str());
        return false;
    }
    game->WriteSaveGame(&saveFile);
    if (FS_WriteMemoryFile(saveFile, savePath.c_str(), "fs_savepath") < 0) {
        common->Warning("Failed to write save file '%s': the old save is kept\n", savePath.c_str());
        return false;
    }

    if (!autosave) {
        // Forced: a window of another shape than 4:3 would scale the crop (360 x 240 at 720 x 480).
        renderSystem->CropRenderSize(SHOT_WIDTH, SHOT_HEIGHT, false, true);
        game->DrawClientView(0);
        renderSystem->CaptureRenderToFile(shotPath.c_str(), true);
        renderSystem->UnCrop();
    }

    vxSaveGameDescription lines;
    lines.description = description ? description : "";
    lines.mapTitle = SessionMapTitle(header.mapName.c_str());
    if (autosave) {
        vxStr base = header.mapName;
        base.StripPath();
        base.StripFileExtension();
        lines.autosaveShot = "guis/assets/autosave/";
        lines.autosaveShot += base.c_str();
    }
    const vxStr text = FormatSaveGameDescription(lines);
    if (fileSystem->WriteFile(descriptionPath.c_str(), text.c_str(), text.Length(), "fs_savepath") != text.Length()) {
        common->Warning("Failed to open description file '%s'\n", descriptionPath.c_str());
        return false;
    }
    return true;
}

void vxSessionLocal::CloseSaveGameFile() {
    loadingSaveGame = false;
    if (saveGameFile) {
        fileSystem->CloseFile(saveGameFile);
        saveGameFile = nullptr;
    }
}

bool vxSessionLocal::LoadGame(const char* saveName) {
    if (IsMultiplayer()) {
        common->Printf("Can't load during net play.\n");
        return false;
    }
    StopBox();
    vxStr path = SaveGamePath(saveName, ".save");
    const char* gameDir = cvarSystem->GetCVarString("fs_game");
    saveGameFile = fileSystem->OpenFileRead(path.c_str(), FS_SEARCH_FOLDERS | FS_SEARCH_ARCHIVES, nullptr, true,
                                            gameDir[0] ? gameDir : nullptr);
    // A file name given for its save name (as completion offers them) finds its file too.
    const vxStr spelled = SaveGameNameFromFile(saveName) != saveName ? SaveFolderPath(saveName, ".save") : path;
    const vxStr earlierPaths[] = {spelled, ScrubbedSaveGamePath(saveName), EarlierSaveGamePath(saveName)};
    for (const vxStr& earlierPath : earlierPaths) {
        if (saveGameFile || earlierPath == path) {
            continue;
        }
        saveGameFile = fileSystem->OpenFileRead(earlierPath.c_str(), FS_SEARCH_FOLDERS | FS_SEARCH_ARCHIVES, nullptr,
                                                true, gameDir[0] ? gameDir : nullptr);
        if (saveGameFile) {
            common->Printf("no %s: loading %s, where earlier builds saved that name\n", path.c_str(),
                           earlierPath.c_str());
            path = earlierPath;
        }
    }
    if (!saveGameFile) {
        common->Warning("Couldn't open savegame file %s", path.c_str());
        return false;
    }
    loadingSaveGame = true;
    // However the load ends, the save is closed on the way out: an error inside the map start
    // stops the session past the closes below, and a save left open leaked and was read again as
    // a save being loaded by the next map start.
    struct vxSaveFileCloser {
        vxSessionLocal* session;
        ~vxSaveFileCloser() { session->CloseSaveGameFile(); }
    } closer{this};
    vxSaveGameHeader header;
    if (!ReadSaveGameVersionText(saveGameFile, &header.gameVersion) ||
        strcmp(header.gameVersion.c_str(), SAVEGAME_GAME_VERSION) != 0 ||
        !ReadSaveGameHeaderRest(saveGameFile, &header)) {
        common->Warning("Attempted to load an invalid savegame: %s", path.c_str());
        CloseSaveGameFile();
        return false;
    }
    saveGameVersion = header.version;
    for (int i = 0; i < SAVEGAME_CLIENTS; i++) {
        mapSpawnData.persistentInfo[i] = header.persistent[i];
    }
    if (saveGameVersion != SAVEGAME_VERSION && saveGameVersion != SAVEGAME_OLDEST_VERSION) {
        common->Warning("Savegame Version mismatch: aborting loadgame and starting level with persistent data");
        CloseSaveGameFile();
    }
    common->DeveloperPrintf("loading a v%d savegame\n", saveGameVersion);
    if (header.mapName.Length()) {
        mapSpawnData.serverInfo.Clear();
        mapSpawnData.serverInfo = *cvarSystem->MoveCVarsToDict(CVF_SERVERINFO);
        mapSpawnData.serverInfo.Set("si_gameType", "singleplayer");
        mapSpawnData.serverInfo.Set("si_map", header.mapName.c_str());
        mapSpawnData.syncedCVars.Clear();
        mapSpawnData.syncedCVars = *cvarSystem->MoveCVarsToDict(CVF_NETWORKSYNC);
        mapSpawnData.spawnUsercmds[0] = usercmdGen->TicCmd(latchedTic);
        mapSpawnData.spawnUsercmds[0].buttons = 0;
        vxSessionStartMap(this, false);
        SetGUI(nullptr, nullptr);
    }
    if (loadingSaveGame) {
        CloseSaveGameFile();
    }
    return true;
}

// The command's save name: a file name as completion offers it ("run.save") names the save
// the file holds, so the extension is no part of the name.
static vxStr SaveNameOfArgument(const vxCmdArgs& args) {
    vxStr name = args.Argc() < 2 ? "" : args.Argv(1);
    const int extension = name.Length() - 5;
    if (extension >= 0 && vxStr::CompareNoCase(name.c_str() + extension, ".save") == 0) {
        name.Truncate(extension);
    }
    return name;
}

// No name, an empty one or "quick" is the quick save; any other name is a save of its own.
static bool NamesQuickSave(const vxStr& name) {
    return name.Length() == 0 || vxStr::CompareNoCase(name.c_str(), "quick") == 0;
}

void Session_SaveGame_f(const vxCmdArgs& args) {
    const vxStr argument = SaveNameOfArgument(args);
    if (NamesQuickSave(argument)) {
        const vxStr name = Lang("#str_07178");
        if (sessionLocal.SaveGame(name.c_str(), false, nullptr)) {
            common->Printf("%s\n", name.c_str());
        }
        return;
    }
    const char* name = argument.c_str();
    if (!sessionLocal.SaveGame(name, false, nullptr)) {
        return;
    }
    const vxStr fileName = SaveGameFileName(name);
    if (fileName == name) {
        common->Printf("Saved %s\n", name);
    } else {
        common->Printf("Saved %s as %s\n", name, SaveFolderPath(fileName, ".save").c_str());
    }
}

void Session_LoadGame_f(const vxCmdArgs& args) {
    console->Close();
    const vxStr argument = SaveNameOfArgument(args);
    sessionLocal.LoadGame(NamesQuickSave(argument) ? Lang("#str_07178") : argument.c_str());
}

void ArgCompletion_SaveGame(const vxCmdArgs& args, void (*callback)(const char* s)) {
    cmdSystem->ArgCompletion_FolderExtension(args, callback, "savegames/", 1, ".save", nullptr);
}
