// Running image programs: the recursive evaluator that reads the files a program names and
// combines them, and the arithmetic of each operation. The normal-map operations keep their
// estimated inverse square roots, since stored normal maps and their DDS files depend on the
// exact bytes.
#include <cmath>
#include <cstring>

#include "core/math/Math.h"
#include "core/text/Lexer.h"
#include "framework/Common.h"
#include "renderer/images/ImageFiles.h"
#include "renderer/images/ImageProcess.h"
#include "renderer/images/ImageProgram.h"
#include "renderer/world/RenderCommon.h"

namespace {

// Turns a program text into one RGBA buffer by recursive descent: R_LoadImageProgram sets up the
// lexer, R_EvaluateImageProgram supplies any size outputs the caller left out, and Evaluate
// handles one keyword or file name per call. An operation evaluates its operand first and then
// changes those pixels in place, so nested operations share one buffer, one running time stamp and
// one depth; the second operand of a pair gets a buffer of its own. Null outputs turn the same
// walk into a time stamp lookup or a plain parse. Failure travels up as false, and the outermost
// call frees what remains.
const int IMAGE_PROGRAM_LEXER_FLAGS =
    LEXER_NO_FATAL_ERRORS | LEXER_NO_STRING_CONCAT | LEXER_NO_STRING_ESCAPES | LEXER_ALLOW_PATH_NAMES;

// A normal component in -1..1 as a byte around 128.
inline byte EncodeComponent(float c) {
    // 0 becomes 128, 1 becomes 255 and -1 becomes 1, which is the inverse of the (byte - 128) /
    // 127 decoding in R_AddNormalMaps. The clamp below is needed because an estimated inverse
    // square root can push a component slightly past 1.
    int v = vxMath::FloatToIntSat(127.0f * c + 128.0f);
    v = v < 0 ? 0 : v;
    return static_cast<byte>(v > 255 ? 255 : v);
}

// The integer mean is cut, not rounded: 255, 255, 254 gives 254.
inline int Grey(const byte* p) { return (p[0] + p[1] + p[2]) / 3; }

// Widened before multiplying, so the product is not limited to the range of an int.
inline size_t TexelCount(int width, int height) { return static_cast<size_t>(width) * static_cast<size_t>(height); }

// The whole token must match, without regard to case, so testing "add" before or after
// "addnormals" makes no difference.
inline bool IsKeyword(const vxToken& token, const char* word) { return vxStr::CompareNoCase(token.c_str(), word) == 0; }

// Reads the expected punctuation; a missing or different token is a warning and evaluation goes
// on (a different token is left for the next read), as when the program is read as text.
void ExpectProgramToken(vxLexer& src, const char* expected) {
    vxToken token;
    if (!src.ReadToken(&token)) {
        src.Warning("couldn't find expected '%s'", expected);
        return;
    }
    // The expected text is a single character; the length test keeps a longer token that merely
    // starts with it from passing.
    if (token.Length() != 1 || token.c_str()[0] != expected[0]) {
        src.Warning("expected '%s' but found '%s'", expected, token.c_str());
        src.unreadToken(&token);
    }
}

// A token that is not a number is consumed and counts as 0, and so does the end of the text. No
// warning is given here.
float ReadNumber(vxLexer& src) {
    vxToken token;
    if (!src.ReadToken(&token) || token.type != TOKEN_NUMBER) {
        return 0.0f;
    }
    return static_cast<float>(token.GetFloatValue());
}

// Where an evaluation puts its results; pic, width and height are all set or all null.
struct programOutputs_t {
    // Nested operations work on this same buffer, so an operation finds its operand's pixels here
    // and leaves its own result in the same place.
    byte** pic;
    int* width;
    int* height;
    // Raised to the newest file time met and not reset during evaluation, so the starting value
    // has to be set before the walk begins.
    int* timestamp;
    vxTextureDepth* depth;

    bool WantsPixels() const { return pic != nullptr; }
    // Differs from WantsPixels in that it asks about the operand just evaluated: an operand may
    // succeed and still leave *pic null.
    bool HasPixels() const { return pic && *pic; }
    void RaiseToBump() const {
        if (depth) {
            *depth = DEPTH_BUMP;
        }
    }
    // Clears the pointer as well as freeing it, so the outer levels can test HasPixels or free
    // again without touching released memory.
    void FreePixels() const {
        if (pic) {
            R_StaticFree(*pic);
            *pic = nullptr;
        }
    }
};

// Declared ahead because EvaluatePair and Evaluate call each other.
bool Evaluate(vxLexer& src, const programOutputs_t& out, int level);

bool EvaluateFile(const vxToken& token, const programOutputs_t& out) {
    if (!out.WantsPixels() && !out.timestamp) {
        return true;  // parsing only
    }
    // The 9 is the length of "newfonts/": file names under that folder are loaded with the flag
    // that exempts them from rounding down.
    const bool neverRoundDown = vxStr::CompareNoCaseN(token.c_str(), "newfonts/", 9) == 0;
    // -1 survives the load when no file was found; that, and not a null *pic, is the test for a
    // missing file, since it also works when no pixels are asked for.
    int fileTime = -1;
    R_LoadImageFile(token.c_str(), out.pic, out.width, out.height, &fileTime, true, neverRoundDown);
    if (fileTime == -1) {
        return false;
    }
    if (out.timestamp && fileTime > *out.timestamp) {
        *out.timestamp = fileTime;
    }
    // A file that is there but cannot be read gives nothing to work on.
    return !out.WantsPixels() || out.HasPixels();
}

// "add" and "addnormals": the second image is brought to the first's size and added into it.
bool EvaluatePair(vxLexer& src, const programOutputs_t& out, int level, bool normals) {
    // The first operand goes straight into the caller's outputs and the second into a temporary
    // buffer, which is freed on each path that received one.
    ExpectProgramToken(src, "(");
    if (!Evaluate(src, out, level + 1)) {
        return false;
    }
    ExpectProgramToken(src, ",");
    byte* second = nullptr;
    int width2 = 0;
    int height2 = 0;
    // The pixel outputs are null together when the caller wants none, so the second operand is
    // walked in the same mode as the first. It shares the time stamp and depth, so the newest file
    // of both operands counts and a normal map in either one raises the depth.
    const programOutputs_t out2 = {out.WantsPixels() ? &second : nullptr, out.WantsPixels() ? &width2 : nullptr,
                                   out.WantsPixels() ? &height2 : nullptr, out.timestamp, out.depth};
    if (!Evaluate(src, out2, level + 1)) {
        // The first image must go here, not just at the outermost call: "scale" ignores its
        // operand's failure and would otherwise scale the first image alone and report success.
        out.FreePixels();
        return false;
    }
    if (out.WantsPixels()) {
        if (!out.HasPixels() || !second) {
            // An operand that succeeded without pixels ("scale" of a missing file).
            out.FreePixels();
            R_StaticFree(second);
            return false;
        }
        if (width2 != *out.width || height2 != *out.height) {
            // The first operand decides the size: a 64 x 64 second image added to a 256 x 256 one
            // is enlarged to 256 x 256. Both operations below walk the two buffers with one size,
            // so a mismatch would read outside the second.
            byte* resampled = R_PointSample(second, width2, height2, *out.width, *out.height);
            R_StaticFree(second);
            second = resampled;
        }
        if (normals) {
            R_AddNormalMaps(*out.pic, second, *out.width, *out.height);
            out.RaiseToBump();
        } else {
            R_ImageAdd(*out.pic, second, *out.width, *out.height);
        }
        R_StaticFree(second);
    }
    ExpectProgramToken(src, ")");
    return true;
}

// A cube map inside a program would deliver six faces where its caller holds one image; only
// the question whether the faces can be read (parsing, time stamps) has an answer.
bool EvaluateCubeMap(vxLexer& src, const programOutputs_t& out, const vxToken& keyword) {
    ExpectProgramToken(src, "(");
    vxStr faces;
    // The operand is read as canonical text and not evaluated, because the face loader below takes
    // that text and finds the six faces itself.
    if (R_ReadImageProgramText(src, faces) != IMAGE_PROGRAM_OK) {
        return false;
    }
    if (out.WantsPixels()) {
        common->Warning("image program: %s( %s ) makes six faces and cannot be part of an image", keyword.c_str(),
                        faces.c_str());
        return false;
    }
    const vxCubeFiles layout = IsKeyword(keyword, "cameraCubeMap") ? CUBE_FILES_CAMERA : CUBE_FILES_NATIVE;
    int facesTime = 0;
    // Null pixel and size arguments limit this to asking whether the faces are there.
    if (!R_LoadCubeFaces(faces.c_str(), layout, nullptr, nullptr, &facesTime)) {
        return false;
    }
    ExpectProgramToken(src, ")");
    return true;
}

// Reads one token and picks the operation; a token that matches no keyword is taken as a file
// name. On success the lexer stands just behind the program, which is what lets the caller go on
// with its "," or ")". On failure the rest of the text stays unread.
bool Evaluate(vxLexer& src, const programOutputs_t& out, int level) {
    // The outermost program is level 0, so a file inside 32 nested operations is still read and
    // one inside 33 is refused. The limit bounds the recursion on the stack.
    if (level > MAX_IMAGE_PROGRAM_DEPTH) {
        src.Warning("image program nested deeper than %i levels", MAX_IMAGE_PROGRAM_DEPTH);
        return false;
    }
    vxToken token;
    if (!src.ReadToken(&token)) {
        return false;
    }

    if (IsKeyword(token, "heightmap")) {
        ExpectProgramToken(src, "(");
        if (!Evaluate(src, out, level + 1)) {
            return false;
        }
        ExpectProgramToken(src, ",");
        // The number in the text is in 1/256 units per height step: with "4" the scale is 4 / 256
        // = 0.015625, and a height difference of 64 becomes a slope of 1.
        const float scale = ReadNumber(src) / 256.0f;
        if (out.WantsPixels()) {
            // The operand may have succeeded without pixels, as "scale" of a missing file does;
            // there is nothing to convert then.
            if (!out.HasPixels()) {
                return false;
            }
            R_HeightMapToNormalMap(*out.pic, *out.width, *out.height, scale);
            out.RaiseToBump();
        }
        ExpectProgramToken(src, ")");
        return true;
    }
    if (IsKeyword(token, "addnormals")) {
        return EvaluatePair(src, out, level, true);
    }
    if (IsKeyword(token, "add")) {
        return EvaluatePair(src, out, level, false);
    }
    if (IsKeyword(token, "smoothnormals")) {
        ExpectProgramToken(src, "(");
        if (!Evaluate(src, out, level + 1)) {
            return false;
        }
        if (out.WantsPixels()) {
            if (!out.HasPixels()) {
                return false;
            }
            R_SmoothNormalMap(*out.pic, *out.width, *out.height);
            out.RaiseToBump();
        }
        ExpectProgramToken(src, ")");
        return true;
    }
    if (IsKeyword(token, "scale")) {
        ExpectProgramToken(src, "(");
        // The result is ignored on purpose of the grammar: the four factors are read either way,
        // and the missing pixels show in HasPixels below.
        Evaluate(src, out, level + 1);
        float scale[4];
        for (float& s : scale) {
            ExpectProgramToken(src, ",");
            s = ReadNumber(src);
        }
        if (out.HasPixels()) {
            R_ImageScale(*out.pic, *out.width, *out.height, scale);
        }
        ExpectProgramToken(src, ")");
        return true;
    }
    typedef void (*texelOp_t)(byte*, int, int);
    // These four share one form, a single operand and no arguments, so a further operation of that
    // form needs just a row here.
    static const struct {
        const char* keyword;
        texelOp_t op;
    } texelOps[] = {
        {"invertAlpha", R_InvertAlpha},
        {"invertColor", R_InvertColor},
        {"makeIntensity", R_MakeIntensity},
        {"makeAlpha", R_MakeAlpha},
    };
    for (const auto& t : texelOps) {
        if (IsKeyword(token, t.keyword)) {
            // These succeed without pixels to change: their operand's failure is not theirs.
            ExpectProgramToken(src, "(");
            Evaluate(src, out, level + 1);
            if (out.HasPixels()) {
                t.op(*out.pic, *out.width, *out.height);
            }
            ExpectProgramToken(src, ")");
            return true;
        }
    }
    if (IsKeyword(token, "cubeMap") || IsKeyword(token, "cameraCubeMap")) {
        return EvaluateCubeMap(src, out, token);
    }
    return EvaluateFile(token, out);
}

}  // namespace

bool R_EvaluateImageProgram(vxLexer& src, byte** pic, int* width, int* height, int* timestamp, vxTextureDepth* depth) {
    // The operations need the size whenever they make pixels, whatever the caller asked for.
    int localWidth = 0;
    int localHeight = 0;
    // A time stamp passed in is used as it stands, so a direct caller sets it first, as
    // R_LoadImageProgram does with 0.
    const programOutputs_t out = {pic, pic ? (width ? width : &localWidth) : nullptr,
                                  pic ? (height ? height : &localHeight) : nullptr, timestamp, depth};
    if (pic) {
        *pic = nullptr;
    }
    // Frees below on failure because a nested operation can return false with its operand's pixels
    // still in *pic.
    const bool ok = Evaluate(src, out, 0);
    if (!ok) {
        out.FreePixels();
    }
    if (pic && !*pic) {
        // No pixels, no size: nothing may be created from a stale one.
        if (width) {
            *width = 0;
        }
        if (height) {
            *height = 0;
        }
    }
    return ok;
}

void R_LoadImageProgram(const char* text, byte** pic, int* width, int* height, int* timestamp, vxTextureDepth* depth) {
    if (timestamp) {
        *timestamp = 0;
    }
    vxLexer src;
    // The text must not be null. It also serves as the source name in the lexer's warnings.
    src.LoadMemory(text, static_cast<int>(strlen(text)), text);
    src.SetFlags(IMAGE_PROGRAM_LEXER_FLAGS);
    // The result is dropped: a caller sees failure as a null *pic and zero size. The time stamp
    // can then still hold the time of a file read before the failure.
    R_EvaluateImageProgram(src, pic, width, height, timestamp, depth);
}

void R_HeightMapToNormalMap(byte* data, int width, int height, float scale) {
    // The heights are read from a copy, since every texel looks at its right and lower neighbours.
    const size_t texels = TexelCount(width, height);
    byte* heights = static_cast<byte*>(R_StaticAlloc(static_cast<int>(texels)));
    for (size_t t = 0; t < texels; t++) {
        heights[t] = static_cast<byte>(Grey(data + t * 4));
    }
    // With a width of 256, column 255 has 256 & 255 = 0 as its right neighbour, so the map tiles
    // without a seam.
    const int xMask = width - 1;
    const int yMask = height - 1;
    for (int i = 0; i < height; i++) {
        const byte* row = heights + static_cast<size_t>(i) * width;
        const byte* below = heights + static_cast<size_t>((i + 1) & yMask) * width;
        for (int j = 0; j < width; j++) {
            const int right = (j + 1) & xMask;
            // Heights falling to the right or downwards give positive x or y.
            const float dy = static_cast<float>(row[j] - below[j]) * scale;
            const float dx1 = static_cast<float>(row[j] - row[right]) * scale;
            const float dx2 = static_cast<float>(below[j] - below[right]) * scale;
            // Two normals are estimated, one from the slope along this row and one along the row
            // below, each scaled to unit length before they are summed. Equal slopes dx1 = dx2 = 1
            // with dy = 0 give x = z, about 0.707 each after the last scaling.
            const float w1 = vxMath::RSqrt(dx1 * dx1 + dy * dy + 1.0f);
            const float w2 = vxMath::RSqrt(dx2 * dx2 + dy * dy + 1.0f);
            float x = w1 * dx1 + w2 * dx2;
            float y = (w1 + w2) * dy;
            float z = w1 + w2;
            const float inv = vxMath::RSqrt(x * x + y * y + z * z);
            x *= inv;
            y *= inv;
            z *= inv;
            byte* p = data + (static_cast<size_t>(i) * width + j) * 4;
            p[0] = EncodeComponent(x);
            p[1] = EncodeComponent(y);
            p[2] = EncodeComponent(z);
            // The height is kept in alpha when backEndChosen is set; otherwise the map is opaque.
            p[3] = backEndChosen ? row[j] : 255;
        }
    }
    R_StaticFree(heights);
}

void R_AddNormalMaps(byte* data, const byte* add, int width, int height) {
    const size_t texels = TexelCount(width, height);
    for (size_t t = 0; t < texels; t++) {
        byte* p = data + t * 4;
        const byte* q = add + t * 4;
        float x = (p[0] - 128) / 127.0f;
        float y = (p[1] - 128) / 127.0f;
        float z = (p[2] - 128) / 127.0f;
        const float lengthSquared = x * x + y * y + z * z;
        // The product is an estimate of the length, L² / L. For x = 0.6, y = 0 and z = 0 it is
        // 0.6, and z becomes the root of 1 - 0.36, which is 0.8.
        if (lengthSquared * vxMath::RSqrt(lengthSquared) < 1.0f) {
            // A short normal gets the z that makes it unit length; past the unit circle, none.
            const float zz = 1.0f - x * x - y * y;
            z = zz > 0.0f ? std::sqrt(zz) : 0.0f;
        }
        // The second map's z is left out, so a flat second normal (128, 128, 255) adds nothing to
        // the direction.
        x += (q[0] - 128) / 127.0f;
        y += (q[1] - 128) / 127.0f;
        const float inv = vxMath::InvSqrt(x * x + y * y + z * z);
        p[0] = EncodeComponent(x * inv);
        p[1] = EncodeComponent(y * inv);
        p[2] = EncodeComponent(z * inv);
        p[3] = 255;
    }
}

void R_SmoothNormalMap(byte* data, int width, int height) {
    const size_t bytes = TexelCount(width, height) * 4;
    // Averages are taken from a copy, since texels already smoothed would otherwise feed into
    // their neighbours.
    byte* orig = static_cast<byte*>(R_StaticAlloc(static_cast<int>(bytes)));
    memcpy(orig, data, bytes);
    const int xMask = width - 1;
    const int yMask = height - 1;
    for (int i = 0; i < height; i++) {
        for (int j = 0; j < width; j++) {
            float sum[3] = {0.0f, 0.0f, 0.0f};
            int used = 0;
            for (int k = -1; k <= 1; k++) {
                for (int m = -1; m <= 1; m++) {
                    // Masking also wraps -1: for a width of 256, -1 & 255 is 255, the last column.
                    // The cast to size_t has to follow the mask.
                    const byte* in = orig + (static_cast<size_t>((i + k) & yMask) * width + ((j + m) & xMask)) * 4;
                    // Empty and zero texels carry no direction.
                    if ((in[0] == 0 && in[1] == 0 && in[2] == 0) || (in[0] == 128 && in[1] == 128 && in[2] == 128)) {
                        continue;
                    }
                    // The nine texels, the centre included, count equally. The sum needs no
                    // division by their number because it is scaled to unit length afterwards;
                    // alpha keeps its value.
                    sum[0] += in[0] - 128;
                    sum[1] += in[1] - 128;
                    sum[2] += in[2] - 128;
                    used++;
                }
            }
            byte* out = data + (static_cast<size_t>(i) * width + j) * 4;
            if (used == 0) {
                // Nothing to average: the flat normal.
                out[0] = 128;
                out[1] = 128;
                out[2] = 255;
                continue;
            }
            const float inv = vxMath::InvSqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
            out[0] = EncodeComponent(sum[0] * inv);
            out[1] = EncodeComponent(sum[1] * inv);
            out[2] = EncodeComponent(sum[2] * inv);
        }
    }
    R_StaticFree(orig);
}

void R_ImageAdd(byte* data, const byte* add, int width, int height) {
    const size_t bytes = TexelCount(width, height) * 4;
    for (size_t b = 0; b < bytes; b++) {
        // Summed as int, so 200 + 100 is 300 and held to 255 instead of wrapping to 44. Alpha is
        // added like the colours.
        const int sum = data[b] + add[b];
        data[b] = static_cast<byte>(sum > 255 ? 255 : sum);
    }
}

void R_ImageScale(byte* data, int width, int height, const float scale[4]) {
    const size_t bytes = TexelCount(width, height) * 4;
    for (size_t b = 0; b < bytes; b++) {
        // b & 3 picks the factor for red, green, blue or alpha in turn. A value of 100 times 3
        // ends at 255, and a negative factor ends at 0.
        int v = vxMath::FloatToIntSat(data[b] * scale[b & 3]);
        v = v < 0 ? 0 : v;
        data[b] = static_cast<byte>(v > 255 ? 255 : v);
    }
}

void R_InvertAlpha(byte* data, int width, int height) {
    const size_t texels = TexelCount(width, height);
    for (size_t t = 0; t < texels; t++) {
        data[t * 4 + 3] = static_cast<byte>(255 - data[t * 4 + 3]);
    }
}

void R_InvertColor(byte* data, int width, int height) {
    const size_t texels = TexelCount(width, height);
    for (size_t t = 0; t < texels; t++) {
        for (int c = 0; c < 3; c++) {
            data[t * 4 + c] = static_cast<byte>(255 - data[t * 4 + c]);
        }
    }
}

void R_MakeIntensity(byte* data, int width, int height) {
    const size_t texels = TexelCount(width, height);
    for (size_t t = 0; t < texels; t++) {
        byte* p = data + t * 4;
        // Red alone supplies the value; the former green, blue and alpha are lost.
        p[1] = p[0];
        p[2] = p[0];
        p[3] = p[0];
    }
}

void R_MakeAlpha(byte* data, int width, int height) {
    const size_t texels = TexelCount(width, height);
    for (size_t t = 0; t < texels; t++) {
        byte* p = data + t * 4;
        // Alpha has to be taken before the colours are overwritten with white.
        p[3] = static_cast<byte>(Grey(p));
        p[0] = 255;
        p[1] = 255;
        p[2] = 255;
    }
}
