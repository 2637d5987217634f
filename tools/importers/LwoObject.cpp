// The LightWave object reader: file primitives, the chunk loop of the current form, its geometry
// chunks and the work done once the file is read. Every index a file gives is checked against
// the array it names: a malformed file fails its own load and nothing else.
#include "tools/importers/LwoObject.h"

#include <cmath>
#include <cstring>

#include "framework/files/FileSystem.h"
#include "tools/importers/LwoReaderLocal.h"

// Walks a LightWave object held in memory chunk by chunk and builds a vxLwoObject with its layers,
// tags, surfaces and maps. The loaders point lwoFile, the one shared cursor, at the data; the
// chunk loop then reads each id and size and hands the body to a reader. Geometry readers parse
// through an lwoBuffer_t bounded to their chunk, the others through the Lwo primitives, which
// count bytes in readCount and turn it into a lasting error on failure. Once all chunks are in,
// each layer gets its bounds, normals, surfaces and map links, in that order. Because the cursor
// is shared, two loads must not overlap.
lwoReaderState_t lwoFile;

namespace {

// These are compared directly with what LwoU4 returns, so LwoId has to put its first letter in the
// top byte.
const uint32_t ID_FORM = LwoId('F', 'O', 'R', 'M');
const uint32_t ID_LWO2 = LwoId('L', 'W', 'O', '2');
const uint32_t ID_LWOB = LwoId('L', 'W', 'O', 'B');
const uint32_t ID_LAYR = LwoId('L', 'A', 'Y', 'R');
const uint32_t ID_PNTS = LwoId('P', 'N', 'T', 'S');
const uint32_t ID_POLS = LwoId('P', 'O', 'L', 'S');
const uint32_t ID_PTAG = LwoId('P', 'T', 'A', 'G');
const uint32_t ID_VMAP = LwoId('V', 'M', 'A', 'P');
const uint32_t ID_VMAD = LwoId('V', 'M', 'A', 'D');
const uint32_t ID_TAGS = LwoId('T', 'A', 'G', 'S');
const uint32_t ID_BBOX = LwoId('B', 'B', 'O', 'X');
const uint32_t ID_ENVL = LwoId('E', 'N', 'V', 'L');
const uint32_t ID_CLIP = LwoId('C', 'L', 'I', 'P');
const uint32_t ID_SURF = LwoId('S', 'U', 'R', 'F');
const uint32_t ID_PART = LwoId('P', 'A', 'R', 'T');
const uint32_t ID_SMGP = LwoId('S', 'M', 'G', 'P');

uint16_t BigU2(const uint8_t* b) { return static_cast<uint16_t>((b[0] << 8) | b[1]); }

// The first byte is widened before the shift, since an int shifted by 24 could reach the sign bit.
// Bytes 00 01 00 02 give 65538.
uint32_t BigU4(const uint8_t* b) {
    return (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
           (static_cast<uint32_t>(b[2]) << 8) | b[3];
}

}  // namespace

// ---- primitives ----

float LwoFloatFromBytes(const uint8_t* bytes) {
    uint32_t bits = BigU4(bytes);
    // Zero exponent bits with a nonzero mantissa mean a denormal, which becomes plain 0. Bytes 3F
    // 80 00 00 give 1.0, while 00 00 00 01 gives 0.
    if ((bits & 0x7f800000u) == 0 && (bits & 0x007fffffu) != 0) {
        return 0.0f;
    }
    float f;
    memcpy(&f, &bits, sizeof(f));
    return f;
}

// Chunks are padded to an even length, so a size of 5 becomes 6. The cap keeps the result within a
// positive int even for a size such as 0xffffffff; a size that large then fails when the reader
// asks for more bytes than are left.
int LwoChunkSize(uint32_t size) {
    const uint32_t held = size > 0x7ffffffeu ? 0x7ffffffeu : size;
    return static_cast<int>(held + (held & 1));
}

// All reads from lwoFile pass through here. A null out skips the bytes but still counts them.
// After a failure every later read fails too, until a caller sets readCount back to 0, so a reader
// can do several reads and test once at the end.
bool LwoReadBytes(void* out, int count) {
    if (lwoFile.readCount == LWO_READ_ERROR) {
        return false;
    }
    // Comparing with the bytes left, rather than adding count to position, cannot overflow on a
    // huge count.
    if (count < 0 || count > lwoFile.size - lwoFile.position) {
        lwoFile.readCount = LWO_READ_ERROR;
        return false;
    }
    if (out) {
        memcpy(out, lwoFile.data + lwoFile.position, static_cast<size_t>(count));
    }
    lwoFile.position += count;
    lwoFile.readCount += count;
    return true;
}

// Moves relative to the current position and leaves readCount alone. Landing exactly on the end of
// the data is allowed, as that is where the last chunk stops.
bool LwoSeek(int offset) {
    const long target = static_cast<long>(lwoFile.position) + offset;
    if (target < 0 || target > lwoFile.size) {
        return false;
    }
    lwoFile.position = static_cast<int>(target);
    return true;
}

uint8_t LwoU1() {
    uint8_t b = 0;
    return LwoReadBytes(&b, 1) ? b : 0;
}

uint16_t LwoU2() {
    uint8_t b[2];
    return LwoReadBytes(b, 2) ? BigU2(b) : 0;
}

// The cast gives the two's complement value: bytes FF FE are -2.
int16_t LwoI2() { return static_cast<int16_t>(LwoU2()); }

uint32_t LwoU4() {
    uint8_t b[4];
    return LwoReadBytes(b, 4) ? BigU4(b) : 0;
}

float LwoF4() {
    uint8_t b[4];
    if (!LwoReadBytes(b, 4)) {
        return 0.0f;
    }
    const float f = LwoFloatFromBytes(b);
    // Infinity and NaN count as a read error, so they never reach the bounds or normal sums.
    if (!std::isfinite(f)) {
        lwoFile.readCount = LWO_READ_ERROR;
        return 0.0f;
    }
    return f;
}

// A variable-length index takes two bytes, or four when the first is 0xff, with the value in the
// low 24 bits. 00 05 is 5, and FF 01 00 00 is 65536. The first byte is only peeked at, because it
// belongs to the value in the short form.
int LwoVX() {
    if (lwoFile.readCount == LWO_READ_ERROR) {
        return 0;
    }
    if (lwoFile.position < lwoFile.size && lwoFile.data[lwoFile.position] == 0xff) {
        uint8_t b[4];
        return LwoReadBytes(b, 4) ? static_cast<int>(BigU4(b) & 0xffffff) : 0;
    }
    return LwoU2();
}

vxStr LwoS0() {
    vxStr text;
    if (lwoFile.readCount == LWO_READ_ERROR) {
        return text;
    }
    const uint8_t* start = lwoFile.data + lwoFile.position;
    // The search stops at the end of the data, so a string without a terminator is an error rather
    // than a read past the buffer.
    const void* nul = memchr(start, 0, static_cast<size_t>(lwoFile.size - lwoFile.position));
    if (!nul) {
        lwoFile.readCount = LWO_READ_ERROR;
        return text;
    }
    const int length = static_cast<int>(static_cast<const uint8_t*>(nul) - start);
    // Counts the terminator and rounds up to even: "ab" takes 4 bytes (two letters, the null and a
    // pad), "abc" also takes 4, and an empty string takes 2.
    const int padded = (length + 2) & ~1;
    if (!LwoReadBytes(nullptr, padded)) {
        return text;
    }
    text.Append(reinterpret_cast<const char*>(start), length);
    return text;
}

// A count of zero or less leaves the list untouched and only reports whether an earlier read had
// failed.
bool LwoReadData(vxList<uint8_t>* data, int count) {
    if (count <= 0) {
        return lwoFile.readCount != LWO_READ_ERROR;
    }
    const int start = lwoFile.position;
    // The bounds are checked before the list grows, so a false size cannot cause a large
    // allocation.
    if (!LwoReadBytes(nullptr, count)) {
        return false;
    }
    data->Resize(count);
    data->SetNum(count);
    memcpy(&(*data)[0], lwoFile.data + start, static_cast<size_t>(count));
    return true;
}

// The buffer readers mirror the file ones but stop at the end of one chunk. Running short sets bad
// and moves p to end, so loops on Left() finish and the caller can test bad afterwards.
uint16_t lwoBuffer_t::U2() {
    if (Left() < 2) {
        bad = true;
        p = end;
        return 0;
    }
    const uint16_t v = BigU2(p);
    p += 2;
    return v;
}

uint32_t lwoBuffer_t::U4() {
    if (Left() < 4) {
        bad = true;
        p = end;
        return 0;
    }
    const uint32_t v = BigU4(p);
    p += 4;
    return v;
}

float lwoBuffer_t::F4() {
    if (Left() < 4) {
        bad = true;
        p = end;
        return 0.0f;
    }
    const float f = LwoFloatFromBytes(p);
    p += 4;
    // Here p has already moved past the value, so reading can go on, but bad still marks the chunk
    // as refused.
    if (!std::isfinite(f)) {
        bad = true;
        return 0.0f;
    }
    return f;
}

int lwoBuffer_t::VX() {
    if (Left() >= 1 && p[0] == 0xff) {
        return static_cast<int>(U4() & 0xffffff);
    }
    return U2();
}

vxStr lwoBuffer_t::S0() {
    vxStr text;
    const void* nul = memchr(p, 0, static_cast<size_t>(Left()));
    if (!nul) {
        bad = true;
        p = end;
        return text;
    }
    const int length = static_cast<int>(static_cast<const uint8_t*>(nul) - p);
    text.Append(reinterpret_cast<const char*>(p), length);
    const int padded = (length + 2) & ~1;
    // Unlike LwoS0, a missing pad byte at the very end of the chunk is accepted: p just stops at
    // end.
    p = padded <= Left() ? p + padded : end;
    return text;
}

// ---- geometry chunks ----

namespace {

// The chunk's bytes, from the current position; null when the file is shorter.
bool LwoChunkBuffer(int size, lwoBuffer_t* buffer) {
    // Steps the file past the whole chunk at once, so however the body is parsed, the next header
    // is read from the right place. A negative size, as from a 2 byte chunk less its 4 byte type,
    // is refused by LwoReadBytes. The buffer points into lwoFile.data and holds no copy.
    const int start = lwoFile.position;
    if (!LwoReadBytes(nullptr, size)) {
        return false;
    }
    buffer->p = lwoFile.data + start;
    buffer->end = buffer->p + size;
    buffer->bad = false;
    return true;
}

}  // namespace

bool LwoReadPoints(vxLwoLayer* layer, int chunkSize) {
    lwoBuffer_t buffer;
    if (!LwoChunkBuffer(chunkSize, &buffer)) {
        return false;
    }
    // Each point is three 4 byte floats. Leftover bytes that don't make a whole point are ignored.
    const int n = chunkSize / 12;
    const int old = layer->points.Num();
    // Indices in later chunks count from the latest point chunk. With 8 points already held,
    // pointOffset is 8 and a file index of 1 means point 9.
    layer->pointOffset = old;
    layer->points.Resize(old + n);
    layer->points.SetNum(old + n);
    for (int i = 0; i < n; i++) {
        vxLwoPoint& point = layer->points[old + i];
        for (int k = 0; k < 3; k++) {
            // Positions are taken as stored, denormals too.
            const uint32_t bits = BigU4(buffer.p + 12 * i + 4 * k);
            memcpy(&point.pos[k], &bits, sizeof(float));
            if (!std::isfinite(point.pos[k])) {
                return false;  // the chunk is reported as the failed one
            }
        }
    }
    return true;
}

// Appends count blank polygons and moves polygonOffset to the first of them, the base for later
// tag and map chunks. Surface tag 0 is the default, so a polygon that no tag chunk mentions takes
// the object's first tag.
void LwoAllocPolygons(vxLwoLayer* layer, int count) {
    const int old = layer->polygons.Num();
    layer->polygonOffset = old;
    layer->polygons.Resize(old + count);
    layer->polygons.SetNum(old + count);
    for (int i = old; i < old + count; i++) {
        vxLwoPolygon& polygon = layer->polygons[i];
        polygon.surf = nullptr;
        polygon.surfaceTag = 0;
        polygon.part = 0;
        polygon.smoothingGroup = 0;
        polygon.flags = 0;
        polygon.type = 0;
        polygon.norm[0] = polygon.norm[1] = polygon.norm[2] = 0.0f;
    }
}

namespace {

bool LwoSetCorners(vxLwoPolygon* polygon, int numCorners) {
    // Asks for room for at least one corner even when the polygon has none, while the count itself
    // stays 0.
    polygon->verts.Resize(numCorners > 0 ? numCorners : 1);
    polygon->verts.SetNum(numCorners);
    for (int k = 0; k < numCorners; k++) {
        vxLwoPolygonVertex& corner = polygon->verts[k];
        corner.index = 0;
        corner.norm[0] = corner.norm[1] = corner.norm[2] = 0.0f;
    }
    return true;
}

bool LwoReadPolygons(vxLwoLayer* layer, int chunkSize) {
    lwoFile.readCount = 0;
    const uint32_t type = LwoU4();
    lwoBuffer_t buffer;
    if (lwoFile.readCount == LWO_READ_ERROR || !LwoChunkBuffer(chunkSize - 4, &buffer)) {
        return false;
    }
    // A copy of the cursor runs through the chunk first to count the polygons and prove that it is
    // well formed. The list then grows once, and the second pass needs no checks for running
    // short.
    lwoBuffer_t first = buffer;
    int count = 0;
    while (first.Left() > 0 && !first.bad) {
        // The low ten bits hold the corner count and the upper six hold flags. A word of 0x0403
        // means 3 corners and flags 0x0400.
        const int numCorners = first.U2() & 0x3ff;
        for (int k = 0; k < numCorners; k++) {
            first.VX();
        }
        count++;
    }
    if (first.bad) {
        return false;
    }
    LwoAllocPolygons(layer, count);
    for (int i = 0; i < count; i++) {
        vxLwoPolygon& polygon = layer->polygons[layer->polygonOffset + i];
        const int word = buffer.U2();
        const int numCorners = word & 0x3ff;
        polygon.type = type;
        polygon.flags = word & ~0x3ff;
        LwoSetCorners(&polygon, numCorners);
        for (int k = 0; k < numCorners; k++) {
            const int index = buffer.VX() + layer->pointOffset;
            // Only the upper bound needs a test, because VX gives 0 to 0xffffff and pointOffset is
            // not negative. The later passes index points by this value without checking it again.
            if (index >= layer->points.Num()) {
                return false;
            }
            polygon.verts[k].index = index;
        }
    }
    return true;
}

bool LwoReadPolygonTags(vxLwoObject* object, vxLwoLayer* layer, int chunkSize) {
    lwoFile.readCount = 0;
    const uint32_t type = LwoU4();
    if (lwoFile.readCount == LWO_READ_ERROR) {
        return false;
    }
    if (type != ID_SURF && type != ID_PART && type != ID_SMGP) {
        // Other tag types are skipped rather than refused. Four bytes of the chunk went to the
        // type, hence the smaller step.
        return LwoSeek(chunkSize - 4);
    }
    lwoBuffer_t buffer;
    if (!LwoChunkBuffer(chunkSize - 4, &buffer)) {
        return false;
    }
    while (buffer.Left() > 0) {
        const int polygon = buffer.VX() + layer->polygonOffset;
        // Tag numbers count from the latest tag chunk. The surface tag isn't checked against the
        // tag list here; LwoResolveSurfaces does that once everything is read.
        const int tag = buffer.VX() + object->tagOffset;
        if (buffer.bad || polygon >= layer->polygons.Num()) {
            return false;
        }
        vxLwoPolygon& target = layer->polygons[polygon];
        if (type == ID_SURF) {
            target.surfaceTag = tag;
        } else if (type == ID_PART) {
            target.part = tag;
        } else {
            target.smoothingGroup = tag;
        }
    }
    return true;
}

// Reads a vertex map: a type, a dimension, a name, then entries of a point index, a polygon index
// if perPolygon, and dim floats. It returns a new map that the caller takes over, or null after
// deleting a partly read one.
vxLwoVMap* LwoReadVMap(vxLwoLayer* layer, int chunkSize, bool perPolygon) {
    lwoBuffer_t buffer;
    if (!LwoChunkBuffer(chunkSize, &buffer)) {
        return nullptr;
    }
    vxLwoVMap* vmap = new vxLwoVMap;
    vmap->type = buffer.U4();
    vmap->dim = buffer.U2();
    vmap->name = buffer.S0();
    vmap->perPolygon = perPolygon;
    vmap->nverts = 0;
    vmap->converterBase = 0;
    const int entryBytesAfterIndices = 4 * vmap->dim;
    // As with polygons, a first pass over a copy counts the entries, so the lists are sized once.
    // Float contents are not looked at until the second pass.
    lwoBuffer_t first = buffer;
    while (first.Left() > 0 && !first.bad) {
        first.VX();
        if (perPolygon) {
            first.VX();
        }
        if (first.Left() < entryBytesAfterIndices) {
            first.bad = true;
            break;
        }
        first.p += entryBytesAfterIndices;
        vmap->nverts++;
    }
    if (buffer.bad || first.bad) {
        delete vmap;
        return nullptr;
    }
    const int n = vmap->nverts;
    vmap->pointIndex.Resize(n > 0 ? n : 1);
    vmap->pointIndex.SetNum(n);
    if (perPolygon) {
        vmap->polygonIndex.Resize(n > 0 ? n : 1);
        vmap->polygonIndex.SetNum(n);
    }
    // A map with dimension 0 has entries but no values. The product cannot overflow, since the
    // first pass found 4 * dim bytes in the chunk for each entry.
    if (vmap->dim > 0) {
        vmap->values.Resize(n * vmap->dim > 0 ? n * vmap->dim : 1);
        vmap->values.SetNum(n * vmap->dim);
    }
    for (int i = 0; i < n; i++) {
        const int point = buffer.VX() + layer->pointOffset;
        if (point >= layer->points.Num()) {
            delete vmap;
            return nullptr;
        }
        vmap->pointIndex[i] = point;
        if (perPolygon) {
            const int polygon = buffer.VX() + layer->polygonOffset;
            if (polygon >= layer->polygons.Num()) {
                delete vmap;
                return nullptr;
            }
            vmap->polygonIndex[i] = polygon;
        }
        for (int d = 0; d < vmap->dim; d++) {
            // Values lie entry after entry: with dim 2, entry 3 holds values 6 and 7.
            vmap->values[i * vmap->dim + d] = buffer.F4();
        }
    }
    // The counting pass proved the length, so what can still turn up here is a float that is not
    // finite.
    if (buffer.bad) {
        delete vmap;
        return nullptr;
    }
    return vmap;
}

}  // namespace

bool LwoReadTags(vxLwoObject* object, int chunkSize) {
    lwoBuffer_t buffer;
    if (!LwoChunkBuffer(chunkSize, &buffer)) {
        return false;
    }
    // Taken before appending, so tag numbers in the chunks that follow count from this chunk's
    // first string.
    object->tagOffset = object->tags.Num();
    while (buffer.Left() > 0) {
        object->tags.Append(buffer.S0());
    }
    return true;
}

// ---- after reading ----

void LwoBoundingBox(vxLwoLayer* layer) {
    if (layer->points.Num() == 0) {
        return;
    }
    // Any nonzero number means that the file supplied a box, which is kept. A box of all zeroes
    // counts as not given and is measured from the points.
    for (float b : layer->bbox) {
        if (b != 0.0f) {
            return;
        }
    }
    for (int k = 0; k < 3; k++) {
        // The box starts inside out, so the first point replaces both ends on each axis as long as
        // its coordinates lie within 1e20.
        layer->bbox[k] = 1e20f;
        layer->bbox[k + 3] = -1e20f;
    }
    for (int i = 0; i < layer->points.Num(); i++) {
        const float* pos = layer->points[i].pos;
        for (int k = 0; k < 3; k++) {
            layer->bbox[k] = pos[k] < layer->bbox[k] ? pos[k] : layer->bbox[k];
            layer->bbox[k + 3] = pos[k] > layer->bbox[k + 3] ? pos[k] : layer->bbox[k + 3];
        }
    }
}

namespace {

void LwoNormalize(float* v) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector stays zero instead of being divided into NaN.
    if (length > 0.0f) {
        v[0] /= length;
        v[1] /= length;
        v[2] /= length;
    }
}

}  // namespace

// The normal is the cross product of the edges from corner 0 to corner 1 and to the last corner.
// Edges (1,0,0) and (0,1,0) give (0,0,1). Polygons with fewer than three corners keep the zero
// normal set by LwoAllocPolygons, and collinear edges give zero as well.
void LwoPolygonNormals(vxLwoLayer* layer) {
    for (int i = 0; i < layer->polygons.Num(); i++) {
        vxLwoPolygon& polygon = layer->polygons[i];
        const int n = polygon.verts.Num();
        if (n < 3) {
            continue;
        }
        const float* p1 = layer->points[polygon.verts[0].index].pos;
        const float* p2 = layer->points[polygon.verts[1].index].pos;
        const float* pn = layer->points[polygon.verts[n - 1].index].pos;
        const float a[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
        const float b[3] = {pn[0] - p1[0], pn[1] - p1[1], pn[2] - p1[2]};
        polygon.norm[0] = a[1] * b[2] - a[2] * b[1];
        polygon.norm[1] = a[2] * b[0] - a[0] * b[2];
        polygon.norm[2] = a[0] * b[1] - a[1] * b[0];
        LwoNormalize(polygon.norm);
    }
}

// Gives each point the list of polygons that use it, which LwoVertexNormals walks to find
// neighbours. Corners are counted first so that each list is sized once. Corner indices must
// already be in range.
bool LwoPointPolygons(vxLwoLayer* layer) {
    vxList<int> counts;
    counts.Resize(layer->points.Num() > 0 ? layer->points.Num() : 1);
    counts.SetNum(layer->points.Num());
    for (int i = 0; i < counts.Num(); i++) {
        counts[i] = 0;
    }
    for (int i = 0; i < layer->polygons.Num(); i++) {
        const vxLwoPolygon& polygon = layer->polygons[i];
        for (int k = 0; k < polygon.verts.Num(); k++) {
            counts[polygon.verts[k].index]++;
        }
    }
    for (int i = 0; i < layer->points.Num(); i++) {
        layer->points[i].polygons.Resize(counts[i] > 0 ? counts[i] : 1);
    }
    for (int i = 0; i < layer->polygons.Num(); i++) {
        const vxLwoPolygon& polygon = layer->polygons[i];
        for (int k = 0; k < polygon.verts.Num(); k++) {
            // A polygon that names the same point in two corners is listed twice for it.
            layer->points[polygon.verts[k].index].polygons.Append(i);
        }
    }
    return true;
}

bool LwoResolveSurfaces(vxLwoObject* object, vxLwoLayer* layer) {
    const int numTags = object->tags.Num();
    // Without tags there are no names to match, so surf stays null and the polygons are shaded
    // flat.
    if (numTags == 0) {
        return true;
    }
    vxList<vxLwoSurface*> surfaceOfTag;
    surfaceOfTag.Resize(numTags);
    surfaceOfTag.SetNum(numTags);
    // Names are matched once per tag instead of once per polygon, and the first surface with the
    // tag's name wins.
    for (int t = 0; t < numTags; t++) {
        surfaceOfTag[t] = nullptr;
        for (int s = 0; s < object->surfaces.Num(); s++) {
            if (object->surfaces[s]->name == object->tags[t]) {
                surfaceOfTag[t] = object->surfaces[s];
                break;
            }
        }
    }
    for (int i = 0; i < layer->polygons.Num(); i++) {
        vxLwoPolygon& polygon = layer->polygons[i];
        const int tag = polygon.surfaceTag;
        if (tag < 0 || tag >= numTags) {
            return false;
        }
        if (!surfaceOfTag[tag]) {
            // A tag with no surface of its own gets a default one under its name. It joins the
            // object's list, so further polygons with this tag share it, and later layers find it
            // by name.
            vxLwoSurface* surface = LwoDefaultSurface();
            surface->name = object->tags[tag];
            object->surfaces.Append(surface);
            surfaceOfTag[tag] = surface;
        }
        polygon.surf = surfaceOfTag[tag];
    }
    return true;
}

void LwoVertexNormals(vxLwoLayer* layer) {
    for (int i = 0; i < layer->polygons.Num(); i++) {
        vxLwoPolygon& polygon = layer->polygons[i];
        // A polygon without a surface is not smoothed.
        const float maxAngle = polygon.surf ? polygon.surf->smoothingAngle : 0.0f;
        for (int k = 0; k < polygon.verts.Num(); k++) {
            vxLwoPolygonVertex& corner = polygon.verts[k];
            for (int c = 0; c < 3; c++) {
                corner.norm[c] = polygon.norm[c];
            }
            if (maxAngle <= 0.0f) {
                continue;
            }
            const vxLwoPoint& point = layer->points[corner.index];
            for (int j = 0; j < point.polygons.Num(); j++) {
                const int other = point.polygons[j];
                if (other == i) {
                    continue;
                }
                const vxLwoPolygon& neighbour = layer->polygons[other];
                if (neighbour.smoothingGroup != polygon.smoothingGroup) {
                    continue;
                }
                const float dot = polygon.norm[0] * neighbour.norm[0] + polygon.norm[1] * neighbour.norm[1] +
                                  polygon.norm[2] * neighbour.norm[2];
                // Rounding can push the dot of two unit vectors slightly outside -1 to 1, where
                // acos would return NaN.
                const float angle = dot >= 1.0f ? 0.0f : (dot <= -1.0f ? 3.14159265358979f : std::acos(dot));
                if (angle <= maxAngle) {
                    for (int c = 0; c < 3; c++) {
                        corner.norm[c] += neighbour.norm[c];
                    }
                }
            }
            LwoNormalize(corner.norm);
        }
    }
}

// Links each entry of the per-point maps to its point. The reference keeps the entry number, so
// its values start at index * dim in the map.
bool LwoPointVMaps(vxLwoLayer* layer) {
    for (int m = 0; m < layer->vmaps.Num(); m++) {
        vxLwoVMap* vmap = layer->vmaps[m];
        if (vmap->perPolygon) {
            continue;
        }
        for (int e = 0; e < vmap->nverts; e++) {
            vxLwoVMapRef ref;
            ref.vmap = vmap;
            ref.index = e;
            layer->points[vmap->pointIndex[e]].vmaps.Append(ref);
        }
    }
    return true;
}

bool LwoPolygonVMaps(vxLwoLayer* layer) {
    for (int m = 0; m < layer->vmaps.Num(); m++) {
        vxLwoVMap* vmap = layer->vmaps[m];
        if (!vmap->perPolygon) {
            continue;
        }
        for (int e = 0; e < vmap->nverts; e++) {
            vxLwoPolygon& polygon = layer->polygons[vmap->polygonIndex[e]];
            for (int k = 0; k < polygon.verts.Num(); k++) {
                // The entry names a point, not a corner, so the corner is found by its point
                // index. The first match takes it, and an entry whose point isn't in the polygon
                // is dropped.
                if (polygon.verts[k].index == vmap->pointIndex[e]) {
                    vxLwoVMapRef ref;
                    ref.vmap = vmap;
                    ref.index = e;
                    polygon.verts[k].vmaps.Append(ref);
                    break;
                }
            }
        }
    }
    return true;
}

// ---- the current form ----

namespace {

bool LwoReadLayer(vxLwoLayer* layer, int chunkSize) {
    // This reader works on the file directly, not on a chunk buffer, so readCount is what shows
    // how much of the chunk is used.
    lwoFile.readCount = 0;
    layer->index = LwoU2();
    layer->flags = LwoU2();
    for (float& p : layer->pivot) {
        p = LwoF4();
    }
    layer->name = LwoS0();
    // One test covers all the reads above: negative means one of them failed, and more than
    // chunkSize means they ran into the next chunk.
    if (lwoFile.readCount < 0 || lwoFile.readCount > chunkSize) {
        return false;
    }
    // The parent is optional and read only if at least two bytes remain, as when 18 of 20 are
    // used. Otherwise the field keeps its earlier value.
    if (chunkSize - lwoFile.readCount >= 2) {
        layer->parent = LwoU2();
    }
    return lwoFile.readCount >= 0 && LwoSeek(chunkSize - lwoFile.readCount);
}

bool LwoReadBoundingBox(vxLwoLayer* layer, int chunkSize) {
    lwoFile.readCount = 0;
    for (float& b : layer->bbox) {
        b = LwoF4();
    }
    if (lwoFile.readCount < 0 || lwoFile.readCount > chunkSize) {
        return false;
    }
    // Skips whatever is left of the chunk after the box.
    return LwoSeek(chunkSize - lwoFile.readCount);
}

// Reads one chunk of the current form into the object; false fails the load.
bool LwoReadChunk(vxLwoObject* object, vxLwoLayer** layer, uint32_t id, int size) {
    if (id == ID_LAYR) {
        // The first layer chunk fills the layer made with the object, which also takes any
        // geometry that comes before it. Each later one adds a new layer, and moving *layer sends
        // the following chunks there.
        if (object->numLayers > 0) {
            vxLwoLayer* next = new vxLwoLayer;
            object->otherLayers.Append(next);
            *layer = next;
        }
        object->numLayers++;
        return LwoReadLayer(*layer, size);
    }
    if (id == ID_PNTS) {
        return LwoReadPoints(*layer, size);
    }
    if (id == ID_POLS) {
        // An empty chunk is accepted here, because LwoReadPolygons would fail for want of its 4
        // byte type.
        return size == 0 || LwoReadPolygons(*layer, size);
    }
    if (id == ID_PTAG) {
        return LwoReadPolygonTags(object, *layer, size);
    }
    if (id == ID_VMAP || id == ID_VMAD) {
        vxLwoVMap* vmap = LwoReadVMap(*layer, size, id == ID_VMAD);
        if (!vmap) {
            return false;
        }
        (*layer)->vmaps.Append(vmap);
        return true;
    }
    if (id == ID_TAGS) {
        return size == 0 || LwoReadTags(object, size);
    }
    if (id == ID_BBOX) {
        return LwoReadBoundingBox(*layer, size);
    }
    if (id == ID_ENVL) {
        vxLwoEnvelope* envelope = LwoReadEnvelope(size);
        if (envelope) {
            object->envelopes.Append(envelope);
        }
        return envelope != nullptr;
    }
    if (id == ID_CLIP) {
        vxLwoClip* clip = LwoReadClip(size);
        if (clip) {
            object->clips.Append(clip);
        }
        return clip != nullptr;
    }
    if (id == ID_SURF) {
        vxLwoSurface* surface = LwoReadSurface(size);
        if (surface) {
            object->surfaces.Append(surface);
        }
        return surface != nullptr;
    }
    // Unknown chunks are stepped over. One whose size runs past the end of the data still fails
    // the load.
    return LwoSeek(size);
}

vxLwoLayer* LwoLayerAt(vxLwoObject* object, int i) { return i == 0 ? object->layer : object->otherLayers[i - 1]; }

bool LwoFinishLayers(vxLwoObject* object) {
    // A file without layer chunks still has the one layer created with the object.
    if (object->numLayers == 0) {
        object->numLayers = 1;
    }
    // Runs only after the last chunk, since a surface may come later in the file than the polygons
    // that use it. Vertex normals need the polygon normals, the polygons of each point and the
    // surface angles, so they come after all three.
    for (int i = 0; i < 1 + object->otherLayers.Num(); i++) {
        vxLwoLayer* layer = LwoLayerAt(object, i);
        LwoBoundingBox(layer);
        LwoPolygonNormals(layer);
        if (!LwoPointPolygons(layer) || !LwoResolveSurfaces(object, layer)) {
            return false;
        }
        LwoVertexNormals(layer);
        if (!LwoPointVMaps(layer) || !LwoPolygonVMaps(layer)) {
            return false;
        }
    }
    return true;
}

vxLwoObject* LwoReadCurrentForm(uint32_t formSize, int timeStamp, uint32_t* failId, int* failPos) {
    vxLwoObject* object = new vxLwoObject;
    object->layer = new vxLwoLayer;
    object->timeStamp = timeStamp;
    vxLwoLayer* layer = object->layer;

    lwoFile.readCount = 0;
    uint32_t id = LwoU4();
    int size = LwoChunkSize(LwoU4());
    // Both header words must have been read in full. A file that ends inside a header fails.
    bool ok = lwoFile.readCount == 8;
    while (ok) {
        ok = LwoReadChunk(object, &layer, id, size);
        // The form size leaves out the first 8 bytes, its own id and size. In a 100 byte file it
        // is 92, and the loop ends once position reaches 100. The test follows the read, so a form
        // needs at least one chunk.
        if (!ok || static_cast<uint32_t>(lwoFile.position - 8) >= formSize) {
            break;
        }
        lwoFile.readCount = 0;
        id = LwoU4();
        size = LwoChunkSize(LwoU4());
        ok = lwoFile.readCount == 8;
    }
    if (!ok) {
        if (failId) {
            *failId = id;
        }
        if (failPos) {
            *failPos = lwoFile.position;
        }
        delete object;
        return nullptr;
    }
    // Here failId gets the id of the last chunk read, and failPos is left as the caller set it.
    if (!LwoFinishLayers(object)) {
        if (failId) {
            *failId = id;
        }
        delete object;
        return nullptr;
    }
    return object;
}

}  // namespace

// Reads the 12 byte header and picks the reader by form type. It returns null on failure; data
// shorter than the header leaves failId and failPos untouched, and an unknown form sets only
// failPos, to 12.
vxLwoObject* LoadLwoFromMemory(const uint8_t* data, int size, int timeStamp, uint32_t* failId, int* failPos) {
    lwoFile.data = data;
    lwoFile.size = size;
    lwoFile.position = 0;
    lwoFile.readCount = 0;
    const uint32_t id = LwoU4();
    const uint32_t formSize = LwoU4();
    const uint32_t type = LwoU4();
    if (lwoFile.readCount != 12) {
        return nullptr;
    }
    vxLwoObject* object = nullptr;
    if (id == ID_FORM && type == ID_LWO2) {
        object = LwoReadCurrentForm(formSize, timeStamp, failId, failPos);
    } else if (id == ID_FORM && type == ID_LWOB) {
        // The LWOB reader takes the data from its first byte, so the header just read is rewound.
        lwoFile.position = 0;
        object = LoadLwobFromMemory(failId, failPos);
    } else if (failPos) {
        *failPos = 12;
    }
    // The shared cursor must not go on pointing at the caller's buffer, which LoadLwoObject frees
    // straight after this returns.
    lwoFile.data = nullptr;
    lwoFile.size = 0;
    return object;
}

vxLwoObject* LoadLwoObject(const char* fileName, uint32_t* failId, int* failPos) {
    void* buffer = nullptr;
    int timeStamp = 0;
    const int length = fileSystem->ReadFile(fileName, &buffer, &timeStamp);
    if (!buffer) {
        return nullptr;
    }
    vxLwoObject* object =
        LoadLwoFromMemory(static_cast<const uint8_t*>(buffer), length > 0 ? length : 0, timeStamp, failId, failPos);
    fileSystem->FreeFile(buffer);
    return object;
}

// Goes straight to the LWOB reader without looking at the form type here, so it sets up and clears
// the shared cursor itself.
vxLwoObject* LoadLwobObject(const char* fileName, uint32_t* failId, int* failPos) {
    void* buffer = nullptr;
    const int length = fileSystem->ReadFile(fileName, &buffer, nullptr);
    if (!buffer) {
        return nullptr;
    }
    lwoFile.data = static_cast<const uint8_t*>(buffer);
    lwoFile.size = length > 0 ? length : 0;
    lwoFile.position = 0;
    lwoFile.readCount = 0;
    vxLwoObject* object = LoadLwobFromMemory(failId, failPos);
    lwoFile.data = nullptr;
    lwoFile.size = 0;
    fileSystem->FreeFile(buffer);
    return object;
}
