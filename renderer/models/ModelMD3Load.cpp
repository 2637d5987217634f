// Reading MD3 files: every count and offset is checked against the file before it is used, so
// a damaged file gives a warning and the default model instead of reads outside the buffer.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/geometry/DrawVert.h"
#include "core/lib/Lib.h"
#include "core/math/Math.h"
#include "framework/Common.h"
#include "framework/decls/DeclManager.h"
#include "renderer/models/ModelMD3.h"
#include "renderer/models/ModelNumbers.h"

namespace {

const int MD3_NAME_SIZE = 64;
const int MD3_FRAME_NAME_SIZE = 16;

// Whether count records of recordSize bytes fit at offset in size bytes.
bool Fits(int64_t size, int64_t offset, int64_t count, int64_t recordSize) {
    // Dividing the remaining space avoids a product that could overflow. With size 100, offset 40
    // and records of 8 bytes, 60 / 8 gives 7, so 7 records fit and 8 do not. The record size must
    // be positive, and the offset is checked even when count is 0.
    return offset >= 0 && count >= 0 && offset <= size && count <= (size - offset) / recordSize;
}

// Little-endian fields of a buffer whose ranges the caller has checked.
class vxMD3Reader {
public:
    // Keeps the pointer without copying, so the buffer must outlive the reader.
    explicit vxMD3Reader(const unsigned char* data) : data(data) {}

    int32_t Int(int offset) const { return static_cast<int32_t>(ReadLittleUInt32(data + offset)); }
    int16_t Short(int offset) const { return static_cast<int16_t>(ReadLittleUInt16(data + offset)); }
    float Float(int offset) const {
        // The bits are copied because reading the integer through a float pointer would break the
        // aliasing rules. Infinities and NaNs come through unchanged, so the loaders test for
        // them.
        const uint32_t bits = ReadLittleUInt32(data + offset);
        float f;
        std::memcpy(&f, &bits, sizeof(f));
        return f;
    }
    vxVec3 Vec3(int offset) const { return vxVec3(Float(offset), Float(offset + 4), Float(offset + 8)); }
    // A fixed-size name field, which need not be terminated.
    vxStr Name(int offset, int fieldSize) const {
        const char* text = reinterpret_cast<const char*>(data + offset);
        // The scan stops at the end of the field, so a 64-byte name without a terminator gives 64
        // characters and reads nothing beyond.
        const size_t length = strnlen(text, static_cast<size_t>(fieldSize));
        vxStr name;
        for (size_t i = 0; i < length; i++) {
            name.Append(text[i]);
        }
        return name;
    }

private:
    const unsigned char* data;
};

// The surface's name as materials and skins refer to it: lowercase, "head_1" becomes "head".
void CleanSurfaceName(vxStr& name) {
    name.ToLower();
    const int length = name.Length();
    // Any last character counts, not just a digit, but the underscore must be second from the end:
    // "arm_12" is kept whole. The length test keeps a two-character name such as "_1" from
    // becoming empty.
    if (length > 2 && name[length - 2] == '_') {
        name.Truncate(length - 2);
    }
}

// Finds the material by address or appends it, so surfaces that share a material share one entry.
// A null material gives -1, which instantiation turns back into a null material.
int MaterialIndex(const vxMaterial* material, vxList<const vxMaterial*>& materials) {
    if (material == nullptr) {
        return -1;
    }
    for (int i = 0; i < materials.Num(); i++) {
        if (materials[i] == material) {
            return i;
        }
    }
    return materials.Append(material);
}

// Reads the surface that occupies the bytes from start to end; the offsets in its header count
// from start. The caller must have checked that the header fits. On false the surface may be
// partly filled, and LoadMD3Data discards it.
bool LoadSurface(const vxMD3Reader& file, int start, int end, const char* fileName, md3Surface_t& surface,
                 vxList<const vxMaterial*>& materials) {
    const vxMD3Reader& s = file;
    surface.name = s.Name(start + 4, MD3_NAME_SIZE);
    CleanSurfaceName(surface.name);
    surface.numFrames = s.Int(start + 72);
    const int numShaders = s.Int(start + 76);
    surface.numVerts = s.Int(start + 80);
    surface.numTris = s.Int(start + 84);
    const int ofsTriangles = s.Int(start + 88);
    const int ofsShaders = s.Int(start + 92);
    const int ofsSt = s.Int(start + 96);
    const int ofsXyz = s.Int(start + 100);

    if (surface.numVerts > MD3_MAX_VERTS) {
        common->Warning("InitFromFile: %s has more than %i verts on a surface (%i)", fileName, MD3_MAX_VERTS,
                        surface.numVerts);
        return false;
    }
    // The upper limits also keep later products small: 2000 triangles make at most 6000 indexes.
    if (surface.numTris > MD3_MAX_TRIANGLES) {
        common->Warning("InitFromFile: %s has more than %i triangles on a surface (%i)", fileName, MD3_MAX_TRIANGLES,
                        surface.numTris);
        return false;
    }
    const int64_t size = end - start;
    // A surface without vertices stores no positions, so its frame count is ignored, even when
    // zero or negative.
    const int64_t positionSets = surface.numVerts > 0 ? surface.numFrames : 0;
    auto inside = [size](int64_t offset, int64_t count, int64_t recordSize) {
        return Fits(size, offset, count, recordSize);
    };
    // Every array must lie within this surface, not just within the file. A triangle takes 12
    // bytes for three 32-bit indexes; a texture coordinate takes 8 for two floats, and a position
    // 8 for four 16-bit values. The position count is multiplied in 64 bits, so a huge frame count
    // cannot wrap round and pass.
    if (surface.numVerts < 0 || surface.numTris < 0 || (surface.numVerts > 0 && surface.numFrames <= 0) ||
        !inside(ofsShaders, numShaders, MD3_SHADER_SIZE) || !inside(ofsTriangles, surface.numTris, 12) ||
        !inside(ofsSt, surface.numVerts, 8) || !inside(ofsXyz, positionSets * surface.numVerts, 8)) {
        common->Warning("InitFromFile: %s has a damaged surface '%s'", fileName, surface.name.c_str());
        return false;
    }

    surface.shaderMaterials.SetNum(numShaders);
    for (int i = 0; i < numShaders; i++) {
        const vxStr shaderName = s.Name(start + ofsShaders + i * MD3_SHADER_SIZE, MD3_NAME_SIZE);
        surface.shaderMaterials[i] = MaterialIndex(declManager->FindMaterial(shaderName.c_str(), true), materials);
    }
    surface.indexes.SetNum(surface.numTris * 3);
    for (int i = 0; i < surface.numTris * 3; i++) {
        const int index = s.Int(start + ofsTriangles + i * 4);
        // Checked once here so that users of the indexes can look up vertices without a test. On a
        // surface with no vertices, any triangle fails.
        if (index < 0 || index >= surface.numVerts) {
            common->Warning("InitFromFile: %s has a triangle index out of range on surface '%s' (%i)", fileName,
                            surface.name.c_str(), index);
            return false;
        }
        surface.indexes[i] = index;
    }
    surface.texCoords.SetNum(surface.numVerts);
    for (int i = 0; i < surface.numVerts; i++) {
        surface.texCoords[i].Set(s.Float(start + ofsSt + i * 8), s.Float(start + ofsSt + i * 8 + 4));
        if (!AllFinite(surface.texCoords[i].ToFloatPtr(), 2)) {
            common->Warning("InitFromFile: %s has a texture coordinate that is not finite on surface '%s' (vertex %i)",
                            fileName, surface.name.c_str(), i);
            return false;
        }
    }
    // Four values per vertex and frame: 2 frames of 100 vertices make 800. The range check above
    // bounds the product by the surface's size, so it fits an int.
    const int numShorts = static_cast<int>(positionSets) * surface.numVerts * 4;
    surface.xyzNormals.SetNum(numShorts);
    for (int i = 0; i < numShorts; i++) {
        surface.xyzNormals[i] = s.Short(start + ofsXyz + i * 2);
    }
    return true;
}

// Reads header, frames, tags and surfaces in that order. The header fields are read without a
// check, so the caller must have made sure that the buffer is longer than the header. On false,
// out and materials may hold what was read before the fault.
bool LoadData(const vxMD3Reader& file, int length, const char* fileName, vxMD3Data& out,
              vxList<const vxMaterial*>& materials) {
    const int version = file.Int(4);
    if (version != MD3_VERSION) {
        common->Warning("InitFromFile: %s has wrong version (%i should be %i)", fileName, version, MD3_VERSION);
        return false;
    }
    const int numFrames = file.Int(76);
    const int numTags = file.Int(80);
    const int numSurfaces = file.Int(84);
    const int ofsFrames = file.Int(92);
    const int ofsTags = file.Int(96);
    const int ofsSurfaces = file.Int(100);
    const int ofsEnd = file.Int(104);
    // From here on the end offset, not the buffer length, is the limit for every range; it may be
    // smaller than the length.
    if (ofsEnd < MD3_HEADER_SIZE || ofsEnd > length) {
        common->Warning("InitFromFile: %s has a bad end offset (%i of %i bytes)", fileName, ofsEnd, length);
        return false;
    }
    // At least one frame is required because MD3_ClampFrame always returns an index, 0 at the
    // lowest, and the model looks up its frame list with it.
    if (numFrames <= 0) {
        common->Warning("InitFromFile: %s has no frames", fileName);
        return false;
    }
    // Everything the model keeps lies before the end offset.
    if (!Fits(ofsEnd, ofsFrames, numFrames, MD3_FRAME_SIZE) ||
        !Fits(ofsEnd, ofsTags, static_cast<int64_t>(numFrames) * numTags, MD3_TAG_SIZE) || numSurfaces < 0) {
        common->Warning("InitFromFile: %s has frames or tags outside the file", fileName);
        return false;
    }

    // The range check has shown that the last record ends by ofsEnd, so the int offsets computed
    // in this loop cannot overflow.
    out.frames.SetNum(numFrames);
    for (int i = 0; i < numFrames; i++) {
        const int at = ofsFrames + i * MD3_FRAME_SIZE;
        md3Frame_t& frame = out.frames[i];
        frame.bounds = vxBounds(file.Vec3(at), file.Vec3(at + 12));
        frame.localOrigin = file.Vec3(at + 24);
        frame.radius = file.Float(at + 36);
        // The record ends in a 16-byte name at offset 40, which is not kept. The assertion ties
        // that layout to the record size used as the stride.
        static_assert(40 + MD3_FRAME_NAME_SIZE == MD3_FRAME_SIZE, "frame record layout");
        if (!AllFinite(frame.bounds[0].ToFloatPtr(), 3) || !AllFinite(frame.bounds[1].ToFloatPtr(), 3) ||
            !AllFinite(frame.localOrigin.ToFloatPtr(), 3) || !std::isfinite(frame.radius)) {
            common->Warning("InitFromFile: %s has a value that is not finite in frame %i", fileName, i);
            return false;
        }
    }
    out.numTags = numTags;
    // Tags lie frame by frame: with 3 tags, tag 1 of frame 2 is entry 2 * 3 + 1 = 7. A negative
    // tag count has already failed the range check, as has a product too large for the file.
    out.tags.SetNum(numFrames * numTags);
    for (int i = 0; i < out.tags.Num(); i++) {
        const int at = ofsTags + i * MD3_TAG_SIZE;
        md3Tag_t& tag = out.tags[i];
        tag.name = file.Name(at, MD3_NAME_SIZE);
        tag.origin = file.Vec3(at + 64);
        tag.axis = vxMat3(file.Vec3(at + 76), file.Vec3(at + 88), file.Vec3(at + 100));
        if (!AllFinite(tag.origin.ToFloatPtr(), 3) || !AllFinite(tag.axis.ToFloatPtr(), 9)) {
            common->Warning("InitFromFile: %s has a value that is not finite in tag '%s'", fileName, tag.name.c_str());
            return false;
        }
    }

    // Each surface must end after its own header, so the chain only moves forward and cannot loop.
    int start = ofsSurfaces;
    for (int i = 0; i < numSurfaces; i++) {
        // The header must be inside the file before its end offset can be read from it.
        if (!Fits(ofsEnd, start, 1, MD3_SURFACE_HEADER_SIZE)) {
            common->Warning("InitFromFile: %s has surface %i outside the file", fileName, i);
            return false;
        }
        const int surfaceEnd = file.Int(start + 104);
        // The end offset counts from the surface's own start. With start 1000 and ofsEnd 1500,
        // values from 108 to 500 pass. Comparing with the difference avoids adding an unchecked
        // number to start.
        if (surfaceEnd < MD3_SURFACE_HEADER_SIZE || surfaceEnd > ofsEnd - start) {
            common->Warning("InitFromFile: %s has a bad end offset on surface %i (%i)", fileName, i, surfaceEnd);
            return false;
        }
        md3Surface_t* surface = new md3Surface_t;
        // Appended before it is loaded, so that Clear deletes it if LoadSurface fails.
        out.surfaces.Append(surface);
        if (!LoadSurface(file, start, start + surfaceEnd, fileName, *surface, materials)) {
            return false;
        }
        start += surfaceEnd;
    }
    return true;
}

}  // namespace

// The surfaces are owned through plain pointers and must be deleted before their list is emptied.
// It can be called repeatedly, as happens when a failed load is followed by the destructor.
void vxMD3Data::Clear() {
    for (int i = 0; i < surfaces.Num(); i++) {
        delete surfaces[i];
    }
    surfaces.Clear();
    frames.Clear();
    tags.Clear();
    numTags = 0;
}

// Whatever out held is dropped first, and after a failure out is empty again. The materials list
// is only appended to, so on failure the caller has to clear it.
bool LoadMD3Data(const unsigned char* buffer, int length, const char* fileName, vxMD3Data& out,
                 vxList<const vxMaterial*>& materials) {
    out.Clear();
    // A file with no room beyond its header is not reported.
    if (buffer == nullptr || length <= MD3_HEADER_SIZE) {
        return false;
    }
    if (!LoadData(vxMD3Reader(buffer), length, fileName, out, materials)) {
        out.Clear();
        return false;
    }
    return true;
}

// With 4 frames, 7 becomes 3 and -2 becomes 0. A count of 0 also gives 0, so the caller must know
// that a frame exists before using the result as an index.
int MD3_ClampFrame(float parm, int count) {
    const int frame = vxMath::FloatToIntSat(parm);
    return std::max(0, std::min(frame, count - 1));
}

void MD3_LerpPositions(const md3Surface_t& surface, int frame, int oldFrame, float backLerp, vxDrawVert* verts) {
    if (surface.numVerts == 0) {
        return;
    }
    // Clamped again because a surface carries its own frame count, which the loader does not
    // compare with the file's.
    frame = std::max(0, std::min(frame, surface.numFrames - 1));
    oldFrame = std::max(0, std::min(oldFrame, surface.numFrames - 1));
    // Each vertex takes four values, so frame 2 of a surface with 100 vertices starts at 2 * 100 *
    // 4 = 800. The fourth value, the packed normal, is stepped over.
    const int16_t* xyz = &surface.xyzNormals[frame * surface.numVerts * 4];
    const float newScale = (1.0f - backLerp) * MD3_XYZ_SCALE;
    // Without a blend the old frame is not read, and a stored 640 becomes 640 / 64 = 10 units.
    if (backLerp == 0.0f) {
        for (int i = 0; i < surface.numVerts; i++, xyz += 4) {
            verts[i].position.Set(xyz[0] * newScale, xyz[1] * newScale, xyz[2] * newScale);
        }
        return;
    }
    const int16_t* oldXyz = &surface.xyzNormals[oldFrame * surface.numVerts * 4];
    const float oldScale = backLerp * MD3_XYZ_SCALE;
    // With backLerp 0.25, a new value of 640 and an old one of 320 give 7.5 + 1.25 = 8.75 units.
    // The fraction is used as given, so values outside 0 to 1 extrapolate.
    for (int i = 0; i < surface.numVerts; i++, xyz += 4, oldXyz += 4) {
        verts[i].position.Set(oldXyz[0] * oldScale + xyz[0] * newScale, oldXyz[1] * oldScale + xyz[1] * newScale,
                              oldXyz[2] * oldScale + xyz[2] * newScale);
    }
}
