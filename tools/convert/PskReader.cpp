// PSK and PSA chunks into their record lists. The whole file is read into memory first, so a
// chunk that claims more records than the bytes left is refused before anything is sized.
#include "tools/convert/PskReader.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/Common.h"
#include "framework/System.h"
#include "framework/files/FileSystem.h"
#include "renderer/models/ModelObj.h"

namespace {

// The identifier field followed by three 32-bit integers.
const int CHUNK_HEADER_BYTES = 32;
// With exactly 65536 wedges the highest index is 65535, which still fits in 16 bits.
const int SMALL_FACE_WEDGES = 65536;  // up to this many wedges, faces store 16-bit indices
const char* const LISTING_SEPARATOR = "\n------------------------------------------------------\n";

// Little-endian reads from the loaded bytes, whatever the host's order.
class vxPskBytes {
public:
    // Borrows the bytes and never frees them. Apart from Left, the methods do not test for the
    // end, so callers compare Left with the size they need before reading.
    vxPskBytes(const uint8_t* data, int size) : data(data), size(size), at(0) {}

    int Left() const { return size - at; }
    uint8_t U8() { return data[at++]; }
    // The low byte comes first: 0x34, 0x12 reads as 0x1234.
    uint32_t U16() {
        const uint32_t v = static_cast<uint32_t>(data[at]) | (static_cast<uint32_t>(data[at + 1]) << 8);
        at += 2;
        return v;
    }
    uint32_t U32() {
        // Each byte is widened to unsigned before the shift; as a plain int, a top byte of 0x80 or
        // more would be shifted into the sign bit.
        const uint32_t v = static_cast<uint32_t>(data[at]) | (static_cast<uint32_t>(data[at + 1]) << 8) |
                           (static_cast<uint32_t>(data[at + 2]) << 16) | (static_cast<uint32_t>(data[at + 3]) << 24);
        at += 4;
        return v;
    }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    float F32() {
        const uint32_t bits = U32();
        float f;
        // Copies the bits, as a pointer cast would break the aliasing rules.
        memcpy(&f, &bits, sizeof(f));
        // Only noted here, so that record readers need no error path; Finite acts on it once the
        // whole file is read.
        if (!std::isfinite(f)) {
            nonFinite = true;
        }
        return f;
    }
    vxVec3 Vec3() {
        vxVec3 v;
        v.x = F32();
        v.y = F32();
        v.z = F32();
        return v;
    }
    void Bytes(void* out, int n) {
        memcpy(out, data + at, static_cast<size_t>(n));
        at += n;
    }
    // The out array needs PSK_NAME_BYTES + 1 chars. The added zero ends a name that fills its
    // whole field.
    void Name(char* out) {
        Bytes(out, PSK_NAME_BYTES);
        out[PSK_NAME_BYTES] = '\0';
    }
    // The narrowing loses nothing, because SkipChunk has compared the span with Left, itself an
    // int.
    void Skip(int64_t n) { at += static_cast<int>(n); }

    bool nonFinite = false;  // a NaN or an infinity was read

private:
    const uint8_t* data;
    int size;
    int at;
};

// 32 when a header was read, 0 at the exact end, -1 (after a warning) inside a header.
int ReadChunkHeader(vxPskBytes& in, vxPskChunkHeader& header) {
    // Having no bytes left is the one normal way for a load to end. In that case the header is not
    // touched and still describes the last chunk.
    const int left = in.Left();
    if (left == 0) {
        return 0;
    }
    if (left < CHUNK_HEADER_BYTES) {
        common->Warning("Unexpected end of file(%d/32 bytes).", left);
        return -1;
    }
    memset(&header, 0, sizeof(header));
    in.Bytes(header.identifier, sizeof(header.identifier));
    header.typeFlag = in.I32();
    header.recordSize = in.I32();
    header.recordCount = in.I32();
    return CHUNK_HEADER_BYTES;
}

// The identifier's first eight characters, without regard to case.
bool IdentifierIs(const vxPskChunkHeader& header, const char* id) {
    // Compares eight characters without stopping at a zero, so id must have at least eight, as the
    // table entries do. The casts matter because tolower is undefined for negative char values.
    for (int i = 0; i < 8; i++) {
        if (tolower(static_cast<unsigned char>(header.identifier[i])) != tolower(static_cast<unsigned char>(id[i]))) {
            return false;
        }
    }
    return true;
}

// The identifier up to its first zero byte, at most 8 characters.
std::string ShortIdentifier(const vxPskChunkHeader& header) {
    // The field need not hold a zero byte, so the length is bounded here before the text goes into
    // a warning.
    size_t n = 0;
    while (n < 8 && header.identifier[n] != '\0') {
        n++;
    }
    return std::string(header.identifier, n);
}

// Room for count records of recordBytes each; a negative count or one the bytes left cannot
// hold fails (the latter with a warning).
bool ChunkFits(const vxPskBytes& in, const vxPskChunkHeader& header, int64_t recordBytes) {
    if (header.recordCount < 0) {
        common->Warning("Chunk '%s' has a negative record count: %d", ShortIdentifier(header).c_str(),
                        header.recordCount);
        return false;
    }
    // The product is taken in 64 bits: 200 million records of 12 bytes is 2.4 billion, which would
    // overflow an int and could slip under the limit.
    if (static_cast<int64_t>(header.recordCount) * recordBytes > in.Left()) {
        common->Warning("Chunk '%s' claims more data than the file holds", ShortIdentifier(header).c_str());
        return false;
    }
    return true;
}

// Record size times count, skipped; a negative or oversize span fails rather than seeking back
// or past the end.
bool SkipChunk(vxPskBytes& in, const vxPskChunkHeader& header) {
    // Goes by the sizes in the chunk's own header, the only measure there is for a chunk of
    // unknown layout.
    const int64_t span = static_cast<int64_t>(header.recordSize) * header.recordCount;
    // A chunk that is just a header, with a size or count of 0, has nothing to step over.
    if (span == 0) {
        return true;
    }
    if (span < 0 || span > in.Left()) {
        common->Warning("Chunk '%s' claims more data than the file holds", ShortIdentifier(header).c_str());
        return false;
    }
    in.Skip(span);
    return true;
}

// Sizes the list to the chunk's count and reads each record; false when the chunk is refused.
template <class T, class ReadOne>
bool ReadRecords(vxPskBytes& in, const vxPskChunkHeader& header, int recordBytes, vxList<T>& list, ReadOne readOne) {
    // The size tested is the layout this code reads, not the record size in the header. Each
    // readOne must therefore take exactly recordBytes; if it took more, the last record could run
    // past the end, and if less, the next header would be read from the wrong place.
    if (!ChunkFits(in, header, recordBytes)) {
        return false;
    }
    // Sized only after the fit test, so a false count cannot cause a huge allocation. A second
    // chunk of the same kind replaces the records of the first.
    list.SetNum(header.recordCount);
    for (int i = 0; i < header.recordCount; i++) {
        readOne(list[i]);
    }
    return true;
}

// Takes 120 bytes, the size both callers pass to ReadRecords. The file stores the quaternion as x,
// y, z, w, while orientation keeps w first, so w is read last but goes to element 0. PrintBone and
// the converter rely on this order.
void ReadBone(vxPskBytes& in, vxPskBone& bone) {
    in.Name(bone.name);
    bone.flags = in.I32();
    bone.children = in.I32();
    bone.parent = in.I32();
    bone.orientation[1] = in.F32();
    bone.orientation[2] = in.F32();
    bone.orientation[3] = in.F32();
    bone.orientation[0] = in.F32();
    bone.position = in.Vec3();
    bone.length = in.F32();
    bone.size = in.Vec3();
}

// The values index pskChunks, so the two must stay in the same order. A chunk kind's position is
// not its flag bit: PSK_BONES is 9 but has flag 0x80.
enum pskChunk_t {
    PSK_HEADER,
    PSK_POINTS,
    PSK_WEDGES,
    PSK_WEDGES32,
    PSK_FACES,
    PSK_FACES32,
    PSK_MATERIALS,
    PSK_RAW_WEIGHTS,
    PSK_RAW_WEIGHTS_LONG,
    PSK_BONES,
    PSK_BONES0,
    PSK_COLORS,
    PSK_EXTRA_UVS,
    PSK_NORMALS,
    PSK_MORPH_INFOS,
    PSK_MORPH_DELTAS,
    NUM_PSK_CHUNKS
};

// One known chunk: the eight characters compared by IdentifierIs and the bit set in the reader's
// flags once such a chunk is met.
struct chunkKind_t {
    const char* identifier;
    uint32_t flag;
};

// In the order the identifiers are tried.
const chunkKind_t pskChunks[NUM_PSK_CHUNKS] = {
    {"ACTRHEAD", 0x1},    {"PNTS0000", 0x2},    {"VTXW0000", 0x4},    {"VTXW3200", 0x8},
    {"FACE0000", 0x10},   {"FACE3200", 0x20},   {"MATT0000", 0x40},   {"RAWW0000", 0x200},
    {"RAWWEIGH", 0x400},  {"REFSKELT", 0x80},   {"REFSKEL0", 0x100},  {"VERTEXCO", 0x800},
    {"EXTRAUVS", 0x1000}, {"VTXNORMS", 0x2000}, {"MRPHINFO", 0x4000}, {"MRPHDATA", 0x8000},
};

// These values index psaChunks and must follow its order.
enum psaChunk_t { PSA_HEADER, PSA_BONES, PSA_ANIMATIONS, PSA_KEYS, PSA_SCALE_KEYS, NUM_PSA_CHUNKS };

const chunkKind_t psaChunks[NUM_PSA_CHUNKS] = {
    {"ANIMHEAD", 0x1}, {"BONENAME", 0x2}, {"ANIMINFO", 0x4}, {"ANIMKEYS", 0x8}, {"SCALEKEY", 0x10},
};

// Returns the position in the table, which doubles as the enum value for the chunk readers, or -1
// for an identifier not listed.
int FindChunk(const vxPskChunkHeader& header, const chunkKind_t* table, int count) {
    for (int i = 0; i < count; i++) {
        if (IdentifierIs(header, table[i].identifier)) {
            return i;
        }
    }
    return -1;
}

// One known PSK chunk read into its list; false when the load must stop.
bool ReadPskChunk(vxPskReader& psk, vxPskBytes& in, int kind) {
    // LoadMemory has just filled this header, and the chunk's data starts at the current read
    // position.
    const vxPskChunkHeader& h = psk.header;
    switch (kind) {
        case PSK_HEADER: return SkipChunk(in, h);
        case PSK_POINTS: return ReadRecords(in, h, 12, psk.points, [&](vxVec3& p) { p = in.Vec3(); });
        case PSK_WEDGES:
        case PSK_WEDGES32:
            // Both wedge chunks share one 16-byte layout: a 32-bit point, two floats, a material
            // byte and three reserved bytes.
            return ReadRecords(in, h, 16, psk.wedges, [&](vxPskWedge& w) {
                w.point = in.U32();
                w.u = in.F32();
                w.v = in.F32();
                w.material = in.U8();
                in.Bytes(w.reserved, 3);
            });
        case PSK_FACES:
        case PSK_FACES32: {
            // The width of a face's indices depends on the wedge count, so a wedge chunk of either
            // kind (flag 0x4 or 0x8) has to come earlier in the file.
            if (!psk.HasFlag(2) && !psk.HasFlag(3)) {
                common->Warning("Wedges not read when reading face");
                return false;
            }
            // The wedge count decides the width, not the chunk's identifier. A face takes 3 * 2 +
            // 2 + 4 = 12 bytes with small indices and 3 * 4 + 2 + 4 = 18 with wide ones.
            const bool wide = psk.wedges.Num() > SMALL_FACE_WEDGES;
            return ReadRecords(in, h, wide ? 18 : 12, psk.faces, [&](vxPskFace& f) {
                for (int k = 0; k < 3; k++) {
                    // Small indices are read unsigned, so 40000 stays 40000. Wide ones can come
                    // out negative, and neither form is compared with the wedge count here; the
                    // code that builds meshes does that.
                    f.wedges[k] = wide ? in.I32() : static_cast<int32_t>(in.U16());
                }
                f.material = in.U8();
                f.auxMaterial = in.U8();
                f.smoothingGroups = in.U32();
            });
        }
        case PSK_MATERIALS:
            return ReadRecords(in, h, 88, psk.materials, [&](vxPskMaterial& m) {
                in.Name(m.name);
                in.Bytes(m.rest, sizeof(m.rest));
            });
        case PSK_RAW_WEIGHTS:
        case PSK_RAW_WEIGHTS_LONG:
            // Both weight identifiers lead to the same layout. Point and bone numbers are stored
            // unchecked, as CheckPskIndexes tests them before use.
            return ReadRecords(in, h, 12, psk.rawWeights, [&](vxPskRawWeight& w) {
                w.weight = in.F32();
                w.point = in.I32();
                w.bone = in.I32();
            });
        case PSK_BONES:
        case PSK_BONES0: return ReadRecords(in, h, 120, psk.bones, [&](vxPskBone& b) { ReadBone(in, b); });
        case PSK_COLORS: return ReadRecords(in, h, 4, psk.colors, [&](vxPskColor& c) { in.Bytes(c.c, 4); });
        case PSK_EXTRA_UVS:
            return ReadRecords(in, h, 8, psk.extraUVs, [&](vxVec2& uv) {
                uv.x = in.F32();
                uv.y = in.F32();
            });
        case PSK_NORMALS: return ReadRecords(in, h, 12, psk.normals, [&](vxVec3& n) { n = in.Vec3(); });
        case PSK_MORPH_INFOS:
            return ReadRecords(in, h, 68, psk.morphInfos, [&](vxPskMorphInfo& m) {
                in.Name(m.name);
                m.numVertexes = in.I32();
            });
        case PSK_MORPH_DELTAS:
            return ReadRecords(in, h, 28, psk.morphDeltas, [&](vxPskMorphDelta& d) {
                d.positionDelta = in.Vec3();
                d.normalDelta = in.Vec3();
                d.point = in.I32();
            });
        default: return false;
    }
}

// The PSA side of ReadPskChunk. Bones have the same record as in a PSK; the header chunk and scale
// keys are stepped over, so scale keys set their flag but leave no data behind.
bool ReadPsaChunk(vxPsaReader& psa, vxPskBytes& in, int kind) {
    const vxPskChunkHeader& h = psa.header;
    switch (kind) {
        case PSA_HEADER:
        case PSA_SCALE_KEYS: return SkipChunk(in, h);
        case PSA_BONES: return ReadRecords(in, h, 120, psa.bones, [&](vxPskBone& b) { ReadBone(in, b); });
        case PSA_ANIMATIONS:
            // Two names of 64 bytes and ten 4-byte values make the 168 bytes.
            return ReadRecords(in, h, 168, psa.animations, [&](vxPsaAnimInfo& a) {
                in.Name(a.action);
                in.Name(a.group);
                a.bones = in.I32();
                a.rootInclude = in.I32();
                a.keyCompressionStyle = in.I32();
                a.keyQuotum = in.I32();
                a.keyReduction = in.F32();
                a.trackTime = in.F32();
                a.animRate = in.F32();
                a.startBone = in.I32();
                a.firstRawFrame = in.I32();
                a.numRawFrames = in.I32();
            });
        case PSA_KEYS:
            // Three floats of position, four of rotation and one of time: 32 bytes.
            return ReadRecords(in, h, 32, psa.keys, [&](vxPsaKey& k) {
                k.position = in.Vec3();
                k.orientation.x = in.F32();
                k.orientation.y = in.F32();
                k.orientation.z = in.F32();
                k.orientation.w = in.F32();
                k.time = in.F32();
            });
        default: return false;
    }
}

// The file's bytes through the file system (freed with FreeFile); false when it cannot be read.
bool LoadBytes(const char* path, void** buffer, int* size) {
    *buffer = nullptr;
    *size = fileSystem->ReadFile(path, buffer, nullptr);
    // An empty file counts as read even with a null buffer; the loaders then see no chunks and
    // succeed with empty lists.
    return *size >= 0 && (*buffer != nullptr || *size == 0);
}

void PrintBone(int i, const vxPskBone& b) {
    Sys_Printf(
        "%d: %s flags=%x children=%d parent=%d quat=(%f, %f, %f, %f) pos=(%f, %f, %f) length=%f size=(%f, %f, "
        "%f)   \n",
        i, b.name, b.flags, b.children, b.parent, b.orientation[1], b.orientation[2], b.orientation[3],
        b.orientation[0], b.position.x, b.position.y, b.position.z, b.length, b.size.x, b.size.y, b.size.z);
}

}  // namespace

vxPskReader::vxPskReader() : flags(0) { memset(&header, 0, sizeof(header)); }

vxPskReader::~vxPskReader() {}

// Forgets the records, the flags and the last header, but leaves fileName alone.
void vxPskReader::Clear() {
    points.Clear();
    wedges.Clear();
    faces.Clear();
    materials.Clear();
    rawWeights.Clear();
    bones.Clear();
    normals.Clear();
    extraUVs.Clear();
    colors.Clear();
    morphInfos.Clear();
    morphDeltas.Clear();
    flags = 0;
    memset(&header, 0, sizeof(header));
}

namespace {

// A file that holds a NaN or an infinity is refused whole: nothing built from one could be
// written out and read again.
template <class Reader>
bool Finite(const vxPskBytes& in, const char* name, Reader& reader) {
    // Called only at the exact end of the file, when every chunk has been read. A bad value in a
    // field the converter never uses still refuses the file, while chunks that were skipped are
    // not looked at.
    if (!in.nonFinite) {
        return true;
    }
    common->Warning("Non-finite value in '%s'", name ? name : "");
    reader.Clear();
    return false;
}

}  // namespace

// Reads header and data by turns until the bytes end exactly after a chunk. Any failure clears the
// reader, so false always leaves it without records. Data of size 0 loads as an empty model.
bool vxPskReader::LoadMemory(const uint8_t* data, int size, const char* name) {
    Clear();
    fileName = name;
    vxPskBytes in(data, size);
    for (;;) {
        const int read = ReadChunkHeader(in, header);
        if (read == 0) {
            return Finite(in, name, *this);
        }
        if (read < 0) {
            Clear();
            return false;
        }
        const int kind = FindChunk(header, pskChunks, NUM_PSK_CHUNKS);
        if (kind < 0) {
            common->Warning("Read unknown psk header type: %s", ShortIdentifier(header).c_str());
            // An unknown chunk is no error in itself; it fails the load only when its claimed size
            // does not fit the bytes left.
            if (!SkipChunk(in, header)) {
                Clear();
                return false;
            }
            continue;
        }
        // Set before the data is read, so a later face chunk can tell that wedges were met. If the
        // read fails, Clear takes the flag back.
        flags |= pskChunks[kind].flag;
        if (!ReadPskChunk(*this, in, kind)) {
            Clear();
            return false;
        }
    }
}

bool vxPskReader::Load(const char* path) {
    Clear();
    fileName = path;
    void* buffer = nullptr;
    int size = 0;
    if (!LoadBytes(path, &buffer, &size)) {
        common->Warning("Load psk file fail: %s", path);
        return false;
    }
    // The records are copied out of the buffer, so it can be freed right after parsing, whether or
    // not that succeeded.
    const bool loaded = LoadMemory(static_cast<const uint8_t*>(buffer), size, path);
    fileSystem->FreeFile(buffer);
    return loaded;
}

// Groups come in the order in which faces first use a name, and materials of equal name share one.
// For materials a, b, a and faces using 2, 1, 0, group a holds faces 0 and 2 and group b holds
// face 1. A material no face uses gets no group. The pointers are good only while the face list
// stays unchanged.
int vxPskReader::GroupFacesByMaterial(vxList<vxList<const vxPskFace*>>& groups, vxList<vxStr>& names) const {
    groups.Clear();
    names.Clear();
    std::unordered_map<std::string, int> byName;
    std::vector<int> groupOfMaterial(static_cast<size_t>(materials.Num()), -1);  // looked up by name once
    int unplaced = 0;
    for (int f = 0; f < faces.Num(); f++) {
        const int m = faces[f].material;
        // Such faces are left out and counted, giving one warning at the end instead of one per
        // face. R_LoadPSK refuses these files before it gets here.
        if (m >= materials.Num()) {
            unplaced++;
            continue;
        }
        if (groupOfMaterial[m] < 0) {
            // The value offered is the number the new group would get. If the name is already
            // known, emplace changes nothing and returns the earlier group's entry.
            const auto found = byName.emplace(materials[m].name, names.Num());
            if (found.second) {
                names.Append(materials[m].name);
                // Grown together with names, so that a name and its group always have the same
                // index.
                groups.SetNum(names.Num());
            }
            groupOfMaterial[m] = found.first->second;
        }
        groups[groupOfMaterial[m]].Append(&faces[f]);
    }
    if (unplaced > 0) {
        common->Warning("vxPskReader: %d faces with a bad material number in '%s'", unplaced, fileName.c_str());
    }
    return names.Num();
}

// Makes one object per material name. Indexes are tested here corner by corner, since this path
// does not go through CheckPskIndexes. On false the model keeps the objects made so far.
bool vxPskReader::BuildObjSurfaces(vxObjModel& model, bool onePerCorner) const {
    vxList<vxList<const vxPskFace*>> groups;
    vxList<vxStr> names;
    GroupFacesByMaterial(groups, names);
    std::unordered_map<int, int> used;  // wedge to vertex, within one object
    for (int g = 0; g < groups.Num(); g++) {
        vxObjObject* object = new vxObjObject;
        // Added to the model before it is filled, so the object is not lost if a bad wedge ends
        // the function early.
        model.objects.Append(object);
        object->material = names[g];
        used.clear();
        for (int f = 0; f < groups[g].Num(); f++) {
            const vxPskFace& face = *groups[g][f];
            int corner[3];
            for (int k = 0; k < 3; k++) {
                const int w = face.wedges[k];
                if (w < 0 || w >= wedges.Num() || wedges[w].point >= static_cast<uint32_t>(points.Num())) {
                    common->Warning("Face %d names wedge %d, which names no point",
                                    static_cast<int>(groups[g][f] - &faces[0]), w);
                    return false;
                }
                // When corners may be shared, a wedge met before in this object gives back its
                // vertex; otherwise each corner gets a vertex of its own.
                if (!onePerCorner) {
                    const auto found = used.find(w);
                    if (found != used.end()) {
                        corner[k] = found->second;
                        continue;
                    }
                }
                const vxPskWedge& wedge = wedges[w];
                // Positions, texture coordinates and normals each grow by one per new corner, so
                // this one number serves all three lists.
                corner[k] = object->vertexes.Num();
                object->vertexes.Append(points[wedge.point]);
                object->texcoords.Append(vxVec2(wedge.u, wedge.v));
                // Normals belong to points, not wedges. A file without them, or with fewer normals
                // than points, gets zero vectors, which keeps the lists equal in length.
                object->normals.Append(static_cast<int>(wedge.point) < normals.Num() ? normals[wedge.point]
                                                                                     : vxVec3(0.0f, 0.0f, 0.0f));
                used[w] = corner[k];
            }
            // The last two corners change places, which reverses the winding: corners 0, 1, 2 are
            // written as 0, 2, 1. The md5 path keeps the file's order instead.
            object->indexes.Append(corner[0]);
            object->indexes.Append(corner[2]);
            object->indexes.Append(corner[1]);
        }
    }
    return true;
}

// Gives materials and bones line by line and just the counts of the other lists.
void vxPskReader::Print() const {
    Sys_Printf("vertex num: %d\n", points.Num());
    Sys_Printf("%s", LISTING_SEPARATOR);
    Sys_Printf("wedge num: %d\n", wedges.Num());
    Sys_Printf("%s", LISTING_SEPARATOR);
    Sys_Printf("face num: %d\n", faces.Num());
    Sys_Printf("%s", LISTING_SEPARATOR);
    Sys_Printf("material num: %d\n", materials.Num());
    for (int i = 0; i < materials.Num(); i++) {
        Sys_Printf("%d: %s   \n", i, materials[i].name);
    }
    Sys_Printf("%s", LISTING_SEPARATOR);
    Sys_Printf("weight num: %d\n", rawWeights.Num());
    Sys_Printf("%s", LISTING_SEPARATOR);
    Sys_Printf("bone num: %d\n", bones.Num());
    for (int i = 0; i < bones.Num(); i++) {
        PrintBone(i, bones[i]);
    }
    Sys_Printf("%s", LISTING_SEPARATOR);
    Sys_Printf("normal num: %d\n", normals.Num());
    Sys_Printf("%s", LISTING_SEPARATOR);
    Sys_Printf("color num: %d\n", colors.Num());
    Sys_Printf("%s", LISTING_SEPARATOR);
    Sys_Printf("extra uv num: %d\n", extraUVs.Num());
    Sys_Printf("%s", LISTING_SEPARATOR);
    Sys_Printf("morph info num: %d\n", morphInfos.Num());
    Sys_Printf("%s", LISTING_SEPARATOR);
    Sys_Printf("morph data num: %d\n", morphDeltas.Num());
    Sys_Printf("%s", LISTING_SEPARATOR);
}

vxPsaReader::vxPsaReader() : flags(0) { memset(&header, 0, sizeof(header)); }

vxPsaReader::~vxPsaReader() {}

// Also called by Finite when a loaded value is not finite, and at the start of each load, so one
// reader can be used for several files.
void vxPsaReader::Clear() {
    bones.Clear();
    animations.Clear();
    keys.Clear();
    flags = 0;
    memset(&header, 0, sizeof(header));
}

// The same loop as the PSK loader with the PSA chunk table. The name is used only in the warning
// about values that are not finite. A file without an animation record still loads; CheckPsa
// refuses it later.
bool vxPsaReader::LoadMemory(const uint8_t* data, int size, const char* name) {
    Clear();
    vxPskBytes in(data, size);
    for (;;) {
        const int read = ReadChunkHeader(in, header);
        if (read == 0) {
            return Finite(in, name, *this);
        }
        if (read < 0) {
            Clear();
            return false;
        }
        const int kind = FindChunk(header, psaChunks, NUM_PSA_CHUNKS);
        if (kind < 0) {
            common->Warning("Read unknown psa header type: %s", ShortIdentifier(header).c_str());
            // Stepped over by the sizes in its header, as in the PSK loader, so chunks this code
            // does not know do not stop it.
            if (!SkipChunk(in, header)) {
                Clear();
                return false;
            }
            continue;
        }
        flags |= psaChunks[kind].flag;
        if (!ReadPsaChunk(*this, in, kind)) {
            Clear();
            return false;
        }
    }
}

bool vxPsaReader::Load(const char* path) {
    Clear();
    void* buffer = nullptr;
    int size = 0;
    if (!LoadBytes(path, &buffer, &size)) {
        common->Warning("Load psa file fail: %s", path);
        return false;
    }
    // The result is held until the buffer is freed, so a failed parse does not leak it.
    const bool loaded = LoadMemory(static_cast<const uint8_t*>(buffer), size, path);
    fileSystem->FreeFile(buffer);
    return loaded;
}

// Bones and animation records are written out in full, while keys are only counted.
void vxPsaReader::Print() const {
    Sys_Printf("bone num: %d\n", bones.Num());
    for (int i = 0; i < bones.Num(); i++) {
        PrintBone(i, bones[i]);
    }
    Sys_Printf("%s", LISTING_SEPARATOR);
    Sys_Printf("animinfo num: %d\n", animations.Num());
    for (int i = 0; i < animations.Num(); i++) {
        const vxPsaAnimInfo& a = animations[i];
        Sys_Printf(
            "%d: action=%s group=%s bones=%d root_include=%d key_compression_style=%d key_quotum=%d "
            "key_reduction=%f track_time=%f anim_rate=%f start_bone=%d first_raw_frame=%d num_raw_frames=%d  \n",
            i, a.action, a.group, a.bones, a.rootInclude, a.keyCompressionStyle, a.keyQuotum, a.keyReduction,
            a.trackTime, a.animRate, a.startBone, a.firstRawFrame, a.numRawFrames);
    }
    Sys_Printf("%s", LISTING_SEPARATOR);
    Sys_Printf("animkey num: %d\n", keys.Num());
    Sys_Printf("%s", LISTING_SEPARATOR);
}
