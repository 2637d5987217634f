// Effect declarations: braced actions of keywords; a stray word between actions is skipped,
// inside an action it is reported and skipped.
#include "framework/decls/DeclFX.h"

#include "core/math/Angles.h"
#include "core/math/Math.h"
#include "core/text/Lexer.h"
#include "framework/Common.h"
#include "framework/decls/DeclLocal.h"
#include "renderer/ModelManager.h"

namespace {

// Reads the text of an effect into a list of actions and prints that list. Parse walks the outer
// braces and hands each inner block to ParseSingleFXAction, which fills one vxFXAction keyword by
// keyword; the action joins the list only after its block has been read. A block can therefore
// refer by name to blocks before it, but not to itself or to later ones. Media are looked up while
// the keywords are read, so parsing also calls the declaration and model managers.
const char* const ACTION_NAMES[] = {"FX_LIGHT", "FX_PARTICLE",    "FX_DECAL",        "FX_MODEL",  "FX_SOUND",
                                    "FX_SHAKE", "FX_ATTACHLIGHT", "FX_ATTACHENTITY", "FX_LAUNCH", "FX_SHOCKWAVE"};

// Matches whole words and ignores case: "FADEIN" works as "fadeIn", and "light" does not catch
// "attachlight", so the keyword tests can stand in any order.
bool Is(const vxToken& token, const char* keyword) { return vxStr::CompareNoCase(token.c_str(), keyword) == 0; }

// Three floats separated by commas.
vxVec3 ParseVector(vxLexer& src) {
    // One statement per component, because every read moves the lexer on; as arguments of a single
    // constructor call the reads would have no fixed order.
    vxVec3 v;
    v.x = src.ParseFloat();
    src.ExpectTokenString(",");
    v.y = src.ParseFloat();
    src.ExpectTokenString(",");
    v.z = src.ParseFloat();
    return v;
}

}  // namespace

// Type and linkedAction start at -1 because 0 is a real value for both: FX_LIGHT and the first
// action of the effect.
vxFXAction::vxFXAction()
    : type(-1),
      linkedAction(-1),
      mediaName("<none>"),
      name("<none>"),
      fire("<none>"),
      delay(0.0f),
      duration(0.0f),
      restart(0.0f),
      size(0.0f),
      fadeIn(0.0f),
      fadeOut(0.0f),
      shakeDuration(0.0f),
      shakeStrength(0.0f),
      shakeRange(0.0f),
      shakePush(0.0f),
      lightRange(0.0f),
      rotate(0.0f),
      randomMin(0.0f),
      randomMax(0.0f),
      lightTint(0.0f, 0.0f, 0.0f),
      offset(0.0f, 0.0f, 0.0f),
      shakeFades(false),
      ignoreMaster(false),
      axisGiven(false),
      noshadows(false),
      particleTrackVelocity(false),
      followOrigin(false) {
    // Stays the identity until "axis" or "angle" replaces it; axisGiven tells an identity written
    // in the text from this default.
    axis.Identity();
}

const char* vxDeclFX::DefaultDefinition() const { return "{\n\t{\n\t\tduration\t5\n\t\tmodel\t\t_default\n\t}\n}"; }

// The joint goes with the data, so a reloaded text without "bindto" binds to nothing.
void vxDeclFX::FreeData() {
    // Parse only appends, so actions left here would stay in front of newly parsed ones and could
    // be found by their name lookups.
    actions.Clear();
    bindJoint.Clear();
}

void vxDeclFX::List() const { common->Printf("%s, %d stages\n", GetName(), actions.Num()); }

void vxDeclFX::Print() const {
    common->Printf("%d events\n", actions.Num());
    for (int i = 0; i < actions.Num(); i++) {
        const vxFXAction& action = actions[i];
        // An action without a type keyword still has type -1, which must not index ACTION_NAMES.
        // It counts in the total above but gets no line of its own. The names must keep the order
        // of the FX_ values.
        if (action.type >= FX_LIGHT && action.type <= FX_SHOCKWAVE) {
            common->Printf("%s %s\n", ACTION_NAMES[action.type], action.mediaName.c_str());
        }
    }
}

bool vxDeclFX::Parse(const char* text, int textLength) {
    vxLexer src;
    src.LoadMemory(text, textLength, GetFileName(), GetLineNum());
    src.SetFlags(DECL_LEXER_FLAGS);
    // Passes over whatever precedes the body, such as the type and name words that the declaration
    // file stores with the text.
    src.SkipUntilString("{");

    vxToken token;
    while (src.ReadToken(&token) && token != "}") {
        if (Is(token, "bindto")) {
            src.ReadToken(&token);
            bindJoint = token;
        } else if (token == "{") {
            // A fresh action for each block, so no value carries over from the block before.
            vxFXAction action;
            ParseSingleFXAction(src, action);
            actions.Append(action);
        }
    }
    // Looked at once, after the whole text; actions read up to then are still in the list when
    // this returns false.
    if (src.HadError()) {
        src.Warning("FX decl '%s' had a parse error", GetName());
        return false;
    }
    return true;
}

// Each branch reads exactly the arguments of its keyword, so the next token is a keyword again or
// the closing brace. Keywords that set the type also overwrite an earlier one: "model" followed by
// "sound" in one block leaves FX_SOUND with the sound's name.
void vxDeclFX::ParseSingleFXAction(vxLexer& src, vxFXAction& action) {
    vxToken token;
    while (src.ReadToken(&token) && token != "}") {
        if (Is(token, "shake")) {
            action.type = FX_SHAKE;
            action.shakeDuration = src.ParseFloat();
            src.ExpectTokenString(",");
            action.shakeStrength = src.ParseFloat();
            src.ExpectTokenString(",");
            action.shakeRange = src.ParseFloat();
            src.ExpectTokenString(",");
            action.shakeFades = src.ParseBool();
            src.ExpectTokenString(",");
            action.shakePush = src.ParseFloat();
        } else if (Is(token, "noshadows")) {
            action.noshadows = true;
        } else if (Is(token, "name")) {
            src.ReadToken(&token);
            action.name = token;
        } else if (Is(token, "fire")) {
            src.ReadToken(&token);
            action.fire = token;
        } else if (Is(token, "random")) {
            action.randomMin = src.ParseFloat();
            src.ExpectTokenString(",");
            action.randomMax = src.ParseFloat();
            // Order matters: "delay 2 random 1, 3" ends with delay 0 and the range 1 to 3, while
            // "random 1, 3 delay 2" keeps both the range and the delay.
            action.delay = 0.0f;
        } else if (Is(token, "delay")) {
            action.delay = src.ParseFloat();
        } else if (Is(token, "rotate")) {
            action.rotate = src.ParseFloat();
        } else if (Is(token, "duration")) {
            action.duration = src.ParseFloat();
        } else if (Is(token, "trackorigin")) {
            action.followOrigin = src.ParseBool();
        } else if (Is(token, "restart")) {
            action.restart = src.ParseFloat();
        } else if (Is(token, "fadeIn")) {
            action.fadeIn = src.ParseFloat();
        } else if (Is(token, "fadeOut")) {
            action.fadeOut = src.ParseFloat();
        } else if (Is(token, "size")) {
            action.size = src.ParseFloat();
        } else if (Is(token, "offset")) {
            action.offset = ParseVector(src);
        } else if (Is(token, "axis")) {
            vxVec3 v = ParseVector(src);
            // Scales the direction to about unit length before the matrix is built: (0, 0, 2) has
            // squared length 4, so it is multiplied by about 0.5.
            v *= vxMath::FastInvSqrt(v.LengthSqr());
            action.axis = v.ToMat3();
            action.axisGiven = true;
        } else if (Is(token, "angle")) {
            const vxVec3 v = ParseVector(src);
            // Takes three angles where "axis" takes a direction. Both write the same matrix, so
            // the later of the two in a block wins.
            action.axis = vxAngles(v.x, v.y, v.z).ToMat3();
            action.axisGiven = true;
        } else if (Is(token, "uselight")) {
            src.ReadToken(&token);
            action.mediaName = token;
            // There is no break, so the last match wins: if actions 0 and 2 share the name,
            // linkedAction becomes 2. Tint and range are copied now, and a "light" later in the
            // same block would replace them.
            for (int i = 0; i < actions.Num(); i++) {
                if (vxStr::CompareNoCase(actions[i].name.c_str(), action.mediaName.c_str()) == 0) {
                    action.linkedAction = i;
                    action.lightTint = actions[i].lightTint;
                    action.lightRange = actions[i].lightRange;
                }
            }
            action.type = FX_LIGHT;
            declManager->FindMaterial(action.mediaName.c_str(), true);
        } else if (Is(token, "attachlight")) {
            src.ReadToken(&token);
            action.mediaName = token;
            action.type = FX_ATTACHLIGHT;
            declManager->FindMaterial(action.mediaName.c_str(), true);
        } else if (Is(token, "attachentity")) {
            src.ReadToken(&token);
            action.mediaName = token;
            action.type = FX_ATTACHENTITY;
            renderModelManager->FindModel(action.mediaName.c_str());
        } else if (Is(token, "launch")) {
            src.ReadToken(&token);
            action.mediaName = token;
            action.type = FX_LAUNCH;
            // The result is not kept; the lookup is made for its effect. An entity definition that
            // gets parsed by it can have its own media precached in vxDeclEntityDef::Parse.
            declManager->FindType(DECL_ENTITYDEF, action.mediaName.c_str(), true);
        } else if (Is(token, "useModel")) {
            src.ReadToken(&token);
            action.mediaName = token;
            // The same backward search as for "uselight", but only the index is taken; without a
            // match linkedAction keeps its value.
            for (int i = 0; i < actions.Num(); i++) {
                if (vxStr::CompareNoCase(actions[i].name.c_str(), action.mediaName.c_str()) == 0) {
                    action.linkedAction = i;
                }
            }
            action.type = FX_MODEL;
            renderModelManager->FindModel(action.mediaName.c_str());
        } else if (Is(token, "light")) {
            src.ReadToken(&token);
            action.mediaName = token;
            // The commas around the tint are read here and the two inside it by ParseVector:
            // "light flash, 1, 0.5, 0, 200" gives tint (1, 0.5, 0) and range 200.
            src.ExpectTokenString(",");
            action.lightTint = ParseVector(src);
            src.ExpectTokenString(",");
            action.lightRange = src.ParseFloat();
            action.type = FX_LIGHT;
            declManager->FindMaterial(action.mediaName.c_str(), true);
        } else if (Is(token, "model")) {
            src.ReadToken(&token);
            action.mediaName = token;
            action.type = FX_MODEL;
            renderModelManager->FindModel(action.mediaName.c_str());
        } else if (Is(token, "particle")) {
            src.ReadToken(&token);
            action.mediaName = token;
            action.type = FX_PARTICLE;
            renderModelManager->FindModel(action.mediaName.c_str());
        } else if (Is(token, "decal")) {
            src.ReadToken(&token);
            action.mediaName = token;
            action.type = FX_DECAL;
            declManager->FindMaterial(action.mediaName.c_str(), true);
        } else if (Is(token, "particleTrackVelocity")) {
            action.particleTrackVelocity = true;
        } else if (Is(token, "sound")) {
            src.ReadToken(&token);
            action.mediaName = token;
            action.type = FX_SOUND;
            declManager->FindSoundShader(action.mediaName.c_str(), true);
        } else if (Is(token, "ignoreMaster")) {
            action.ignoreMaster = true;
        } else if (Is(token, "shockwave")) {
            src.ReadToken(&token);
            action.mediaName = token;
            action.type = FX_SHOCKWAVE;
            declManager->FindType(DECL_ENTITYDEF, action.mediaName.c_str(), true);
        } else {
            // Drops one token only, so an unknown keyword with one argument is reported twice,
            // once for each word.
            src.Warning("FX File: bad token");
        }
    }
}
