// One stage of a material: blend mode or interaction kind, the image and its loading options,
// dynamic images, texture-coordinate generation and the texture matrix, colour, condition
// and alpha test, write masks, and the ARB programs with their parameters and maps.
#include <algorithm>
#include <cstring>

#include "framework/Common.h"
#include "framework/System.h"
#include "renderer/Cinematic.h"
#include "renderer/backend/ARBProgram.h"
#include "renderer/images/ImageLocal.h"
#include "renderer/images/MegaTexture.h"
#include "renderer/materials/MaterialLocal.h"
#include "renderer/world/RenderCommon.h"

namespace {

// Binds only to a char array such as a string literal; a plain const char* does not compile here.
// The blend tables hold pointers, so their lookups call MaterialWordIsText instead.
template <int N>
inline bool Is(const vxToken& token, const char (&word)[N]) {
    return MaterialWordIs(token, word);
}

// One row of a lookup table: the word as written in the material and the state bits it stands for,
// ready to be ORed with the bits of the other factor.
struct blendName_t {
    const char* name;
    int bits;
};

// Source and destination factors need separate tables because the same word maps to different bits
// on each side, and the sets differ: GL_DST_COLOR and GL_SRC_ALPHA_SATURATE are accepted only
// here.
const blendName_t SRC_BLEND_NAMES[] = {
    {"GL_ONE", STATE_SRCBLEND_ONE},
    {"GL_ZERO", STATE_SRCBLEND_ZERO},
    {"GL_DST_COLOR", STATE_SRCBLEND_DST_COLOR},
    {"GL_ONE_MINUS_DST_COLOR", STATE_SRCBLEND_ONE_MINUS_DST_COLOR},
    {"GL_SRC_ALPHA", STATE_SRCBLEND_SRC_ALPHA},
    {"GL_ONE_MINUS_SRC_ALPHA", STATE_SRCBLEND_ONE_MINUS_SRC_ALPHA},
    {"GL_DST_ALPHA", STATE_SRCBLEND_DST_ALPHA},
    {"GL_ONE_MINUS_DST_ALPHA", STATE_SRCBLEND_ONE_MINUS_DST_ALPHA},
    {"GL_SRC_ALPHA_SATURATE", STATE_SRCBLEND_ALPHA_SATURATE},
};

// GL_SRC_COLOR and GL_ONE_MINUS_SRC_COLOR are accepted only as destination factors. Used as a
// source factor, either one ends in the unknown-mode failure.
const blendName_t DST_BLEND_NAMES[] = {
    {"GL_ONE", STATE_DSTBLEND_ONE},
    {"GL_ZERO", STATE_DSTBLEND_ZERO},
    {"GL_SRC_ALPHA", STATE_DSTBLEND_SRC_ALPHA},
    {"GL_ONE_MINUS_SRC_ALPHA", STATE_DSTBLEND_ONE_MINUS_SRC_ALPHA},
    {"GL_DST_ALPHA", STATE_DSTBLEND_DST_ALPHA},
    {"GL_ONE_MINUS_DST_ALPHA", STATE_DSTBLEND_ONE_MINUS_DST_ALPHA},
    {"GL_SRC_COLOR", STATE_DSTBLEND_SRC_COLOR},
    {"GL_ONE_MINUS_SRC_COLOR", STATE_DSTBLEND_ONE_MINUS_SRC_COLOR},
};

// The loading options a stage or a fragment map collects before asking for its image.
struct imageOptions_t {
    vxTextureFilter filter = FILTER_DEFAULT;
    bool allowPicmip = true;
    vxTextureRepeat repeat = REPEAT_WRAP;
    // DEPTH_DEFAULT also means that no quality was asked for; ParseStage tests for it at the end
    // and then picks a depth from the stage's lighting.
    vxTextureDepth depth = DEPTH_DEFAULT;
    vxCubeFiles cube = CUBE_FILES_NONE;

    // The options have to be complete before this call, since they are passed along with the name.
    // A null result is replaced by the default image, so callers store the return value without
    // testing it.
    vxImage* Load(const char* name) const {
        vxImage* image = imageManager->ImageFromFile(name, filter, allowPicmip, repeat, depth, cube);
        return image ? image : imageManager->defaultImage;
    }
};

// A second video keyword in one stage replaces the first.
void SetStageVideo(stageTexture_t& texture, vxCinematic* video) {
    // When the stage's image refers to the old video it is pointed at the new one first. This has
    // to happen before the delete below, or the image would keep a pointer to a freed object.
    if (texture.image && texture.image->cinematic == texture.cinematic) {
        texture.image->cinematic = video;
    }
    // The stage owns its video. For the first video keyword the pointer is null and the delete
    // does nothing.
    delete texture.cinematic;
    texture.cinematic = video;
}

bool HighQualityAllowed() { return image_ignoreHighQuality.GetInteger() == 0; }

// The options shared by stages and fragment maps; false when the word is none of them.
bool ParseImageOption(const vxToken& token, imageOptions_t& options) {
    // Each match overwrites its field, so of two conflicting words such as clamp and noclamp the
    // later one wins. The two cube words act as bare flags here, which is how fragment maps use
    // them; ParseStage catches them earlier because there a name follows.
    if (Is(token, "cubeMap")) {
        options.cube = CUBE_FILES_NATIVE;
    } else if (Is(token, "cameraCubeMap")) {
        options.cube = CUBE_FILES_CAMERA;
    } else if (Is(token, "nearest")) {
        options.filter = FILTER_NEAREST;
    } else if (Is(token, "linear")) {
        options.filter = FILTER_LINEAR;
    } else if (Is(token, "clamp")) {
        options.repeat = REPEAT_CLAMP;
    } else if (Is(token, "noclamp")) {
        options.repeat = REPEAT_WRAP;
    } else if (Is(token, "zeroclamp")) {
        options.repeat = REPEAT_CLAMP_TO_ZERO;
    } else if (Is(token, "alphazeroclamp")) {
        options.repeat = REPEAT_CLAMP_TO_ZERO_ALPHA;
    } else if (Is(token, "forceHighQuality")) {
        // Unlike the two words below, this one does not consult image_ignoreHighQuality.
        options.depth = DEPTH_HIGH_QUALITY;
    } else if (Is(token, "uncompressed") || Is(token, "highquality")) {
        // When the setting forbids high quality the word still counts as recognised and true is
        // returned. Otherwise the caller would take it for an unknown keyword or for the start of
        // an image name.
        if (HighQualityAllowed()) {
            options.depth = DEPTH_HIGH_QUALITY;
        }
    } else if (Is(token, "nopicmip")) {
        options.allowPicmip = false;
    } else {
        return false;
    }
    return true;
}

// An index token on the line: a number from 0 to limit - 1, else -1.
int ReadIndexOnLine(vxLexer& src, int limit) {
    vxToken token;
    if (!src.ReadTokenOnLine(&token) || token.type != TOKEN_NUMBER) {
        return -1;
    }
    // The range is checked on the double before the cast, so an oversized number is never
    // converted to int. A fraction is cut off: with a limit of 4, 3.5 gives 3 and 4 gives -1.
    const double value = token.GetFloatValue();
    return value >= 0.0 && value < limit ? static_cast<int>(value) : -1;
}

}  // namespace

// Colour and condition hold register indices, not values, so a zeroed stage would refer to
// register 0. Each is given the register of the constant 1.0 instead: full colour, and a condition
// that holds until an "if" replaces it.
void vxMaterialParser::ClearStage(materialStage_t& stage) {
    stage.drawStateBits = 0;
    stage.conditionRegister = GetExpressionConstant(1.0f);
    for (int& color : stage.color) {
        color = GetExpressionConstant(1.0f);
    }
}

int vxMaterialParser::NameToSrcBlendMode(vxLexer& src, const vxStr& name) {
    for (const blendName_t& blend : SRC_BLEND_NAMES) {
        if (MaterialWordIsText(name, blend.name)) {
            return blend.bits;
        }
    }
    common->Warning("unknown src blend mode '%s' in material '%s' at '%s'", name.c_str(), mat.GetName(),
                    mat.GetFileName());
    // The material is failed, yet valid bits are still returned so that ParseBlend can finish its
    // expression; the loop in ParseStage then checks Defaulted().
    Fail(src, "unknown src blend mode");
    return STATE_SRCBLEND_ONE;
}

int vxMaterialParser::NameToDstBlendMode(vxLexer& src, const vxStr& name) {
    for (const blendName_t& blend : DST_BLEND_NAMES) {
        if (MaterialWordIsText(name, blend.name)) {
            return blend.bits;
        }
    }
    common->Warning("unknown dst blend mode '%s' in material '%s' at '%s'", name.c_str(), mat.GetName(),
                    mat.GetFileName());
    Fail(src, "unknown dst blend mode");
    return STATE_DSTBLEND_ONE;
}

// Reads either one shorthand word or a pair "src, dst". Blend modes assign the whole of
// drawStateBits, so they replace mask bits set by earlier keywords, while mask keywords that
// follow are ORed in.
void vxMaterialParser::ParseBlend(vxLexer& src, materialStage_t& stage) {
    vxToken token;
    if (!src.ReadToken(&token)) {
        return;
    }
    if (Is(token, "blend")) {
        // Ordinary transparency: with a source alpha of 0.25 the result is 0.25 of the stage plus
        // 0.75 of what is already there.
        stage.drawStateBits = STATE_SRCBLEND_SRC_ALPHA | STATE_DSTBLEND_ONE_MINUS_SRC_ALPHA;
    } else if (Is(token, "add")) {
        stage.drawStateBits = STATE_SRCBLEND_ONE | STATE_DSTBLEND_ONE;
    } else if (Is(token, "filter") || Is(token, "modulate")) {
        // Source times destination plus zero, so the stage multiplies what is already drawn: 0.5
        // over 0.8 gives 0.4.
        stage.drawStateBits = STATE_SRCBLEND_DST_COLOR | STATE_DSTBLEND_ZERO;
    } else if (Is(token, "none")) {
        // Zero times source plus one times destination leaves the existing colour unchanged.
        stage.drawStateBits = STATE_SRCBLEND_ZERO | STATE_DSTBLEND_ONE;
    } else if (Is(token, "bumpmap")) {
        // The three interaction words set only the lighting kind and leave the state bits alone.
        // ParseStage later uses the kind to choose an image depth.
        stage.lighting = LIGHTING_BUMP;
    } else if (Is(token, "diffusemap")) {
        stage.lighting = LIGHTING_DIFFUSE;
    } else if (Is(token, "specularmap")) {
        stage.lighting = LIGHTING_SPECULAR;
    } else {
        // The bits are stored only after both names have been read; if the comma or the second
        // name is missing, drawStateBits keeps its earlier value.
        const int srcBits = NameToSrcBlendMode(src, token);
        if (!MatchToken(src, ",")) {
            return;
        }
        vxToken dst;
        if (!src.ReadToken(&dst)) {
            return;
        }
        stage.drawStateBits = srcBits | NameToDstBlendMode(src, dst);
    }
}

void vxMaterialParser::ParseVertexParm(vxLexer& src, programStage_t& program) {
    const int index = ReadIndexOnLine(src, MAX_VERTEX_PARMS);
    if (index < 0) {
        common->Warning("bad vertexParm number\n");
        Fail(src, "bad vertexParm number");
        return;
    }
    // This is the highest index plus one, not a count of the parms given: a lone "vertexParm 3"
    // makes it 4. Skipped slots keep what ParseStage initialised them to.
    program.numVertexParms = std::max(program.numVertexParms, index + 1);
    int* parm = program.vertexParms[index];
    vxToken token;
    // Missing components are filled by how many were given: "0.5" becomes (0.5, 0.5, 0.5, 0.5),
    // "0.5, 2" becomes (0.5, 2, 0, 1) and "0.5, 2, 3" becomes (0.5, 2, 3, 1). What is stored are
    // registers, so each component can be a full expression.
    parm[0] = ParseExpression(src);
    if (!src.ReadTokenOnLine(&token) || !MaterialTokenIs(token, ',')) {
        parm[1] = parm[2] = parm[3] = parm[0];
        return;
    }
    parm[1] = ParseExpression(src);
    if (!src.ReadTokenOnLine(&token) || !MaterialTokenIs(token, ',')) {
        parm[2] = GetExpressionConstant(0.0f);
        parm[3] = GetExpressionConstant(1.0f);
        return;
    }
    parm[2] = ParseExpression(src);
    if (!src.ReadTokenOnLine(&token) || !MaterialTokenIs(token, ',')) {
        parm[3] = GetExpressionConstant(1.0f);
        return;
    }
    parm[3] = ParseExpression(src);
}

void vxMaterialParser::ParseFragmentMap(vxLexer& src, programStage_t& program) {
    const int unit = ReadIndexOnLine(src, MAX_FRAGMENT_MAPS);
    if (unit < 0) {
        common->Warning("bad fragmentMap number\n");
        Fail(src, "bad fragmentMap number");
        return;
    }
    imageOptions_t options;
    // Unit 1 starts out with bump depth, the other units with the default. A quality word on the
    // line can still replace either.
    options.depth = unit == 1 ? DEPTH_BUMP : DEPTH_DEFAULT;
    // Highest unit plus one, as with the vertex parms, so units may be given in any order and with
    // gaps.
    program.numFragmentProgramImages = std::max(program.numFragmentProgramImages, unit + 1);
    vxToken token;
    while (src.ReadTokenOnLine(&token)) {
        if (!ParseImageOption(token, options)) {
            // Options come before the image name. The first word that is not an option is already
            // part of the name, so it is put back for ReadImageText.
            src.unreadToken(&token);
            break;
        }
    }
    vxStr name;
    if (ReadImageText(src, name)) {
        // A fragment map is loaded at once because its options end where its name begins. The
        // stage's own image has to wait for the closing brace.
        program.fragmentProgramImages[unit] = options.Load(name.c_str());
    }
}

// Appends a transform to the stage's 2x3 matrix, whose third row is implied as 0 0 1. The entries
// are registers, so this emits operations rather than computing numbers. The product is old times
// new, so the keyword written last acts on the coordinates first: scroll 0.25 then scale 2 gives
// 2s + 0.25, whereas scale 2 then scroll 0.25 gives 2s + 0.5.
void vxMaterialParser::MultiplyTextureMatrix(stageTexture_t& texture, const int m[2][3]) {
    if (!texture.hasMatrix) {
        texture.hasMatrix = true;
        // The first transform is copied, which spares the operations of multiplying by an
        // identity. The size must come from texture.matrix, because the parameter m is really a
        // pointer.
        memcpy(texture.matrix, m, sizeof(texture.matrix));
        return;
    }
    const int(&o)[2][3] = texture.matrix;
    // The product is built in a separate array because o refers to texture.matrix itself; writing
    // in place would feed changed entries of a row into its later columns.
    int result[2][3];
    for (int row = 0; row < 2; row++) {
        result[row][0] = EmitAdd(EmitMultiply(o[row][0], m[0][0]), EmitMultiply(o[row][1], m[1][0]));
        result[row][1] = EmitAdd(EmitMultiply(o[row][0], m[0][1]), EmitMultiply(o[row][1], m[1][1]));
        result[row][2] =
            EmitAdd(EmitAdd(EmitMultiply(o[row][0], m[0][2]), EmitMultiply(o[row][1], m[1][2])), o[row][2]);
    }
    memcpy(texture.matrix, result, sizeof(texture.matrix));
}

// Reads "a, b" as two registers. On false only a has been set, and callers must not build a matrix
// from the pair.
bool vxMaterialParser::ParseTransformPair(vxLexer& src, int& a, int& b) {
    a = ParseExpression(src);
    if (!MatchToken(src, ",")) {
        return false;
    }
    b = ParseExpression(src);
    return true;
}

// Reads keywords up to the closing brace, collecting image name, options and program in locals
// while the rest goes straight into the stage slot. Only after the loop is the stage counted, its
// program copied to the heap and its image loaded, because any later keyword can still change
// those choices.
void vxMaterialParser::ParseStage(vxLexer& src, vxTextureRepeat defaultRepeat) {
    // Must come before the slot is taken: numStages is used directly as an index into parseStages.
    if (mat.numStages >= MAX_MATERIAL_STAGES) {
        common->Warning("material '%s' exceeded %i stages", mat.GetName(), MAX_MATERIAL_STAGES);
        Fail(src, "too many stages");
        return;
    }
    vxStr imageName;
    imageOptions_t options;
    options.repeat = defaultRepeat;
    programStage_t program = {};
    // The stage is built in place in the next free slot, which does not count as used until
    // numStages is raised after the loop.
    materialStage_t& stage = pd.parseStages[mat.numStages];
    stage = materialStage_t();
    ClearStage(stage);
    stageTexture_t& texture = stage.texture;

    vxToken token;
    while (!Defaulted()) {
        if (!src.ReadToken(&token)) {
            Fail(src, "unexpected end of text inside a stage");
            return;
        }
        if (MaterialTokenIs(token, '}')) {
            break;
        }
        int m[2][3];
        int a = 0, b = 0;
        vxToken name;
        if (Is(token, "name")) {
            src.SkipRestOfLine();
        } else if (Is(token, "blend")) {
            ParseBlend(src, stage);
        } else if (Is(token, "map")) {
            // Only the name is noted here. Options such as clamp or nopicmip therefore work
            // whether they stand before or after the map line.
            ReadImageText(src, imageName);
        } else if (Is(token, "remoteRenderMap") || Is(token, "mirrorRenderMap") || Is(token, "xrayRenderMap")) {
            texture.dynamic = Is(token, "remoteRenderMap")   ? DYNAMIC_REMOTE
                              : Is(token, "mirrorRenderMap") ? DYNAMIC_MIRROR
                                                             : DYNAMIC_XRAY;
            // Mirror and xray maps switch to screen coordinates; a remote map keeps whatever
            // texture generation the stage has.
            if (texture.dynamic != DYNAMIC_REMOTE) {
                texture.texgen = TEXGEN_SCREEN;
            }
            texture.width = src.ParseInt();
            texture.height = src.ParseInt();
        } else if (Is(token, "screen")) {
            texture.texgen = TEXGEN_SCREEN;
        } else if (Is(token, "screen2")) {
            texture.texgen = TEXGEN_SCREEN2;
        } else if (Is(token, "glassWarp")) {
            texture.texgen = TEXGEN_GLASSWARP;
        } else if (Is(token, "videomap")) {
            // The optional word "loop" comes before the file name. If nothing follows it on the
            // line, the keyword is only warned about and the stage goes on without a video.
            bool named = src.ReadTokenOnLine(&name);
            const bool loop = named && Is(name, "loop");
            if (loop) {
                named = src.ReadTokenOnLine(&name);
            }
            if (!named) {
                common->Warning("missing parameter for 'videoMap' keyword in material '%s'", mat.GetName());
            } else {
                // The stage takes ownership before the file is opened, so the video is already
                // reachable through texture.cinematic for the call below.
                SetStageVideo(texture, vxCinematic::Alloc());
                texture.cinematic->InitFromFile(name.c_str(), loop);
                // With the render thread the video decodes into an image of its own there.
                if (multithreadActive) {
                    texture.image = imageManager->AllocImage("cinematic_temp");
                    texture.image->cinematic = texture.cinematic;
                }
            }
        } else if (Is(token, "soundmap")) {
            if (!src.ReadTokenOnLine(&token)) {
                common->Warning("missing parameter for 'soundmap' keyword in material '%s'", mat.GetName());
            } else {
                vxSndWindow* window = new vxSndWindow;
                window->InitFromFile(token.c_str(), true);
                // A sound window occupies the same slot as a video, so soundmap and videomap
                // replace each other within a stage.
                SetStageVideo(texture, window);
            }
        } else if (Is(token, "cubeMap") || Is(token, "cameraCubeMap")) {
            // In a stage the cube words are followed by an image name, so they have to be tested
            // before ParseImageOption, which would accept the word but leave the name unread.
            options.cube = Is(token, "cubeMap") ? CUBE_FILES_NATIVE : CUBE_FILES_CAMERA;
            ReadImageText(src, imageName);
        } else if (Is(token, "ignoreAlphaTest")) {
            stage.ignoreAlphaTest = true;
        } else if (ParseImageOption(token, options)) {
        } else if (Is(token, "vertexColor")) {
            stage.vertexColor = VERTEXCOLOR_MODULATE;
        } else if (Is(token, "inverseVertexColor")) {
            stage.vertexColor = VERTEXCOLOR_INVERSE_MODULATE;
        } else if (Is(token, "privatePolygonOffset")) {
            stage.privatePolygonOffset = ReadOptionalNumberOnLine(src, 1.0f);
        } else if (Is(token, "texGen")) {
            if (!src.ReadToken(&token)) {
                Fail(src, "missing texGen mode");
            } else if (Is(token, "normal")) {
                texture.texgen = TEXGEN_NORMAL;
            } else if (Is(token, "reflect")) {
                texture.texgen = TEXGEN_REFLECT;
            } else if (Is(token, "skybox")) {
                texture.texgen = TEXGEN_SKYBOX;
            } else if (Is(token, "wobbleSky")) {
                texture.texgen = TEXGEN_WOBBLESKY;
                for (int i = 0; i < 3; i++) {
                    // These registers belong to the material, not the stage, so a second wobbleSky
                    // stage overwrites the values of the first.
                    mat.texGenRegisters[i] = ParseExpression(src);
                }
            } else {
                common->Warning("bad texGen '%s' in material %s", token.c_str(), mat.GetName());
                Fail(src, "bad texGen");
            }
        } else if (Is(token, "scroll") || Is(token, "translate")) {
            if (ParseTransformPair(src, a, b)) {
                const int one = GetExpressionConstant(1.0f), zero = GetExpressionConstant(0.0f);
                // Identity with the pair in the translation column: s becomes s + a and t becomes
                // t + b.
                const int rows[2][3] = {{one, zero, a}, {zero, one, b}};
                MultiplyTextureMatrix(texture, rows);
            }
        } else if (Is(token, "scale")) {
            if (ParseTransformPair(src, a, b)) {
                const int zero = GetExpressionConstant(0.0f);
                const int rows[2][3] = {{a, zero, zero}, {zero, b, zero}};
                MultiplyTextureMatrix(texture, rows);
            }
        } else if (Is(token, "centerScale")) {
            if (ParseTransformPair(src, a, b)) {
                const int zero = GetExpressionConstant(0.0f);
                const int half = GetExpressionConstant(0.5f), minusHalf = GetExpressionConstant(-0.5f);
                // The offset 0.5 - 0.5a keeps the texture centre in place. With a = 2 it is -0.5,
                // so s = 0.5 stays 0.5 while s = 0 moves to -0.5.
                const int rows[2][3] = {{a, zero, EmitAdd(half, EmitMultiply(minusHalf, a))},
                                        {zero, b, EmitAdd(half, EmitMultiply(minusHalf, b))}};
                MultiplyTextureMatrix(texture, rows);
            }
        } else if (Is(token, "shear")) {
            if (ParseTransformPair(src, a, b)) {
                const int one = GetExpressionConstant(1.0f), minusHalf = GetExpressionConstant(-0.5f);
                // The offset makes this s + a(t - 0.5), so the shear pivots on the centre line:
                // with a = 0.4, t = 0.5 shifts nothing and t = 1 shifts s by 0.2.
                const int rows[2][3] = {{one, a, EmitMultiply(minusHalf, a)}, {b, one, EmitMultiply(minusHalf, b)}};
                MultiplyTextureMatrix(texture, rows);
            }
        } else if (Is(token, "rotate")) {
            a = ParseExpression(src);
            // Sine and cosine come from table declarations, so both tables must exist for rotate
            // to work, and the unit of the angle is set by what those tables cover.
            const vxDecl* sinTable = declManager->FindType(DECL_TABLE, "sinTable", false);
            if (!sinTable) {
                common->Warning("no sinTable for rotate defined");
                Fail(src, "no sinTable for rotate defined");
                return;
            }
            const vxDecl* cosTable = declManager->FindType(DECL_TABLE, "cosTable", false);
            if (!cosTable) {
                common->Warning("no cosTable for rotate defined");
                Fail(src, "no cosTable for rotate defined");
                return;
            }
            const int s = EmitOp(sinTable->Index(), a, OP_TYPE_TABLE);
            const int c = EmitOp(cosTable->Index(), a, OP_TYPE_TABLE);
            const int half = GetExpressionConstant(0.5f), minusHalf = GetExpressionConstant(-0.5f);
            const int minusS = EmitMultiply(GetExpressionConstant(-1.0f), s);
            m[0][0] = c;
            m[0][1] = minusS;
            // The third column turns the rotation about (0.5, 0.5) instead of the corner. With c =
            // 0 and s = 1 the offsets are 1 and 0, so (0, 0) maps to (1, 0) and the centre stays
            // where it is.
            m[0][2] = EmitAdd(EmitAdd(EmitMultiply(minusHalf, c), EmitMultiply(half, s)), half);
            m[1][0] = s;
            m[1][1] = c;
            m[1][2] = EmitAdd(EmitAdd(EmitMultiply(minusHalf, s), EmitMultiply(minusHalf, c)), half);
            MultiplyTextureMatrix(texture, m);
        } else if (Is(token, "maskRed")) {
            stage.drawStateBits |= STATE_REDMASK;
        } else if (Is(token, "maskGreen")) {
            stage.drawStateBits |= STATE_GREENMASK;
        } else if (Is(token, "maskBlue")) {
            stage.drawStateBits |= STATE_BLUEMASK;
        } else if (Is(token, "maskAlpha")) {
            stage.drawStateBits |= STATE_ALPHAMASK;
        } else if (Is(token, "maskColor")) {
            stage.drawStateBits |= STATE_REDMASK | STATE_GREENMASK | STATE_BLUEMASK;
        } else if (Is(token, "maskDepth")) {
            stage.drawStateBits |= STATE_DEPTHMASK;
        } else if (Is(token, "alphaTest")) {
            stage.hasAlphaTest = true;
            stage.alphaTestRegister = ParseExpression(src);
            // Coverage is a property of the whole material, so one alpha-tested stage is enough to
            // make all of it perforated.
            mat.coverage = COVERAGE_PERFORATED;
        } else if (Is(token, "colored")) {
            for (int i = 0; i < 4; i++) {
                // Registers 1 to 4 are used directly as red, green, blue and alpha, without
                // parsing an expression. The material's registers are then marked as not constant,
                // since these are not literal constants.
                stage.color[i] = 1 + i;
            }
            pd.registersAreConstant = false;
        } else if (Is(token, "color")) {
            for (int i = 0; i < 4 && !Defaulted(); i++) {
                // The first value has no comma before it. If a later comma is missing, the
                // remaining channels keep their earlier registers, which are 1.0 unless another
                // keyword changed them.
                if (i > 0 && !MatchToken(src, ",")) {
                    break;
                }
                stage.color[i] = ParseExpression(src);
            }
        } else if (Is(token, "red") || Is(token, "green") || Is(token, "blue") || Is(token, "alpha")) {
            const int channel = Is(token, "red") ? 0 : Is(token, "green") ? 1 : Is(token, "blue") ? 2 : 3;
            stage.color[channel] = ParseExpression(src);
        } else if (Is(token, "rgb")) {
            // The expression is parsed once and its register shared by the three channels.
            stage.color[0] = stage.color[1] = stage.color[2] = ParseExpression(src);
        } else if (Is(token, "rgba")) {
            stage.color[0] = stage.color[1] = stage.color[2] = stage.color[3] = ParseExpression(src);
        } else if (Is(token, "if")) {
            stage.conditionRegister = ParseExpression(src);
        } else if (Is(token, "program")) {
            if (src.ReadTokenOnLine(&token)) {
                // One name is looked up for both targets. The two keywords below set a single
                // target, so they can replace half of an earlier pair.
                program.vertexProgram = R_FindARBProgram(ARB_VERTEX_PROGRAM_TARGET, token.c_str());
                program.fragmentProgram = R_FindARBProgram(ARB_FRAGMENT_PROGRAM_TARGET, token.c_str());
            }
        } else if (Is(token, "fragmentProgram")) {
            if (src.ReadTokenOnLine(&token)) {
                program.fragmentProgram = R_FindARBProgram(ARB_FRAGMENT_PROGRAM_TARGET, token.c_str());
            }
        } else if (Is(token, "vertexProgram")) {
            if (src.ReadTokenOnLine(&token)) {
                program.vertexProgram = R_FindARBProgram(ARB_VERTEX_PROGRAM_TARGET, token.c_str());
            }
        } else if (Is(token, "megaTexture") && src.ReadTokenOnLine(&name)) {
            // Reached only when a file name follows on the line; without one, the word falls
            // through to the unknown-keyword branch and fails the material.
            vxMegaTexture* mega = new vxMegaTexture;
            if (!mega->InitFromMegaFile(name.c_str())) {
                delete mega;
                common->Warning("megaTexture '%s' in material '%s' could not be read", name.c_str(), mat.GetName());
                Fail(src, "megaTexture file could not be read");
            } else {
                // A second megaTexture replaces the first. It also sets both programs, so a
                // program keyword placed after it overrides them, while one placed before it is
                // lost.
                delete program.megaTexture;
                program.megaTexture = mega;
                program.vertexProgram = R_FindARBProgram(ARB_VERTEX_PROGRAM_TARGET, "megaTexture.vfp");
                program.fragmentProgram = R_FindARBProgram(ARB_FRAGMENT_PROGRAM_TARGET, "megaTexture.vfp");
            }
        } else if (Is(token, "vertexParm")) {
            ParseVertexParm(src, program);
        } else if (Is(token, "fragmentMap")) {
            ParseFragmentMap(src, program);
        } else {
            common->Warning("unknown token '%s' in material '%s' at '%s'", token.c_str(), mat.GetName(),
                            mat.GetFileName());
            Fail(src, "unknown stage keyword");
        }
    }
    if (Defaulted()) {
        // The local program stage holds the mega texture by raw pointer, so it is freed by hand
        // here. Returning before numStages is raised keeps the failed stage out of the material.
        delete program.megaTexture;
        return;
    }

    if (program.vertexProgram || program.fragmentProgram) {
        // The heap copy takes over the mega texture pointer, so it is not deleted on this path.
        // With neither program set, the vertex parms and fragment maps read for the stage are
        // dropped along with the local.
        stage.programStage = new programStage_t(program);
    } else {
        delete program.megaTexture;
    }
    mat.numStages++;

    // An explicit quality word wins over the lighting kind. Deciding here rather than in
    // ParseBlend means it does not matter whether "blend bumpmap" comes before or after the other
    // keywords.
    if (options.depth == DEPTH_DEFAULT) {
        switch (stage.lighting) {
            case LIGHTING_BUMP: options.depth = DEPTH_BUMP; break;
            case LIGHTING_DIFFUSE: options.depth = DEPTH_DIFFUSE; break;
            case LIGHTING_SPECULAR: options.depth = DEPTH_SPECULAR; break;
            default: break;
        }
    }
    stage.depth = options.depth;
    stage.imageName = imageName;
    if (imageName.Length()) {
        texture.image = options.Load(imageName.c_str());
    } else if (!texture.cinematic && texture.dynamic == DYNAMIC_NONE && !stage.programStage) {
        // A stage may lack an image name only if a video, a dynamic image or a program stands in
        // for it. Otherwise it gets the default image and a warning, and the material is still
        // accepted.
        common->Warning("material '%s' had stage with no image", mat.GetName());
        texture.image = imageManager->defaultImage;
    }
}
