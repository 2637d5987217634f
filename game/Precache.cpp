// Media precaching from spawn arguments, and the batch script a release build writes to turn
// the game's sounds into OGG Vorbis.
#include "game/GameServices.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "collision/CollisionModel.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "renderer/ModelManager.h"
#include "sound/SoundCache.h"
#include "sound/SoundShader.h"
#include "ui/UserInterface.h"

namespace {

// The tools that load no media.
const int NO_PRECACHE_TOOLS = EDITOR_RADIANT | 0x800;

// False while the cvar system does not exist yet, so an early call behaves like an ordinary run.
bool MakingBuild() { return cvarSystem && cvarSystem->GetCVarBool("com_makingBuild"); }

// Ignores case and accepts a key equal to the prefix as well as a longer one: "model" matches
// "model", "Model" and "model_detail". An empty prefix would match every key.
bool StartsWith(const vxStr& key, const char* prefix) {
    return vxStr::CompareNoCaseN(key.c_str(), prefix, static_cast<int>(strlen(prefix))) == 0;
}

// Looks the decl up for the effect of the lookup; the result is dropped. makeDefault is handed on,
// so a caller can choose whether a missing name may be answered with a default decl.
void FindDecl(declType_t type, const char* name, bool makeDefault = true) {
    if (declManager) {
        declManager->FindType(type, name, makeDefault);
    }
}

// Whether the list holds the name exactly.
bool Holds(const vxList<vxStr>& list, const vxStr& name) {
    // A linear search, so building a list through AppendUnique takes time that grows with the
    // square of its length. That is bearable for a script written once per build.
    for (int i = 0; i < list.Num(); i++) {
        if (list[i] == name) {
            return true;
        }
    }
    return false;
}

// Keeps first-seen order, which is the order the names later get in the batch script.
void AppendUnique(vxList<vxStr>& list, const vxStr& name) {
    if (!Holds(list, name)) {
        list.Append(name);
    }
}

// The caller passes the length of the table by hand, so it has to change together with the table.
bool ContainsAny(const vxStr& name, const char* const* texts, int count) {
    for (int i = 0; i < count; i++) {
        if (name.Find(texts[i], false) >= 0) {
            return true;
        }
    }
    return false;
}

// Bytes of a file, read without its data; 0 when it cannot be read.
int FileSize(const char* name) {
    // Null buffers ask the file system for the length alone. A missing file system counts as -1,
    // and anything not above zero is reported as 0, so the kB totals never shrink.
    const int size = fileSystem ? fileSystem->ReadFile(name, nullptr, nullptr) : -1;
    return size > 0 ? size : 0;
}

// A model name may mean a model decl or a model file. The decl is tried first and without a
// default, since a default made here would hide the fact that the name is a file and stop it from
// being loaded below.
void PrecacheModel(const char* name) {
    if (declManager) {
        declManager->MediaPrint("Precaching model %s\n", name);
    }
    if (declManager && declManager->FindType(DECL_MODELDEF, name, false)) {
        return;
    }
    // A plain file is wanted twice, once to be drawn and once to be collided with, so both
    // managers are asked for it.
    if (renderModelManager) {
        renderModelManager->FindModel(name);
    }
    if (collisionModelManager) {
        collisionModelManager->LoadModel(name, true);
    }
}

void PrecacheGui(const char* name) {
    if (declManager) {
        declManager->MediaPrint("Precaching gui %s\n", name);
    }
    if (!userInterfaceManager) {
        return;
    }
    // The gui is allocated just to have its file loaded and is given back at once; no instance is
    // kept.
    vxUserInterface* gui = userInterfaceManager->Alloc();
    if (gui) {
        gui->InitFromFile(name);
        userInterfaceManager->DeAlloc(gui);
    }
}

// Accepts keys such as "gui", "gui2" or "gui_top". The keys starting with "gui_parm" and the two
// exact names share the prefix but are turned down here, so their values are not loaded as gui
// files.
bool IsPrecachedGuiKey(const vxStr& key) {
    return StartsWith(key, "gui") && vxStr::CompareNoCase(key.c_str(), "gui_noninteractive") != 0 &&
           !StartsWith(key, "gui_parm") && vxStr::CompareNoCase(key.c_str(), "gui_inventory") != 0;
}

// The particle system of a "smoke" value: the text before its first "-", unless that is first.
vxStr SmokeParticleName(const vxStr& value) {
    // With "puff-0.25" the dash is at 4 and the result is "puff". Without a dash Find gives a
    // negative index, and with a leading dash it gives 0; both keep the whole value rather than an
    // empty name.
    const int dash = value.Find('-');
    return dash > 0 ? value.Mid(0, dash) : value;
}

// A shader's sound file by index, lead-ins first; read from its samples' names so that the game
// needs no more of the sound library than its headers.
const char* SoundFile(const vxSoundShader* shader, int index) {
    // With 2 lead-ins and 3 entries, index 1 is the second lead-in and index 3 becomes 1 after the
    // subtraction, the second entry. Index 5 becomes 3, which is past the entries, and gives an
    // empty string, as a null sample does.
    if (index < shader->numLeadins) {
        return shader->leadins[index] ? shader->leadins[index]->name.c_str() : "";
    }
    index -= shader->numLeadins;
    return index < shader->numEntries && shader->entries[index] ? shader->entries[index]->name.c_str() : "";
}

}  // namespace

// Takes the spawn arguments of one entity, or null as the signal that collecting is over and the
// batch script can be written. Outside a build a null dictionary does nothing.
void vxGameLocal::PrecacheDictMedia(const vxDict* dict) {
    if (editorFlags & NO_PRECACHE_TOOLS) {
        return;
    }
    if (!dict) {
        if (MakingBuild()) {
            WriteSoundConversionScript();
        }
        return;
    }
    // Shaking sounds depend on the entity's own "s_shakes" value, which the script writer cannot
    // get from the sound shaders later, so they are noted while the arguments are at hand.
    if (MakingBuild()) {
        CollectShakeSounds(*dict);
    }
    PrecacheKeys(*dict);
}

// Walks the arguments once per kind of media, choosing by key name and skipping empty values,
// since an empty value names nothing to load. One key can match just one of the exact tests but
// several prefixes are open ended, so a new key name should be checked against them.
void vxGameLocal::PrecacheKeys(const vxDict& dict) {
    for (int i = 0; i < dict.GetNumKeyVals(); i++) {
        const vxKeyValue* kv = dict.GetKeyVal(i);
        if (kv->GetValue().Length() && StartsWith(kv->GetKey(), "model")) {
            PrecacheModel(kv->GetValue().c_str());
        }
    }
    if (const vxKeyValue* kv = dict.FindKey("s_shader")) {
        if (kv->GetValue().Length()) {
            FindDecl(DECL_SOUND, kv->GetValue().c_str());
        }
    }
    PrecachePrefix(dict, "snd", DECL_SOUND, true);
    // Walks all pairs rather than using MatchPrefix because the gui test has exceptions a prefix
    // cannot express.
    for (int i = 0; i < dict.GetNumKeyVals(); i++) {
        const vxKeyValue* kv = dict.GetKeyVal(i);
        if (kv->GetValue().Length() && IsPrecachedGuiKey(kv->GetKey())) {
            PrecacheGui(kv->GetValue().c_str());
        }
    }
    if (const vxKeyValue* kv = dict.FindKey("texture")) {
        if (kv->GetValue().Length()) {
            FindDecl(DECL_MATERIAL, kv->GetValue().c_str());
        }
    }
    PrecachePrefix(dict, "mtr", DECL_MATERIAL, true);
    PrecachePrefix(dict, "inv_icon", DECL_MATERIAL, true);
    PrecacheTeleportFx(dict);
    for (const vxKeyValue* kv = dict.MatchPrefix("fx"); kv; kv = dict.MatchPrefix("fx", kv)) {
        if (kv->GetValue().Length()) {
            if (declManager) {
                declManager->MediaPrint("Precaching fx %s\n", kv->GetValue().c_str());
            }
            FindDecl(DECL_FX, kv->GetValue().c_str());
        }
    }
    for (const vxKeyValue* kv = dict.MatchPrefix("smoke"); kv; kv = dict.MatchPrefix("smoke", kv)) {
        if (kv->GetValue().Length()) {
            FindDecl(DECL_PARTICLE, SmokeParticleName(kv->GetValue()).c_str());
        }
    }
    for (const vxKeyValue* kv = dict.MatchPrefix("skin"); kv; kv = dict.MatchPrefix("skin", kv)) {
        if (kv->GetValue().Length()) {
            if (declManager) {
                declManager->MediaPrint("Precaching skin %s\n", kv->GetValue().c_str());
            }
            FindDecl(DECL_SKIN, kv->GetValue().c_str());
        }
    }
    // Names another entity definition. It is looked up for the effect of the lookup, with false as
    // the second argument, and the dictionary it returns is not used here.
    for (const vxKeyValue* kv = dict.MatchPrefix("def"); kv; kv = dict.MatchPrefix("def", kv)) {
        if (kv->GetValue().Length()) {
            LookupEntityDefDict(kv->GetValue().c_str(), false);
        }
    }
    // These three kinds pass false for makeDefault, unlike the sounds and materials above, so a
    // wrong name does not ask for a default decl.
    PrecachePrefix(dict, "pda_name", DECL_PDA, false);
    PrecachePrefix(dict, "video", DECL_VIDEO, false);
    PrecachePrefix(dict, "audio", DECL_AUDIO, false);
}

// MatchPrefix is given the previous match to continue from, so every key with the prefix is
// visited, for instance "snd_open" and then "snd_close". The type arrives as an int and is cast
// back to the decl type here.
void vxGameLocal::PrecachePrefix(const vxDict& dict, const char* prefix, int type, bool makeDefault) {
    for (const vxKeyValue* kv = dict.MatchPrefix(prefix); kv; kv = dict.MatchPrefix(prefix, kv)) {
        if (kv->GetValue().Length()) {
            FindDecl(static_cast<declType_t>(type), kv->GetValue().c_str(), makeDefault);
        }
    }
}

// Turns the first non-empty "teleport" value into an effect name and stops there; later matching
// keys are not read. The value "2" gives "fx/teleporter2.fx", while "0" or text without a leading
// number makes atoi return 0 and gives "fx/teleporter.fx".
void vxGameLocal::PrecacheTeleportFx(const vxDict& dict) {
    for (const vxKeyValue* kv = dict.MatchPrefix("teleport"); kv; kv = dict.MatchPrefix("teleport", kv)) {
        if (!kv->GetValue().Length()) {
            continue;
        }
        const int n = atoi(kv->GetValue().c_str());
        char name[64];
        if (n) {
            snprintf(name, sizeof(name), "fx/teleporter%i.fx", n);
        } else {
            snprintf(name, sizeof(name), "fx/teleporter.fx");
        }
        FindDecl(DECL_FX, name);
        return;
    }
}

// Adds every sound file of the entity's shader to shakeSounds when the entity sets a non-zero
// "s_shakes". The list is a member because it grows over many dictionaries before the script is
// written.
void vxGameLocal::CollectShakeSounds(const vxDict& dict) {
    const vxKeyValue* kv = dict.FindKey("s_shader");
    if (!kv || dict.GetFloat("s_shakes", "0") == 0.0f || !declManager) {
        return;
    }
    const vxSoundShader* shader = declManager->FindSoundShader(kv->GetValue().c_str(), true);
    if (!shader) {
        return;
    }
    for (int i = 0; i < shader->GetNumSounds(); i++) {
        vxStr name = SoundFile(shader, i);
        // Slashes are unified before the comparison, so one file spelled both ways is listed once.
        name.BackSlashesToSlashes();
        AppendUnique(shakeSounds, name);
    }
}

// Puts one file in one of three groups, tested in this order: shaking, weapon, to be converted. A
// shader's own shake value wins over the name, and a file already among the shaking sounds is
// dropped before it reaches the conversion list.
void vxGameLocal::SortSoundFile(const char* fileName, float shakes, vxList<vxStr>& weaponSounds,
                                vxList<vxStr>& convertSounds) {
    // A path holding one of these is never treated as a weapon sound, even if a weapon word is in
    // it. "sound/vo/gun_talk.wav" contains "gun" but also "/vo/", so it goes on to the conversion
    // list.
    static const char* const keptFolders[] = {"/vo/", "/combat_chatter/", "/beamballcarnage/", "/powerworks/",
                                              "/homingcube/energize_01.wav"};
    static const char* const weaponWords[] = {"weapon", "gun", "bullet", "beamball", "plasma"};
    vxStr name = fileName;
    name.BackSlashesToSlashes();
    if (shakes != 0.0f) {
        AppendUnique(shakeSounds, name);
        return;
    }
    if (!ContainsAny(name, keptFolders, 5) && ContainsAny(name, weaponWords, 5)) {
        AppendUnique(weaponSounds, name);
        return;
    }
    // The file may have been collected earlier from an entity's shake setting although this shader
    // does not shake, so the list is searched again by path here.
    for (int i = 0; i < shakeSounds.Num(); i++) {
        if (vxStr::ComparePath(shakeSounds[i].c_str(), name.c_str()) == 0) {
            return;
        }
    }
    AppendUnique(convertSounds, name);
}

// Refuses names holding a quote, which would end the quoted argument, a character the batch
// interpreter treats specially, or a line break, which would start a new command.
bool vxGameLocal::SafeBatchName(const char* name) { return strpbrk(name, "\"&%|<>^\r\n") == nullptr; }

// Sorts the files of all sound shaders in use into groups, then writes them out. The groups are
// complete before the file is opened, because each section ends with a total.
void vxGameLocal::WriteSoundConversionScript() {
    vxList<vxStr> weaponSounds;
    vxList<vxStr> convertSounds;
    const int numShaders = declManager ? declManager->GetNumDecls(DECL_SOUND) : 0;
    for (int i = 0; i < numShaders; i++) {
        const vxDecl* decl = declManager->DeclByIndex(DECL_SOUND, i, false);
        // Shaders never referenced, or standing in as defaults, name no sound the game needs. The
        // decl is fetched with false for this test and fetched again with true only if it is kept.
        if (!decl || !decl->EverReferenced() || decl->GetState() == DEFAULTED) {
            continue;
        }
        const vxSoundShader* shader = static_cast<const vxSoundShader*>(declManager->DeclByIndex(DECL_SOUND, i, true));
        for (int j = 0; j < shader->GetNumSounds(); j++) {
            SortSoundFile(SoundFile(shader, j), shader->GetParms()->shakes, weaponSounds, convertSounds);
        }
    }
    vxFile* file = fileSystem ? fileSystem->OpenFileWrite("makeogg.bat", "fs_savepath") : nullptr;
    if (!file) {
        vxLib::Warning("Couldn't open makeogg.bat");
        return;
    }
    WriteSoundConversionLines(file, weaponSounds, convertSounds);
    fileSystem->CloseFile(file);
    // Emptied after a script is written, so the next one starts from newly collected shaking
    // sounds.
    shakeSounds.Clear();
}

void vxGameLocal::WriteSoundConversionLines(vxFile* file, const vxList<vxStr>& weaponSounds,
                                            const vxList<vxStr>& convertSounds) {
    // Shaking and weapon sounds are only listed with their sizes. The encode and delete lines
    // below are written for the conversion list alone.
    WriteSoundEchoLines(file, shakeSounds, "shake");
    WriteSoundEchoLines(file, weaponSounds, "weapon");
    int total = 0;
    for (int i = 0; i < convertSounds.Num(); i++) {
        if (!SafeBatchName(convertSounds[i].c_str())) {
            PrintWarning("makeogg.bat: left out '%s': a batch line cannot hold it safely", convertSounds[i].c_str());
            // A name that is left out adds neither lines nor bytes, so the total matches what the
            // script converts.
            continue;
        }
        // The size is asked with forward slashes, as the game names files; the backslashes are put
        // in afterwards on a copy, for the batch lines.
        total += FileSize(convertSounds[i].c_str());
        vxStr path = convertSounds[i];
        path.Replace("/", "\\");
        file->Printf("w:\\vorn\\ogg\\oggenc -q 0 \"c:\\vorn\\base\\%s\"\n", path.c_str());
        // Has to follow the encoder's line, as it removes the encoder's input.
        file->Printf("del \"c:\\vorn\\base\\%s\"\n", path.c_str());
    }
    file->Printf("\n\necho %d kB in OGG sounds\n\n\n", total >> 10);
}

void vxGameLocal::WriteSoundEchoLines(vxFile* file, const vxList<vxStr>& names, const char* kind) {
    int total = 0;
    for (int i = 0; i < names.Num(); i++) {
        if (!SafeBatchName(names[i].c_str())) {
            PrintWarning("makeogg.bat: left out '%s': a batch line cannot hold it safely", names[i].c_str());
            continue;
        }
        const int size = FileSize(names[i].c_str());
        // Bytes are summed and shifted once at the end, so rounding does not pile up: two files of
        // 1536 bytes are listed as 1 kB each but total 3 kB.
        total += size;
        vxStr path = names[i];
        path.Replace("/", "\\");
        file->Printf("echo \"%s\" (%d kB)\n", path.c_str(), size >> 10);
    }
    file->Printf("echo %d kB in %s sounds\n\n\n", total >> 10, kind);
}
