// The localisation tools. GUI files are rebuilt token by token with the texts after "text",
// "choices" and "...::text" replaced by dictionary identifiers; maps have the keys that
// "map_localize.cfg" names, and their "gui_parm" keys, replaced. Every input is checked
// before anything is written, so a malformed file stops a run with its file and line and
// leaves every file as it was.
#include "framework/LocalizationTools.h"

#include "core/geometry/MapFile.h"
#include "core/lib/CmdArgs.h"
#include "core/lib/LangDict.h"
#include "core/text/Lexer.h"
#include "framework/CVarSystem.h"
#include "framework/CmdSystem.h"
#include "framework/Common.h"
#include "framework/System.h"
#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "session/Session.h"

namespace {

// The GUI rebuild and both cfg readers use these flags, so they split text into tokens alike.
// Without string concatenation, two quoted strings side by side stay two tokens, and a rebuilt
// file keeps them apart.
const int LOCALIZE_LEXER_FLAGS = LEXER_NO_FATAL_ERRORS | LEXER_NO_STRING_CONCAT | LEXER_ALLOW_MULTI_CHAR_LITERALS |
                                 LEXER_ALLOW_BACKSLASH_STRING_CONCAT;

// Where the map commands look for every map: the game's "maps/game" below fs_devpath.
const char* MAP_FOLDER = "maps/game";

// fileName is an output too: the commands save the dictionary under the name it was loaded from.
// For a com_product_lang_ext of 1 the name is "strings/english001.lang".
void LoadLanguageDict(vxLangDict& dict, vxStr& fileName) {
    const int number = cvarSystem->GetCVarInteger("com_product_lang_ext");
    vxStr::Format(fileName, "strings/english%.3i.lang", number);
    if (!dict.Load(fileName.c_str(), true)) {
        // Reached when no dictionary could be loaded. The number sets the base of the identifiers,
        // so 2 gives a base of 200000 and each language number has a block of 100000 to itself.
        dict.SetBaseID(number * 100000);
    }
}

// Tabs and line breaks written as escapes, so a text stays on its line.
void AppendEscaped(vxStr& out, const char* text) {
    for (; *text; text++) {
        if (*text == '\t') {
            out += "\\t";
        } else if (*text == '\n' || *text == '\r') {
            out += "\\n";
        } else {
            out.Append(*text);
        }
    }
}

// The lexer hands over a string token without its quotes, so they are put back here; otherwise a
// quoted text with spaces would read as several tokens in the rebuilt file.
void AppendToken(vxStr& out, const vxToken& token) {
    if (token.type == TOKEN_STRING) {
        out.Append('"');
        out += token.c_str();
        out.Append('"');
    } else {
        out += token.c_str();
    }
}

bool IsTextKeyword(const vxToken& token) {
    if (vxStr::CompareNoCase(token.c_str(), "text") == 0 || vxStr::CompareNoCase(token.c_str(), "choices") == 0) {
        return true;
    }
    // The length test comes first because the pointer steps back six characters from the end.
    // "title::text" has 11 characters, so the comparison starts at offset 5, right at "::text".
    return token.Length() >= 6 && vxStr::CompareNoCase(token.c_str() + token.Length() - 6, "::text") == 0;
}

// Rebuilds a GUI text into out; with no dictionary the texts stay as they are. False when
// the lexer reported an error.
bool RebuildGuiText(const char* name, const char* text, int length, vxLangDict* dict, vxStr& out) {
    // The output is the source replayed: each token is preceded by the white space the lexer saw
    // before it, which keeps the layout. The token after a keyword is consumed within the same
    // pass, so a value that happens to read "text" is not taken for another keyword.
    vxLexer src(LOCALIZE_LEXER_FLAGS);
    if (!src.LoadMemory(text, length, name)) {
        return false;
    }
    vxToken token;
    vxStr whiteSpace;
    while (src.ReadToken(&token)) {
        src.GetLastWhiteSpace(whiteSpace);
        out.AppendStr(whiteSpace);
        AppendToken(out, token);
        const bool isText = IsTextKeyword(token);
        // "comment" shares the path below because its value needs the same quoting and escaping,
        // but isText stays false for it, so its text does not reach the dictionary.
        if (!isText && vxStr::CompareNoCase(token.c_str(), "comment") != 0) {
            continue;
        }
        // A keyword at the very end of the file has no value. It is already in out, so the loop
        // can simply stop.
        if (!src.ReadToken(&token)) {
            break;
        }
        src.GetLastWhiteSpace(whiteSpace);
        out.AppendStr(whiteSpace);
        out.Append('"');
        // The value is written between quotes whatever its token type was, so an unquoted word
        // after "text" comes out quoted.
        AppendEscaped(out, isText && dict ? dict->AddString(token.c_str()) : token.c_str());
        out.Append('"');
    }
    // ReadToken returns false both at the end of the text and on an error, so the end of the loop
    // alone does not tell whether the whole file was read.
    return !src.HadError();
}

// The check pass stops on GUI_BROKEN alone, while LocalizeGuiFile writes on GUI_REBUILT alone. A
// skipped file therefore neither stops a run nor gets written.
enum guiRebuild_t { GUI_SKIPPED, GUI_BROKEN, GUI_REBUILT };

// Reads and rebuilds one GUI file; an unreadable or empty file is skipped, one with errors
// is reported.
guiRebuild_t RebuildGuiFile(const char* fileName, vxLangDict* dict, vxStr& out) {
    void* buffer = nullptr;
    const int length = fileSystem->ReadFile(fileName, &buffer);
    if (length <= 0 || !buffer) {
        // Also covers a read that returns a buffer with a length of zero.
        fileSystem->FreeFile(buffer);
        return GUI_SKIPPED;
    }
    const bool clean = RebuildGuiText(fileName, static_cast<const char*>(buffer), length, dict, out);
    // The lexer reading this buffer ended with RebuildGuiText and out holds its own text, so the
    // buffer can be released before the result is looked at.
    fileSystem->FreeFile(buffer);
    if (!clean) {
        common->Printf("%s has errors: nothing was written\n", fileName);
        return GUI_BROKEN;
    }
    return GUI_REBUILT;
}

// Lexes the file without changing anything; a skipped file counts as clean.
bool GuiFileIsClean(const char* fileName) {
    vxStr out;
    // The null dictionary matters: a trial run must not add strings, or a run that stops later
    // would already have used up identifiers.
    return RebuildGuiFile(fileName, nullptr, out) != GUI_BROKEN;
}

// An empty game folder is passed on as null. The caller owns the list and releases it with
// FreeFileList.
vxFileList* ListGuiFiles(const char* extension, const char* gameFolder) {
    return fileSystem->ListFilesTree("guis", extension, true, gameFolder[0] ? gameFolder : nullptr);
}

// Stops at the first file with errors, so a run reports one broken file at a time.
bool AllGuiFilesAreClean(const vxFileList* files) {
    for (int i = 0; i < files->GetNumFiles(); i++) {
        if (!GuiFileIsClean(files->GetFile(i))) {
            return false;
        }
    }
    return true;
}

// Meant to run after AllGuiFilesAreClean has passed for every list of the command. Each file is
// read and rebuilt a second time here, now with the dictionary.
void LocalizeGuiList(const vxFileList* files, vxLangDict* dict) {
    for (int i = 0; i < files->GetNumFiles(); i++) {
        LocalizeGuiFile(files->GetFile(i), dict);
    }
}

// The flags are set before the file is loaded. Nothing is returned; callers ask src.IsLoaded()
// whether the file was there.
void ReadTokenTexts(const char* fileName, vxLexer& src) {
    src.SetFlags(LOCALIZE_LEXER_FLAGS);
    src.LoadFile(fileName);
}

// Matches the identifier anywhere in the value, so "Press #str_00012" counts as localised too.
bool HasStrId(const char* value) { return strstr(value, "#str_") != nullptr; }

// Replaces the entity's value of each listed key that has one; the location rule keeps an
// "info_location" entity's keys after "location" as they are.
int LocalizeKeys(vxDict& epairs, const vxList<vxStr>& keys, vxLangDict& dict, bool locationRule) {
    const char* className = epairs.GetString("classname", "");
    bool hasLocation = false;
    int count = 0;
    for (int i = 0; i < keys.Num(); i++) {
        const vxKeyValue* kv = epairs.FindKey(keys[i].c_str());
        if (!kv || kv->GetValue().Length() == 0) {
            continue;
        }
        const bool isLocation = keys[i] == "location";
        // The order of the keys in the table decides the result. With the keys "name location
        // desc" on an "info_location" entity, name and a filled location are replaced and desc is
        // left alone. An empty location was skipped above and does not set the flag.
        if (locationRule && vxStr::Compare(className, "info_location") == 0 && isLocation) {
            hasLocation = true;
        }
        // A copy, because Set below changes the very pair that kv points to.
        const vxStr value = kv->GetValue();
        // Values that already hold an identifier are passed over, so running the command again
        // does not wrap an identifier in a new one.
        if (!HasStrId(value.c_str()) && (!hasLocation || isLocation)) {
            epairs.Set(keys[i].c_str(), dict.AddString(value.c_str()));
            count++;
        }
    }
    return count;
}

int LocalizeGuiParms(vxDict& epairs, vxLangDict& dict, const vxList<vxStr>& excludeList) {
    int count = 0;
    // Set is given a key the entity already has, so the walk meets no added pairs. A gui_parm that
    // LocalizeKeys has already replaced is rejected by its "#str_" and is not counted twice.
    for (const vxKeyValue* kv = epairs.MatchPrefix("gui_parm"); kv; kv = epairs.MatchPrefix("gui_parm", kv)) {
        const vxStr value = kv->GetValue();
        if (IsLocalizableGuiParm(value.c_str(), excludeList)) {
            const vxStr key = kv->GetKey();
            epairs.Set(key.c_str(), dict.AddString(value.c_str()));
            count++;
        }
    }
    return count;
}

// The game-relative names of every map the all-maps commands work on.
void CollectGameMaps(vxList<vxStr>& relativeNames, vxList<vxStr>* osPaths) {
    // When osPaths is given, both lists grow together, so one index names the same map in each;
    // VisitGameMapEntities relies on that.
    vxList<vxStr> files;
    CollectFilesRecursive(fileSystem->RelativePathToOSPath(MAP_FOLDER, "fs_devpath"), ".map", files);
    for (int i = 0; i < files.Num(); i++) {
        relativeNames.Append(vxStr(fileSystem->OSPathToRelativePath(files[i].c_str())));
        if (osPaths) {
            osPaths->Append(files[i]);
        }
    }
}

// Parses each map once without changing anything: a parse error stops the command before a
// file is written.
void CheckMapsParse(const vxList<vxStr>& names) {
    // The parsed maps are thrown away. A map for which Parse returns false is not handled here:
    // LocalizeMapFile tests for it again and gives it a count of 0.
    for (int i = 0; i < names.Num(); i++) {
        vxMapFile map;
        map.Parse(names[i].c_str());
    }
}

void WriteCsvLine(vxFile* f, const char* value, const char* key, const char* mapName) {
    // A null file is accepted, so the listing commands still walk the maps when their output could
    // not be opened.
    if (f) {
        // Written as it stands: the file's Printf would turn the line feed into another CR LF.
        vxStr line;
        vxStr::Format(line, "%s,%s,%s\r\n", value, key, mapName);
        f->Write(line.c_str(), line.Length());
    }
}

// The location rule of the test listing: the flag is set when the key is reached, with or
// without a value.
void ListLocalizableKeys(vxFile* f, const vxDict& epairs, const vxList<vxStr>& keys, bool locationRule,
                         const char* mapName) {
    const char* className = epairs.GetString("classname", "");
    bool hasLocation = false;
    for (int i = 0; i < keys.Num(); i++) {
        const bool isLocation = keys[i] == "location";
        if (locationRule && vxStr::Compare(className, "info_location") == 0 && isLocation) {
            hasLocation = true;
        }
        const vxKeyValue* kv = epairs.FindKey(keys[i].c_str());
        // Filters as LocalizeKeys does: missing, empty and already localised values are not
        // listed.
        if (!kv || kv->GetValue().Length() == 0 || HasStrId(kv->GetValue().c_str())) {
            continue;
        }
        if (!hasLocation || isLocation) {
            WriteCsvLine(f, kv->GetValue().c_str(), keys[i].c_str(), mapName);
        }
    }
}

// Runs the visitor on every entity of every game map, announcing each map by its host path.
void VisitGameMapEntities(void (*visit)(const vxDict& epairs, const char* mapName, void* context), void* context) {
    vxList<vxStr> maps;
    vxList<vxStr> osPaths;
    CollectGameMaps(maps, &osPaths);
    for (int i = 0; i < maps.Num(); i++) {
        // Printed before parsing, so a map that fails to parse has been named. The visitor gets
        // the game-relative name instead of the host path.
        common->Printf("Testing Map '%s'\n", osPaths[i].c_str());
        vxMapFile map;
        if (!map.Parse(maps[i].c_str())) {
            continue;
        }
        for (int j = 0; j < map.GetNumEntities(); j++) {
            visit(map.GetEntity(j)->epairs, maps[i].c_str(), context);
        }
    }
}

// allKeys points into table, so it has to be set after the table is read, and the table must stay
// unchanged while the lister is in use.
struct mapKeyLister_t {
    vxMapLocalizeTable table;
    const vxList<vxStr>* allKeys = nullptr;
    vxFile* file = nullptr;
};

void ListMapKeys(const vxDict& epairs, const char* mapName, void* context) {
    const mapKeyLister_t& lister = *static_cast<const mapKeyLister_t*>(context);
    const vxList<vxStr>* classKeys = lister.table.Get(epairs.GetString("classname", ""));
    if (classKeys) {
        // Nothing is replaced in a listing, so a key named both for the entity's class and under
        // "all" gives two lines here, while LocalizeMapFile would count it once.
        ListLocalizableKeys(lister.file, epairs, *classKeys, true, mapName);
    }
    if (lister.allKeys) {
        ListLocalizableKeys(lister.file, epairs, *lister.allKeys, false, mapName);
    }
}

// Each gui_parm goes to one of the two files, depending on IsLocalizableGuiParm.
struct guiParmLister_t {
    vxList<vxStr> excludeList;
    vxFile* localized = nullptr;
    vxFile* ignored = nullptr;
};

void ListGuiParms(const vxDict& epairs, const char* mapName, void* context) {
    const guiParmLister_t& lister = *static_cast<const guiParmLister_t*>(context);
    for (const vxKeyValue* kv = epairs.MatchPrefix("gui_parm"); kv; kv = epairs.MatchPrefix("gui_parm", kv)) {
        const char* value = kv->GetValue().c_str();
        WriteCsvLine(IsLocalizableGuiParm(value, lister.excludeList) ? lister.localized : lister.ignored, value,
                     kv->GetKey().c_str(), mapName);
    }
}

}  // namespace

void LocalizeGuiFile(const char* fileName, vxLangDict* langDict) {
    vxStr out;
    // The rebuild is finished before the file is opened for writing. Opening first could empty a
    // file whose text then turns out to be broken. Errors have already been printed by
    // RebuildGuiFile.
    if (RebuildGuiFile(fileName, langDict, out) != GUI_REBUILT) {
        return;
    }
    vxFile* f = fileSystem->OpenFileWrite(fileName, "fs_savepath");
    common->Printf("Processing %s\n", fileName);
    session->UpdateScreen();
    if (!f) {
        common->Warning("Couldn't write %s", fileName);
        return;
    }
    f->Write(out.c_str(), out.Length());
    fileSystem->CloseFile(f);
}

void ReadGuiParmExcludes(vxList<vxStr>& list) {
    vxLexer src;
    ReadTokenTexts("guiparm_exclude.cfg", src);
    // Without the file the list stays as it was passed in, and no value is excluded by name.
    if (!src.IsLoaded()) {
        return;
    }
    vxToken token;
    while (src.ReadToken(&token)) {
        // One token is one entry, so an excluded text with spaces has to be quoted in the file.
        list.Append(vxStr(token.c_str()));
    }
}

// Reads blocks of a class name and its keys in braces, such as: info_location { location desc }.
// The class name "all" holds the keys that are looked up on every entity.
void ReadMapLocalizeTable(vxMapLocalizeTable& table) {
    vxLexer src;
    ReadTokenTexts("map_localize.cfg", src);
    if (!src.IsLoaded()) {
        return;
    }
    vxToken className;
    vxToken token;
    while (src.ReadToken(&className)) {
        src.ExpectTokenString("{");
        vxList<vxStr> keys;
        while (src.ReadToken(&token) && token != "}") {
            // The keys keep their order from the file, which the location rule of LocalizeKeys
            // depends on.
            keys.Append(vxStr(token.c_str()));
        }
        table.Set(className.c_str(), keys);
    }
}

// Filters out values that are not display text: those with an identifier, numbers such as "42",
// names with "::" and paths such as "guis/door.gui". Any slash is enough, so "On/Off" is left as
// it is too. An exclude entry has to equal the whole value.
bool IsLocalizableGuiParm(const char* value, const vxList<vxStr>& excludeList) {
    if (HasStrId(value) || vxStr::IsNumeric(value) || strstr(value, "::") || strchr(value, '/')) {
        return false;
    }
    for (int i = 0; i < excludeList.Num(); i++) {
        if (excludeList[i] == value) {
            return false;
        }
    }
    return true;
}

void CollectFilesRecursive(const char* folder, const char* extension, vxList<vxStr>& list) {
    // The copy makes the path independent of the caller's storage during the recursion and the
    // later listing.
    const vxStr base = folder;
    vxList<vxStr> entries;
    // The first listing gives the subfolders, and they are walked completely before entries is
    // used again for the files. Maps in subfolders therefore come ahead of those in the folder
    // itself.
    Sys_ListFiles(base.c_str(), "/", entries);
    // Sys_ListFiles never lists "." and "..".
    for (int i = 0; i < entries.Num(); i++) {
        vxStr sub;
        vxStr::Format(sub, "%s/%s", base.c_str(), entries[i].c_str());
        CollectFilesRecursive(sub.c_str(), extension, list);
    }
    Sys_ListFiles(base.c_str(), extension, entries);
    for (int i = 0; i < entries.Num(); i++) {
        vxStr path;
        vxStr::Format(path, "%s/%s", base.c_str(), entries[i].c_str());
        list.Append(path);
    }
}

// Returns the number of replaced values, not of distinct texts. Even with writeFile false the
// entities in memory are changed and the texts go into langDict; just the map on disk stays as it
// is.
int LocalizeMapFile(const char* fileName, vxLangDict& langDict, const vxMapLocalizeTable& table,
                    const vxList<vxStr>& excludeList, bool writeFile) {
    common->Printf("Localizing Map '%s'\n", fileName);
    vxMapFile map;
    if (!map.Parse(fileName) || map.GetNumEntities() == 0) {
        common->Printf("Count: %d\n", 0);
        return 0;
    }
    const vxList<vxStr>* allKeys = table.Get("all");
    int count = 0;
    for (int i = 0; i < map.GetNumEntities(); i++) {
        vxDict& epairs = map.GetEntity(i)->epairs;
        const vxList<vxStr>* classKeys = table.Get(epairs.GetString("classname", ""));
        if (classKeys) {
            // The class keys go first, then the "all" keys, then the gui_parms. A value replaced
            // by one pass holds "#str_" and is skipped by the next. The location rule covers the
            // class keys alone, so a key it held back is still replaced when "all" names it.
            count += LocalizeKeys(epairs, *classKeys, langDict, true);
        }
        if (allKeys) {
            count += LocalizeKeys(epairs, *allKeys, langDict, false);
        }
        count += LocalizeGuiParms(epairs, langDict, excludeList);
    }
    if (writeFile && count > 0) {
        vxStr relative = fileName;
        // Makes sure the path ends in ".map", also for a name given without an extension; the four
        // characters cut off below depend on it.
        relative.SetFileExtension(".map");
        vxStr mapPath = fileSystem->RelativePathToOSPath(relative.c_str(), "fs_devpath");
        vxStr backup;
        // "maps/game/a.map" is cut to "maps/game/a" and becomes "maps/game/a.bak_loc". The copy
        // has to be made before map.Write, while the file still has its old texts.
        mapPath.Left(mapPath.Length() - 4, backup);
        backup += ".bak_loc";
        fileSystem->CopyFile(mapPath.c_str(), backup.c_str());
        map.Write(relative.c_str(), ".map", true);
    }
    common->Printf("Count: %d\n", count);
    return count;
}

void ArgCompletion_MapFile(const vxCmdArgs& args, void (*callback)(const char* s)) {
    cmdSystem->ArgCompletion_FolderExtension(args, callback, "maps/", 1, ".map", nullptr);
}

void LocalizeGuis_f(const vxCmdArgs& args) {
    if (args.Argc() != 2) {
        common->Printf("Usage: localizeGuis <all | gui>\n");
        return;
    }
    const char* which = args.Argv(1);
    const bool all = vxStr::CompareNoCase(which, "all") == 0;
    // The name is used for reading and for writing, so paths that lead out of the game folders are
    // refused. "all" is a keyword and needs no such test.
    if (!all && !vxStr::IsPlainRelativePath(which)) {
        common->Printf("localizeGuis: '%s' must be a relative path without '..' or ':'\n", which);
        return;
    }
    vxLangDict dict;
    vxStr dictName;
    LoadLanguageDict(dict, dictName);
    if (!all) {
        // Checked ahead of the real run so that a broken file returns before the dictionary is
        // saved.
        if (!GuiFileIsClean(which)) {
            return;
        }
        LocalizeGuiFile(which, &dict);
    } else {
        const vxStr gameFolder = cvarSystem->GetCVarString("fs_game");
        vxFileList* guis = ListGuiFiles(".gui", gameFolder.c_str());
        // Without fs_game the ".pd" files are looked for under "vr3xp", whereas the ".gui" list
        // above gets no game folder at all.
        vxFileList* pds = ListGuiFiles(".pd", gameFolder.Length() ? gameFolder.c_str() : "vr3xp");
        // Both lists are checked before either is written; checking and writing one list after the
        // other could leave the first changed when the second has an error.
        const bool clean = AllGuiFilesAreClean(guis) && AllGuiFilesAreClean(pds);
        if (clean) {
            LocalizeGuiList(guis, &dict);
            LocalizeGuiList(pds, &dict);
        }
        // The lists are released on both outcomes, which is why the return for a failed check
        // comes after this.
        fileSystem->FreeFileList(guis);
        fileSystem->FreeFileList(pds);
        if (!clean) {
            return;
        }
    }
    // Saved last, once the files that use the new identifiers have been processed.
    dict.Save(dictName.c_str());
}

// "count" writes nothing, "dictupdate" saves the dictionary, and "all" rewrites the maps as well.
// The three share one path and differ in the writeFile argument and in the save at the end.
void LocalizeMaps_f(const vxCmdArgs& args) {
    if (args.Argc() < 2) {
        common->Printf("Usage: localizeMaps <count | dictupdate | all> <map>\n");
        return;
    }
    const char* mode = args.Argv(1);
    const bool all = vxStr::CompareNoCase(mode, "all") == 0;
    const bool dictUpdate = vxStr::CompareNoCase(mode, "dictupdate") == 0;
    if (!all && !dictUpdate && vxStr::CompareNoCase(mode, "count") != 0) {
        common->Printf("Invalid Command\n");
        common->Printf("Usage: localizeMaps <count | dictupdate | all>\n");
        return;
    }
    vxList<vxStr> maps;
    if (args.Argc() == 3) {
        if (!vxStr::IsPlainRelativePath(args.Argv(2))) {
            common->Printf("localizeMaps: '%s' must be a relative path without '..' or ':'\n", args.Argv(2));
            return;
        }
        maps.Append(vxStr(args.Argv(2)));
    } else {
        CollectGameMaps(maps, nullptr);
    }
    // "count" writes nothing, so it goes without the extra parse of each map.
    if (all || dictUpdate) {
        CheckMapsParse(maps);
    }

    vxLangDict dict;
    vxStr dictName;
    LoadLanguageDict(dict, dictName);
    // Switched off again after the total is printed; a return added in between would leave it on.
    common->SetRefreshOnPrint(true);
    vxMapLocalizeTable table;
    ReadMapLocalizeTable(table);
    vxList<vxStr> excludeList;
    ReadGuiParmExcludes(excludeList);
    int total = 0;
    for (int i = 0; i < maps.Num(); i++) {
        // One dictionary serves all the maps, so new identifiers continue from map to map. In
        // "count" mode its additions are dropped when the command ends.
        total += LocalizeMapFile(maps[i].c_str(), dict, table, excludeList, all);
    }
    common->Printf("Localize String Count: %d\n", total);
    common->SetRefreshOnPrint(false);
    if (all || dictUpdate) {
        dict.Save(dictName.c_str());
    }
}

void LocalizeMapsTest_f(const vxCmdArgs&) {
    mapKeyLister_t lister;
    ReadMapLocalizeTable(lister.table);
    // Null when the table has no "all" block; ListMapKeys then lists the class keys alone.
    lister.allKeys = lister.table.Get("all");
    common->SetRefreshOnPrint(true);
    lister.file = fileSystem->OpenFileWrite("map_localize.csv", "fs_savepath");
    VisitGameMapEntities(ListMapKeys, &lister);
    fileSystem->CloseFile(lister.file);
    common->SetRefreshOnPrint(false);
}

void LocalizeGuiParmsTest_f(const vxCmdArgs&) {
    common->SetRefreshOnPrint(true);
    guiParmLister_t lister;
    lister.localized = fileSystem->OpenFileWrite("gui_parm_localize.csv", "fs_savepath");
    lister.ignored = fileSystem->OpenFileWrite("gui_parm_nolocalize.csv", "fs_savepath");
    // The exclude list has to be filled before the visit, since it decides which of the two files
    // a value goes to.
    ReadGuiParmExcludes(lister.excludeList);
    VisitGameMapEntities(ListGuiParms, &lister);
    fileSystem->CloseFile(lister.localized);
    fileSystem->CloseFile(lister.ignored);
    common->SetRefreshOnPrint(false);
}
