// Model anims and their frame commands: the anim record, the parse of one command after
// "frame <n>", and the firing of the commands of a range of frames.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "core/text/Lexer.h"
#include "game/GameServices.h"
#include "game/anim/Anim.h"
#include "game/anim/AnimLocal.h"
#include "game/entities/Entity.h"
#include "game/gamesys/Event.h"
#include "game/items/EntityFx.h"
#include "game/script/ScriptProgram.h"
#include "sound/SoundShader.h"

// Keeps each anim's frame commands as one flat list ordered by frame, with a lookup entry per
// frame giving its first command and their number. Parse turns one definition line into a command
// and inserts it at the end of its frame's run; Execute later walks a range of frames and hands
// each command to FireCommand. Kinds whose work is a single event are driven by tables, while the
// others have a case in ParseArguments and one in FireCommand, which must agree on what is stored
// in string and in the union. The names here follow the order of vxFrameCommandType, because a
// kind's value is its index. Parse errors share one static text buffer.
const char* const frameCommandNames[FC_NUM_KINDS] = {"call",
                                                     "object_call",
                                                     "event",
                                                     "sound",
                                                     "sound_voice",
                                                     "sound_voice2",
                                                     "sound_body",
                                                     "sound_body2",
                                                     "sound_body3",
                                                     "sound_weapon",
                                                     "sound_item",
                                                     "sound_global",
                                                     "sound_chatter",
                                                     "skin",
                                                     "trigger",
                                                     "triggerSmokeParticle",
                                                     "melee",
                                                     "direct_damage",
                                                     "attack_begin",
                                                     "attack_end",
                                                     "muzzle_flash",
                                                     "create_missile",
                                                     "launch_missile",
                                                     "fire_missile_at_target",
                                                     "footstep",
                                                     "leftfoot",
                                                     "rightfoot",
                                                     "enableEyeFocus",
                                                     "disableEyeFocus",
                                                     "fx",
                                                     "disableGravity",
                                                     "enableGravity",
                                                     "jump",
                                                     "enableClip",
                                                     "disableClip",
                                                     "enableWalkIK",
                                                     "disableWalkIK",
                                                     "enableLegIK",
                                                     "disableLegIK",
                                                     "recordDemo",
                                                     "aviGame",
                                                     "fire_weapon",
                                                     "startAutoMelee",
                                                     "stopAutoMelee",
                                                     "startKick",
                                                     "stopKick",
                                                     "weapon_call"};

namespace {

// Sound kinds: the sound channel and shader flags each plays with.
struct vxSoundKind {
    int channel;
    int flags;
};
const int SSF_GLOBAL = 8;
// Indexed by kind minus FC_SOUND, so the entries follow the enum from FC_SOUND to
// FC_SOUND_CHATTER. For example sound_global is entry 8 and plays on channel 0 with SSF_GLOBAL,
// while sound_chatter is entry 9 and shares channel 1 with sound_voice.
const vxSoundKind soundKinds[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0},          {4, 0},
                                  {5, 0}, {6, 0}, {7, 0}, {0, SSF_GLOBAL}, {1, 0}};

// Relies on the sound kinds being contiguous in the enum; a kind put between them would count as a
// sound and shift the entries of soundKinds.
bool IsSoundKind(int type) { return type >= FC_SOUND && type <= FC_SOUND_CHATTER; }

// Kinds that only process one event without arguments, and that event's name.
struct vxPlainEvent {
    int type;
    const char* event;
};
// Being listed here also decides parsing: Parse reads no arguments for these kinds, and string
// stays null. A kind that needs an argument must not be in this table.
const vxPlainEvent plainEvents[] = {{FC_ENDATTACK, "attackEnd"},
                                    {FC_FOOTSTEP, "footstep"},
                                    {FC_LEFTFOOT, "leftFoot"},
                                    {FC_RIGHTFOOT, "rightFoot"},
                                    {FC_ENABLE_EYE_FOCUS, "enableEyeFocus"},
                                    {FC_DISABLE_EYE_FOCUS, "disableEyeFocus"},
                                    {FC_DISABLE_GRAVITY, "disableGravity"},
                                    {FC_ENABLE_GRAVITY, "enableGravity"},
                                    {FC_JUMP, "<jumpframe>"},
                                    {FC_ENABLE_CLIP, "enableClip"},
                                    {FC_DISABLE_CLIP, "disableClip"},
                                    {FC_ENABLE_WALK_IK, "EnableWalkIK"},
                                    {FC_DISABLE_WALK_IK, "DisableWalkIK"},
                                    {FC_FIRE_WEAPON, "fireWeapon"},
                                    {FC_STOP_AUTO_MELEE, "stopAutoMelee"},
                                    {FC_STOP_KICK, "stopKick"}};

// Kinds that process one event with the stored name, and that event's name.
const vxPlainEvent nameEvents[] = {{FC_TRIGGER_SMOKE_PARTICLE, "triggerParticles"},
                                   {FC_MELEE, "attackMelee"},
                                   {FC_BEGINATTACK, "attackBegin"},
                                   {FC_MUZZLEFLASH, "muzzleFlash"},
                                   {FC_CREATEMISSILE, "createMissile"},
                                   {FC_LAUNCHMISSILE, "attackMissile"}};

// Serves as both test and lookup: null means that the kind is not in the table and must be handled
// some other way.
const char* EventOf(const vxPlainEvent* table, int count, int type) {
    for (int i = 0; i < count; i++) {
        if (table[i].type == type) {
            return table[i].event;
        }
    }
    return nullptr;
}

// Shared by the error paths that format a message, so a returned text is overwritten by the next
// one and has to be printed or copied before another parse.
char errorText[1024];

// The signal number scripts wait on for a trigger.
const int TRIGGER_SIGNAL = 2;

// fmt must hold exactly one %s for arg; a message longer than the buffer is cut and still
// terminated.
const char* ErrorText(const char* fmt, const char* arg) {
    snprintf(errorText, sizeof(errorText), fmt, arg);
    return errorText;
}

const char* UnexpectedEndOfLine() { return "Unexpected end of line"; }

}  // namespace

// A console name from a declaration may carry ";" or quotes that would run other commands:
// only plain path characters, no "..".
bool IsSafeConsoleName(const char* name) {
    // An empty name is refused here, since the loop below would let it through.
    if (name[0] == '\0' || strstr(name, "..") != nullptr) {
        return false;
    }
    for (const char* p = name; *p; p++) {
        const char c = *p;
        // A whitelist, so spaces, quotes, semicolons, colons, backslashes and bytes beyond ASCII
        // are all refused. "demos/run_1" passes, while "a;quit" stops at the semicolon.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                           c == '/' || c == '.' || c == '-';
        if (!plain) {
            return false;
        }
    }
    return true;
}

vxModelAnim::vxModelAnim() : modelDef(nullptr), md5anims{}, numAnims(0), frameLookup(1), frameCommands(16), flags{} {}

// Copies an anim for another definition: the md5 anims are shared by reference count, the command
// texts are duplicated, and the flags and lookup are taken over as they are.
vxModelAnim::vxModelAnim(const vxDeclModelDef* owner, const vxModelAnim& other)
    : modelDef(owner),
      md5anims{},
      numAnims(other.numAnims),
      name(other.name),
      realname(other.realname),
      frameLookup(other.frameLookup),
      frameCommands(other.frameCommands),
      flags(other.flags) {
    for (int i = 0; i < numAnims; i++) {
        md5anims[i] = other.md5anims[i];
        // The destructor drops one reference for each synced anim, so the copy has to take its
        // own.
        md5anims[i]->IncreaseRefs();
    }
    // The list copy above duplicated only the pointers. Without a new string for each command,
    // both anims would delete the same text.
    for (int i = 0; i < frameCommands.Num(); i++) {
        if (frameCommands[i].string) {
            frameCommands[i].string = new vxStr(*frameCommands[i].string);
        }
    }
}

vxModelAnim::~vxModelAnim() {
    for (int i = 0; i < numAnims; i++) {
        md5anims[i]->DecreaseRefs();
    }
    FreeCommands();
}

// The list holds plain pointers and does not delete the texts itself, so they go first. Both lists
// are emptied together because the lookup entries are positions in the command list; an empty
// lookup also makes the next Parse build a new one.
void vxModelAnim::FreeCommands() {
    for (int i = 0; i < frameCommands.Num(); i++) {
        delete frameCommands[i].string;
    }
    frameLookup.Clear();
    frameCommands.Clear();
}

// Starts the anim over with new sources. Flags and frame commands are dropped, so they have to be
// set and parsed after this call, not before.
void vxModelAnim::Assign(const vxDeclModelDef* owner, const char* fullName, const char* shortName, int count,
                         const vxMD5Anim* const* anims) {
    for (int i = 0; i < numAnims; i++) {
        md5anims[i]->DecreaseRefs();
        // Clearing matters when the count shrinks: going from three anims to one must leave slots
        // 1 and 2 null, as SourceAnim would otherwise hand out pointers whose references were
        // given back.
        md5anims[i] = nullptr;
    }
    VX_ASSERT(count >= 0 && count <= ANIM_MaxSyncedAnims);
    numAnims = count;
    for (int i = 0; i < count; i++) {
        md5anims[i] = anims[i];
        md5anims[i]->IncreaseRefs();
    }
    modelDef = owner;
    realname = fullName;
    name = shortName;
    flags = vxAnimFlags{};
    FreeCommands();
}

// The index is checked against the array and not against the number of anims in use; slots beyond
// that number are null, so they give null all the same.
const vxMD5Anim* vxModelAnim::SourceAnim(int index) const {
    if (!md5anims[0] || index < 0 || index >= ANIM_MaxSyncedAnims) {
        return nullptr;
    }
    return md5anims[index];
}

// On a bad index pos is still written, as zero, so a caller that ignores the result reads no stale
// value.
bool vxModelAnim::OriginAt(vxVec3& pos, int index, int time, int cycles) const {
    if (index < 0 || index >= numAnims || !md5anims[index]) {
        pos.Zero();
        return false;
    }
    pos = md5anims[index]->GetOrigin(time, cycles);
    return true;
}

bool vxModelAnim::OriginRotationAt(vxQuat& rotation, int index, int time, int cycles) const {
    if (index < 0 || index >= numAnims || !md5anims[index]) {
        // The identity rotation, so that a failed call turns nothing.
        rotation = vxQuat(0.0f, 0.0f, 0.0f, 1.0f);
        return false;
    }
    rotation = md5anims[index]->GetOriginRotation(time, cycles);
    return true;
}

// Scans frames in order and, within a frame, commands in the order they were parsed. The command
// handed back points into the anim's own list, so it holds only until commands are added or freed.
int vxModelAnim::FrameOfCommand(int kind, const vxFrameCommand** command) const {
    // Cleared up front so that both ways of finding nothing leave the caller with null.
    if (command) {
        *command = nullptr;
    }
    if (frameCommands.Num() == 0) {
        return -1;
    }
    for (int frame = 0; frame < frameLookup.Num(); frame++) {
        const vxFrameLookup& lookup = frameLookup[frame];
        for (int i = 0; i < lookup.num; i++) {
            const vxFrameCommand& fc = frameCommands[lookup.firstCommand + i];
            if (fc.type == kind) {
                if (command) {
                    *command = &fc;
                }
                return frame;
            }
        }
    }
    return -1;
}

namespace {

// Reads the arguments of a command that has some by kind into fc; null or the error text.
const char* ParseArguments(vxFrameCommand& fc, const vxDeclModelDef& modelDef, vxLexer& lex) {
    vxToken token;
    const int type = fc.type;
    // Stores the text in fc and leaves it in token as well, so the cases below can go on checking
    // token. If a later check fails, Parse deletes the string.
    auto needString = [&]() -> bool {
        if (!lex.ReadTokenOnLine(&token)) {
            return false;
        }
        fc.string = new vxStr(token);
        return true;
    };
    // Checks at parse time that the entityDef exists but keeps only its name, which is what the
    // event receives on firing.
    auto needEntityDef = [&](const char* error) -> const char* {
        if (!needString()) {
            return UnexpectedEndOfLine();
        }
        if (!gameLocal->FindEntityDefDict(token.c_str(), false)) {
            return ErrorText(error, token.c_str());
        }
        return nullptr;
    };
    // Keeps both the joint's name, in string, and its number, in index. Which of them is used
    // depends on the kind.
    auto needJoint = [&]() -> const char* {
        if (!needString()) {
            return UnexpectedEndOfLine();
        }
        const vxJointInfo* info = modelDef.JointInfoByName(token.c_str());
        if (!info) {
            return ErrorText("Joint '%s' not found", token.c_str());
        }
        fc.index = info->num;
        return nullptr;
    };

    if (IsSoundKind(type)) {
        if (!lex.ReadTokenOnLine(&token)) {
            return UnexpectedEndOfLine();
        }
        // A "snd_" word is a key resolved on the entity when the command fires, so the same anim
        // can sound different on each entity. Any other word names a shader and is resolved now.
        // FireSound tells the two apart by whether string is null.
        if (vxStr::CompareN(token.c_str(), "snd_", 4) == 0) {
            fc.string = new vxStr(token);
            return nullptr;
        }
        fc.soundShader = declManager->FindSoundShader(token.c_str());
        // A missing sound only warns and the command is kept, unlike a missing function, skin or
        // joint, which rejects the command.
        if (fc.soundShader && fc.soundShader->GetState() == DEFAULTED) {
            gameLocal->PrintWarning("Sound '%s' not found", token.c_str());
        }
        return nullptr;
    }
    switch (type) {
        case FC_SCRIPTFUNCTION: {
            if (!lex.ReadTokenOnLine(&token)) {
                return UnexpectedEndOfLine();
            }
            // Without a loaded script program no function can be found, so the command is rejected
            // like one with an unknown name.
            fc.function = gameLocal->program ? gameLocal->program->FindFunction(token.c_str()) : nullptr;
            if (!fc.function) {
                return ErrorText("Function '%s' not found", token.c_str());
            }
            return nullptr;
        }
        case FC_SCRIPTFUNCTIONOBJECT:
        case FC_WEAPON_CALL:
        case FC_TRIGGER:
        case FC_TRIGGER_SMOKE_PARTICLE: return needString() ? nullptr : UnexpectedEndOfLine();
        case FC_EVENTFUNCTION: {
            if (!needString()) {
                return UnexpectedEndOfLine();
            }
            const vxEventDef* ev = vxEventDef::FindEvent(token.c_str());
            if (!ev) {
                return ErrorText("Event '%s' not found", token.c_str());
            }
            // FireCommand sends this event with no arguments, so one that expects some is turned
            // away here.
            if (ev->GetNumArgs() != 0) {
                return ErrorText("Event '%s' has arguments", token.c_str());
            }
            return nullptr;
        }
        case FC_SKIN: {
            if (!lex.ReadTokenOnLine(&token)) {
                return UnexpectedEndOfLine();
            }
            // "none" is a valid choice stored as a null skin; it has to be handled before the
            // search, where null means an error.
            if (token == "none") {
                fc.skin = nullptr;
                return nullptr;
            }
            fc.skin = declManager->FindSkin(token.c_str());
            if (!fc.skin) {
                return ErrorText("Skin '%s' not found", token.c_str());
            }
            return nullptr;
        }
        case FC_MELEE:
        case FC_DIRECTDAMAGE:
        case FC_BEGINATTACK: return needEntityDef("Unknown entityDef '%s'");
        case FC_MUZZLEFLASH: {
            if (!needString()) {
                return UnexpectedEndOfLine();
            }
            // An empty joint name is accepted and passed on to the event as it is; only a name
            // with text must match a joint.
            if (token.Length() != 0 && !modelDef.JointInfoByName(token.c_str())) {
                return ErrorText("Joint '%s' not found", token.c_str());
            }
            return nullptr;
        }
        case FC_CREATEMISSILE:
        case FC_LAUNCHMISSILE: return needJoint();
        case FC_FIREMISSILEATTARGET: {
            // Two words follow: the joint, then the text for the event. The joint survives as
            // index, and its name in string is then overwritten by the second word, reusing the
            // string needJoint allocated.
            const char* error = needJoint();
            if (error) {
                return error;
            }
            if (!lex.ReadTokenOnLine(&token)) {
                return UnexpectedEndOfLine();
            }
            *fc.string = token;
            return nullptr;
        }
        case FC_FX: {
            if (!needString()) {
                return UnexpectedEndOfLine();
            }
            if (!declManager->FindType(DECL_FX, token.c_str(), true)) {
                return ErrorText("fx '%s' not found", token.c_str());
            }
            return nullptr;
        }
        case FC_ENABLE_LEG_IK:
        case FC_DISABLE_LEG_IK:
            if (!lex.ReadTokenOnLine(&token)) {
                return UnexpectedEndOfLine();
            }
            // A word that is not a number becomes 0, as atoi reports no error.
            fc.index = atoi(token.c_str());
            return nullptr;
        case FC_RECORDDEMO:
        case FC_AVIGAME:
            // The name is optional. A null string later makes FireConsoleCommand run its command
            // for the case without a name.
            if (lex.ReadTokenOnLine(&token)) {
                fc.string = new vxStr(token);
            }
            return nullptr;
        case FC_START_AUTO_MELEE:
            if (!needString()) {
                return UnexpectedEndOfLine();
            }
            // The second word is optional: "startAutoMelee 20" stores the text "20" and index -1.
            // The first word stays text until the command fires, when atof converts it.
            fc.index = lex.ReadTokenOnLine(&token) ? atoi(token.c_str()) : -1;
            return nullptr;
        case FC_START_KICK: {
            if (!needString()) {
                return UnexpectedEndOfLine();
            }
            // token still holds the def name here; the next read replaces it with the number.
            if (!gameLocal->FindEntityDefDict(token.c_str(), false)) {
                return "Unknown melee def";
            }
            if (!lex.ReadTokenOnLine(&token)) {
                return UnexpectedEndOfLine();
            }
            fc.index = atoi(token.c_str());
            return nullptr;
        }
        default: return nullptr;
    }
}

// The kinds chained by first byte, built once: definitions hold thousands of commands, and
// a keyword is found by its length and bytes where it stands.
struct vxKindTable {
    // first holds the lowest kind starting with a given byte and next the following kind with the
    // same byte; -1 ends a chain.
    int first[256];
    int next[FC_NUM_KINDS];
    int lengths[FC_NUM_KINDS];
    vxKindTable() {
        for (int& chain : first) {
            chain = -1;
        }
        // Filling from the last kind down and putting each one at the head leaves every chain in
        // rising order of kind.
        for (int i = FC_NUM_KINDS - 1; i >= 0; i--) {
            const int c = static_cast<unsigned char>(frameCommandNames[i][0]);
            lengths[i] = static_cast<int>(strlen(frameCommandNames[i]));
            next[i] = first[c];
            first[c] = i;
        }
    }
};

// Takes a length because the keyword may stand in the middle of the source text without a
// terminator. The match is exact, including case: "leftfoot" is found, "leftFoot" is not.
int KindByName(const char* keyword, int length) {
    static const vxKindTable table;
    if (length <= 0) {
        return -1;
    }
    // The cast keeps bytes above 127 from becoming negative indexes where char is signed.
    for (int i = table.first[static_cast<unsigned char>(keyword[0])]; i >= 0; i = table.next[i]) {
        // Comparing lengths first keeps "sound" from matching "sound_voice" and keeps memcmp
        // within both texts.
        if (table.lengths[i] == length && memcmp(keyword, frameCommandNames[i], static_cast<size_t>(length)) == 0) {
            return i;
        }
    }
    return -1;
}

// The kind named after the frame number: read where it stands when it is a plain name.
const char* ReadKind(vxLexer& lex, int& kind) {
    const char* start;
    int length;
    if (lex.ReadNameOnLineInPlace(start, length)) {
        kind = KindByName(start, length);
        if (kind < 0) {
            // The precision limits the output to the keyword, as start points into the text being
            // parsed.
            snprintf(errorText, sizeof(errorText), "Unknown command '%.*s'", length, start);
            return errorText;
        }
        return nullptr;
    }
    // Reached when no plain name could be read in place; an ordinary token read then either
    // supplies the word or shows that the line has ended.
    vxToken token;
    if (!lex.ReadTokenOnLine(&token)) {
        return UnexpectedEndOfLine();
    }
    kind = KindByName(token.c_str(), token.Length());
    return kind < 0 ? ErrorText("Unknown command '%s'", token.c_str()) : nullptr;
}

}  // namespace

// Checks the frame, reads the kind and its arguments into a local command, and touches the anim
// only when all of that has succeeded, so a rejected line leaves the anim as it was.
const char* vxFrameCommand::Parse(vxModelAnim& anim, const vxDeclModelDef& modelDef, int frameNum, vxLexer& lex) {
    const vxMD5Anim* first = anim.md5anims[0];
    const int numFrames = first ? first->NumFrames() : 0;
    // Frames count from 1 in definitions. An anim without md5 anims has 0 frames, so every number
    // is refused.
    if (frameNum < 1 || frameNum > numFrames) {
        snprintf(errorText, sizeof(errorText), "Frame %d out of range", frameNum);
        return errorText;
    }
    vxFrameCommand fc;
    const char* error = ReadKind(lex, fc.type);
    if (error) {
        return error;
    }
    // Must come before the arguments are read: the error path deletes string, and kinds without
    // text rely on it being null.
    fc.string = nullptr;
    fc.index = 0;
    // Most commands only fire an event: they have no arguments to read.
    error = EventOf(plainEvents, static_cast<int>(std::size(plainEvents)), fc.type) ? nullptr
                                                                                    : ParseArguments(fc, modelDef, lex);
    if (error) {
        delete fc.string;
        return error;
    }

    // Built with the first command only, so an anim without commands carries no lookup. Its size
    // must equal the frame count, which Execute checks before using it.
    if (anim.frameLookup.Num() == 0) {
        anim.frameLookup.SetGranularity(1);
        anim.frameLookup.SetNum(numFrames);  // each frame's lookup value-initialised: no commands
    }
    const int frame = frameNum - 1;
    vxFrameLookup& lookup = anim.frameLookup[frame];
    // Inserts behind the commands the frame already has, so they fire in the order written. With
    // frames holding 2, 0 and 1 commands, firstCommand is 0, 2, 2; a command for the second frame
    // goes in at 2 + 0 = 2. From here the anim owns the string.
    anim.frameCommands.Insert(fc, lookup.firstCommand + lookup.num);
    // Every later frame's run has moved up by one, including the position kept for empty frames.
    // In that example the third frame's firstCommand goes from 2 to 3.
    for (int i = frame + 1; i < numFrames; i++) {
        anim.frameLookup[i].firstCommand++;
    }
    // Raised only after the insertion, whose position was worked out from the old count.
    lookup.num++;
    return nullptr;
}

namespace {

// An event name that is not registered is skipped without a warning, here and in the two variants
// with arguments.
void ProcessNamedEvent(vxEntity* ent, const char* eventName) {
    const vxEventDef* ev = vxEventDef::FindEvent(eventName);
    if (ev) {
        ent->ProcessEventNow(ev);
    }
}

void ProcessNamedEvent1(vxEntity* ent, const char* eventName, const vxEventArg& a1) {
    const vxEventDef* ev = vxEventDef::FindEvent(eventName);
    if (ev) {
        ent->ProcessEventNow1(ev, a1);
    }
}

void ProcessNamedEvent2(vxEntity* ent, const char* eventName, const vxEventArg& a1, const vxEventArg& a2) {
    const vxEventDef* ev = vxEventDef::FindEvent(eventName);
    if (ev) {
        ent->ProcessEventNow2(ev, a1, a2);
    }
}

void FireSound(const vxModelAnim& anim, const vxFrameCommand& fc, vxEntity* ent, int frame) {
    const vxSoundKind& kind = soundKinds[fc.type - FC_SOUND];
    // Chatter depends on the entity's state at the moment of firing, so it is tested here and not
    // when parsing.
    if (fc.type == FC_SOUND_CHATTER && !FrameCommand_CanChatter(ent)) {
        return;
    }
    if (!fc.string) {
        FrameCommand_StartSoundShader(ent, fc.soundShader, kind.channel, kind.flags);
        return;
    }
    if (!FrameCommand_PlaySoundByKey(ent, fc.string->c_str(), kind.channel, kind.flags)) {
        // Frames are 0-based in the code; adding 1 gives the number written in the definition.
        gameLocal->PrintWarning("Framecommand '%s' on entity '%s', anim '%s', frame %d: Could not find sound '%s'",
                                frameCommandNames[fc.type], ent->Name(), anim.FullName(), frame + 1,
                                fc.string->c_str());
    }
}

void FireTrigger(const vxModelAnim& anim, const vxFrameCommand& fc, vxEntity* ent, int frame) {
    // The target is looked up by name at each firing, so parsing does not need it to exist, and a
    // missing one only gives a warning.
    vxEntity* target = gameLocal->FindEntityByName(fc.string->c_str());
    if (!target) {
        gameLocal->PrintWarning(
            "Framecommand 'trigger' on entity '%s', anim '%s', frame %d: Could not find entity '%s'", ent->Name(),
            anim.FullName(), frame + 1, fc.string->c_str());
        return;
    }
    // Scripts waiting on the signal are notified before the target is activated, and its GUIs are
    // updated last, after the activation has had its effect. The animated entity is passed as the
    // activator.
    target->FireSignal(TRIGGER_SIGNAL);
    target->ProcessEventNow1(&EV_Activate, vxEventArg(static_cast<const vxEntity*>(ent)));
    target->UpdateGuis();
}

// "recordDemo" and "aviGame" run a console command at once; the name is quoted and must be a
// plain path.
void FireConsoleCommand(const vxFrameCommand& fc, const char* command, const char* without) {
    // Without a name "recordDemo" runs "stoprecording", while "aviGame" runs itself with no
    // argument.
    if (!fc.string) {
        gameLocal->ExecuteCommandText(without);
        return;
    }
    // The check has to come before the text is built: a quote inside the name would end the quoted
    // argument, and the rest would be read as console text.
    if (!IsSafeConsoleName(fc.string->c_str())) {
        gameLocal->PrintWarning("Framecommand '%s': refusing the name '%s'", command, fc.string->c_str());
        return;
    }
    char text[1024];
    snprintf(text, sizeof(text), "%s \"%s\"", command, fc.string->c_str());
    gameLocal->ExecuteCommandText(text);
}

// Tries the sounds, then the two event tables, then the switch. A kind listed in a table returns
// early, so a case for it in the switch would not be reached.
void FireCommand(const vxModelAnim& anim, const vxFrameCommand& fc, vxEntity* ent, int frame) {
    if (IsSoundKind(fc.type)) {
        FireSound(anim, fc, ent, frame);
        return;
    }
    const char* plain = EventOf(plainEvents, static_cast<int>(std::size(plainEvents)), fc.type);
    if (plain) {
        ProcessNamedEvent(ent, plain);
        return;
    }
    const char* named = EventOf(nameEvents, static_cast<int>(std::size(nameEvents)), fc.type);
    if (named) {
        // string is non-null here because parsing fails for each kind in nameEvents when its text
        // is missing.
        ProcessNamedEvent1(ent, named, vxEventArg(fc.string->c_str()));
        return;
    }
    switch (fc.type) {
        case FC_SCRIPTFUNCTION: FrameCommand_CallFunction(ent, fc.function); break;
        case FC_SCRIPTFUNCTIONOBJECT: FrameCommand_CallObjectFunction(ent, fc.string->c_str()); break;
        case FC_WEAPON_CALL: FrameCommand_CallWeaponFunction(ent, fc.string->c_str()); break;
        case FC_EVENTFUNCTION: ProcessNamedEvent(ent, fc.string->c_str()); break;
        case FC_SKIN: FrameCommand_SetSkin(ent, fc.skin); break;
        case FC_TRIGGER: FireTrigger(anim, fc, ent, frame); break;
        case FC_DIRECTDAMAGE:
            // The event takes the inflictor first: none, as the command names only the damage.
            ProcessNamedEvent2(ent, "directDamage", vxEventArg(static_cast<const vxEntity*>(nullptr)),
                               vxEventArg(fc.string->c_str()));
            break;
        case FC_FIREMISSILEATTARGET:
            // The event wants the joint's name, but string was given to the second word, so the
            // name is recovered from the stored number through the anim's definition.
            ProcessNamedEvent2(ent, "fireMissileAtTarget", vxEventArg(anim.OwnerDef()->GetJointName(fc.index)),
                               vxEventArg(fc.string->c_str()));
            break;
        case FC_FX: vxEntityFx::StartFxOnEntity(fc.string->c_str(), nullptr, nullptr, ent, true, true, -1); break;
        case FC_ENABLE_LEG_IK: ProcessNamedEvent1(ent, "EnableLegIK", vxEventArg(fc.index)); break;
        case FC_DISABLE_LEG_IK: ProcessNamedEvent1(ent, "DisableLegIK", vxEventArg(fc.index)); break;
        case FC_RECORDDEMO: FireConsoleCommand(fc, "recordDemo", "stoprecording"); break;
        case FC_AVIGAME: FireConsoleCommand(fc, "aviGame", "aviGame"); break;
        case FC_START_AUTO_MELEE:
            ProcessNamedEvent2(ent, "startAutoMelee", vxEventArg(static_cast<float>(atof(fc.string->c_str()))),
                               vxEventArg(fc.index));
            break;
        case FC_START_KICK:
            // Unlike the leg IK kinds, which pass index as an integer, this one converts it to a
            // float for its event.
            ProcessNamedEvent2(ent, "startKick", vxEventArg(fc.string->c_str()),
                               vxEventArg(static_cast<float>(fc.index)));
            break;
        default: break;
    }
}

}  // namespace

void vxFrameCommand::Execute(const vxModelAnim& anim, vxEntity* ent, int from, int to) {
    const int numFrames = anim.FrameCount();
    // Equal ends mean that no frame has passed, so nothing fires. The size test also covers anims
    // without commands, whose lookup is empty. Since to is a valid frame, the loop below is sure
    // to reach it.
    if (from == to || numFrames <= 0 || anim.frameLookup.Num() != numFrames || to < 0 || to >= numFrames || from < -1 ||
        from >= numFrames) {
        return;
    }
    int frame = from;
    // Steps before firing, so from itself is left out and to is included. With 10 frames, from 7
    // to 1 fires frames 8, 9, 0 and 1; from -1 to 2 fires 0, 1 and 2; from -1 to 9 runs each frame
    // once.
    do {
        frame++;
        if (frame >= numFrames) {
            frame = 0;
        }
        const vxFrameLookup& lookup = anim.frameLookup[frame];
        for (int i = 0; i < lookup.num; i++) {
            const vxFrameCommand& fc = anim.frameCommands[lookup.firstCommand + i];
            // Kinds index the name table and, less FC_SOUND, the sound table, so a value outside
            // the enum is skipped.
            if (fc.type >= 0 && fc.type < FC_NUM_KINDS) {
                FireCommand(anim, fc, ent, frame);
            }
        }
    } while (frame != to);
}
