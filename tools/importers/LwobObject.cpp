// The older LightWave object form ("LWOB"): one layer, surfaces named in an "SRFS" chunk and
// numbered by the polygons, textures named by text, and clips and envelopes made from the
// surface's own sub-chunks.
#include <cmath>
#include <cstring>

#include "tools/importers/LwoReaderLocal.h"

namespace {

// Packs the first four characters of a literal into a chunk id, so the string must hold at least
// four characters.
constexpr uint32_t Id(const char* s) { return LwoId(s[0], s[1], s[2], s[3]); }

// Goes over the same bytes twice: the cursor "first" counts the polygons so the array can be
// allocated once, then "buffer" fills them. The start position is taken before LwoReadBytes so
// that both cursors can go back to the chunk's first byte.
bool LwobReadPolygons(vxLwoLayer* layer, int chunkSize) {
    const int start = lwoFile.position;
    if (!LwoReadBytes(nullptr, chunkSize)) {
        return false;
    }
    lwoBuffer_t buffer;
    buffer.p = lwoFile.data + start;
    buffer.end = buffer.p + chunkSize;
    buffer.bad = false;
    lwoBuffer_t first = buffer;
    int count = 0;
    // An entry is a corner count, that many point indices and a surface number, so a triangle
    // takes five two-byte values. Running past the end sets "bad", which refuses the chunk before
    // anything is allocated.
    while (first.Left() > 0 && !first.bad) {
        const int numCorners = first.U2();
        for (int k = 0; k < numCorners; k++) {
            first.U2();
        }
        // The cast gives the number its sign back: 0xFFFE read as unsigned becomes -2, and a
        // negative surface means one more value follows.
        const int16_t surface = static_cast<int16_t>(first.U2());
        if (surface < 0) {
            first.U2();  // the detail polygons follow as ordinary entries
        }
        count++;
    }
    if (first.bad) {
        return false;
    }
    LwoAllocPolygons(layer, count);
    for (int i = 0; i < count; i++) {
        vxLwoPolygon& polygon = layer->polygons[layer->polygonOffset + i];
        const int numCorners = buffer.U2();
        polygon.type = Id("FACE");
        // Room is made for at least one corner even when the count is 0; SetNum then sets the true
        // count.
        polygon.verts.Resize(numCorners > 0 ? numCorners : 1);
        polygon.verts.SetNum(numCorners);
        for (int k = 0; k < numCorners; k++) {
            vxLwoPolygonVertex& corner = polygon.verts[k];
            // File indices count from the layer's own first point. The check against the point
            // array means the points chunk has to come before the polygons that use it; otherwise
            // the load fails here.
            corner.index = buffer.U2() + layer->pointOffset;
            corner.norm[0] = corner.norm[1] = corner.norm[2] = 0.0f;
            if (corner.index >= layer->points.Num()) {
                return false;
            }
        }
        // Surface numbers in the file start at 1 and tags at 0. Surface 2 gives tag 1, and -2
        // gives -(-2) - 1 = 1 as well, so the sign only tells of the extra value.
        const int16_t surface = static_cast<int16_t>(buffer.U2());
        if (surface < 0) {
            buffer.U2();
            polygon.surfaceTag = -surface - 1;
        } else {
            polygon.surfaceTag = surface - 1;
        }
    }
    return true;
}

// The type is settled here from the text and decides which later sub-chunks have an effect. The
// new texture belongs to nobody until the caller links it into a surface's list.
vxLwoTexture* LwobTextureByName(const vxStr& text) {
    vxLwoTexture* texture = new vxLwoTexture;
    if (strstr(text.c_str(), "Image Map")) {
        static const char* const projections[] = {"Planar", "Cylindrical", "Spherical", "Cubic", "Front"};
        texture->type = Id("IMAP");
        texture->imageMap.projection = 0;
        // The first name found wins and its place in the table is the stored projection:
        // "Cylindrical Image Map" gives 1. A text with none of the names keeps 0.
        for (int i = 0; i < 5; i++) {
            if (strstr(text.c_str(), projections[i])) {
                texture->imageMap.projection = i;
                break;
            }
        }
        texture->imageMap.antialiasStrength = 1.0f;
        texture->imageMap.amplitude.value = 1.0f;
    } else {
        texture->type = Id("PROC");
        texture->procedural.name = text;
    }
    return texture;
}

// A clip made from an image text; "(sequence)" makes it an image sequence of three digits.
int LwobAddClip(vxLwoObject* object, const vxStr& text) {
    vxLwoClip* clip = new vxLwoClip;
    const char* sequence = strstr(text.c_str(), "(sequence)");
    if (sequence) {
        // Drops the marker and the one character before it: in "walk.tga (sequence)" the bracket
        // is at 9, so 8 characters, "walk.tga", are kept. A text that begins with the marker would
        // give -1 and is held at 0.
        int end = static_cast<int>(sequence - text.c_str()) - 1;
        end = end < 0 ? 0 : end;
        clip->firstText.Append(text.c_str(), end);
        clip->type = Id("ISEQ");
        clip->digits = 3;
    } else {
        clip->firstText = text;
        clip->type = Id("STIL");
    }
    object->clips.Append(clip);
    // Taken after the append, so clip numbers start at 1 and 0 is never handed out.
    clip->index = object->clips.Num();
    return clip->index;
}

// "TVEL": three linear envelopes that move the mapping centre by 30 times the velocity.
void LwobAddVelocity(vxLwoObject* object, vxLwoTexture* texture, const float* velocity) {
    // The three envelopes get the numbers base + 1 to base + 3, one for each axis in order, and
    // the texture stores only the first of them.
    const int base = object->envelopes.Num();
    for (int i = 0; i < 3; i++) {
        vxLwoEnvelope* envelope = new vxLwoEnvelope;
        envelope->index = base + i + 1;
        envelope->type = 0x301 + i;
        envelope->name = "Position.X";
        // Replaces the last letter, giving "Position.X", "Position.Y" and "Position.Z".
        envelope->name[envelope->name.Length() - 1] = static_cast<char>('X' + i);
        envelope->preBehavior = 5;
        envelope->postBehavior = 5;
        lwoEnvelopeKey_t* first = new lwoEnvelopeKey_t();
        lwoEnvelopeKey_t* second = new lwoEnvelopeKey_t();
        first->shape = ID_LINE;
        first->time = 0.0f;
        // The centre is read at this moment, so a "TCTR" has to come before the "TVEL" to count.
        // With centre 2 and velocity 0.5 the keys are 2 at time 0 and 2 + 30 * 0.5 = 17 at time 1.
        first->value = texture->mapping.center[i];
        second->shape = ID_LINE;
        second->time = 1.0f;
        second->value = texture->mapping.center[i] + 30.0f * velocity[i];
        first->next = second;
        second->prev = first;
        envelope->keys = first;
        envelope->numKeys = 2;
        object->envelopes.Append(envelope);
    }
    texture->mapping.centerEnvelope = base + 1;
}

// Adds at the tail so that textures keep the order of the file, and links both ways. An empty list
// gets the texture as its head with a null prev.
void LwobAppendTexture(vxLwoTexture** list, vxLwoTexture* texture) {
    vxLwoTexture* tail = *list;
    while (tail && tail->next) {
        tail = tail->next;
    }
    texture->prev = tail;
    if (tail) {
        tail->next = texture;
    } else {
        *list = texture;
    }
}

// Takes the whole sub-chunk and cuts the text at the first zero byte, so padding never gets into
// the name. Without a zero all the bytes are used, and a failed read gives an empty text.
vxStr LwobSubChunkText(int size) {
    vxStr text;
    const int start = lwoFile.position;
    if (LwoReadBytes(nullptr, size)) {
        const char* bytes = reinterpret_cast<const char*>(lwoFile.data + start);
        const void* nul = memchr(bytes, 0, static_cast<size_t>(size));
        text.Append(bytes, nul ? static_cast<int>(static_cast<const char*>(nul) - bytes) : size);
    }
    return text;
}

void LwobTextureFlags(vxLwoTexture* texture, int flags) {
    // Bit 4 wins over bit 2, and neither gives axis 0; flags of 6 therefore give 2. The axis is
    // kept both in the texture and in the part that belongs to its type, so the type must be set
    // before this runs.
    const int axis = (flags & 4) ? 2 : ((flags & 2) ? 1 : 0);
    texture->axis = static_cast<uint16_t>(axis);
    if (texture->type == Id("IMAP")) {
        texture->imageMap.axis = axis;
    } else {
        texture->procedural.axis = axis;
    }
    if (flags & 8) {
        texture->mapping.coordinateSystem = 1;
    }
    if (flags & 16) {
        texture->negative = 1;
    }
    if (flags & 32) {
        texture->imageMap.pixelBlend = 1;
    }
    if (flags & 64) {
        texture->imageMap.antialiasFlags = 1;
        texture->imageMap.antialiasStrength = 1.0f;
    }
}

// Bits only switch things on; a clear bit leaves the default or what an earlier sub-chunk stored.
// The smoothing angle is in radians, about 89.5 degrees, and a later "SMAN" replaces it.
void LwobSurfaceFlags(vxLwoSurface* surface, int flags) {
    if (flags & 4) {
        surface->smoothingAngle = 1.56207f;
    }
    if (flags & 8) {
        surface->colorHighlights.value = 1.0f;
    }
    if (flags & 16) {
        surface->colorFilter.value = 1.0f;
    }
    if (flags & 128) {
        surface->diffuseSharpness.value = 0.5f;
    }
    if (flags & 256) {
        surface->sidedness = 3;
    }
    if (flags & 512) {
        surface->additiveTransparency.value = 1.0f;
    }
}

// The sub-chunks that change the current texture; false when the id is none of them.
bool LwobTextureSubChunk(vxLwoObject* object, vxLwoTexture* texture, uint32_t id) {
    // Handlers read through lwoFile and need not use up the sub-chunk: LwobReadSurface counts what
    // was read and seeks over the rest. That is why a branch may read nothing when the texture has
    // the wrong type.
    if (id == Id("TFLG")) {
        LwobTextureFlags(texture, LwoU2());
    } else if (id == Id("TSIZ") || id == Id("TCTR") || id == Id("TFAL")) {
        // These three share one layout, three floats, and differ only in where they go.
        float* v = id == Id("TSIZ") ? texture->mapping.size
                                    : (id == Id("TCTR") ? texture->mapping.center : texture->mapping.falloff);
        for (int k = 0; k < 3; k++) {
            v[k] = LwoF4();
        }
    } else if (id == Id("TVEL")) {
        float velocity[3];
        for (float& v : velocity) {
            v = LwoF4();
        }
        LwobAddVelocity(object, texture, velocity);
    } else if (id == Id("TREF")) {
        texture->mapping.referenceObject = LwoS0();
    } else if (id == Id("TCLR")) {
        if (texture->type == Id("PROC")) {
            for (float& v : texture->procedural.value) {
                v = LwoU1() / 255.0f;
            }
        }
    } else if (id == Id("TVAL")) {
        // Fixed point with 256 as one: a stored 128 gives 0.5.
        texture->procedural.value[0] = LwoI2() / 256.0f;
    } else if (id == Id("TAMP")) {
        if (texture->type == Id("IMAP")) {
            texture->imageMap.amplitude.value = LwoF4();
        }
    } else if (id == Id("TFP0") || id == Id("TFP1")) {
        if (texture->type == Id("IMAP")) {
            (id == Id("TFP0") ? texture->imageMap.wrapWidth : texture->imageMap.wrapHeight).value = LwoF4();
        }
    } else if (id == Id("TAAS")) {
        texture->imageMap.antialiasStrength = LwoF4();
        texture->imageMap.antialiasFlags = 1;
    } else if (id == Id("TOPC")) {
        texture->opacity.value = LwoF4();
    } else if (id == Id("TIMG")) {
        texture->imageMap.clipIndex = LwobAddClip(object, LwoS0());
    } else {
        return false;
    }
    return true;
}

// Keep this list the same as the branches of LwobTextureSubChunk: an id missing here never reaches
// them. It is a separate test so that texture ids are recognised even when there is no current
// texture.
bool IsTextureSubChunk(uint32_t id) {
    static const char* const ids[] = {"TFLG", "TSIZ", "TCTR", "TFAL", "TVEL", "TREF", "TCLR",
                                      "TVAL", "TAMP", "TFP0", "TFP1", "TAAS", "TOPC", "TIMG"};
    for (const char* t : ids) {
        if (id == Id(t)) {
            return true;
        }
    }
    return false;
}

// What the sub-chunks of one surface share. The texture and shader are the latest ones opened,
// already linked into the surface, and later settings go to them until another is opened.
struct lwobSurfaceState_t {
    vxLwoObject* object;
    vxLwoSurface* surface;
    vxLwoTexture* texture;
    vxLwoPlugin* shader;
};

void LwobSurfaceSubChunk(lwobSurfaceState_t* state, uint32_t id, int size) {
    vxLwoSurface* surface = state->surface;
    struct textureRow_t {
        const char* id;
        vxLwoTexture** list;
    };
    // Built on each call because it holds the addresses of this surface's own lists.
    const textureRow_t textureLists[] = {
        {"CTEX", &surface->colorTextures},         {"DTEX", &surface->diffuse.textures},
        {"STEX", &surface->specularity.textures},  {"RTEX", &surface->reflection.textures},
        {"TTEX", &surface->transparency.textures}, {"LTEX", &surface->luminosity.textures},
        {"BTEX", &surface->bump.textures},
    };
    for (const textureRow_t& row : textureLists) {
        if (id == Id(row.id)) {
            vxLwoTexture* texture = LwobTextureByName(LwobSubChunkText(size));
            LwobAppendTexture(row.list, texture);
            // From here on the "T..." settings change this texture.
            state->texture = texture;
            return;
        }
    }
    if (IsTextureSubChunk(id)) {
        // Texture settings before any texture have nothing to change.
        if (state->texture) {
            LwobTextureSubChunk(state->object, state->texture, id);
        }
        return;
    }
    if (id == Id("COLR")) {
        for (float& c : surface->color) {
            c = LwoU1() / 255.0f;
        }
    } else if (id == Id("FLAG")) {
        LwobSurfaceFlags(surface, LwoU2());
    } else if (id == Id("LUMI")) {
        // The integer and the float forms ("LUMI" and "VLUM", and so on) write the same field, so
        // whichever comes later in the file stands.
        surface->luminosity.value = LwoI2() / 256.0f;
    } else if (id == Id("DIFF")) {
        surface->diffuse.value = LwoI2() / 256.0f;
    } else if (id == Id("SPEC")) {
        surface->specularity.value = LwoI2() / 256.0f;
    } else if (id == Id("REFL")) {
        surface->reflection.value = LwoI2() / 256.0f;
    } else if (id == Id("TRAN")) {
        surface->transparency.value = LwoI2() / 256.0f;
    } else if (id == Id("VLUM")) {
        surface->luminosity.value = LwoF4();
    } else if (id == Id("VDIF")) {
        surface->diffuse.value = LwoF4();
    } else if (id == Id("VSPC")) {
        surface->specularity.value = LwoF4();
    } else if (id == Id("GLOS")) {
        // A logarithmic scale brought to a fraction: 1024 gives 6.931 * 0.04809 = 0.333, and 64
        // gives 0.2.
        surface->glossiness.value = std::log(static_cast<float>(LwoU2())) * 0.04808987f;
    } else if (id == Id("RFLT")) {
        surface->reflectionOptions = LwoU2();
    } else if (id == Id("RIMG")) {
        surface->reflectionImage = LwobAddClip(state->object, LwoS0());
        // Overwrites the options of an earlier "RFLT"; an "RFLT" after this one replaces the 3
        // again.
        surface->reflectionOptions = 3;
    } else if (id == Id("RSAN")) {
        surface->reflectionSeamAngle = LwoF4();
    } else if (id == Id("RIND")) {
        surface->eta.value = LwoF4();
    } else if (id == Id("SMAN")) {
        surface->smoothingAngle = LwoF4();
    } else if (id == Id("SHDR")) {
        vxLwoPlugin* shader = new vxLwoPlugin();
        shader->name = LwobSubChunkText(size);
        vxLwoPlugin* tail = surface->shaders;
        while (tail && tail->next) {
            tail = tail->next;
        }
        shader->prev = tail;
        if (tail) {
            tail->next = shader;
        } else {
            surface->shaders = shader;
        }
        surface->numShaders++;
        state->shader = shader;
    } else if (id == Id("SDAT")) {
        // Data before any "SHDR" has no owner; it is left unread and LwobReadSurface seeks past
        // it.
        if (state->shader) {
            LwoReadData(&state->shader->data, size);
        }
    }
}

// Reads the name, then sub-chunks until chunkSize bytes have gone by. The caller owns the result;
// on failure the half-built surface is deleted and null comes back.
vxLwoSurface* LwobReadSurface(vxLwoObject* object, int chunkSize) {
    const int start = lwoFile.position;
    lwobSurfaceState_t state = {object, LwoDefaultSurface(), nullptr, nullptr};
    lwoFile.readCount = 0;
    state.surface->name = LwoS0();
    bool ok = lwoFile.readCount != LWO_READ_ERROR;
    while (ok && lwoFile.position - start < chunkSize) {
        const uint32_t id = LwoU4();
        const int raw = LwoU2();
        // Sub-chunks are padded to an even length: a size of 5 takes up 6 bytes.
        const int size = raw + (raw & 1);
        if (lwoFile.readCount == LWO_READ_ERROR) {
            ok = false;
            break;
        }
        // Set to zero after the header so that readCount holds just what the handler read. A
        // handler that read more than the size fails the surface; one that read less has the
        // remainder skipped, which also passes over unknown ids.
        lwoFile.readCount = 0;
        LwobSurfaceSubChunk(&state, id, size);
        ok = lwoFile.readCount >= 0 && lwoFile.readCount <= size && LwoSeek(size - lwoFile.readCount);
    }
    if (!ok || lwoFile.position - start > chunkSize) {
        delete state.surface;
        return nullptr;
    }
    return state.surface;
}

// False ends the whole load. Empty "SRFS" and "POLS" chunks are accepted without calling their
// readers, and unknown chunks are skipped by size.
bool LwobReadChunk(vxLwoObject* object, uint32_t id, int size) {
    vxLwoLayer* layer = object->layer;
    if (id == Id("PNTS")) {
        return LwoReadPoints(layer, size);
    }
    if (id == Id("SRFS")) {
        return size == 0 || LwoReadTags(object, size);
    }
    if (id == Id("POLS")) {
        return size == 0 || LwobReadPolygons(layer, size);
    }
    if (id == Id("SURF")) {
        vxLwoSurface* surface = LwobReadSurface(object, size);
        if (surface) {
            object->surfaces.Append(surface);
        }
        return surface != nullptr;
    }
    return LwoSeek(size);
}

}  // namespace

// Expects lwoFile to be set up at the start of the file. A header shorter than 12 bytes returns
// null and leaves failId and failPos untouched; the caller owns a returned object.
vxLwoObject* LoadLwobFromMemory(uint32_t* failId, int* failPos) {
    lwoFile.readCount = 0;
    const uint32_t form = LwoU4();
    const uint32_t formSize = LwoU4();
    const uint32_t type = LwoU4();
    if (lwoFile.readCount != 12) {
        return nullptr;
    }
    if (form != Id("FORM") || type != Id("LWOB")) {
        if (failPos) {
            *failPos = 12;
        }
        return nullptr;
    }
    vxLwoObject* object = new vxLwoObject;
    // The single layer is made before any chunk is read, since the chunk readers write straight
    // into it.
    object->layer = new vxLwoLayer;
    object->numLayers = 1;
    object->olderForm = true;

    lwoFile.readCount = 0;
    uint32_t id = LwoU4();
    int size = LwoChunkSize(LwoU4());
    bool ok = lwoFile.readCount == 8;
    while (ok) {
        ok = LwobReadChunk(object, id, size);
        // The form size leaves out the eight bytes of "FORM" and the size itself: a size of 100
        // ends at position 108. The test comes before the next header is read, so the end of the
        // form is not taken for a failed read.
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
    vxLwoLayer* layer = object->layer;
    // These steps need the complete object, because points, polygons and surfaces arrive in
    // separate chunks. Vertex normals come last, after the polygon normals, the polygons of each
    // point and the surfaces are in place.
    LwoBoundingBox(layer);
    LwoPolygonNormals(layer);
    if (!LwoPointPolygons(layer) || !LwoResolveSurfaces(object, layer)) {
        if (failId) {
            *failId = id;
        }
        delete object;
        return nullptr;
    }
    LwoVertexNormals(layer);
    return object;
}
