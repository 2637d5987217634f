// The model definition: its grammar, joints and channels, default pose and anim lookup.
#include <cstring>

#include "core/lib/Heap.h"
#include "core/simd/Simd.h"
#include "core/text/Lexer.h"
#include "framework/Common.h"
#include "framework/decls/DeclSkin.h"
#include "game/GameServices.h"
#include "game/anim/Anim.h"
#include "game/anim/AnimCache.h"
#include "renderer/Model.h"
#include "renderer/ModelManager.h"
#include "renderer/models/ModelMD5.h"

// Turns the text of a model definition into a skeleton, joint lists by channel and a list of
// anims, and answers lookups on them. Parse reads one keyword at a time and hands mesh, channel,
// remove and anim to helpers; a helper that fails goes through Fail, and Parse passes its false
// on. The mesh must come before channels and anims, since both are resolved against its joints,
// and a successful inherit discards whatever was read before it. Anims are owned here, are
// numbered from 1 for callers, and are indexed by a hash of their full names that has to follow
// their positions in the list.
const char* const channelNames[ANIM_NumAnimChannels] = {"all", "torso", "legs", "head", "eyelids"};

namespace {

// The lexer flags every declaration parser uses.
const int MODELDEF_LEXER_FLAGS = 6300;
// Sizes the stack array in AnimNumByName: once this many anims share a short name, later ones are
// not considered for the random pick.
const int MAX_ANIM_CANDIDATES = 64;

// Without the cast, bytes from 0x80 up would be negative where char is signed and would count as
// blanks, cutting joint names apart.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// The length is tested first because an empty name has no last character to read.
bool EndsInDigit(const char* name) {
    const size_t len = strlen(name);
    return len > 0 && name[len - 1] >= '0' && name[len - 1] <= '9';
}

}  // namespace

vxDeclModelDef::vxDeclModelDef()
    : offset(0, 0, 0), modelHandle(nullptr), skin(nullptr), matchedModel(nullptr), nameHash(256, 16) {}

vxDeclModelDef::~vxDeclModelDef() { FreeData(); }

// Deletes the anims, which this definition owns, but merely forgets the model and skin, which come
// from their managers. CopyFrom relies on this to start from an empty state, so a new field that
// is filled while parsing needs resetting here too.
void vxDeclModelDef::FreeData() {
    for (int i = 0; i < anims.Num(); i++) {
        delete anims[i];
    }
    anims.Clear();
    joints.Clear();
    jointParents.Clear();
    for (vxList<int>& list : channelJoints) {
        list.Clear();
    }
    modelHandle = nullptr;
    skin = nullptr;
    offset.Zero();
    matchedAnims.Clear();
    matchedModel = nullptr;
    nameHash.Clear();
    lackingAnims.Clear();
}

// The index stores positions in anims, not pointers, so it goes stale as soon as an anim is
// removed or the list is replaced. Appending needs no rebuild: ParseAnimBlock adds the one new
// entry itself.
void vxDeclModelDef::RebuildNameHash() {
    nameHash.Clear();
    for (int i = 0; i < anims.Num(); i++) {
        nameHash.Add(vxStr::Hash(anims[i]->FullName()), i);
    }
}

// Different names can share a hash, so the chain is walked and the names themselves compared. The
// caller passes the hash in because it needs the same value again when it adds a new anim. Returns
// a position from 0, or -1, unlike the public lookups, which count from 1.
int vxDeclModelDef::FindFullName(const char* fullName, int hash) const {
    for (int i = nameHash.First(hash); i != -1; i = nameHash.Next(i)) {
        if (vxStr::Compare(anims[i]->FullName(), fullName) == 0) {
            return i;
        }
    }
    return -1;
}

// Takes over another definition's contents. The anims are made anew with this definition as their
// owner, so that both definitions can delete their own; joints, parents and channel lists are
// copied as values.
void vxDeclModelDef::CopyFrom(const vxDeclModelDef& other) {
    FreeData();
    offset = other.offset;
    modelHandle = other.modelHandle;
    skin = other.skin;
    for (int i = 0; i < other.anims.Num(); i++) {
        anims.Append(new vxModelAnim(this, *other.anims[i]));
    }
    joints = other.joints;
    jointParents = other.jointParents;
    for (int i = 0; i < ANIM_NumAnimChannels; i++) {
        channelJoints[i] = other.channelJoints[i];
    }
    lackingAnims = other.lackingAnims;
    RebuildNameHash();
}

// Returns false so that a parse step can report its warning and leave with a single return
// statement.
bool vxDeclModelDef::Fail() {
    MakeDefault();
    return false;
}

bool vxDeclModelDef::Parse(const char* text, int textLength) {
    vxLexer lex(MODELDEF_LEXER_FLAGS);
    lex.LoadMemory(text, textLength, GetFileName(), GetLineNum());
    lex.SkipUntilString("{");

    // How many anims at the head of the list were inherited. Positions below it may be overridden
    // or removed; positions from it on were defined in this text. With 3 inherited anims,
    // positions 0 to 2 are the parent's and the first new one lands at 3.
    int numDefaultAnims = 0;
    vxToken token;
    vxToken token2;
    while (true) {
        // Anims are most of a definition: their keyword is compared where it stands.
        if (lex.CheckNameInPlace("anim")) {
            // The helper has already called Fail, so false is passed on without calling it a
            // second time.
            if (!ParseAnim(lex, numDefaultAnims, token)) {
                return false;
            }
            continue;
        }
        // Running out of text ends the definition in the same way as its closing brace.
        if (!lex.ReadToken(&token) || vxStr::CompareNoCase(token.c_str(), "}") == 0) {
            break;
        }
        if (token == "inherit") {
            if (!lex.ReadToken(&token2)) {
                lex.Warning("Unexpected end of file");
                return Fail();
            }
            const vxDecl* decl = declManager->FindType(DECL_MODELDEF, token2.c_str(), false);
            // An unknown parent costs a warning and parsing goes on without it, while a parent
            // that exists but defaulted fails this definition as well.
            if (!decl) {
                common->Warning("Unknown model definition '%s'", token2.c_str());
                continue;
            }
            if (decl->GetState() == DEFAULTED) {
                common->Warning("inherited model definition '%s' defaulted", token2.c_str());
                return Fail();
            }
            // CopyFrom empties this definition first, so a mesh, skin, offset or anim given above
            // the inherit line is lost.
            CopyFrom(*static_cast<const vxDeclModelDef*>(decl));
            // Taken after the copy, when the list holds the parent's anims and nothing else.
            numDefaultAnims = anims.Num();
        } else if (token == "skin") {
            if (!lex.ReadToken(&token2)) {
                lex.Warning("Unexpected end of file");
                return Fail();
            }
            skin = declManager->FindSkin(token2.c_str());
            if (!skin) {
                lex.Warning("Skin '%s' not found", token2.c_str());
                return Fail();
            }
        } else if (token == "mesh") {
            if (!ParseMesh(lex)) {
                return false;
            }
        } else if (token == "remove") {
            if (!ParseRemove(lex, numDefaultAnims)) {
                return false;
            }
        } else if (token == "anim") {
            if (!ParseAnim(lex, numDefaultAnims, token)) {
                return false;
            }
        } else if (token == "offset") {
            if (!lex.Parse1DMatrix(3, offset.ToFloatPtr())) {
                lex.Warning("Expected vector following 'offset'");
                return Fail();
            }
        } else if (token == "channel") {
            if (!ParseChannel(lex)) {
                return false;
            }
        } else {
            lex.Warning("unknown token '%s'", token.c_str());
            return Fail();
        }
    }
    // No more anims are added after this point, so the list is trimmed to its exact size.
    anims.SetGranularity(1);
    anims.Resize(anims.Num());
    // The record of matched anims serves a single parse; dropping it keeps no pointers to anim
    // files beyond the ones the model anims hold.
    matchedAnims.Clear();
    matchedModel = nullptr;
    return true;
}

// Loads the mesh and derives the skeleton tables from it. Each joint starts out on the "all"
// channel, which is what ParseChannel later reads as not yet assigned.
bool vxDeclModelDef::ParseMesh(vxLexer& lex) {
    vxToken token;
    if (!lex.ReadToken(&token)) {
        lex.Warning("Unexpected end of file");
        return Fail();
    }
    vxStr extension;
    token.ExtractFileExtension(extension);
    if (extension != MD5_MESH_EXT) {
        lex.Warning("Invalid model for MD5 mesh");
        return Fail();
    }
    modelHandle = renderModelManager->FindModel(token.c_str());
    if (!modelHandle) {
        lex.Warning("Model '%s' not found", token.c_str());
        return Fail();
    }
    // The manager can hand back a default model instead of null, so both results have to be
    // refused.
    if (modelHandle->IsDefaultModel()) {
        lex.Warning("Model '%s' defaulted", token.c_str());
        return Fail();
    }
    const int num = modelHandle->NumJoints();
    if (num == 0) {
        // Every user of a skeleton without joints would fail later: fail the definition here.
        lex.Warning("Model '%s' has no joints", token.c_str());
        return Fail();
    }
    joints.SetGranularity(1);
    joints.SetNum(num);
    jointParents.SetNum(num);
    channelJoints[ANIMCHANNEL_ALL].SetNum(num);
    const vxMD5Joint* md5joints = modelHandle->GetJoints();
    for (int i = 0; i < num; i++) {
        // The model links joints by pointer; subtracting the start of the array turns the link
        // into a joint number. A joint whose parent is the third element gets 2, and a root, which
        // has no parent, gets -1.
        const int parent = md5joints[i].parent ? static_cast<int>(md5joints[i].parent - md5joints) : -1;
        joints[i] = vxJointInfo{i, parent, ANIMCHANNEL_ALL};
        // The parent numbers are repeated in a plain array because TransformJoints takes them in
        // that form.
        jointParents[i] = parent;
        // The "all" channel lists the joints in order, so position and joint number are the same
        // there.
        channelJoints[ANIMCHANNEL_ALL][i] = i;
    }
    return true;
}

// Removes inherited anims by short or full name. A short name can take several at once: "walk"
// removes both "walk1" and "walk2", while "walk1" removes just that one. Naming an anim that this
// same text defined, or one that does not exist, fails the definition.
bool vxDeclModelDef::ParseRemove(vxLexer& lex, int& numDefaultAnims) {
    vxToken token;
    if (!lex.ReadToken(&token)) {
        lex.Warning("Unexpected end of file");
        return Fail();
    }
    int removed = 0;
    for (int i = 0; i < anims.Num();) {
        if (token == anims[i]->Name() || token == anims[i]->FullName()) {
            delete anims[i];
            anims.RemoveIndex(i);
            // The position still tells where the removed anim stood, so it can be compared with
            // the inherited count before that count is lowered.
            if (i >= numDefaultAnims) {
                lex.Warning("Anim '%s' was not inherited.  Anim should be removed from the model def.", token.c_str());
                return Fail();
            }
            // The inherited part of the list has become one shorter. With 3 inherited anims and a
            // match at position 1, the count drops to 2 and the old third anim now stands at
            // position 1.
            numDefaultAnims--;
            removed++;
            // The position is not advanced, because the next anim has just moved into it.
            continue;
        }
        i++;
    }
    if (removed == 0) {
        lex.Warning("Couldn't find anim '%s' to remove", token.c_str());
        return Fail();
    }
    // The anims behind each removed one have moved down, so the positions stored in the index no
    // longer fit.
    RebuildNameHash();
    return true;
}

// Reads a channel name and a bracketed list of joints, and gives those joints to the channel. A
// joint belongs to at most one channel besides "all": one that is already taken is reported and
// left where it is, and the rest of the list still applies.
bool vxDeclModelDef::ParseChannel(vxLexer& lex) {
    if (!modelHandle) {
        lex.Warning("Must specify mesh before defining channels");
        return Fail();
    }
    vxToken name;
    if (!lex.ReadToken(&name)) {
        lex.Warning("Unexpected end of file");
        return Fail();
    }
    if (!lex.CheckTokenString("(")) {
        lex.Warning("Expected { after '%s'\n", name.c_str());
        return Fail();
    }
    int channel = 0;
    // The search starts past "all", whose list belongs to ParseMesh, so naming that channel here
    // ends as an unknown channel. The position of a name in channelNames is its channel number,
    // and 0 can therefore stand for not found.
    for (int i = ANIMCHANNEL_ALL + 1; i < ANIM_NumAnimChannels; i++) {
        if (vxStr::CompareNoCase(channelNames[i], name.c_str()) == 0) {
            channel = i;
            break;
        }
    }
    if (channel == 0) {
        lex.Warning("Unknown channel '%s'", name.c_str());
        return Fail();
    }
    // The lexer splits the modifiers from the names, so the list is put together again as one
    // string for ResolveJointNames. A "*" or "-" gets no space after it and stays attached to its
    // joint: the tokens *, origin, -, *, head become "*origin -*head ".
    vxStr jointNames;
    vxToken token;
    while (!lex.CheckTokenString(")")) {
        if (!lex.ReadToken(&token)) {
            lex.Warning("Unexpected end of file");
            return Fail();
        }
        jointNames.AppendStr(token);
        if (token != "*" && token != "-") {
            jointNames.Append(' ');
        }
    }
    vxList<int> resolved;
    ResolveJointNames(jointNames.c_str(), resolved);
    vxList<int>& list = channelJoints[channel];
    list.Clear();
    for (int i = 0; i < resolved.Num(); i++) {
        const int jointnum = resolved[i];
        if (joints[jointnum].channel != ANIMCHANNEL_ALL) {
            lex.Warning("Joint '%s' assigned to multiple channels", modelHandle->GetJointName(jointnum));
            continue;
        }
        // Marking the joint makes a later channel that names it skip it.
        joints[jointnum].channel = channel;
        list.Append(jointnum);
    }
    return true;
}

namespace {

// Joint numbers taken into and out of a list, which keeps them in the order they were last
// taken in. Channels name whole subtrees, so each number finds its place by a table rather
// than a search; numbers taken out leave a gap until the list is closed up.
class vxJointListEdit {
public:
    // The places table covers the joint numbers from 0 to numJoints - 1. It starts with nothing
    // marked as present, so the edited list has to be empty when the edit begins.
    vxJointListEdit(vxList<int>& edited, int numJoints) : list(edited) {
        places.SetNum(numJoints);
        for (int i = 0; i < numJoints; i++) {
            places[i] = -1;
        }
    }
    // Closes the gaps when the edit goes out of scope. Until then the list may hold -1 entries and
    // must not be read as joint numbers. Kept numbers move towards the front and never past the
    // reading position, so one pass in place is enough.
    ~vxJointListEdit() {
        int kept = 0;
        for (int i = 0; i < list.Num(); i++) {
            if (list[i] >= 0) {
                list[kept++] = list[i];
            }
        }
        list.SetNum(kept);
    }

    // Adding a number that is present, or taking out one that is absent, changes nothing. Taking
    // in 3, 4 and 5, removing 4 and adding it again gives 3, -1, 5, 4, which the destructor closes
    // up to 3, 5, 4.
    void Change(int num, bool subtract) {
        VX_ASSERT(num >= 0 && num < places.Num());
        if (subtract) {
            if (places[num] >= 0) {
                // A gap is left rather than closing up at once, because shifting the tail would
                // make the stored places of the later numbers wrong.
                list[places[num]] = -1;
                places[num] = -1;
            }
        } else if (places[num] < 0) {
            places[num] = list.Append(num);
        }
    }

private:
    vxList<int>& list;
    vxList<int> places;  // by joint number: its index in the list, -1 when not in it
};

}  // namespace

// Works through the names from left to right, so order matters: "*origin -*head" takes a whole
// tree and then cuts a branch out of it, whereas the reverse order would add the branch back. A
// "-" must stand before a "*". Names are matched without regard to case.
void vxDeclModelDef::ResolveJointNames(const char* jointNames, vxList<int>& jointList) const {
    if (!modelHandle) {
        return;
    }
    jointList.Clear();
    // Declared after the list is cleared, and closed up by its destructor on return, once the last
    // name has been handled.
    vxJointListEdit edit(jointList, joints.Num());
    const char* pos = jointNames;
    vxStr jointName;
    while (*pos) {
        while (*pos && IsBlank(*pos)) {
            pos++;
        }
        if (!*pos) {
            break;
        }
        bool subtract = false;
        bool getChildren = false;
        if (*pos == '-') {
            subtract = true;
            pos++;
        }
        if (*pos == '*') {
            getChildren = true;
            pos++;
        }
        jointName.Clear();
        while (*pos && !IsBlank(*pos)) {
            jointName.Append(*pos);
            pos++;
        }
        // An unknown joint is reported and skipped, and the remaining names are still resolved.
        const vxJointInfo* joint = JointInfoByName(jointName.c_str());
        if (!joint) {
            gameLocal->PrintWarning("Unknown joint '%s' in '%s' for model '%s'", jointName.c_str(), jointNames,
                                    GetName());
            continue;
        }
        edit.Change(joint->num, subtract);
        if (getChildren) {
            // Relies on a joint's descendants following it without a break. The run ends at the
            // first joint whose parent comes before the starting one. With parents -1, 0, 1, 2, 2,
            // 0 and joint 2 as the start, joints 3 and 4 are taken and joint 5, whose parent is 0,
            // stops the loop.
            for (int i = joint->num + 1; i < joints.Num() && joints[i].parentNum >= joint->num; i++) {
                edit.Change(joints[i].num, subtract);
            }
        }
    }
}

// Fills the caller's joint list with the model's default pose. The list passed in is freed here
// and replaced, so it must have come from Mem_Alloc16, and the caller owns the new one. Without a
// usable model the list becomes null, the count 0 and the bounds cleared.
void vxDeclModelDef::BuildDefaultPose(int& numJoints, vxJointMat*& jointList, vxBounds& frameBounds,
                                      bool removeOriginOffset) const {
    if (!modelHandle || modelHandle->IsDefaultModel()) {
        Mem_Free16(jointList);
        jointList = nullptr;
        numJoints = 0;
        frameBounds.Clear();
        return;
    }
    const int num = modelHandle->NumJoints();
    if (num == 0) {
        gameLocal->RaiseError("model '%s' has no joints", modelHandle->Name());
    }
    Mem_Free16(jointList);
    jointList = static_cast<vxJointMat*>(Mem_Alloc16(num * static_cast<int>(sizeof(vxJointMat))));
    numJoints = num;
    const vxJointQuat* pose = modelHandle->GetDefaultPose();
    // The definition's own joint count and the model's can differ, so the smaller one bounds the
    // reading of the pose and the parent numbers.
    const int count = joints.Num() < num ? joints.Num() : num;
    simdProcessor->ConvertJointQuatsToJointMats(jointList, pose, count);
    // The root is placed at the definition's offset alone, or at its default position plus that
    // offset. This has to come before TransformJoints, which carries the root's placement down to
    // its children.
    if (removeOriginOffset) {
        jointList[0].SetTranslation(offset);
    } else {
        jointList[0].SetTranslation(pose[0].t + offset);
    }
    // Starts at joint 1, since the root has no parent to be transformed by.
    simdProcessor->TransformJoints(jointList, JointParents(), 1, count - 1);
    frameBounds = modelHandle->Bounds(nullptr);
}

const char* vxDeclModelDef::ModelName() const { return modelHandle ? modelHandle->Name() : ""; }

const vxJointQuat* vxDeclModelDef::DefaultPose() const { return modelHandle ? modelHandle->GetDefaultPose() : nullptr; }

// Asks the manager again by name instead of returning the held pointer.
vxRenderModel* vxDeclModelDef::RenderModelByName() const {
    return modelHandle ? renderModelManager->FindModel(modelHandle->Name()) : nullptr;
}

const vxJointInfo* vxDeclModelDef::GetJoint(int jointHandle) const {
    if (jointHandle < 0 || jointHandle >= joints.Num()) {
        gameLocal->RaiseError("vxDeclModelDef::GetJoint : joint handle out of range");
    }
    return &joints[jointHandle];
}

const char* vxDeclModelDef::GetJointName(int jointHandle) const {
    if (!modelHandle) {
        return nullptr;
    }
    if (jointHandle < 0 || jointHandle >= joints.Num()) {
        gameLocal->RaiseError("vxDeclModelDef::GetJointName : joint handle out of range");
    }
    return modelHandle->GetJoints()[jointHandle].name.c_str();
}

// Searches the model's names but returns this definition's entry. The two arrays share their
// numbering, which ParseMesh sets up.
const vxJointInfo* vxDeclModelDef::JointInfoByName(const char* jointName) const {
    if (!modelHandle) {
        return nullptr;
    }
    const vxMD5Joint* md5joints = modelHandle->GetJoints();
    for (int i = 0; i < joints.Num(); i++) {
        if (vxStr::CompareNoCase(md5joints[i].name.c_str(), jointName) == 0) {
            return &joints[i];
        }
    }
    return nullptr;
}

int vxDeclModelDef::NumJointsOnChannel(int channel) const {
    // As an unsigned value a negative channel becomes very large, so one comparison covers both
    // ends of the range.
    if (static_cast<unsigned>(channel) >= ANIM_NumAnimChannels) {
        gameLocal->RaiseError("vxDeclModelDef::NumJointsOnChannel : channel out of range");
    }
    return channelJoints[channel].Num();
}

const int* vxDeclModelDef::GetChannelJoints(int channel) const {
    if (static_cast<unsigned>(channel) >= ANIM_NumAnimChannels) {
        gameLocal->RaiseError("vxDeclModelDef::GetChannelJoints : channel out of range");
    }
    // An empty channel gives null, since there is no first element whose address could be taken.
    return channelJoints[channel].Num() ? &channelJoints[channel][0] : nullptr;
}

// Returns the anim's position plus one, which leaves 0 free to mean that there is no such anim.
int vxDeclModelDef::AnimNumByFullName(const char* fullName) const {
    for (int i = 0; i < anims.Num(); i++) {
        if (vxStr::Compare(anims[i]->FullName(), fullName) == 0) {
            return i + 1;
        }
    }
    return 0;
}

// A name that ends in a digit asks for one exact anim; another name picks at random among the
// anims that share it as their short name. With "idle1" and "idle2" defined, "idle" may give
// either, so two calls with the same name can return different numbers.
int vxDeclModelDef::AnimNumByName(const char* animName) const {
    if (EndsInDigit(animName)) {
        return AnimNumByFullName(animName);
    }
    int candidates[MAX_ANIM_CANDIDATES];
    int num = 0;
    for (int i = 0; i < anims.Num() && num < MAX_ANIM_CANDIDATES; i++) {
        if (vxStr::Compare(anims[i]->Name(), animName) == 0) {
            candidates[num++] = i;
        }
    }
    if (num == 0) {
        return 0;
    }
    return candidates[gameLocal->random.RandomInt() % num] + 1;
}

// Tells whether an anim was left out during parsing because its converted file did not load. Both
// the full and the short name are recorded, so either one finds it.
bool vxDeclModelDef::LacksAnim(const char* animName) const {
    for (int i = 0; i < lackingAnims.Num(); i++) {
        if (vxStr::Compare(lackingAnims[i].c_str(), animName) == 0) {
            return true;
        }
    }
    return false;
}

// The tests run from cheap to costly: a file that the cache already holds is accepted without
// asking the model manager to prepare it.
bool vxDeclModelDef::ConvertedAnimLoads(const char* fileName) const {
    return modelHandle == nullptr || animCache.Holds(fileName) ||
           renderModelManager->PrepareConvertedAnim(modelHandle->Name(), fileName);
}

bool vxDeclModelDef::ContainsAnim(const char* animName) const {
    for (int i = 0; i < anims.Num(); i++) {
        if (vxStr::Compare(anims[i]->Name(), animName) == 0) {
            return true;
        }
    }
    return false;
}

// Also starts the record afresh when the mesh has changed, because a match against the previous
// mesh says nothing about the new one.
bool vxDeclModelDef::MatchedBefore(const vxMD5Anim* md5anim) {
    // Files shared by many anims are matched against the mesh once per parse.
    if (matchedModel != modelHandle) {
        matchedModel = modelHandle;
        matchedAnims.SetNum(0);
    }
    for (int i = 0; i < matchedAnims.Num(); i++) {
        if (matchedAnims[i] == md5anim) {
            return true;
        }
    }
    return false;
}

bool vxDeclModelDef::ParseFrameLine(vxLexer& lex, vxModelAnim& anim, vxToken& token) {
    unsigned int plainFrame = 0;
    int frameNum = 0;
    // A plain number is read without building a token. Whatever that quick read refuses goes
    // through the token path below, which tells a missing, negative or fractional number apart.
    if (lex.ReadIntegerOnLineInPlace(plainFrame)) {
        frameNum = static_cast<int>(plainFrame);
    } else {
        if (!lex.ReadTokenOnLine(&token)) {
            lex.Warning("Missing frame # after 'frame'");
            return false;
        }
        if (token.type == TOKEN_PUNCTUATION && token == "-") {
            lex.Warning("Invalid frame # after 'frame'");
            return false;
        }
        if (token.type != TOKEN_NUMBER || (token.subtype & NUMBER_FLOAT) == NUMBER_FLOAT) {
            lex.Error("expected integer value, found '%s'", token.c_str());
        }
        frameNum = token.type == TOKEN_NUMBER ? static_cast<int>(token.GetIntValue()) : 0;
    }
    // Returns null on success and otherwise the text of the error.
    const char* error = vxFrameCommand::Parse(anim, *this, frameNum, lex);
    if (error) {
        lex.Warning("%s", error);
        return false;
    }
    return true;
}

// The mesh is needed first because the anim files are matched against its joints.
bool vxDeclModelDef::ParseAnim(vxLexer& lex, int numDefaultAnims, vxToken& token) {
    if (!modelHandle) {
        lex.Warning("Must specify mesh before defining anims");
        return Fail();
    }
    return ParseAnimBlock(lex, numDefaultAnims, token);
}

bool vxDeclModelDef::ParseAnimBlock(vxLexer& lex, int numDefaultAnims, vxToken& token) {
    vxToken realname;
    if (!lex.ReadToken(&realname)) {
        lex.Warning("Unexpected end of file");
        return Fail();
    }
    const int hash = vxStr::Hash(realname.c_str());
    const int found = FindFullName(realname.c_str(), hash);
    // Found among the inherited anims, the name is an override; found past them, it was already
    // defined in this text. A result of -1 passes as a new name because the inherited count is at
    // least 0.
    if (found >= numDefaultAnims) {
        lex.Warning("Duplicate anim '%s'", realname.c_str());
        return Fail();
    }

    // The short name drops trailing digits, scanning from the last character to the second.
    int len = realname.Length();
    int cut = len - 1;
    while (cut > 0 && realname[cut] >= '0' && realname[cut] <= '9') {
        cut--;
    }
    // The short name must keep at least two characters: "run12" gives "run", but "a1" would leave
    // just "a" and is refused, as is a name of a single character.
    if (len <= 1 || cut == 0) {
        lex.Warning("Invalid animation name '%s'", realname.c_str());
        return Fail();
    }
    vxStr shortName;
    realname.Left(cut + 1, shortName);

    const vxMD5Anim* md5anims[ANIM_MaxSyncedAnims];
    int numAnims = 0;
    bool leftOut = false;
    // Reads one or more anim files separated by commas. They are played in step, so each must have
    // the length of the first.
    do {
        if (!lex.ReadToken(&token)) {
            lex.Warning("Unexpected end of file");
            return Fail();
        }
        if (numAnims >= ANIM_MaxSyncedAnims) {
            lex.Warning("Exceeded max synced anims (%d)", ANIM_MaxSyncedAnims);
            return Fail();
        }
        if (!ConvertedAnimLoads(token.c_str())) {
            lex.Warning("Converted anim '%s' does not load: anim '%s' left out", token.c_str(), realname.c_str());
            leftOut = true;
            // In a do loop, continue goes on to the condition, so the comma is still consumed and
            // the remaining file names are read. The lexer then stands at the block that follows.
            continue;
        }
        const vxMD5Anim* md5anim = animCache.GetAnim(token.c_str());
        if (!md5anim) {
            lex.Warning("Couldn't load anim '%s'", token.c_str());
            return Fail();
        }
        vxStr reason;
        // The full comparison with the mesh is skipped when this file has already passed it in the
        // current parse.
        if (!MatchedBefore(md5anim) && !md5anim->MatchModel(modelHandle, reason)) {
            lex.Warning("%s", reason.c_str());
            return Fail();
        }
        if (numAnims > 0 && md5anim->Length() != md5anims[0]->Length()) {
            lex.Warning("Anim '%s' does not match length of anim '%s'", md5anim->Name(), md5anims[0]->Name());
            return Fail();
        }
        md5anims[numAnims++] = md5anim;
        matchedAnims.Append(md5anim);
    } while (lex.CheckTokenString(","));

    if (leftOut) {
        // The figure goes without this anim, its frame commands skipped; an inherited anim of
        // the name stays.
        lackingAnims.Append(realname);
        lackingAnims.Append(shortName);
        // The check has taken the opening brace, so skipping starts inside the block.
        if (lex.CheckTokenString("{") && !lex.SkipBracedSection(false)) {
            return Fail();
        }
        return true;
    }
    vxModelAnim* anim = nullptr;
    if (found >= 0) {
        // An override reuses the inherited anim's place. Its number stays the same, and so does
        // its entry in the hash index.
        anim = anims[found];
    } else {
        anim = new vxModelAnim;
        nameHash.Add(hash, anims.Append(anim));
    }
    // Has to precede the block, whose frame commands are parsed into this anim.
    anim->Assign(this, realname.c_str(), shortName.c_str(), numAnims, md5anims);

    // The flags start out clear, so an override has the ones written in its own block and does not
    // take over the inherited anim's.
    vxAnimFlags flags{};
    if (lex.CheckTokenString("{")) {
        while (true) {
            // Frame commands are most of a block's words: their keyword is compared in place.
            if (lex.CheckNameInPlace("frame")) {
                if (!ParseFrameLine(lex, *anim, token)) {
                    return Fail();
                }
                continue;
            }
            if (!lex.ReadToken(&token)) {
                lex.Warning("Unexpected end of file");
                return Fail();
            }
            if (token == "}") {
                break;
            }
            if (token == "frame") {
                if (!ParseFrameLine(lex, *anim, token)) {
                    return Fail();
                }
            } else if (token == "prevent_idle_override") {
                flags.prevent_idle_override = true;
            } else if (token == "random_cycle_start") {
                flags.random_cycle_start = true;
            } else if (token == "ai_no_turn") {
                flags.ai_no_turn = true;
            } else if (token == "anim_turn") {
                flags.anim_turn = true;
            } else if (token == "exclusive_commands") {
                flags.exclusive_commands = true;
            } else {
                lex.Warning("Unknown command '%s'", token.c_str());
                return Fail();
            }
        }
    }
    anim->SetFlags(flags);
    return true;
}
