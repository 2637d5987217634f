// The material body: the general keyword loop with the surface and content flag table, sort
// and decal parameters, the stage shorthands, the implicit stages of lit materials, the
// ordering of interaction stages, and the finishing rules that derive coverage, sort, depth
// state, overlays and the constant registers once the text is read.
#include <cstring>

#include "core/lib/Lib.h"
#include "framework/CVarSystem.h"
#include "framework/Common.h"
#include "renderer/images/ImageProgram.h"
#include "renderer/materials/MaterialLocal.h"
#include "renderer/world/RenderCommon.h"
#include "renderer/world/RenderSystemLocal.h"

namespace {

// Reads a material body and derives the state that the text leaves open. vxMaterial::Parse borrows
// a scratch block, and ParseMaterial runs the keyword loop over it, sending stages, deforms and
// image programs to their own parsers; at the closing brace FinishBody adds and orders the lit
// stages. Parse then settles coverage, sort, depth bits and overlays in that order, because each
// step reads what the earlier ones decided. Last, it copies stages, ops and registers into arrays
// of their exact size and returns the block. A failure anywhere sets the defaulted flag, which
// ends the loop and leads to MakeDefault.
struct surfaceParm_t {
    const char* name;
    bool clearSolid;
    int surfaceFlags;  // for the surface types, the type value
    int contentFlags;
    bool isType;
};

// Entries that clear solidity act on what has been read so far: "solid" followed by "water" leaves
// only the water flag of the two, while "water" followed by "solid" keeps both.
const surfaceParm_t SURFACE_PARMS[] = {
    {"solid", false, 0, CONTENTS_SOLID, false},
    {"water", true, 0, CONTENTS_WATER, false},
    {"playerclip", false, 0, CONTENTS_PLAYERCLIP, false},
    {"monsterclip", false, 0, CONTENTS_MONSTERCLIP, false},
    {"moveableclip", false, 0, CONTENTS_MOVEABLECLIP, false},
    {"ikclip", false, 0, CONTENTS_IKCLIP, false},
    {"blood", false, 0, CONTENTS_BLOOD, false},
    {"trigger", false, 0, CONTENTS_TRIGGER, false},
    {"aassolid", false, 0, CONTENTS_AAS_SOLID, false},
    {"aasobstacle", false, 0, CONTENTS_AAS_OBSTACLE, false},
    {"flashlight_trigger", false, 0, CONTENTS_FLASHLIGHT_TRIGGER, false},
    {"nonsolid", true, 0, 0, false},
    {"nullNormal", false, SURF_NULLNORMAL, 0, false},
    {"areaportal", true, 0, CONTENTS_AREAPORTAL, false},
    {"qer_nocarve", true, 0, CONTENTS_NOCSG, false},
    {"discrete", true, SURF_DISCRETE, 0, false},
    {"noFragment", false, SURF_NOFRAGMENT, 0, false},
    {"slick", false, SURF_SLICK, 0, false},
    {"collision", false, SURF_COLLISION, 0, false},
    {"noimpact", false, SURF_NOIMPACT, 0, false},
    {"nodamage", false, SURF_NODAMAGE, 0, false},
    {"ladder", false, SURF_LADDER, 0, false},
    {"nosteps", false, SURF_NOSTEPS, 0, false},
    {"metal", false, 1, 0, true},
    {"stone", false, 2, 0, true},
    {"flesh", false, 3, 0, true},
    {"wood", false, 4, 0, true},
    {"cardboard", false, 5, 0, true},
    {"liquid", false, 6, 0, true},
    {"glass", false, 7, 0, true},
    {"plastic", false, 8, 0, true},
    {"ricochet", false, 9, 0, true},
    {"surftype10", false, 10, 0, true},
    {"surftype11", false, 11, 0, true},
    {"surftype12", false, 12, 0, true},
    {"surftype13", false, 13, 0, true},
    {"surftype14", false, 14, 0, true},
    {"surftype15", false, 15, 0, true},
};

struct sortName_t {
    const char* name;
    float value;
};

// These names are tried before the parameter is read as a number, so "sort decal" and "sort 2.5"
// are both accepted.
const sortName_t SORT_NAMES[] = {
    {"subview", SORT_SUBVIEW},
    {"opaque", SORT_OPAQUE},
    {"decal", SORT_DECAL},
    {"far", SORT_FAR},
    {"medium", SORT_MEDIUM},
    {"close", SORT_CLOSE},
    {"almostNearest", SORT_ALMOST_NEAREST},
    {"nearest", SORT_NEAREST},
    {"postProcess", SORT_POST_PROCESS},
    {"portalSky", SORT_PORTAL_SKY},
};

template <int N>
inline bool Is(const vxToken& token, const char (&word)[N]) {
    return MaterialWordIs(token, word);
}

// Parse blocks by nesting depth: a material's parse can reach another material's (through a
// particle deform), and a fresh 140 KiB block per parse would dominate parsing small files.
const int KEPT_PARSE_BLOCKS = 4;
// The slot at index i serves the parse at nesting depth i. Slots are filled at first use and kept
// for later parses, so a block still holds the previous parse's data when it is handed out.
materialParseData_t* parseBlocks[KEPT_PARSE_BLOCKS];
int parseDepth = 0;

// The contents are not reset here. Parse sets the two flags, and ParseMaterial resets the counts
// and the predefined registers; entries beyond the counts are stale and must not be read.
materialParseData_t* AcquireParseBlock() {
    const int depth = parseDepth++;
    // Depths 0 to 3 use the kept slots; a fifth nested parse gets a block of its own, which is
    // deleted on release.
    if (depth >= KEPT_PARSE_BLOCKS) {
        return new materialParseData_t;
    }
    if (!parseBlocks[depth]) {
        parseBlocks[depth] = new materialParseData_t;
    }
    return parseBlocks[depth];
}

// Blocks must come back in the reverse order of their acquisition. After the decrement the depth
// is the one this block was acquired at, so the same comparison tells a kept block from a
// temporary one.
void ReleaseParseBlock(materialParseData_t* block) {
    parseDepth--;
    if (parseDepth >= KEPT_PARSE_BLOCKS) {
        delete block;
    }
}

// Gives the block back however the parse ends (an error thrown by a callee included).
struct parseBlockLease_t {
    materialParseData_t* block = AcquireParseBlock();
    ~parseBlockLease_t() { Release(); }
    void Release() {
        if (block) {
            ReleaseParseBlock(block);
            // Clearing the pointer makes a second call do nothing. Parse releases early, and the
            // destructor then runs on the same lease.
            block = nullptr;
        }
    }
};

// True when the result depends on what is already drawn, through either factor. One/zero simply
// replaces the pixel and gives false; destination colour/zero multiplies with it and gives true,
// although its destination factor is zero.
bool BlendsWithFrameBuffer(int bits) {
    const int src = bits & STATE_SRCBLEND_BITS;
    return (bits & STATE_DSTBLEND_BITS) != STATE_DSTBLEND_ZERO || src == STATE_SRCBLEND_DST_COLOR ||
           src == STATE_SRCBLEND_ONE_MINUS_DST_COLOR || src == STATE_SRCBLEND_DST_ALPHA ||
           src == STATE_SRCBLEND_ONE_MINUS_DST_ALPHA;
}

}  // namespace

void vxMaterialParser::Fail(const vxLexer& src, const char* reason) {
    // The flag doubles as the sign that a reason has been recorded, so it must be tested before it
    // is set below.
    if (!Defaulted()) {
        failReason = reason;
        failFile = src.GetFileName();
        failLine = src.GetLineNum();
    }
    mat.materialFlags |= MATERIAL_DEFAULTED;
}

// Callers may ignore the result where a wrong token needs no special handling, because the
// defaulted flag already stops the keyword loop.
bool vxMaterialParser::MatchToken(vxLexer& src, const char* match) {
    if (!src.ExpectTokenString(match)) {
        vxStr reason;
        vxStr::Format(reason, "expected '%s'", match);
        Fail(src, reason.c_str());
        return false;
    }
    return true;
}

bool vxMaterialParser::ReadImageText(vxLexer& src, vxStr& name) {
    switch (R_ReadImageProgramText(src, name)) {
        case IMAGE_PROGRAM_OK: return true;
        // An overlong program costs only the image: the call succeeds and the material stays
        // valid. The other two failures default the whole material.
        case IMAGE_PROGRAM_TOO_LONG:
            common->Warning(
                "image program of more than %i characters in material '%s' at '%s' line %i: using the "
                "default image",
                MAX_IMAGE_PROGRAM_TEXT, mat.GetName(), src.GetFileName(), src.GetLineNum());
            name = "_default";
            return true;
        case IMAGE_PROGRAM_TOO_DEEP: Fail(src, "image program nested too deeply"); return false;
        default: Fail(src, "missing image name"); return false;
    }
}

// With a noneValue of 1, "polygonOffset" alone gives 1, "polygonOffset -2" gives -2, and a word
// that is not a number gives 0 and is consumed.
float vxMaterialParser::ReadOptionalNumberOnLine(vxLexer& src, float noneValue) {
    vxToken token;
    if (!src.ReadTokenOnLine(&token)) {
        return noneValue;
    }
    float sign = 1.0f;
    if (MaterialTokenIs(token, '-')) {
        sign = -1.0f;
        // A minus sign with nothing after it counts as 0, not as a missing number.
        if (!src.ReadTokenOnLine(&token)) {
            return 0.0f;
        }
    }
    if (token.type != TOKEN_NUMBER) {
        return 0.0f;
    }
    return sign * TokenFloatToSingle(token.GetFloatValue());
}

// Returns false without changing anything when the token is not in the table, so ParseMaterial can
// use the call as one more test in its chain of keywords.
bool vxMaterialParser::CheckSurfaceParm(const vxToken& token) {
    for (const surfaceParm_t& parm : SURFACE_PARMS) {
        if (!MaterialWordIsText(token, parm.name)) {
            continue;
        }
        if (parm.isType) {
            // Surface types are numbers, not bits, so the old one is masked out first. Combining
            // "metal" (1) and "stone" (2) with a plain OR would give 3, which is "flesh".
            mat.surfaceFlags = (mat.surfaceFlags & ~SURF_TYPE_MASK) | parm.surfaceFlags;
        } else {
            mat.surfaceFlags |= parm.surfaceFlags;
        }
        mat.contentFlags |= parm.contentFlags;
        // Done after the flags are added, so the entry's own content flag stays while the solid
        // bit goes.
        if (parm.clearSolid) {
            mat.contentFlags &= ~CONTENTS_SOLID;
        }
        return true;
    }
    return false;
}

void vxMaterialParser::ParseSort(vxLexer& src) {
    vxToken token;
    if (!src.ReadTokenOnLine(&token)) {
        src.Warning("missing sort parameter");
        Fail(src, "missing sort parameter");
        return;
    }
    for (const sortName_t& sort : SORT_NAMES) {
        if (MaterialWordIsText(token, sort.name)) {
            mat.sort = sort.value;
            return;
        }
    }
    // A word that is neither a known name nor a number becomes 0 here; it does not default the
    // material.
    mat.sort = static_cast<float>(atof(token.c_str()));
}

void vxMaterialParser::ParseDecalInfo(vxLexer& src) {
    // The text gives seconds and the fields hold milliseconds: 1.5 becomes 1500. The conversion
    // saturates, so a huge time stays at the integer limit.
    mat.decalInfo.stayTime = vxMath::FloatToIntSat(src.ParseFloat() * 1000.0f);
    mat.decalInfo.fadeTime = vxMath::FloatToIntSat(src.ParseFloat() * 1000.0f);
    if (!src.Parse1DMatrix(4, mat.decalInfo.start) || !src.Parse1DMatrix(4, mat.decalInfo.end)) {
        Fail(src, "bad decalInfo colours");
    }
}

// Parses a stage body the parser writes itself: "blend <kind>", "map <image>" and the closing
// brace (shorthands and implicit stages). The image is quoted, so a file name with blanks stays
// one token; a program's canonical text reads back to itself either way.
void vxMaterialParser::ParseStageText(const char* kind, const char* image, vxTextureRepeat repeat) {
    // There is no opening brace, because ParseStage is entered after that brace has been read, as
    // in ParseMaterial. For a missing bump map the text is: blend bumpmap, map "_flat", closing
    // brace.
    vxStr text = "blend ";
    text += kind;
    text += "\nmap \"";
    text += image;
    text += "\"\n}\n";
    vxLexer src;
    // The lexer is given the stage kind as its file name and 1 as its first line, so a failure
    // inside this text is reported under that kind and not at a line of the material file.
    src.LoadMemory(text.c_str(), text.Length(), kind, 1);
    src.SetFlags(MATERIAL_STAGE_TEXT_FLAGS);
    ParseStage(src, repeat);
}

// Completes a material that takes part in lighting but names only some of its maps. Must run
// before SortInteractionStages, so that the added stages are put in their place as well.
void vxMaterialParser::AddImplicitStages(vxTextureRepeat repeat) {
    bool hasBump = false, hasDiffuse = false, hasSpecular = false, hasReflection = false;
    for (int i = 0; i < mat.numStages; i++) {
        const materialStage_t& stage = pd.parseStages[i];
        hasBump |= stage.lighting == LIGHTING_BUMP;
        hasDiffuse |= stage.lighting == LIGHTING_DIFFUSE;
        hasSpecular |= stage.lighting == LIGHTING_SPECULAR;
        hasReflection |= stage.texture.texgen == TEXGEN_REFLECT;
    }
    // A material without any bump, diffuse or specular stage is not lit and gets nothing added.
    if ((!hasBump && !hasDiffuse && !hasSpecular) || mat.numStages == MAX_MATERIAL_STAGES) {
        return;
    }
    if (!hasBump) {
        ParseStageText("bumpmap", "_flat", repeat);
    }
    // Reached with a bump map alone, which gets a white diffuse map. A specular or reflecting
    // stage already gives the bump map something to act on, so none is added then.
    if (!hasDiffuse && !hasSpecular && !hasReflection) {
        ParseStageText("diffusemap", "_white", repeat);
    }
}

// Puts the stages of each group in ascending order of their lighting value. Bump, diffuse, bump,
// specular makes two groups of two, whereas a list that starts with diffuse is one group to its
// end, whatever bump stages follow.
void vxMaterialParser::SortInteractionStages() {
    materialStage_t* stages = pd.parseStages;
    for (int start = 0; start < mat.numStages;) {
        int end = start + 1;
        // A bump stage begins a new group only after a group that began with a bump stage.
        const bool groupStartsWithBump = stages[start].lighting == LIGHTING_BUMP;
        while (end < mat.numStages && !(groupStartsWithBump && stages[end].lighting == LIGHTING_BUMP)) {
            end++;
        }
        for (int pass = start; pass < end - 1; pass++) {
            for (int i = start; i < end - 1 - (pass - start); i++) {
                // Only a strictly greater value is swapped, so stages of the same kind keep the
                // order of the text.
                if (stages[i].lighting > stages[i + 1].lighting) {
                    std::swap(stages[i], stages[i + 1]);
                }
            }
        }
        start = end;
    }
}

// The steps at the closing brace of a body that parsed cleanly.
void vxMaterialParser::FinishBody() {
    // Implicit stages are created with wrapping, even if the body set a clamp mode for its own
    // stages.
    AddImplicitStages(REPEAT_WRAP);
    SortInteractionStages();
    // Two-sided culling stays only if every stage is ambient with explicit texture coordinates.
    // One other stage makes the material front-sided and asks for back sides to be created as
    // geometry instead.
    if (mat.cullType == CULL_TWO_SIDED) {
        for (int i = 0; i < mat.numStages; i++) {
            const materialStage_t& stage = pd.parseStages[i];
            if (stage.lighting != LIGHTING_AMBIENT || stage.texture.texgen != TEXGEN_EXPLICIT) {
                mat.cullType = CULL_FRONT_SIDED;
                mat.shouldCreateBackSides = true;
                break;
            }
        }
    }
    texgenMode_t texgen = TEXGEN_EXPLICIT;
    for (int i = 0; i < mat.numStages; i++) {
        const texgenMode_t stageTexgen = pd.parseStages[i].texture.texgen;
        if (stageTexgen == TEXGEN_EXPLICIT) {
            continue;
        }
        if (texgen == TEXGEN_EXPLICIT) {
            texgen = stageTexgen;
        } else if (stageTexgen != texgen) {
            // Several stages may share one texgen; two different ones bring a warning, and the
            // material is still accepted.
            common->Warning("material '%s' has multiple stages with a texgen", mat.GetName());
            break;
        }
    }
}

// Starts just after the body's opening brace. Each pass handles one keyword with its parameters,
// and the loop ends at the closing brace, at the end of the text or after a failure; FinishBody
// runs only in the first case. Where keywords set the same field, the later one wins.
void vxMaterialParser::ParseMaterial(vxLexer& src) {
    mat.numOps = 0;
    mat.numRegisters = NUM_PREDEFINED_REGISTERS;
    for (int i = 0; i < NUM_PREDEFINED_REGISTERS; i++) {
        // Marking these registers as temporary keeps EmitOp from folding them: their 0 is a
        // placeholder until evaluation.
        pd.registerIsTemporary[i] = true;
        pd.shaderRegisters[i] = 0.0f;
    }
    mat.numStages = 0;
    // Applies to the stages that follow, so a clamp keyword written after a stage does not affect
    // that stage.
    vxTextureRepeat repeat = REPEAT_WRAP;
    vxToken token;
    vxStr image;
    while (!Defaulted()) {
        if (!src.ReadToken(&token)) {
            Fail(src, "unexpected end of text, '}' missing");
            return;
        }
        if (MaterialTokenIs(token, '}')) {
            FinishBody();
            return;
        }
        if (Is(token, "qer_editorimage")) {
            if (src.ReadTokenOnLine(&token)) {
                mat.editorImageName = token;
            }
            // Only the first token is kept as the name; the remainder of an image program on this
            // line is dropped.
            src.SkipRestOfLine();
        } else if (Is(token, "description")) {
            if (src.ReadTokenOnLine(&token)) {
                mat.desc = token;
            }
        } else if (CheckSurfaceParm(token)) {
        } else if (Is(token, "polygonOffset")) {
            mat.materialFlags |= MATERIAL_POLYGONOFFSET;
            mat.polygonOffset = ReadOptionalNumberOnLine(src, 1.0f);
        } else if (Is(token, "noShadows")) {
            mat.materialFlags |= MATERIAL_NOSHADOWS;
        } else if (Is(token, "suppressInSubview")) {
            mat.suppressInSubview = true;
        } else if (Is(token, "portalSky")) {
            mat.portalSky = true;
        } else if (Is(token, "noSelfShadow")) {
            mat.materialFlags |= MATERIAL_NOSELFSHADOW;
        } else if (Is(token, "noPortalFog")) {
            mat.materialFlags |= MATERIAL_NOPORTALFOG;
        } else if (Is(token, "forceShadows")) {
            mat.materialFlags |= MATERIAL_FORCESHADOWS;
        } else if (Is(token, "noOverlays")) {
            mat.allowOverlays = false;
        } else if (Is(token, "forceOverlays")) {
            // Kept apart from allowOverlays because Parse still has to apply its own overlay
            // rules; this flag overrides them, and "noOverlays" too, in whichever order the two
            // are written.
            pd.forceOverlays = true;
        } else if (Is(token, "translucent")) {
            mat.coverage = COVERAGE_TRANSLUCENT;
        } else if (Is(token, "zeroclamp") || Is(token, "alphazeroclamp")) {
            repeat = REPEAT_CLAMP_TO_ZERO;
        } else if (Is(token, "clamp")) {
            repeat = REPEAT_CLAMP;
        } else if (Is(token, "forceOpaque")) {
            mat.coverage = COVERAGE_OPAQUE;
        } else if (Is(token, "twoSided")) {
            mat.cullType = CULL_TWO_SIDED;
            mat.materialFlags |= MATERIAL_NOSHADOWS;
        } else if (Is(token, "backSided")) {
            mat.cullType = CULL_BACK_SIDED;
            mat.materialFlags |= MATERIAL_NOSHADOWS;
        } else if (Is(token, "fogLight")) {
            mat.fogLight = true;
        } else if (Is(token, "blendLight")) {
            mat.blendLight = true;
        } else if (Is(token, "ambientLight")) {
            mat.ambientLight = true;
        } else if (Is(token, "mirror")) {
            mat.sort = SORT_SUBVIEW;
            mat.coverage = COVERAGE_OPAQUE;
        } else if (Is(token, "noFog")) {
            mat.noFog = true;
        } else if (Is(token, "unsmoothedTangents")) {
            mat.unsmoothedTangents = true;
        } else if (Is(token, "lightFalloffImage")) {
            if (ReadImageText(src, image)) {
                // A falloff image is clamped whatever the current repeat mode is.
                mat.lightFalloffImage =
                    imageManager->ImageFromFile(image.c_str(), FILTER_DEFAULT, false, REPEAT_CLAMP, DEPTH_DEFAULT);
            }
        } else if (Is(token, "guisurf")) {
            if (!src.ReadTokenOnLine(&token)) {
                Fail(src, "guisurf without a GUI");
            } else if (Is(token, "entity")) {
                mat.entityGui = 1;
            } else if (Is(token, "entity2")) {
                mat.entityGui = 2;
            } else if (Is(token, "entity3")) {
                mat.entityGui = 3;
            } else {
                // Any word other than the three entity names is taken as the name of a GUI.
                mat.SetGui(token.c_str());
            }
        } else if (Is(token, "sort")) {
            ParseSort(src);
        } else if (Is(token, "spectrum")) {
            // Without a number on the line the spectrum becomes 0.
            mat.spectrum = src.ReadTokenOnLine(&token) ? atoi(token.c_str()) : 0;
        } else if (Is(token, "deform")) {
            ParseDeform(src);
        } else if (Is(token, "decalInfo")) {
            ParseDecalInfo(src);
        } else if (Is(token, "renderbump")) {
            // Emptied first, so nothing from an earlier renderbump line stays.
            mat.renderBump.MakeEmpty();
            src.ReadRestOfLine(mat.renderBump);
        } else if (Is(token, "diffusemap") || Is(token, "specularmap") || Is(token, "bumpmap")) {
            if (ReadImageText(src, image)) {
                // The token still holds the keyword, since the image was read into a separate
                // string. The literal is passed on, which gives the stage text one spelling
                // whatever the case in the file.
                const char* kind = Is(token, "diffusemap")    ? "diffusemap"
                                   : Is(token, "specularmap") ? "specularmap"
                                                              : "bumpmap";
                ParseStageText(kind, image.c_str(), repeat);
            }
        } else if (Is(token, "DECAL_MACRO")) {
            // Has the same effect as writing "polygonOffset 1", "noShadows", "discrete" and "sort
            // decal". A later "sort" line can still change the order.
            mat.materialFlags |= MATERIAL_POLYGONOFFSET | MATERIAL_NOSHADOWS;
            mat.polygonOffset = 1.0f;
            mat.surfaceFlags |= SURF_DISCRETE;
            mat.contentFlags &= ~CONTENTS_SOLID;
            mat.sort = SORT_DECAL;
        } else if (Is(token, "hackFlatLights")) {
            // A global effect, not part of the material: it lasts until a back end is chosen.
            simpleLightingMode = true;
        } else if (MaterialTokenIs(token, '{')) {
            ParseStage(src, repeat);
        } else {
            common->Warning("unknown general material parameter '%s' in '%s' at '%s'", token.c_str(), mat.GetName(),
                            mat.GetFileName());
            // A misspelled keyword therefore defaults the whole material instead of being skipped.
            Fail(src, "unknown general material parameter");
        }
    }
}

// Returns false if the material was defaulted, true otherwise. The steps after the parser run in
// both cases; a defaulted material is replaced only at the end.
bool vxMaterial::Parse(const char* text, int textLength) {
    vxLexer src;
    src.LoadMemory(text, textLength, GetFileName(), GetLineNum());
    src.SetFlags(MATERIAL_LEXER_FLAGS);
    // Skips what stands before the body and consumes the brace, which is where ParseMaterial
    // expects to start.
    src.SkipUntilString("{");

    CommonInit();
    parseBlockLease_t lease;
    materialParseData_t* block = lease.block;
    // Assumed until ParseTerm meets the time, a parm, a global or the sound. Both flags must be
    // set for each parse because the block may have served another material.
    block->registersAreConstant = true;
    block->forceOverlays = false;
    // Points into the borrowed block, so it is cleared below before the block is released.
    parseData = block;
    vxMaterialParser parser(*this, *block);
    parser.ParseMaterial(src);

    // Called for its effect alone; the result is not used.
    if (cvarSystem->GetCVarInteger("fs_copyFiles") && !editorImage) {
        GetEditorImage();
    }

    materialStage_t* parsed = block->parseStages;
    numAmbientStages = 0;
    for (int i = 0; i < numStages; i++) {
        // Counted before the bump rules below raise the number, because the coverage rule compares
        // it with the full stage count.
        numAmbientStages += parsed[i].lighting == LIGHTING_AMBIENT;
    }

    hasSubview = sort == SORT_SUBVIEW;
    for (int i = 0; i < numStages; i++) {
        hasSubview |= parsed[i].texture.dynamic != DYNAMIC_NONE;
    }

    // Used when the text did not set the coverage. No stages means translucent, any lit stage
    // means opaque, and a purely ambient material follows its first stage: an added glow is
    // translucent, a plain replacing image is opaque.
    if (coverage == COVERAGE_UNSET) {
        if (numStages == 0) {
            coverage = COVERAGE_TRANSLUCENT;
        } else if (numAmbientStages != numStages) {
            coverage = COVERAGE_OPAQUE;
        } else if (BlendsWithFrameBuffer(parsed[0].drawStateBits)) {
            coverage = COVERAGE_TRANSLUCENT;
        } else {
            coverage = COVERAGE_OPAQUE;
        }
    }
    // Comes before the current-render step, which changes the coverage alone. A material made
    // translucent there keeps the flags and editor alpha chosen here.
    if (coverage == COVERAGE_TRANSLUCENT) {
        materialFlags |= MATERIAL_NOSHADOWS;
        editorAlpha = 0.5f;
    } else {
        contentFlags |= CONTENTS_OPAQUE;
        editorAlpha = 1.0f;
    }

    if (sort == SORT_UNSET) {
        // The polygon offset is tested first, so an offset material sorts as a decal even when it
        // is translucent. A sort given in the text is not replaced here.
        if (materialFlags & MATERIAL_POLYGONOFFSET) {
            sort = SORT_DECAL;
        } else if (coverage == COVERAGE_TRANSLUCENT) {
            sort = SORT_MEDIUM;
        } else {
            sort = SORT_OPAQUE;
        }
    }

    // Drawing from the current render makes the material a post-process pass.
    vxImage* currentRender = imageManager->currentRenderImage;
    for (int i = 0; i < numStages && currentRender; i++) {
        bool readsCurrentRender = parsed[i].texture.image == currentRender;
        const programStage_t* program = parsed[i].programStage;
        // The image may also be read through a fragment program, so its images are checked besides
        // the stage's own texture.
        for (int j = 0; program && j < program->numFragmentProgramImages; j++) {
            readsCurrentRender |= program->fragmentProgramImages[j] == currentRender;
        }
        if (readsCurrentRender) {
            // The portal sky keeps its place in the order; any other sort, even one written in the
            // text, is replaced.
            if (sort != SORT_PORTAL_SKY) {
                sort = SORT_POST_PROCESS;
                coverage = COVERAGE_TRANSLUCENT;
            }
            break;
        }
    }

    for (int i = 0; i < numStages; i++) {
        // Post-process stages keep the depth bits they were parsed with.
        if (sort == SORT_POST_PROCESS) {
            break;
        }
        materialStage_t& stage = parsed[i];
        if (coverage == COVERAGE_TRANSLUCENT || stage.ignoreAlphaTest) {
            stage.drawStateBits |= STATE_DEPTHMASK;
        } else {
            // Opaque surfaces also get the equal depth test, so a stage draws only where the
            // surface's own depth is already in the buffer.
            stage.drawStateBits |= STATE_DEPTHFUNC_EQUAL | STATE_DEPTHMASK;
        }
    }

    // Must follow the current-render step, since it reads the final coverage. Overlays are refused
    // on surfaces with neither stages nor a GUI, on surfaces that are not opaque, and on those
    // marked "noimpact".
    if (block->forceOverlays) {
        allowOverlays = true;
    } else if ((numStages == 0 && entityGui == 0 && !HasGui()) || coverage != COVERAGE_OPAQUE ||
               (surfaceFlags & SURF_NOIMPACT)) {
        allowOverlays = false;
    }

    bool hasBump = false;
    for (int i = 0; i < numStages; i++) {
        hasBump |= parsed[i].lighting == LIGHTING_BUMP;
    }
    if (hasBump) {
        // With simple lighting the first diffuse stage becomes an ordinary ambient pass. The
        // marker replaces all its state bits, so this must come after the depth step, which would
        // otherwise add bits to it.
        if (r_noLight.GetInteger() != 0 || simpleLightingMode) {
            for (int i = 0; i < numStages; i++) {
                if (parsed[i].lighting == LIGHTING_DIFFUSE) {
                    parsed[i].lighting = LIGHTING_AMBIENT;
                    parsed[i].drawStateBits = STATE_SIMPLE_PASS_MARKER;
                    numAmbientStages++;
                    break;
                }
            }
        }
        // For these back ends the first bump stage carries the marker and is counted as ambient
        // while its lighting stays bump. The count can thus exceed the number of stages whose
        // lighting is ambient.
        if (tr.backEndRenderer == BE_ARB2 || tr.backEndRenderer == BE_GLSL) {
            for (int i = 0; i < numStages; i++) {
                if (parsed[i].lighting == LIGHTING_BUMP) {
                    parsed[i].drawStateBits = STATE_SIMPLE_PASS_MARKER;
                    numAmbientStages++;
                    break;
                }
            }
        }
    }

    if (numStages) {
        // The parsed stages live in the block, which the next parse at this depth will overwrite,
        // so the material needs its own copy.
        stages = new materialStage_t[numStages];
        for (int i = 0; i < numStages; i++) {
            stages[i] = parsed[i];
        }
    }
    if (numOps) {
        ops = static_cast<expressionOp_t*>(R_StaticAlloc(numOps * static_cast<int>(sizeof(expressionOp_t))));
        memcpy(ops, block->shaderOps, static_cast<size_t>(numOps) * sizeof(expressionOp_t));
    }
    // Allocated even without expressions, because the predefined registers are always counted.
    expressionRegisters = static_cast<float*>(R_StaticAlloc(numRegisters * static_cast<int>(sizeof(float))));
    memcpy(expressionRegisters, block->shaderRegisters, static_cast<size_t>(numRegisters) * sizeof(float));
    // Temporaries hold 0 until evaluated.
    for (int i = 0; i < numRegisters; i++) {
        if (block->registerIsTemporary[i]) {
            expressionRegisters[i] = 0.0f;
        }
    }

    // No expression read a changing input, so one evaluation serves for good. It must follow the
    // copies above, which R_EvaluateExpression reads. This also settles the ops that EmitOp does
    // not fold: 1 - 0.25 becomes 0.75 here.
    if (block->registersAreConstant) {
        constantRegisters = static_cast<float*>(R_StaticAlloc(numRegisters * static_cast<int>(sizeof(float))));
        const float zeroParms[NUM_ENTITY_PARM_REGISTERS] = {};
        R_EvaluateExpression(this, constantRegisters, zeroParms, 0.0f, nullptr, nullptr);
    }

    parseData = nullptr;
    const bool defaulted = (materialFlags & MATERIAL_DEFAULTED) != 0;
    vxStr reason = parser.failReason;
    vxStr failFile = parser.failFile;
    const int failLine = parser.failLine;
    // Released before MakeDefault, so a parse started from there can use this depth's block again.
    lease.Release();
    if (defaulted) {
        common->Warning("material '%s' defaulted (%s, line %i): %s", GetName(), failFile.c_str(), failLine,
                        reason.c_str());
        MakeDefault();
        // Set again afterwards, so the flag holds whatever MakeDefault did to the flags.
        materialFlags |= MATERIAL_DEFAULTED;
        return false;
    }
    return true;
}
