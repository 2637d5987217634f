// Reading the map source file: the grammar of entities, brushes (three forms) and patches,
// the load-time edits driven by the world entity, the geometry checksum and texture vectors.
#include "core/geometry/MapFile.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/lib/Lib.h"
#include "core/lib/LibServices.h"
#include "core/math/Math.h"
#include "core/text/Lexer.h"

namespace {

// Adjacent strings stay apart, backslashes are ordinary and material paths are single names.
const int MAP_LEXER_FLAGS = LEXER_NO_STRING_CONCAT | LEXER_NO_STRING_ESCAPES | LEXER_ALLOW_PATH_NAMES;

// Folds the bytes together with XOR, shifting each left by its index modulo 4, so neighbouring
// letters that swap places usually change the result. "ab" gives 0x61 ^ (0x62 << 1) = 0xA5. The
// cast to unsigned char keeps bytes above 127 from being sign-extended. An empty string gives 0.
unsigned int StringCRC(const char* text) {
    unsigned int crc = 0;
    for (int i = 0; text[i] != '\0'; i++) {
        crc ^= static_cast<unsigned int>(static_cast<unsigned char>(text[i])) << (i & 3);
    }
    return crc;
}

// Takes the bit pattern, not the value, so 0.0 and -0.0 give different results. The copy through
// memcpy avoids reading a float through an int pointer.
unsigned int FloatCRC(float f) {
    unsigned int bits;
    std::memcpy(&bits, &f, sizeof(bits));
    return bits;
}

// Plane through three points; axial normals are snapped exactly so compiled planes match.
vxPlane PlaneFromPoints(const vxVec3& p0, const vxVec3& p1, const vxVec3& p2) {
    // Both edges start at p1, so the order of the points decides which way the plane faces:
    // (1,0,0), (0,0,0), (0,1,0) gives a normal along +z, and swapping the first and last flips it.
    vxVec3 normal = (p0 - p1).Cross(p2 - p1);
    const float lengthSqr = normal.LengthSqr();
    // Points that coincide or lie on one line have a zero cross product. Dividing by its length
    // would give NaN, so normalizing is skipped and the distance stays 0.
    if (lengthSqr != 0.0f) {
        normal.Normalize();
    }
    normal.SnapToAxis();
    vxPlane plane(normal, 0.0f);
    if (lengthSqr != 0.0f) {
        // Worked out after the snap, so the plane passes through p1 with the normal actually
        // stored. A normal of (0,0,1) through a point at z = 64 gives d = -64.
        plane.d = -(normal * p1);
    }
    return plane;
}

bool AllFinite(const float* values, int count) {
    for (int i = 0; i < count; i++) {
        if (!std::isfinite(values[i])) {
            return false;
        }
    }
    return true;
}

// "( n0 n1 ... )". The lexer reads 1.#INF, 1.#QNAN and overflowing literals as numbers; they
// would poison planes and points downstream, so a row holding one counts as unreadable.
bool ReadRow(vxLexer& src, int count, float* values) {
    return src.Parse1DMatrix(count, values) && AllFinite(values, count);
}

bool ReadPoint(vxLexer& src, const vxVec3& origin, vxVec3& point) {
    float v[3];
    if (!ReadRow(src, 3, v)) {
        return false;
    }
    // Subtracting the entity's origin makes the point relative to the entity: 100 in the file with
    // an origin of 64 becomes 36. On a failed read the caller's point is left untouched.
    point = vxVec3(v[0], v[1], v[2]) - origin;
    return true;
}

// An orientation key holding NaN or an infinity would turn its entity by no angle at all; the
// collision rotation and every axis built from it go wrong, so such a key is refused like a bad
// origin. Other keys are the game's to judge.
bool OrientationFinite(const char* key, const char* value) {
    // How many leading numbers the key uses. Numbers beyond that count are read but not judged.
    int count;
    if (vxStr::CompareNoCase(key, "angle") == 0) {
        count = 1;
    } else if (vxStr::CompareNoCase(key, "angles") == 0) {
        count = 3;
    } else if (vxStr::CompareNoCase(key, "rotation") == 0) {
        count = 9;
    } else {
        return true;
    }
    double v[9] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    // Scanning stops at the first piece that is not a number and the remaining slots keep their
    // zeros, so a short or empty value passes. %lf also accepts the words nan and inf, which is
    // what the loop below catches.
    std::sscanf(value, "%lf %lf %lf %lf %lf %lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7],
                &v[8]);
    for (int i = 0; i < count; i++) {
        // The test is made on the single-precision value, because a number that is finite as a
        // double may not be finite as a float.
        if (!std::isfinite(TokenFloatToSingle(v[i]))) {
            return false;
        }
    }
    return true;
}

// The key/value rows trim control characters and blanks at their ends.
void StripTrailingControl(vxStr& text) {
    int length = text.Length();
    // Without the unsigned cast, bytes above 127 could compare as negative and be trimmed as if
    // they were control characters. Text made only of blanks ends up empty; leading blanks stay.
    while (length > 0 && static_cast<unsigned char>(text[length - 1]) <= 32) {
        length--;
    }
    if (length != text.Length()) {
        vxStr kept;
        text.Left(length, kept);
        text = kept;
    }
}

// Maps below version 2 name materials without their root folder, so "base/wall" becomes
// "textures/base/wall"; later versions keep the name as written. The returned pointer belongs to
// out and is good only while out is unchanged.
const char* MaterialName(const vxToken& token, float version, vxStr& out) {
    out = version < 2.0f ? "textures/" : "";
    out += token.c_str();
    return out.c_str();
}

// Explicit steps per block: at least one, and the subdivided grid within the patch limit.
bool SubdivisionFits(int steps, int controlPoints) {
    // Each block spans two intervals between control points, so 9 points at 4 steps make 4 * (8 /
    // 2) + 1 = 17. The product is taken in 64 bits because a step count from a file can be large
    // enough to overflow an int.
    const int64_t size = static_cast<int64_t>(steps) * ((controlPoints - 1) / 2) + 1;
    return steps >= 1 && size <= vxSurface_Patch::MAX_SUBDIVIDED_SIZE;
}

// A side may end with up to three more values on its line, none of which are kept. Reading stops
// at the line's end, so a side with fewer of them does not lose the start of the next one.
void SkipRestOfSide(vxLexer& src) {
    vxToken token;
    for (int i = 0; i < 3; i++) {
        if (!src.ReadTokenOnLine(&token)) {
            break;
        }
    }
}

}  // namespace

// ---- brush sides ----

void vxMapBrushSide::GetTextureVectors(vxVec4 v[2]) const {
    // Derives two texture axes from the plane normal alone, then mixes them with the rows of the
    // texture matrix. A normal of (1,0,0) gives s = (0,1,0) and t = (0,0,-1); a normal of (0,0,1)
    // gives s = (0,1,0) and t = (1,0,0).
    vxVec3 n = plane.Normal();
    for (int i = 0; i < 3; i++) {
        // Rounding noise in x and y would pick an arbitrary angle for an almost vertical normal.
        // Negative zero is replaced too, since atan2(0, -0) is pi rather than 0 and would turn the
        // axes half way round.
        if (std::fabs(n[i]) < 1e-6f) {
            n[i] = 0.0f;
        }
    }
    const float rotY = -std::atan2(n.z, vxMath::Sqrt(n.x * n.x + n.y * n.y));
    const float rotZ = std::atan2(n.y, n.x);
    const float sinY = std::sin(rotY), cosY = std::cos(rotY);
    const float sinZ = std::sin(rotZ), cosZ = std::cos(rotZ);
    const vxVec3 sAxis(-sinZ, cosZ, 0.0f);
    const vxVec3 tAxis(-sinY * cosZ, -sinY * sinZ, -cosY);
    for (int i = 0; i < 2; i++) {
        const vxVec3 xyz = sAxis * textureMatrix[i][0] + tAxis * textureMatrix[i][1];
        v[i].x = xyz.x;
        v[i].y = xyz.y;
        v[i].z = xyz.z;
        // Adding the origin's projection makes up for the origin taken off the side's points: a
        // point relative to the entity gets the same coordinate as its position in the file would.
        v[i].w = textureMatrix[i][2] + origin * xyz;
    }
}

// ---- brushes ----

vxMapBrush::vxMapBrush() : vxMapPrimitive(TYPE_BRUSH), sides(4) { sides.Resize(8); }

// The brush owns its sides, so a side must be allocated with new and belong to one brush only.
vxMapBrush::~vxMapBrush() {
    for (int i = 0; i < sides.Num(); i++) {
        delete sides[i];
    }
    sides.Clear();
}

// Starts after the form's name has been read and consumes two closing braces: the loop ends on the
// inner one, and the check after it takes the primitive's own. Each side is a plane, a 2x3 texture
// matrix, a material and optional trailing values. Any failure returns null.
vxMapBrush* vxMapBrush::Parse(vxLexer& src, const vxVec3& origin, bool newFormat, float version) {
    if (!src.ExpectTokenString("{")) {
        return nullptr;
    }
    // Owned here until complete, so an error raised mid-brush frees what was read.
    std::unique_ptr<vxMapBrush> brush(new vxMapBrush);
    vxToken token;
    for (;;) {
        if (!src.ReadToken(&token)) {
            src.Error("vxMapBrush::Parse: unexpected EOF");
            return nullptr;
        }
        if (token == "}") {
            break;
        }
        // Key and value pairs may stand before any side, not just the first. They all go to the
        // brush, and each value must be a quoted string on the same line as its key.
        while (token != "(") {
            if (token.type != TOKEN_STRING) {
                src.Error("vxMapBrush::Parse: unexpected %s, expected ( or epair key string", token.c_str());
                return nullptr;
            }
            // Copied because reading the value overwrites the token.
            const vxStr key = token;
            if (!src.ReadTokenOnLine(&token) || token.type != TOKEN_STRING) {
                src.Error("vxMapBrush::Parse: expected epair value string not found");
                return nullptr;
            }
            brush->epairs.Set(key.c_str(), token.c_str());
            if (!src.ReadToken(&token)) {
                src.Error("vxMapBrush::Parse: unexpected EOF");
                return nullptr;
            }
        }
        // The row readers expect the opening parenthesis themselves, so it goes back to the lexer.
        src.unreadToken(&token);

        vxMapBrushSide* side = new vxMapBrushSide;
        // Attached before it is filled in, so every early return below frees it along with the
        // brush.
        brush->AddSide(side);
        if (newFormat) {
            float plane[4];
            if (!ReadRow(src, 4, plane)) {
                src.Error("vxMapBrush::Parse: unable to read brush side plane definition");
                return nullptr;
            }
            // The four numbers are stored as they stand; the origin is used only by the
            // three-point form below.
            side->plane = vxPlane(plane[0], plane[1], plane[2], plane[3]);
        } else {
            vxVec3 points[3];
            for (int i = 0; i < 3; i++) {
                if (!ReadPoint(src, origin, points[i])) {
                    src.Error("vxMapBrush::Parse: unable to read brush side plane definition");
                    return nullptr;
                }
            }
            side->plane = PlaneFromPoints(points[0], points[1], points[2]);
        }
        float matrix[2][3];
        if (!src.Parse2DMatrix(2, 3, &matrix[0][0]) || !AllFinite(&matrix[0][0], 6)) {
            src.Error("vxMapBrush::Parse: unable to read brush side texture matrix");
            return nullptr;
        }
        side->textureMatrix[0] = vxVec3(matrix[0][0], matrix[0][1], matrix[0][2]);
        side->textureMatrix[1] = vxVec3(matrix[1][0], matrix[1][1], matrix[1][2]);
        // Kept for GetTextureVectors, which needs it to place the texture offset.
        side->origin = origin;
        if (!src.ReadTokenOnLine(&token)) {
            src.Error("vxMapBrush::Parse: unable to read brush side material");
            return nullptr;
        }
        MaterialName(token, version, side->material);
        SkipRestOfSide(src);
    }
    if (!src.ExpectTokenString("}")) {
        return nullptr;
    }
    return brush.release();
}

// The entity parser has already taken the opening brace and put back the token after it, so
// reading starts at the first side and a single closing brace ends both the brush and the
// primitive.
vxMapBrush* vxMapBrush::ParseLegacy(vxLexer& src, const vxVec3& origin) {
    std::unique_ptr<vxMapBrush> brush(new vxMapBrush);
    vxToken token;
    for (;;) {
        if (!src.ReadToken(&token)) {
            src.Error("vxMapBrush::ParseLegacy: unable to read brush side plane definition");
            return nullptr;
        }
        if (token == "}") {
            break;
        }
        src.unreadToken(&token);

        vxMapBrushSide* side = new vxMapBrushSide;
        brush->AddSide(side);
        vxVec3 points[3];
        for (int i = 0; i < 3; i++) {
            if (!ReadPoint(src, origin, points[i])) {
                src.Error("vxMapBrush::ParseLegacy: unable to read brush side plane definition");
                return nullptr;
            }
        }
        side->plane = PlaneFromPoints(points[0], points[1], points[2]);
        if (!src.ReadTokenOnLine(&token)) {
            src.Error("vxMapBrush::ParseLegacy: unable to read brush side material");
            return nullptr;
        }
        // The fixed version 1 means this form always gets the "textures/" prefix, whatever version
        // the map states.
        MaterialName(token, 1.0f, side->material);
        // Shift, rotation and scale of this form are not carried over.
        src.ParseInt();
        src.ParseInt();
        src.ParseInt();
        src.ParseFloat();
        src.ParseFloat();
        // These two rows stand in for the values skipped above. 0.03125 is 1/32, so 64 units along
        // an axis advance the texture coordinate by 2.
        side->textureMatrix[0] = vxVec3(0.03125f, 0.0f, 0.0f);
        side->textureMatrix[1] = vxVec3(0.0f, 0.03125f, 0.0f);
        side->origin = origin;
        SkipRestOfSide(src);
    }
    return brush.release();
}

// Covers plane numbers and material names; texture matrices, origins and key pairs leave it
// unchanged. Because everything is combined with XOR, the order of the sides does not matter.
unsigned int vxMapBrush::GetGeometryCRC() const {
    unsigned int crc = 0;
    for (int i = 0; i < sides.Num(); i++) {
        const vxMapBrushSide* side = sides[i];
        for (int j = 0; j < 4; j++) {
            crc ^= FloatCRC(side->plane[j]);
        }
        crc ^= StringCRC(side->material.c_str());
    }
    return crc;
}

// ---- patches ----

vxMapPatch::vxMapPatch(int maxPatchWidth, int maxPatchHeight)
    : vxMapPrimitive(TYPE_PATCH), vxSurface_Patch(maxPatchWidth, maxPatchHeight) {}

namespace {

// The size and subdivision numbers after a patch's material.
struct PatchHeader {
    // Width counts columns and height counts points in a column. The two subdivision counts stay 0
    // unless the patch is of the subdivided form.
    int width = 0;
    int height = 0;
    int horizontal = 0;
    int vertical = 0;
};

// The subdivided form lists seven numbers and the plain one five. Only the leading four or two are
// used, but the whole row has to be finite to be accepted.
bool ReadPatchHeader(vxLexer& src, bool subdivided, PatchHeader& header) {
    float info[7] = {};
    if (!ReadRow(src, subdivided ? 7 : 5, info)) {
        src.Error(subdivided ? "vxMapPatch::Parse: unable to Parse patchDef3 info"
                             : "vxMapPatch::Parse: unable to parse patchDef2 info");
        return false;
    }
    header.width = vxMath::FloatToIntSat(info[0]);
    header.height = vxMath::FloatToIntSat(info[1]);
    // A bad size in a file is a load error, not the end of the program. A control grid wider
    // than a subdivided grid may grow could never be subdivided, so that is the cap.
    const int maxSize = vxSurface_Patch::MAX_SUBDIVIDED_SIZE;
    if (header.width < 1 || header.height < 1 || header.width > maxSize || header.height > maxSize) {
        src.Error("vxMapPatch::Parse: invalid patch size %d x %d", header.width, header.height);
        return false;
    }
    header.horizontal = subdivided ? vxMath::FloatToIntSat(info[2]) : 0;
    header.vertical = subdivided ? vxMath::FloatToIntSat(info[3]) : 0;
    // Runs after the size check, so the control point counts used in the sum are already known to
    // be in range.
    if (subdivided &&
        (!SubdivisionFits(header.horizontal, header.width) || !SubdivisionFits(header.vertical, header.height))) {
        src.Error("vxMapPatch::Parse: invalid patch subdivisions %d x %d", header.horizontal, header.vertical);
        return false;
    }
    return true;
}

// The control points, column by column as the file lists them. They are gathered before the
// patch is made, so a size the file does not back with points cannot allocate more than the
// file holds.
bool ReadControlPoints(vxLexer& src, const PatchHeader& header, const vxVec3& origin, vxList<vxDrawVert>& points) {
    // The layout is one outer pair of parentheses, then one pair per column holding height points
    // of five numbers: position and texture coordinate. The point at column j and row i therefore
    // lands at index j * height + i.
    if (!src.ExpectTokenString("(")) {
        src.Error("vxMapPatch::Parse: bad patch vertex data");
        return false;
    }
    for (int j = 0; j < header.width; j++) {
        if (!src.ExpectTokenString("(")) {
            src.Error("vxMapPatch::Parse: bad vertex row data");
            return false;
        }
        for (int i = 0; i < header.height; i++) {
            float v[5];
            if (!ReadRow(src, 5, v)) {
                src.Error("vxMapPatch::Parse: bad vertex column data");
                return false;
            }
            // Zeroed first, because the file supplies only the position and the texture
            // coordinate.
            vxDrawVert vert = {};
            vert.position = vxVec3(v[0], v[1], v[2]) - origin;
            vert.texCoord.Set(v[3], v[4]);
            // Room doubles from 16 to 32 to 64 as points arrive, so a large patch is not copied
            // again for every few points added.
            if (points.Num() == points.NumAllocated()) {
                points.Resize(points.Num() < 16 ? 16 : points.Num() * 2);
            }
            points.Append(vert);
        }
        if (!src.ExpectTokenString(")")) {
            src.Error("vxMapPatch::Parse: unable to parse patch control points");
            return false;
        }
    }
    if (!src.ExpectTokenString(")")) {
        src.Error("vxMapPatch::Parse: unable to parse patch control points, no closure");
        return false;
    }
    return true;
}

// The key and value pairs up to the patch's closing brace, then the primitive's own.
bool ReadPatchPairs(vxLexer& src, vxDict& epairs) {
    // Tokens that are not quoted strings are passed over when they stand where a key would. A key
    // must be followed by a string value, or the patch is refused.
    vxToken token;
    for (;;) {
        if (!src.ReadToken(&token)) {
            src.Error("vxMapPatch::Parse: unexpected EOF");
            return false;
        }
        if (token == "}") {
            break;
        }
        if (token.type == TOKEN_STRING) {
            vxToken value;
            if (!src.ExpectTokenType(TOKEN_STRING, 0, &value)) {
                return false;
            }
            epairs.Set(token.c_str(), value.c_str());
        }
    }
    return src.ExpectTokenString("}");
}

}  // namespace

vxMapPatch* vxMapPatch::Parse(vxLexer& src, const vxVec3& origin, bool subdivided, float version) {
    if (!src.ExpectTokenString("{")) {
        return nullptr;
    }
    // Read first because it comes first in the file, and held until the patch is made, after all
    // its points have been read.
    vxToken materialToken;
    if (!src.ReadToken(&materialToken)) {
        src.Error("vxMapPatch::Parse: unexpected EOF");
        return nullptr;
    }
    PatchHeader header;
    vxList<vxDrawVert> points(16);
    if (!ReadPatchHeader(src, subdivided, header) || !ReadControlPoints(src, header, origin, points)) {
        return nullptr;
    }

    const int width = header.width;
    const int height = header.height;
    std::unique_ptr<vxMapPatch> patch(new vxMapPatch(width, height));
    patch->SetSize(width, height);
    MaterialName(materialToken, version, patch->material);
    if (subdivided) {
        patch->horizontalSubdivisions = header.horizontal;
        patch->verticalSubdivisions = header.vertical;
        // Marks the two counts above as given by the file; patches of the plain form leave this
        // flag and the counts as constructed.
        patch->explicitSubdivision = true;
    }
    // The file lists the grid column by column.
    for (int j = 0; j < width; j++) {
        for (int i = 0; i < height; i++) {
            // Turns the column order of the file into the row order of the patch. In a grid 3 wide
            // and 5 high, column 2 of row 1 moves from points[11] to vertices[5].
            patch->vertices[i * width + j] = points[j * height + i];
        }
    }
    if (!ReadPatchPairs(src, patch->epairs)) {
        return nullptr;
    }
    return patch.release();
}

// Mixes the subdivision counts, the point positions and the material name. Texture coordinates and
// key pairs are left out, so editing those does not change the result.
unsigned int vxMapPatch::GetGeometryCRC() const {
    unsigned int crc =
        static_cast<unsigned int>(horizontalSubdivisions) ^ static_cast<unsigned int>(verticalSubdivisions);
    for (int i = 0; i < width; i++) {
        for (int j = 0; j < height; j++) {
            const vxVec3& p = vertices[j * width + i].position;
            crc ^= FloatCRC(p.x) ^ FloatCRC(p.y) ^ FloatCRC(p.z);
        }
    }
    return crc ^ StringCRC(material.c_str());
}

// ---- entities ----

vxMapEntity* vxMapEntity::Parse(vxLexer& src, bool worldSpawn, float version) {
    vxToken token;
    // The end of the file at this spot is the normal end of the map: null comes back without an
    // error, and the loop in ReadEntities stops on it.
    if (!src.ReadToken(&token)) {
        return nullptr;
    }
    if (token != "{") {
        src.Error("vxMapEntity::Parse: { not found, found %s", token.c_str());
        return nullptr;
    }
    std::unique_ptr<vxMapEntity> entity(new vxMapEntity);
    // This flag only reserves room for many primitives. It is set for the first entity in the
    // file, while worldEnt below depends on the classname.
    if (worldSpawn) {
        entity->primitives.SetGranularity(256);
        entity->primitives.Resize(1024);
    }
    vxVec3 origin(0.0f, 0.0f, 0.0f);
    bool worldEnt = false;
    for (;;) {
        if (!src.ReadToken(&token)) {
            src.Error("vxMapEntity::Parse: EOF without closing brace");
            return nullptr;
        }
        if (token == "}") {
            break;
        }
        if (token == "{") {
            if (!src.ReadToken(&token)) {
                src.Error("vxMapEntity::Parse: unexpected EOF");
                return nullptr;
            }
            // The world's primitives stay in map coordinates even if it has an origin key. This
            // takes effect only once the classname pair has been read, so that pair must come
            // before the primitives.
            if (worldEnt) {
                origin = vxVec3(0.0f, 0.0f, 0.0f);
            }
            vxMapPrimitive* primitive;
            // Only the first five letters pick the kind. "brushDef2" and "brushDef3" hold planes
            // as four numbers; any other name starting with "brush" is read as three points per
            // side.
            if (vxStr::CompareNoCaseN(token.c_str(), "brush", 5) == 0) {
                const bool newFormat = vxStr::CompareNoCase(token.c_str(), "brushDef2") == 0 ||
                                       vxStr::CompareNoCase(token.c_str(), "brushDef3") == 0;
                primitive = vxMapBrush::Parse(src, origin, newFormat, version);
            } else if (vxStr::CompareNoCaseN(token.c_str(), "patch", 5) == 0) {
                const bool subdivided = vxStr::CompareNoCase(token.c_str(), "patchDef3") == 0;
                primitive = vxMapPatch::Parse(src, origin, subdivided, version);
            } else {
                // No form name means this token already belongs to the first side of an old-style
                // brush, so it is handed back.
                src.unreadToken(&token);
                primitive = vxMapBrush::ParseLegacy(src, origin);
            }
            if (!primitive) {
                // The entity frees what it has gathered so far; one bad primitive rejects the
                // whole entity.
                return nullptr;
            }
            entity->AddPrimitive(primitive);
            continue;
        }
        vxStr key = token;
        vxStr value;
        // A key alone on its line is kept with an empty value, and the next line is not taken for
        // it.
        if (src.ReadTokenOnLine(&token)) {
            value = token;
        }
        // Done before the comparisons below, so a key written as "origin " is still recognized.
        StripTrailingControl(key);
        StripTrailingControl(value);
        entity->epairs.Set(key.c_str(), value.c_str());
        if (vxStr::CompareNoCase(key.c_str(), "origin") == 0) {
            // Missing numbers count as 0, so "64 32" gives (64, 32, 0). The origin applies only to
            // primitives that follow this key in the file; those already read are not shifted.
            double v[3] = {0.0, 0.0, 0.0};
            std::sscanf(value.c_str(), "%lf %lf %lf", &v[0], &v[1], &v[2]);
            origin = vxVec3(TokenFloatToSingle(v[0]), TokenFloatToSingle(v[1]), TokenFloatToSingle(v[2]));
            if (!AllFinite(&origin.x, 3)) {
                src.Error("vxMapEntity::Parse: invalid origin %s", value.c_str());
                return nullptr;
            }
        } else if (!OrientationFinite(key.c_str(), value.c_str())) {
            src.Error("vxMapEntity::Parse: invalid %s %s", key.c_str(), value.c_str());
            return nullptr;
        } else if (vxStr::CompareNoCase(key.c_str(), "classname") == 0 &&
                   vxStr::CompareNoCase(value.c_str(), "worldspawn") == 0) {
            worldEnt = true;
        }
    }
    return entity.release();
}

// Dispatches on the stored type, which must match the real class for the casts to hold. An entity
// without primitives contributes 0.
unsigned int vxMapEntity::GetGeometryCRC() const {
    unsigned int crc = 0;
    for (int i = 0; i < primitives.Num(); i++) {
        const vxMapPrimitive* primitive = primitives[i];
        if (primitive->GetType() == vxMapPrimitive::TYPE_BRUSH) {
            crc ^= static_cast<const vxMapBrush*>(primitive)->GetGeometryCRC();
        } else if (primitive->GetType() == vxMapPrimitive::TYPE_PATCH) {
            crc ^= static_cast<const vxMapPatch*>(primitive)->GetGeometryCRC();
        }
    }
    return crc;
}

// Frees the primitives but keeps the entity and its key pairs.
void vxMapEntity::RemovePrimitiveData() {
    for (int i = 0; i < primitives.Num(); i++) {
        delete primitives[i];
    }
    primitives.Clear();
}

// ---- the file ----

vxMapFile::vxMapFile() : entities(256) { entities.Resize(1024); }

vxMapFile::~vxMapFile() { RemoveAllEntities(); }

// Deletes the entities and returns the list to its constructed state. The name, version, checksum
// and file time are left as they were.
void vxMapFile::RemoveAllEntities() {
    for (int i = 0; i < entities.Num(); i++) {
        delete entities[i];
    }
    entities.Clear();
    entities.Resize(1024);
    hasPrimitiveData = false;
}

void vxMapFile::StripExtension(vxStr& path) {
    const int dot = path.Last('.');
    // Both kinds of slash count, and the later one wins. Only a dot after it starts an extension:
    // "maps/test.map" loses ".map", while "maps.v2/test" stays whole.
    const int slash = path.Last('/') > path.Last('\\') ? path.Last('/') : path.Last('\\');
    if (dot > slash) {
        path.Truncate(dot);
    }
}

bool vxMapFile::Parse(const char* fileName, bool ignoreRegion, bool osPath) {
    vxStr stem = fileName;
    StripExtension(stem);

    vxLexer src(MAP_LEXER_FLAGS);
    vxStr path;
    if (!ignoreRegion) {
        path = stem;
        path += ".reg";
        src.LoadFile(path.c_str(), osPath);
    }
    // True when the region file was not asked for as well as when it could not be loaded. If the
    // map file cannot be loaded either, false is returned and this object has not been touched.
    if (!src.IsLoaded()) {
        path = stem;
        path += ".map";
        if (!src.LoadFile(path.c_str(), osPath)) {
            return false;
        }
    }

    // Read into a fresh object: a parse error raised part-way unwinds it and leaves this one
    // as it was.
    vxMapFile parsed;
    parsed.name = stem;
    parsed.loadedPath = src.GetFileName();
    parsed.fileTime = src.GetFileTime();
    parsed.ReadEntities(src);

    // The old entities go only now that the new ones are fully read. Pointers into the previous
    // contents are invalid from here on.
    RemoveAllEntities();
    for (int i = 0; i < parsed.entities.Num(); i++) {
        entities.Append(parsed.entities[i]);
    }
    // The pointers now belong to this object. Without this, the destructor of parsed would delete
    // the entities just handed over.
    parsed.entities.Clear();
    version = parsed.version;
    fileTime = parsed.fileTime;
    geometryCRC = parsed.geometryCRC;
    name = parsed.name;
    loadedPath = parsed.loadedPath;
    // Has to come after RemoveAllEntities, which clears the flag.
    hasPrimitiveData = true;
    return true;
}

void vxMapFile::ReadEntities(vxLexer& src) {
    version = 1.0f;
    vxToken token;
    if (src.ReadToken(&token)) {
        if (token == "Version") {
            // A file without the "Version" line counts as version 1, and one with the word but no
            // number after it counts as 0. Both fall below 2 and so get the "textures/" prefix.
            version = 0.0f;
            if (src.ReadTokenOnLine(&token) && token.type == TOKEN_NUMBER) {
                version = TokenFloatToSingle(token.GetFloatValue());
            }
        } else {
            src.unreadToken(&token);
        }
    }
    for (;;) {
        // Only the first entity sees an empty list, so only it is read with the world flag set.
        vxMapEntity* entity = vxMapEntity::Parse(src, entities.Num() == 0, version);
        if (!entity) {
            break;
        }
        entities.Append(entity);
    }
    // Taken before the directives run, so the checksum describes the geometry in the file, not the
    // result of removals, moves or replaced materials.
    SetGeometryCRC();
    ApplyWorldDirectives();
}

// The world entity's keys that edit the map as it loads. They are read from a copy, so a
// removal that takes the world entity itself cannot leave the scan on a deleted entity.
void vxMapFile::ApplyWorldDirectives() {
    if (entities.Num() == 0) {
        return;
    }
    const vxDict directives = entities[0]->epairs;
    for (int i = 0; i < directives.GetNumKeyVals(); i++) {
        const vxKeyValue* kv = directives.GetKeyVal(i);
        // Only the first 14 letters are compared, so keys such as "removeEntities1" and
        // "removeEntities2" can each name another class to remove.
        if (vxStr::CompareNoCaseN(kv->GetKey().c_str(), "removeEntities", 14) == 0) {
            RemoveEntities(kv->GetValue().c_str());
        }
    }
    const vxKeyValue* overrideMaterial = directives.FindKey("overrideMaterial");
    if (overrideMaterial) {
        // Points into the copied dictionary, so it stays valid while the materials are replaced.
        const char* material = overrideMaterial->GetValue().c_str();
        for (int i = 0; i < entities.Num(); i++) {
            vxMapEntity* entity = entities[i];
            for (int j = 0; j < entity->GetNumPrimitives(); j++) {
                vxMapPrimitive* primitive = entity->GetPrimitive(j);
                if (primitive->GetType() == vxMapPrimitive::TYPE_BRUSH) {
                    vxMapBrush* brush = static_cast<vxMapBrush*>(primitive);
                    for (int k = 0; k < brush->GetNumSides(); k++) {
                        brush->GetSide(k)->material = material;
                    }
                } else if (primitive->GetType() == vxMapPrimitive::TYPE_PATCH) {
                    static_cast<vxMapPatch*>(primitive)->material = material;
                }
            }
        }
    }
    if (directives.GetInt("forceEntityNames") != 0) {
        // Starts at 1 to pass over the first entity. Indices are counted after the removals above:
        // an unnamed "light" at index 7 becomes "light7", and one with no classname becomes
        // "forcedName7".
        for (int i = 1; i < entities.Num(); i++) {
            vxMapEntity* entity = entities[i];
            if (!entity->epairs.FindKey("name")) {
                vxStr forced;
                vxStr::Format(forced, "%s%d", entity->epairs.GetString("classname", "forcedName"), i);
                entity->epairs.Set("name", forced.c_str());
            }
        }
    }
    // The list is checked again because the removals above may have emptied it.
    if (directives.GetInt("moveFuncGroups") != 0 && entities.Num() > 0) {
        vxMapEntity* world = entities[0];
        for (int i = 1; i < entities.Num(); i++) {
            vxMapEntity* entity = entities[i];
            if (vxStr::CompareNoCase(entity->epairs.GetString("classname"), "func_group") == 0) {
                for (int j = 0; j < entity->primitives.Num(); j++) {
                    world->AddPrimitive(entity->primitives[j]);
                }
                // Clearing without deleting hands the primitives to the world entity; otherwise
                // both would hold the same pointers. The emptied group itself stays in the list.
                entity->primitives.Clear();
            }
        }
    }
}

// XOR makes the order of entities irrelevant. The value is not kept up to date: functions here
// that add or remove entities or primitives do not call this again.
void vxMapFile::SetGeometryCRC() {
    geometryCRC = 0;
    for (int i = 0; i < entities.Num(); i++) {
        geometryCRC ^= entities[i]->GetGeometryCRC();
    }
}

void vxMapFile::RemoveEntities(const char* classname) {
    for (int i = 0; i < entities.Num();) {
        if (vxStr::CompareNoCase(entities[i]->epairs.GetString("classname"), classname) == 0) {
            delete entities[i];
            // The next entity slides into slot i, so the index stays put; advancing it would skip
            // the second of two matches in a row.
            entities.RemoveIndex(i);
        } else {
            i++;
        }
    }
}

// Entities and their key pairs survive, so lookups by name still work; only brushes and patches
// are freed.
void vxMapFile::RemovePrimitiveData() {
    for (int i = 0; i < entities.Num(); i++) {
        entities[i]->RemovePrimitiveData();
    }
    hasPrimitiveData = false;
}

bool vxMapFile::NeedsReload() const {
    if (name.Length() == 0) {
        return true;
    }
    // No buffer is passed, since only the length and the time matter here. A file that is missing
    // or empty falls through to the final return and counts as needing a reload.
    int time = -1;
    // The file that was read (region or map), not the bare name, which is never a file.
    if (loadedPath.Length() > 0 && vxLib::fileSystem &&
        vxLib::fileSystem->ReadFile(loadedPath.c_str(), nullptr, &time) > 0) {
        // Strictly newer: an equal time means the file that was read is still current.
        return time > fileTime;
    }
    return true;
}

// The map takes ownership and later deletes the entity, so it must come from new and not be freed
// by the caller. A list with no growth step is given one first.
int vxMapFile::AddEntity(vxMapEntity* mapEntity) {
    if (entities.GetGranularity() == 0) {
        entities.SetGranularity(16);
    }
    return entities.Append(mapEntity);
}

// Searches in list order ignoring case, so the first of several entities sharing a name is
// returned, and null if there is none.
vxMapEntity* vxMapFile::FindEntity(const char* entityName) const {
    for (int i = 0; i < entities.Num(); i++) {
        if (vxStr::CompareNoCase(entities[i]->epairs.GetString("name"), entityName) == 0) {
            return entities[i];
        }
    }
    return nullptr;
}

void vxMapFile::RemoveEntity(vxMapEntity* mapEntity) {
    if (!mapEntity) {
        return;
    }
    for (int i = 0; i < entities.Num(); i++) {
        if (entities[i] == mapEntity) {
            entities.RemoveIndex(i);
            break;
        }
    }
    // Runs whether or not the entity was found in the list, so the caller's pointer is dead after
    // this call in either case.
    delete mapEntity;
}
