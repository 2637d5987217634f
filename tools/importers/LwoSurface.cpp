// LightWave surfaces with their texture and shader blocks, envelopes and image clips of the
// current form. Each record is a run of sub-chunks (an ID and a 16-bit size padded to even);
// an unknown sub-chunk is skipped whole.
#include <cstring>

#include "tools/importers/LwoReaderLocal.h"

namespace {

// Parses the records of a surface, envelope or clip chunk from the shared lwoFile cursor into heap
// objects that the caller then owns. LwoReadSurface, LwoReadEnvelope and LwoReadClip each loop
// over sub-chunks: LwoSubChunk takes the header, readCount is cleared, the fields are read, and
// LwoEndSubChunk checks the count and moves to the next header. Surface blocks nest a second level
// of sub-chunks that reuse the same counter, so the outer levels measure themselves by
// lwoFile.position instead. Failures travel up as false or null, and the top reader deletes the
// whole record rather than return a partial one.
constexpr uint32_t Id(const char* s) { return LwoId(s[0], s[1], s[2], s[3]); }

// One sub-chunk header: false at a short read.
bool LwoSubChunk(uint32_t* id, int* size) {
    *id = LwoU4();
    // The 16-bit size is widened to int before padding, so 7 becomes 8 and 65535 becomes 65536
    // without wrapping.
    const int raw = LwoU2();
    *size = raw + (raw & 1);
    // The header's own 6 bytes are added to whatever readCount held, so callers clear the count
    // before reading fields.
    return lwoFile.readCount != LWO_READ_ERROR;
}

// After a sub-chunk's fields: fails when they ran past it, skips what is left.
bool LwoEndSubChunk(int size) {
    // The error value is negative, so the first test also catches a failed read.
    if (lwoFile.readCount < 0 || lwoFile.readCount > size) {
        return false;
    }
    // With a size of 8 and 6 bytes read this moves on 2; with 10 bytes read the test above has
    // already refused the sub-chunk.
    return LwoSeek(size - lwoFile.readCount);
}

// Takes 6 bytes, or 8 when the envelope index is in its 4-byte form. A sub-chunk too small for
// both parts is not detected here: the reads run into the next one and LwoEndSubChunk then refuses
// it.
void LwoReadPair(vxLwoPair* pair) {
    pair->value = LwoF4();
    pair->envelope = LwoVX();
}

// Three floats share one envelope index, so this takes 14 bytes, or 16 with the long index.
void LwoReadVector(float* v, int* envelope) {
    for (int k = 0; k < 3; k++) {
        v[k] = LwoF4();
    }
    *envelope = LwoVX();
}

// The rest of a sub-chunk as a raw block.
bool LwoReadRest(vxList<uint8_t>* data, int size) {
    // Relies on readCount having been cleared at the start of the sub-chunk's fields, so that it
    // equals what they have used so far.
    const int left = size - lwoFile.readCount;
    // Nothing left is a success with data untouched. A negative remainder also passes here, and
    // the LwoEndSubChunk that follows reports the overrun.
    return left <= 0 || LwoReadData(data, left);
}

// Inserts before the first record whose order text compares greater; equal texts keep file order.
template <class T>
void LwoInsertByOrder(T** list, T* record) {
    T* prev = nullptr;
    T* at = *list;
    // The comparison is by bytes, not by number. With "a" and "c" in the list, a new "b" stops at
    // "c" and goes between them; a second "a" passes the first and lands after it.
    while (at && strcmp(at->order.c_str(), record->order.c_str()) <= 0) {
        prev = at;
        at = at->next;
    }
    record->prev = prev;
    record->next = at;
    // With at null the record becomes the tail; with prev null it becomes the head, and the
    // caller's list pointer has to change.
    if (at) {
        at->prev = record;
    }
    if (prev) {
        prev->next = record;
    } else {
        *list = record;
    }
}

// Keeps file order for records that carry no order text, such as filters. The tail is found by
// walking from the head on each call, and an empty list simply takes the record as its head.
template <class T>
void LwoAppendToList(T** list, T* record) {
    T* tail = *list;
    while (tail && tail->next) {
        tail = tail->next;
    }
    record->prev = tail;
    record->next = nullptr;
    if (tail) {
        tail->next = record;
    } else {
        *list = record;
    }
}

// Reads the sub-chunks nested inside a "TMAP". It clears readCount for each of them, so on return
// the count no longer describes the enclosing sub-chunk and the caller has to set it again.
bool LwoReadMapping(vxLwoTextureMapping* mapping, int size) {
    const int start = lwoFile.position;
    while (lwoFile.position - start < size) {
        uint32_t id;
        int subSize;
        if (!LwoSubChunk(&id, &subSize)) {
            return false;
        }
        // This must come after the check of LwoSubChunk's result, because clearing the count also
        // wipes out the error value. The same order is kept in every sub-chunk loop here.
        lwoFile.readCount = 0;
        if (id == Id("SIZE")) {
            LwoReadVector(mapping->size, &mapping->sizeEnvelope);
        } else if (id == Id("CNTR")) {
            LwoReadVector(mapping->center, &mapping->centerEnvelope);
        } else if (id == Id("ROTA")) {
            LwoReadVector(mapping->rotation, &mapping->rotationEnvelope);
        } else if (id == Id("FALL")) {
            mapping->falloffType = LwoU2();
            LwoReadVector(mapping->falloff, &mapping->falloffEnvelope);
        } else if (id == Id("OREF")) {
            mapping->referenceObject = LwoS0();
        } else if (id == Id("CSYS")) {
            mapping->coordinateSystem = LwoU2();
        }
        if (!LwoEndSubChunk(subSize)) {
            return false;
        }
    }
    return true;
}

// The attributes of one texture type, read until the block's data is used.
bool LwoReadTextureAttributes(vxLwoTexture* texture, int size) {
    const int start = lwoFile.position;
    while (lwoFile.position - start < size) {
        uint32_t id;
        int subSize;
        if (!LwoSubChunk(&id, &subSize)) {
            return false;
        }
        lwoFile.readCount = 0;
        if (id == Id("TMAP")) {
            if (!LwoReadMapping(&texture->mapping, subSize)) {
                return false;
            }
            // The nested reader left its own count behind. Setting it to the full size makes the
            // LwoEndSubChunk below accept the sub-chunk and seek by 0.
            lwoFile.readCount = subSize;
        } else if (texture->type == Id("IMAP")) {
            vxLwoImageMap& map = texture->imageMap;
            if (id == Id("PROJ")) {
                map.projection = LwoU2();
            } else if (id == Id("VMAP")) {
                map.vmapName = LwoS0();
            } else if (id == Id("AXIS")) {
                map.axis = LwoU2();
            } else if (id == Id("IMAG")) {
                map.clipIndex = LwoVX();
            } else if (id == Id("WRAP")) {
                map.wrapWidthType = LwoU2();
                map.wrapHeightType = LwoU2();
            } else if (id == Id("WRPW")) {
                LwoReadPair(&map.wrapWidth);
            } else if (id == Id("WRPH")) {
                LwoReadPair(&map.wrapHeight);
            } else if (id == Id("AAST")) {
                map.antialiasFlags = LwoU2();
                map.antialiasStrength = LwoF4();
            } else if (id == Id("PIXB")) {
                map.pixelBlend = LwoU2();
            } else if (id == Id("STCK")) {
                LwoReadPair(&map.sticky);
            } else if (id == Id("TAMP")) {
                LwoReadPair(&map.amplitude);
            }
        } else if (texture->type == Id("PROC")) {
            vxLwoProcedural& proc = texture->procedural;
            if (id == Id("AXIS")) {
                proc.axis = LwoU2();
            } else if (id == Id("VALU")) {
                proc.value[0] = LwoF4();
                // The second and third values are optional: a size of 4 gives one float, 8 gives
                // two and 12 gives three. Elements not in the file keep what the texture was
                // created with.
                if (subSize >= 8) {
                    proc.value[1] = LwoF4();
                }
                if (subSize >= 12) {
                    proc.value[2] = LwoF4();
                }
            } else if (id == Id("FUNC")) {
                proc.name = LwoS0();
                if (!LwoReadRest(&proc.data, subSize)) {
                    return false;
                }
            }
        } else {
            // LwoReadBlock lets through only "IMAP", "PROC" and "GRAD", so what remains here is a
            // gradient. A new texture type would need its own branch before this one.
            vxLwoGradient& grad = texture->gradient;
            if (id == Id("PNAM")) {
                grad.paramName = LwoS0();
            } else if (id == Id("INAM")) {
                grad.itemName = LwoS0();
            } else if (id == Id("GRST")) {
                grad.start = LwoF4();
            } else if (id == Id("GREN")) {
                grad.end = LwoF4();
            } else if (id == Id("GRPT")) {
                grad.repeat = LwoU2();
            } else if (id == Id("FKEY")) {
                // Each key takes 20 bytes, its value first and then its colour. The division
                // counts whole keys only: a size of 50 gives 2, and LwoEndSubChunk skips the other
                // 10 bytes.
                for (int i = 0; i < subSize / 20; i++) {
                    vxLwoGradientKey key;
                    key.value = LwoF4();
                    for (float& c : key.color) {
                        c = LwoF4();
                    }
                    grad.keys.Append(key);
                }
            } else if (id == Id("IKEY")) {
                // One 2-byte entry each. This list is filled independently of the keys, so the two
                // may differ in length.
                for (int i = 0; i < subSize / 2; i++) {
                    grad.interpolations.Append(LwoU2());
                }
            }
        }
        if (!LwoEndSubChunk(subSize)) {
            return false;
        }
    }
    return true;
}

// Reads the order text that later sorts the texture in its list, then the settings common to all
// texture types. headerSize counts from the order text on, without the block's type ID or the size
// field itself.
bool LwoReadTextureHeader(vxLwoTexture* texture, int headerSize) {
    const int start = lwoFile.position;
    lwoFile.readCount = 0;
    texture->order = LwoS0();
    if (lwoFile.readCount == LWO_READ_ERROR) {
        return false;
    }
    while (lwoFile.position - start < headerSize) {
        uint32_t id;
        int subSize;
        if (!LwoSubChunk(&id, &subSize)) {
            return false;
        }
        lwoFile.readCount = 0;
        if (id == Id("CHAN")) {
            // The channel ID decides which of the surface's texture lists LwoReadBlock puts this
            // texture in.
            texture->channel = LwoU4();
        } else if (id == Id("ENAB")) {
            texture->enabled = LwoU2();
        } else if (id == Id("NEGA")) {
            texture->negative = LwoU2();
        } else if (id == Id("AXIS")) {
            texture->axis = LwoU2();
        } else if (id == Id("OPAC")) {
            texture->opacityType = LwoU2();
            LwoReadPair(&texture->opacity);
        }
        if (!LwoEndSubChunk(subSize)) {
            return false;
        }
    }
    return true;
}

// A texture block whose type ID has been read; blockSize is the block's whole size.
vxLwoTexture* LwoReadTexture(uint32_t type, int blockSize) {
    vxLwoTexture* texture = new vxLwoTexture;
    texture->type = type;
    lwoFile.readCount = 0;
    const int headerSize = LwoU2();
    if (lwoFile.readCount == LWO_READ_ERROR || !LwoReadTextureHeader(texture, headerSize)) {
        delete texture;
        return nullptr;
    }
    // The 6 bytes are the 4-byte type ID and the 2-byte header size, which blockSize includes and
    // headerSize does not. A block of 100 with a header of 40 leaves 54 bytes of attributes.
    const int attributes = static_cast<uint16_t>(blockSize - headerSize - 6);
    if (!LwoReadTextureAttributes(texture, attributes)) {
        delete texture;
        return nullptr;
    }
    lwoFile.readCount = blockSize;
    return texture;
}

// Reads a shader in two runs of sub-chunks: the header, measured from headerStart, then the body
// up to the end of the block. start is the position before the type ID, because blockSize counts
// those 4 bytes too.
vxLwoPlugin* LwoReadShader(int start, int blockSize) {
    vxLwoPlugin* shader = new vxLwoPlugin();
    lwoFile.readCount = 0;
    const int headerSize = LwoU2();
    const int headerStart = lwoFile.position;
    shader->order = LwoS0();
    bool ok = lwoFile.readCount != LWO_READ_ERROR;
    while (ok && lwoFile.position - headerStart < headerSize) {
        uint32_t id;
        int subSize;
        ok = LwoSubChunk(&id, &subSize);
        // The header's result is already held in ok, so clearing the count loses nothing; the ok
        // tests below keep a failed header from being used.
        lwoFile.readCount = 0;
        if (ok && id == Id("ENAB")) {
            shader->flags = LwoU2();
        }
        ok = ok && LwoEndSubChunk(subSize);
    }
    while (ok && lwoFile.position - start < blockSize) {
        uint32_t id;
        int subSize;
        ok = LwoSubChunk(&id, &subSize);
        lwoFile.readCount = 0;
        if (ok && id == Id("FUNC")) {
            shader->name = LwoS0();
            // What follows the name is kept as raw bytes, without being interpreted.
            ok = LwoReadRest(&shader->data, subSize);
        }
        ok = ok && LwoEndSubChunk(subSize);
    }
    if (!ok) {
        delete shader;
        return nullptr;
    }
    return shader;
}

// Gives the address of the list head, so that LwoInsertByOrder can replace the head in place. Null
// means the surface has no list for that channel.
vxLwoTexture** LwoChannelTextures(vxLwoSurface* surface, uint32_t channel) {
    // The colour is stored as a plain vector with its own envelope, not as a vxLwoChannel, so its
    // texture list cannot be reached through the table below.
    if (channel == Id("COLR")) {
        return &surface->colorTextures;
    }
    struct channelRow_t {
        const char* id;
        vxLwoChannel vxLwoSurface::*field;
    };
    static const channelRow_t rows[] = {
        {"LUMI", &vxLwoSurface::luminosity},  {"DIFF", &vxLwoSurface::diffuse},
        {"SPEC", &vxLwoSurface::specularity}, {"GLOS", &vxLwoSurface::glossiness},
        {"REFL", &vxLwoSurface::reflection},  {"TRAN", &vxLwoSurface::transparency},
        {"RIND", &vxLwoSurface::eta},         {"TRNL", &vxLwoSurface::translucency},
        {"BUMP", &vxLwoSurface::bump},
    };
    for (const channelRow_t& row : rows) {
        if (channel == Id(row.id)) {
            return &(surface->*row.field).textures;
        }
    }
    return nullptr;
}

// One "BLOK" sub-chunk of a surface, read or skipped whole.
bool LwoReadBlock(vxLwoSurface* surface, int size) {
    const int start = lwoFile.position;
    lwoFile.readCount = 0;
    const uint32_t type = LwoU4();
    if (lwoFile.readCount == LWO_READ_ERROR) {
        return false;
    }
    if (type == Id("SHDR")) {
        vxLwoPlugin* shader = LwoReadShader(start, size);
        if (!shader) {
            return false;
        }
        // The surface takes over the shader here; numShaders must be raised together with the
        // list.
        LwoInsertByOrder(&surface->shaders, shader);
        surface->numShaders++;
    } else if (type == Id("IMAP") || type == Id("PROC") || type == Id("GRAD")) {
        vxLwoTexture* texture = LwoReadTexture(type, size);
        if (!texture) {
            return false;
        }
        vxLwoTexture** list = LwoChannelTextures(surface, texture->channel);
        if (list) {
            LwoInsertByOrder(list, texture);
        } else {
            // A texture for a channel without a list is read in full and then dropped, and the
            // surface still loads.
            delete texture;
        }
    }
    // Position is used because the block readers reset readCount many times. A block of unknown
    // type has used only its 4-byte ID, so a size of 40 seeks 36 further.
    const int used = lwoFile.position - start;
    if (used > size) {
        return false;
    }
    return LwoSeek(size - used);
}

// Stores one sub-chunk in the surface. Fields of the same layout go through the two member pointer
// tables, and the rest are handled one by one. A repeated ID overwrites the earlier value, except
// "BLOK", which adds to the lists.
bool LwoSurfaceSubChunk(vxLwoSurface* surface, uint32_t id, int size) {
    struct channelRow_t {
        const char* id;
        vxLwoChannel vxLwoSurface::*field;
    };
    static const channelRow_t channels[] = {
        {"LUMI", &vxLwoSurface::luminosity},  {"DIFF", &vxLwoSurface::diffuse},
        {"SPEC", &vxLwoSurface::specularity}, {"GLOS", &vxLwoSurface::glossiness},
        {"REFL", &vxLwoSurface::reflection},  {"TRAN", &vxLwoSurface::transparency},
        {"RIND", &vxLwoSurface::eta},         {"TRNL", &vxLwoSurface::translucency},
        {"BUMP", &vxLwoSurface::bump},
    };
    struct pairRow_t {
        const char* id;
        vxLwoPair vxLwoSurface::*field;
    };
    static const pairRow_t pairs[] = {
        {"CLRH", &vxLwoSurface::colorHighlights},
        {"CLRF", &vxLwoSurface::colorFilter},
        {"ADTR", &vxLwoSurface::additiveTransparency},
        {"SHRP", &vxLwoSurface::diffuseSharpness},
        {"GVAL", &vxLwoSurface::glow},
    };
    lwoFile.readCount = 0;
    for (const channelRow_t& row : channels) {
        if (id == Id(row.id)) {
            vxLwoChannel& channel = surface->*row.field;
            // Both parts are required: a size of 4 holds the float alone, the index read then
            // brings the count to at least 6, and the whole surface is refused.
            channel.value = LwoF4();
            channel.envelope = LwoVX();
            return LwoEndSubChunk(size);
        }
    }
    for (const pairRow_t& row : pairs) {
        if (id == Id(row.id)) {
            LwoReadPair(&(surface->*row.field));
            return LwoEndSubChunk(size);
        }
    }
    if (id == Id("COLR")) {
        LwoReadVector(surface->color, &surface->colorEnvelope);
    } else if (id == Id("RFOP")) {
        surface->reflectionOptions = LwoU2();
    } else if (id == Id("TROP")) {
        surface->transparencyOptions = LwoU2();
    } else if (id == Id("SIDE")) {
        surface->sidedness = LwoU2();
    } else if (id == Id("RIMG")) {
        surface->reflectionImage = LwoVX();
    } else if (id == Id("TIMG")) {
        surface->transparencyImage = LwoVX();
    } else if (id == Id("RSAN")) {
        surface->reflectionSeamAngle = LwoF4();
    } else if (id == Id("SMAN")) {
        surface->smoothingAngle = LwoF4();
    } else if (id == Id("ALPH")) {
        surface->alphaMode = LwoU2();
        surface->alphaValue = LwoF4();
    } else if (id == Id("AVAL")) {
        // Shares its field with "ALPH", so whichever comes later in the file wins. Bytes after the
        // float are skipped.
        surface->alphaValue = LwoF4();
    } else if (id == Id("LINE")) {
        // The mere presence of the sub-chunk enables lines, even at size 0. The fields are
        // optional from the end: 2 bytes hold the flags, 6 add the line size and 8 add its
        // envelope index.
        surface->lineEnabled = 1;
        if (size >= 2) {
            surface->lineFlags = LwoU2();
        }
        if (size >= 6) {
            surface->lineSize.value = LwoF4();
        }
        if (size >= 8) {
            surface->lineSize.envelope = LwoVX();
        }
    } else if (id == Id("BLOK")) {
        // Returns directly, since LwoReadBlock has already moved to the end of the block and
        // readCount no longer belongs to this sub-chunk.
        return LwoReadBlock(surface, size);
    }
    return LwoEndSubChunk(size);
}

}  // namespace

vxLwoSurface* LwoDefaultSurface() { return new vxLwoSurface; }

// Reads the two leading names and then sub-chunks up to chunkSize. Null means a failed read or an
// overrun, and the partial surface is deleted.
vxLwoSurface* LwoReadSurface(int chunkSize) {
    const int start = lwoFile.position;
    vxLwoSurface* surface = LwoDefaultSurface();
    lwoFile.readCount = 0;
    surface->name = LwoS0();
    surface->sourceName = LwoS0();
    bool ok = lwoFile.readCount != LWO_READ_ERROR;
    while (ok && lwoFile.position - start < chunkSize) {
        uint32_t id;
        int size;
        ok = LwoSubChunk(&id, &size) && LwoSurfaceSubChunk(surface, id, size);
    }
    // The loop ends without error only at or past the chunk's end, so this test catches names or a
    // last sub-chunk that went beyond it.
    if (!ok || lwoFile.position - start > chunkSize) {
        delete surface;
        return nullptr;
    }
    return surface;
}

namespace {

// Inserts before the first key with a greater time; equal times keep file order.
void LwoInsertKey(vxLwoEnvelope* envelope, lwoEnvelopeKey_t* key) {
    lwoEnvelopeKey_t* prev = nullptr;
    lwoEnvelopeKey_t* at = envelope->keys;
    // Keys arriving at times 0, 10 and 5 end up as 0, 5, 10. LwoF4 never yields a value that is
    // not finite, so the comparison is always meaningful.
    while (at && at->time <= key->time) {
        prev = at;
        at = at->next;
    }
    key->prev = prev;
    key->next = at;
    if (at) {
        at->prev = key;
    }
    if (prev) {
        prev->next = key;
    } else {
        envelope->keys = key;
    }
    envelope->numKeys++;
}

// Fills in the curve shape of a key already in the envelope. Values missing from the file stay 0,
// and for shapes other than those tested below only the shape itself is stored.
void LwoReadSpan(lwoEnvelopeKey_t* key, int size) {
    key->shape = LwoU4();
    // The shape takes the first 4 bytes and each value 4 more: a size of 16 gives 3 values. A size
    // of 24 would give 5, which is held to the 4 that the array has room for, and LwoEndSubChunk
    // skips the rest.
    int n = size >= 8 ? (size - 4) / 4 : 0;
    n = n > 4 ? 4 : n;
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < n; i++) {
        values[i] = LwoF4();
    }
    if (key->shape == ID_TCB) {
        key->tension = values[0];
        key->continuity = values[1];
        key->bias = values[2];
    } else if (key->shape == ID_BEZ2 || key->shape == ID_BEZI || key->shape == ID_HERM) {
        for (int i = 0; i < 4; i++) {
            key->param[i] = values[i];
        }
    }
}

// Shared by envelope channel filters and both kinds of clip filter, which have the same layout:
// name, flags, then raw data. The caller must have cleared readCount, because LwoReadRest works
// out the data's length from it.
vxLwoPlugin* LwoReadFilter(int size) {
    vxLwoPlugin* filter = new vxLwoPlugin();
    filter->name = LwoS0();
    filter->flags = LwoU2();
    if (!LwoReadRest(&filter->data, size)) {
        delete filter;
        return nullptr;
    }
    return filter;
}

}  // namespace

// Builds an envelope whose keys are sorted by time while its filters stay in file order. Null
// means a failed read or contents that do not end exactly at chunkSize.
vxLwoEnvelope* LwoReadEnvelope(int chunkSize) {
    const int start = lwoFile.position;
    vxLwoEnvelope* envelope = new vxLwoEnvelope;
    lwoFile.readCount = 0;
    envelope->index = LwoVX();
    bool ok = lwoFile.readCount != LWO_READ_ERROR;
    // The key most recently read, which is not always the latest in time. A "SPAN" describes the
    // key before it in the file, so the sorted list cannot supply it.
    lwoEnvelopeKey_t* last = nullptr;
    while (ok && lwoFile.position - start < chunkSize) {
        uint32_t id;
        int size;
        ok = LwoSubChunk(&id, &size);
        lwoFile.readCount = 0;
        if (!ok) {
            break;
        }
        if (id == Id("TYPE")) {
            envelope->type = LwoU2();
        } else if (id == Id("PRE ")) {
            envelope->preBehavior = LwoU2();
        } else if (id == Id("POST")) {
            envelope->postBehavior = LwoU2();
        } else if (id == Id("NAME")) {
            envelope->name = LwoS0();
        } else if (id == Id("KEY ")) {
            lwoEnvelopeKey_t* key = new lwoEnvelopeKey_t();
            key->time = LwoF4();
            key->value = LwoF4();
            // The key joins the list before its reads are checked. A failure shows at
            // LwoEndSubChunk below, and the whole envelope is then dropped.
            LwoInsertKey(envelope, key);
            last = key;
        } else if (id == Id("SPAN")) {
            // A "SPAN" before the first key has nothing to apply to and is skipped by its size.
            if (last) {
                LwoReadSpan(last, size);
            }
        } else if (id == Id("CHAN")) {
            vxLwoPlugin* filter = LwoReadFilter(size);
            ok = filter != nullptr;
            if (filter) {
                LwoAppendToList(&envelope->filters, filter);
                envelope->numFilters++;
            }
        }
        ok = ok && LwoEndSubChunk(size);
    }
    if (!ok || lwoFile.position - start != chunkSize) {
        delete envelope;
        return nullptr;
    }
    return envelope;
}

namespace {

// Reads the fields of the clip's source according to clip->type. The fields must be read in file
// order, and which members they fill depends on the type. An unknown type keeps its ID in the clip
// and its contents are skipped.
bool LwoReadClipSource(vxLwoClip* clip, int size) {
    lwoFile.readCount = 0;
    if (clip->type == Id("STIL")) {
        clip->firstText = LwoS0();
    } else if (clip->type == Id("ISEQ")) {
        // The sequence starts with 8 fixed bytes, two single bytes and three signed 16-bit values,
        // ahead of its two texts.
        clip->digits = LwoU1();
        clip->flags = LwoU1();
        clip->offset = LwoI2();
        clip->start = LwoI2();
        clip->end = LwoI2();
        clip->firstText = LwoS0();
        clip->secondText = LwoS0();
    } else if (clip->type == Id("ANIM")) {
        clip->firstText = LwoS0();
        clip->secondText = LwoS0();
        if (!LwoReadRest(&clip->data, size)) {
            return false;
        }
    } else if (clip->type == Id("XREF")) {
        clip->secondInt = static_cast<int>(LwoU4());
        clip->firstText = LwoS0();
    } else if (clip->type == Id("STCC")) {
        clip->start = LwoI2();
        clip->end = LwoI2();
        clip->firstText = LwoS0();
    }
    return LwoEndSubChunk(size);
}

}  // namespace

// Reads the index, one source sub-chunk, and then optional adjustments and filters up to the
// chunk's end. The source must come first, since its ID becomes the clip's type.
vxLwoClip* LwoReadClip(int chunkSize) {
    const int start = lwoFile.position;
    vxLwoClip* clip = new vxLwoClip;
    lwoFile.readCount = 0;
    // The clip index is a full 4-byte value here, unlike the variable-length index that opens an
    // envelope.
    clip->index = static_cast<int>(LwoU4());
    uint32_t id;
    int size;
    bool ok = lwoFile.readCount != LWO_READ_ERROR && LwoSubChunk(&id, &size);
    if (ok) {
        clip->type = id;
        ok = LwoReadClipSource(clip, size);
    }
    while (ok && lwoFile.position - start < chunkSize) {
        ok = LwoSubChunk(&id, &size);
        lwoFile.readCount = 0;
        if (!ok) {
            break;
        }
        if (id == Id("TIME")) {
            clip->startTime = LwoF4();
            clip->duration = LwoF4();
            clip->frameRate = LwoF4();
        } else if (id == Id("CONT")) {
            LwoReadPair(&clip->contrast);
        } else if (id == Id("BRIT")) {
            LwoReadPair(&clip->brightness);
        } else if (id == Id("SATR")) {
            LwoReadPair(&clip->saturation);
        } else if (id == Id("HUE ")) {
            LwoReadPair(&clip->hue);
        } else if (id == Id("GAMM")) {
            LwoReadPair(&clip->gamma);
        } else if (id == Id("NEGA")) {
            clip->negative = LwoU2();
        } else if (id == Id("IFLT") || id == Id("PFLT")) {
            vxLwoPlugin* filter = LwoReadFilter(size);
            ok = filter != nullptr;
            // Image and pixel filters share one layout but go to separate lists, each with its own
            // count.
            if (filter && id == Id("IFLT")) {
                LwoAppendToList(&clip->imageFilters, filter);
                clip->numImageFilters++;
            } else if (filter) {
                LwoAppendToList(&clip->pixelFilters, filter);
                clip->numPixelFilters++;
            }
        }
        ok = ok && LwoEndSubChunk(size);
    }
    // As the loop runs until the chunk is used up, a mismatch here means that something read past
    // its end; the clip is then discarded whole.
    if (!ok || lwoFile.position - start != chunkSize) {
        delete clip;
        return nullptr;
    }
    return clip;
}
