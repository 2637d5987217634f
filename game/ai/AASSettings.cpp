// The navigation type's record: its defaults, the entity-definition keys, the settings block's
// writer and reader, and the test of which map entities belong to the type.
#include "game/ai/AASSettings.h"

#include <cfloat>
#include <cmath>

#include "core/lib/Dict.h"
#include "core/math/Math.h"
#include "core/text/Lexer.h"
#include "framework/Common.h"
#include "framework/files/File.h"
#include "game/GameServices.h"

// Fills a record of navigation settings, writes it as text and reads that text back. A record
// starts from built-in defaults and is then replaced either from an entity definition, where a
// missing key is an error, or from a text block, where a key left out keeps the value already
// held. Both ways put a new gravity through a usability test and then through SetGravity, which
// sets the vector and its derived fields together. The writer produces the form that the block
// reader takes, so a key added to one belongs in the other too. Entities are measured against box
// 0 alone.
vxAASSettings::vxAASSettings()
    : numBoundingBoxes(1),
      usePatches(false),
      writeBrushMap(false),
      playerFlood(false),
      noOptimize(false),
      allowSwimReachabilities(false),
      allowFlyReachabilities(false),
      fileExtension("aas48"),
      gravityValue(0.0f),
      maxStepHeight(14.0f),
      maxBarrierHeight(32.0f),
      maxWaterJumpHeight(20.0f),
      maxFallHeight(64.0f),
      minFloorCos(0.7f),
      tt_barrierJump(100),
      tt_startCrouching(100),
      tt_waterJump(100),
      tt_startWalkOffLedge(100) {
    // The default box is 32 units wide and deep and 72 high, with the origin in the middle of its
    // base.
    boundingBoxes[0] = vxBounds(vxVec3(-16, -16, 0), vxVec3(16, 16, 72));
    for (int i = 1; i < MAX_AAS_BOUNDING_BOXES; i++) {
        boundingBoxes[i].Zero();
    }
    SetGravity(vxVec3(0, 0, -1066));
}

// Gets direction and length from one inverse square root: the vector times 1/length is the unit
// vector, and the squared length times 1/length is the length. For (0, 0, -1066) the squared
// length is 1136356 and the inverse about 0.000938, so gravityDir is (0, 0, -1) and gravityValue
// about 1066. Nothing is tested here: a vector without length has no direction, so FromDict and
// FromParser ask IsUsableGravity first.
void vxAASSettings::SetGravity(const vxVec3& newGravity) {
    gravity = newGravity;
    const float lengthSqr = gravity.LengthSqr();
    const float invLength = vxMath::InvSqrt(lengthSqr);
    gravityDir = gravity * invLength;
    invGravityDir = -gravityDir;
    gravityValue = lengthSqr * invLength;
}

namespace {

// A gravity gives the direction of falls and the speed they reach: one of no length, or with
// a part that is not finite, leaves both undefined.
bool IsUsableGravity(const vxVec3& gravity) {
    // Finite parts can still overflow once squared: a part of 1e20 gives 1e40, more than a float
    // holds. That is why the squared length is tested as well as the parts.
    const float lengthSqr = gravity.LengthSqr();
    // FLT_MIN is the smallest normal float, so a squared length of zero, or one sunk into the
    // denormal range, is refused before its inverse root is taken. A lone part of 1e-20 squares to
    // about 1e-40 and fails.
    return std::isfinite(gravity.x) && std::isfinite(gravity.y) && std::isfinite(gravity.z) &&
           std::isfinite(lengthSqr) && lengthSqr >= FLT_MIN;
}

// A key of the entity definition, read with its getter's default; a missing key ends the
// operation that asked.
void MissingKey(const char* key, const char* name) { common->Error("Missing '%s' in entityDef '%s'", key, name); }

// The getter's result tells whether the key is there, not what it holds, so a key set to "0" is
// accepted.
void ReadBool(const vxDict* dict, const char* key, const char* name, bool& out) {
    if (!dict->GetBool(key, "0", out)) {
        MissingKey(key, name);
    }
}

void ReadFloat(const vxDict* dict, const char* key, const char* name, float& out) {
    if (!dict->GetFloat(key, "0", out)) {
        MissingKey(key, name);
    }
}

void ReadInt(const vxDict* dict, const char* key, const char* name, int& out) {
    if (!dict->GetInt(key, "0", out)) {
        MissingKey(key, name);
    }
}

}  // namespace

// Stores each value as it is read, without a range check on heights, times or the floor cosine.
// Failure does not come back as false: it leaves through common->Error, and the keys handled
// before it have by then replaced their fields. noOptimize is not among the keys and keeps its
// value.
bool vxAASSettings::FromDict(const char* name, const vxDict* dict) {
    // Both corners are gathered in a local, so box 0 is replaced only when mins and maxs have both
    // been found.
    vxBounds bounds;
    if (!dict->GetVector("mins", "0 0 0", bounds[0])) {
        MissingKey("mins", name);
    }
    if (!dict->GetVector("maxs", "0 0 0", bounds[1])) {
        MissingKey("maxs", name);
    }
    // A definition describes one box. Boxes 1 and up keep what they held but now lie outside the
    // count.
    numBoundingBoxes = 1;
    boundingBoxes[0] = bounds;

    ReadBool(dict, "usePatches", name, usePatches);
    ReadBool(dict, "writeBrushMap", name, writeBrushMap);
    ReadBool(dict, "playerFlood", name, playerFlood);
    ReadBool(dict, "allowSwimReachabilities", name, allowSwimReachabilities);
    ReadBool(dict, "allowFlyReachabilities", name, allowFlyReachabilities);

    const vxKeyValue* extension = dict->FindKey("fileExtension");
    fileExtension = extension ? extension->GetValue().c_str() : "";
    if (!extension) {
        MissingKey("fileExtension", name);
    }

    vxVec3 newGravity;
    const bool hasGravity = dict->GetVector("gravity", "0 0 -1066", newGravity);
    if (!hasGravity) {
        MissingKey("gravity", name);
    }
    // Tested before SetGravity, so a refused vector leaves the gravity held so far in place. The
    // message quotes the text of the key, not the parsed numbers.
    if (!IsUsableGravity(newGravity)) {
        common->Error("entityDef '%s': 'gravity' is '%s': it needs a length, and finite parts", name,
                      dict->GetString("gravity"));
    }
    SetGravity(newGravity);

    ReadFloat(dict, "maxStepHeight", name, maxStepHeight);
    ReadFloat(dict, "maxBarrierHeight", name, maxBarrierHeight);
    ReadFloat(dict, "maxWaterJumpHeight", name, maxWaterJumpHeight);
    ReadFloat(dict, "maxFallHeight", name, maxFallHeight);
    ReadFloat(dict, "minFloorCos", name, minFloorCos);
    ReadInt(dict, "tt_barrierJump", name, tt_barrierJump);
    ReadInt(dict, "tt_startCrouching", name, tt_startCrouching);
    ReadInt(dict, "tt_waterJump", name, tt_waterJump);
    ReadInt(dict, "tt_startWalkOffLedge", name, tt_startWalkOffLedge);
    return true;
}

// Compares both corners on each axis. With the default box, bounds from (-16 -16 0) to (16 16 72)
// pass, while a top at 73 fails on z. The other boxes are not looked at, whatever numBoundingBoxes
// says.
bool vxAASSettings::ContainsBounds(const vxBounds& bounds) const {
    const vxBounds& box = boundingBoxes[0];
    for (int i = 0; i < 3; i++) {
        if (bounds[0][i] < box[0][i] || bounds[1][i] > box[1][i]) {
            return false;
        }
    }
    return true;
}

// Decides in steps: flood classes are accepted by name, any other class needs a definition whose
// use_aas equals this type's extension, and then its box must fit. A class that does not ask for
// this type gets a quiet false; one that asks for it with too large a box is an Error.
bool vxAASSettings::ValidEntity(const char* classname) const {
    // These classes pass before any definition is looked up, so they need neither use_aas nor a
    // fitting box. Their names are compared with case, use_aas without.
    if (playerFlood) {
        if (!vxStr::Compare(classname, "info_player_start") || !vxStr::Compare(classname, "info_player_deathmatch") ||
            !vxStr::Compare(classname, "func_teleporter")) {
            return true;
        }
    }
    // Without a game object no definition can be looked up, and then only the flood classes are
    // accepted.
    const vxDict* dict = gameLocal ? gameLocal->FindEntityDefDict(classname, false) : nullptr;
    if (!dict) {
        return false;
    }
    const vxKeyValue* useAAS = dict->FindKey("use_aas");
    if (!useAAS || vxStr::CompareNoCase(useAAS->GetValue().c_str(), fileExtension.c_str()) != 0) {
        return false;
    }
    vxBounds bounds;
    // mins wins when a definition has both mins and size. With mins but no maxs, the upper corner
    // takes the getter's default, the origin.
    if (dict->FindKey("mins")) {
        dict->GetVector("mins", "0 0 0", bounds[0]);
        dict->GetVector("maxs", "0 0 0", bounds[1]);
    } else if (dict->FindKey("size")) {
        vxVec3 size;
        dict->GetVector("size", "0 0 0", size);
        // The size is centred on x and y but stands on its base in z: "32 32 72" gives (-16 -16 0)
        // to (16 16 72), exactly the default box.
        bounds[0].Set(size.x * -0.5f, size.y * -0.5f, 0.0f);
        bounds[1].Set(size.x * 0.5f, size.y * 0.5f, size.z);
    } else {
        // Neither: a box of no size at the origin, as the getters' defaults give.
        bounds.Zero();
    }
    if (!ContainsBounds(bounds)) {
        common->Error("%s cannot use %s\n", classname, fileExtension.c_str());
    }
    return true;
}

// Writes the braces and what lies between them; the keyword "settings" that FromFile expects in
// front must come from the caller. noOptimize is not written, nor are gravity's direction, inverse
// and length, which SetGravity derives again on reading. %f keeps six decimals, so a value may
// come back slightly rounded.
bool vxAASSettings::WriteToFile(vxFile* fp) const {
    fp->WriteFloatString("{\n");
    fp->WriteFloatString("\tbboxes\n\t{\n");
    // The count is a public field; the second test keeps the loop inside the array if it has been
    // set too high.
    for (int i = 0; i < numBoundingBoxes && i < MAX_AAS_BOUNDING_BOXES; i++) {
        const vxBounds& b = boundingBoxes[i];
        fp->WriteFloatString("\t\t(%f %f %f)-(%f %f %f)\n", b[0].x, b[0].y, b[0].z, b[1].x, b[1].y, b[1].z);
    }
    fp->WriteFloatString("\t}\n");
    fp->WriteFloatString("\tusePatches = %d\n", usePatches);
    fp->WriteFloatString("\twriteBrushMap = %d\n", writeBrushMap);
    fp->WriteFloatString("\tplayerFlood = %d\n", playerFlood);
    fp->WriteFloatString("\tallowSwimReachabilities = %d\n", allowSwimReachabilities);
    fp->WriteFloatString("\tallowFlyReachabilities = %d\n", allowFlyReachabilities);
    fp->WriteFloatString("\tfileExtension = \"%s\"\n", fileExtension.c_str());
    fp->WriteFloatString("\tgravity = (%f %f %f)\n", gravity.x, gravity.y, gravity.z);
    fp->WriteFloatString("\tmaxStepHeight = %f\n", maxStepHeight);
    fp->WriteFloatString("\tmaxBarrierHeight = %f\n", maxBarrierHeight);
    fp->WriteFloatString("\tmaxWaterJumpHeight = %f\n", maxWaterJumpHeight);
    fp->WriteFloatString("\tmaxFallHeight = %f\n", maxFallHeight);
    fp->WriteFloatString("\tminFloorCos = %f\n", minFloorCos);
    fp->WriteFloatString("\ttt_barrierJump = %d\n", tt_barrierJump);
    fp->WriteFloatString("\ttt_startCrouching = %d\n", tt_startCrouching);
    fp->WriteFloatString("\ttt_waterJump = %d\n", tt_waterJump);
    fp->WriteFloatString("\ttt_startWalkOffLedge = %d\n", tt_startWalkOffLedge);
    fp->WriteFloatString("}\n");
    return true;
}

// The scalar helpers take the "=" first and return false when it is missing, with the target still
// unchanged.
bool vxAASSettings::ParseBool(vxLexer& src, bool& b) {
    if (!src.ExpectTokenString("=")) {
        return false;
    }
    b = src.ParseBool();
    return true;
}

bool vxAASSettings::ParseInt(vxLexer& src, int& i) {
    if (!src.ExpectTokenString("=")) {
        return false;
    }
    i = src.ParseInt();
    return true;
}

bool vxAASSettings::ParseFloat(vxLexer& src, float& f) {
    if (!src.ExpectTokenString("=")) {
        return false;
    }
    f = src.ParseFloat();
    return true;
}

// Reads straight into vec, so a row that breaks off may leave it partly changed. A caller that
// must keep the old vector on failure passes a copy.
bool vxAASSettings::ParseVector(vxLexer& src, vxVec3& vec) {
    if (!src.ExpectTokenString("=")) {
        return false;
    }
    return src.Parse1DMatrix(3, vec.ToFloatPtr());
}

// Unlike the other keys, bboxes has no "=": its braces follow at once. Zeroing the count first
// makes the list replace the boxes held instead of adding to them. Running out of text before the
// closing brace is a failure.
bool vxAASSettings::ParseBBoxes(vxLexer& src) {
    numBoundingBoxes = 0;
    if (!src.ExpectTokenString("{")) {
        return false;
    }
    vxToken token;
    while (src.ReadToken(&token)) {
        if (token == "}") {
            return true;
        }
        // This token was read only to look for the closing brace. It begins a box, so it goes back
        // for Parse1DMatrix to see the whole row.
        src.unreadToken(&token);
        vxBounds bounds;
        if (!src.Parse1DMatrix(3, bounds[0].ToFloatPtr()) || !src.ExpectTokenString("-") ||
            !src.Parse1DMatrix(3, bounds[1].ToFloatPtr())) {
            return false;
        }
        // The record holds four boxes; further ones are reported and dropped.
        if (numBoundingBoxes >= MAX_AAS_BOUNDING_BOXES) {
            src.Error("more than %d bounding boxes", MAX_AAS_BOUNDING_BOXES);
            continue;
        }
        boundingBoxes[numBoundingBoxes++] = bounds;
    }
    return false;
}

// Keys may come in any order, and of a key given twice the later value stays. Fields are stored as
// they are read, so a block that fails halfway leaves the earlier ones changed.
bool vxAASSettings::FromParser(vxLexer& src) {
    if (!src.ExpectTokenString("{")) {
        return false;
    }
    vxToken token;
    while (src.ReadToken(&token)) {
        if (token == "}") {
            break;
        }
        if (token == "bboxes") {
            if (!ParseBBoxes(src)) {
                return false;
            }
        } else if (token == "usePatches") {
            if (!ParseBool(src, usePatches)) {
                return false;
            }
        } else if (token == "writeBrushMap") {
            if (!ParseBool(src, writeBrushMap)) {
                return false;
            }
        } else if (token == "playerFlood") {
            if (!ParseBool(src, playerFlood)) {
                return false;
            }
        } else if (token == "allowSwimReachabilities") {
            if (!ParseBool(src, allowSwimReachabilities)) {
                return false;
            }
        } else if (token == "allowFlyReachabilities") {
            if (!ParseBool(src, allowFlyReachabilities)) {
                return false;
            }
        } else if (token == "fileExtension") {
            src.ExpectTokenString("=");
            src.ExpectTokenType(TOKEN_STRING, 0, &token);
            fileExtension = token;
        } else if (token == "gravity") {
            // Parsed into a copy and handed over only after the test, so a refused gravity leaves
            // the vector and its derived fields in agreement.
            vxVec3 newGravity = gravity;
            if (!ParseVector(src, newGravity)) {
                return false;
            }
            if (!IsUsableGravity(newGravity)) {
                src.Warning("gravity (%f %f %f) needs a length, and finite parts", newGravity.x, newGravity.y,
                            newGravity.z);
                return false;
            }
            SetGravity(newGravity);
        } else if (token == "maxStepHeight") {
            if (!ParseFloat(src, maxStepHeight)) {
                return false;
            }
        } else if (token == "maxBarrierHeight") {
            if (!ParseFloat(src, maxBarrierHeight)) {
                return false;
            }
        } else if (token == "maxWaterJumpHeight") {
            if (!ParseFloat(src, maxWaterJumpHeight)) {
                return false;
            }
        } else if (token == "maxFallHeight") {
            if (!ParseFloat(src, maxFallHeight)) {
                return false;
            }
        } else if (token == "minFloorCos") {
            if (!ParseFloat(src, minFloorCos)) {
                return false;
            }
        } else if (token == "tt_barrierJump") {
            if (!ParseInt(src, tt_barrierJump)) {
                return false;
            }
        } else if (token == "tt_startCrouching") {
            if (!ParseInt(src, tt_startCrouching)) {
                return false;
            }
        } else if (token == "tt_waterJump") {
            if (!ParseInt(src, tt_waterJump)) {
                return false;
            }
        } else if (token == "tt_startWalkOffLedge") {
            if (!ParseInt(src, tt_startWalkOffLedge)) {
                return false;
            }
        } else {
            src.Error("invalid token '%s'", token.c_str());
        }
    }
    // The count is below one here when a bboxes list held nothing; a block without that key keeps
    // the count it began with.
    if (numBoundingBoxes < 1) {
        src.Error("no valid bounding box");
    }
    return true;
}

// As in FromDict, failure leaves through common->Error, whether in loading, at the keyword or in
// the block, so the bool carries no news of it.
bool vxAASSettings::FromFile(const vxStr& fileName) {
    vxLexer src(LEXER_NO_STRING_CONCAT | LEXER_NO_STRING_ESCAPES | LEXER_ALLOW_PATH_NAMES);
    common->Printf("loading %s\n", fileName.c_str());
    if (!src.LoadFile(fileName.c_str())) {
        common->Error("WARNING: couldn't load %s\n", fileName.c_str());
    }
    if (!src.ExpectTokenString("settings")) {
        common->Error("%s is not a settings file", fileName.c_str());
    }
    if (!FromParser(src)) {
        common->Error("failed to parse %s", fileName.c_str());
    }
    return true;
}
