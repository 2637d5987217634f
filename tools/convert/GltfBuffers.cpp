// The binary side of the glTF reader: the GLB container and its two chunks, a buffer's bytes
// from a data URI, a file or the binary chunk, and the accessor view that finds element bytes
// inside them without reading past what was loaded.
#include <cmath>
#include <cstring>

#include "core/lib/Base64.h"
#include "core/math/Math.h"
#include "core/text/Lexer.h"
#include "framework/Common.h"
#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "tools/convert/GltfReader.h"

namespace {

// Turns a GLB or a buffer uri into byte lists and hands out views that point into them. LoadGlb
// reads strictly forward through one open file: header, JSON chunk, document, then binary chunk
// into buffer 0. Sparse accessors are resolved last, because their indices and values live in
// those buffers. A view then asks GltfAccessorFits before it keeps a data pointer, so a failed
// check shows as a view without data. Views hold pointers into the reader's lists, so the reader
// must outlive them and its lists must not be resized while they are in use.
int BytesLeft(vxFile* file) { return file->Length() - file->Tell(); }

// A uri that could leave the game's folders: "..", a leading slash or backslash, or a ":"
// (a drive or a scheme) outside a data URI.
bool UnsafeUri(const char* uri) {
    // The test is for the substring, so a plain name such as "mesh..bin" is refused as well.
    if (uri[0] == '/' || uri[0] == '\\' || strstr(uri, "..") != nullptr) {
        return true;
    }
    // Only the prefix "data:" excuses a colon; "c:/a.bin" and "http:x" are both refused here.
    return strchr(uri, ':') != nullptr && vxStr::CompareNoCaseN(uri, "data:", 5) != 0;
}

// Keeps no more than byteLength bytes; a shorter load keeps what it has and says so.
void SizeBuffer(vxGltfBuffer& buffer, int number) {
    if (buffer.byteLength < 1) {
        buffer.data.Clear();
        return;
    }
    if (buffer.data.Num() < buffer.byteLength) {
        // A failed load arrives here with an empty list, so it is reported as 0 of its bytes. The
        // list is not padded; accessors that reach past the held bytes fail their own range check
        // later.
        common->Warning("Buffer %d holds %d of %d bytes", number, buffer.data.Num(), buffer.byteLength);
        return;
    }
    buffer.data.SetNum(buffer.byteLength);
}

// Toward zero as an unsigned value; NaN, negatives and values past the range saturate.
uint32_t FloatToUnsignedSat(float f) {
    // Written as a negated comparison because NaN compares false with everything and so takes this
    // return too.
    if (!(f > 0.0f)) {
        return 0;
    }
    // The constant is 2 to the 32nd. Converting a float at or above it to uint32_t is undefined in
    // C++, so such values must be caught before the cast.
    if (f >= 4294967296.0f) {
        return 0xffffffffu;
    }
    return static_cast<uint32_t>(f);
}

// Puts a little-endian component together byte by byte, so neither alignment nor the host's byte
// order matters. The narrow signed cast extends the sign: the bytes FE FF as a short give 65534,
// then -2. The default case returns 32 bits unchanged, so an unsigned int of 2147483648 or more
// comes out negative.
int32_t IntComponent(const uint8_t* p, int componentType) {
    switch (componentType) {
        case GLTF_BYTE: return static_cast<int8_t>(p[0]);
        case GLTF_UNSIGNED_BYTE: return p[0];
        case GLTF_SHORT: return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
        case GLTF_UNSIGNED_SHORT: return static_cast<uint16_t>(p[0] | p[1] << 8);
        default: return static_cast<int32_t>(GltfLittleU32(p));
    }
}

// The bytes of a view an accessor without one reads: zeros, as many as the largest element.
const uint8_t ZERO_ELEMENT[64] = {};

// Elements made without bytes behind them (zeros, or zeros under sparse values) are held to
// this many bytes, so that a count alone never sizes much.
const long long MAX_UNBACKED_BYTES = 16 << 20;

// The bytes [offset, offset + length) of a buffer view, when all of them lie inside it and the
// bytes its buffer holds; null otherwise.
const uint8_t* ViewBytes(const vxGltfReader& reader, int view, long long offset, long long length) {
    if (view < 0 || view >= reader.bufferViews.Num() || offset < 0 || length < 0) {
        return nullptr;
    }
    const vxGltfBufferView& v = reader.bufferViews[view];
    if (v.buffer < 0 || v.buffer >= reader.buffers.Num() || v.byteOffset < 0 || v.byteLength < 0) {
        return nullptr;
    }
    const vxGltfBuffer& b = reader.buffers[v.buffer];
    const long long start = static_cast<long long>(v.byteOffset) + offset;
    long long end = b.data.Num();
    const long long viewEnd = static_cast<long long>(v.byteOffset) + v.byteLength;
    // A view of byteLength 0 sets no end of its own, and the buffer's bytes alone bound it.
    if (v.byteLength > 0 && viewEnd < end) {
        end = viewEnd;
    }
    // Take a view at 100 of length 40 in a buffer holding 120 bytes: the end is 120, not 140, so
    // 12 bytes at offset 12 would stop at 124 and are refused. Zero length gives null too, which
    // means a non-null result has at least one byte to read.
    if (length == 0 || start + length > end) {
        return nullptr;
    }
    return &b.data[0] + start;
}

}  // namespace

// Components of an accessor type, compared without case; any other text is one.
int GltfComponentsOfType(const char* type) {
    static const struct {
        const char* type;
        int components;
    } types[] = {{"VEC2", 2}, {"VEC3", 3}, {"VEC4", 4}, {"MAT2", 4}, {"MAT3", 9}, {"MAT4", 16}};
    for (const auto& t : types) {
        if (vxStr::CompareNoCase(type, t.type) == 0) {
            return t.components;
        }
    }
    return 1;
}

int GltfComponentSize(int componentType) {
    switch (componentType) {
        case GLTF_BYTE:
        case GLTF_UNSIGNED_BYTE: return 1;
        case GLTF_SHORT:
        case GLTF_UNSIGNED_SHORT: return 2;
        // Unsigned int, float and any code not listed take four bytes, so the size is never zero.
        default: return 4;
    }
}

// Tells whether all elements of an accessor lie inside bytes that are really held. There are three
// cases: a sparse accessor is measured against its resolved copy, one without a view against the
// fixed allowance for zeros, and the rest against the nearer of the view's end and the buffer's
// end. SetAccessor relies on this before it keeps a pointer, so any new way of storing elements
// needs its case here.
bool GltfAccessorFits(const vxGltfReader& reader, int index) {
    if (index < 0 || index >= reader.accessors.Num()) {
        return false;
    }
    const vxGltfAccessor& a = reader.accessors[index];
    const long long elementBytes =
        static_cast<long long>(GltfComponentsOfType(a.type.c_str())) * GltfComponentSize(a.componentType);
    if (a.unreadable || a.count < 0) {
        return false;
    }
    if (a.hasSparse) {
        // Until ResolveAccessors has filled the copy, a sparse accessor does not fit.
        return a.resolved.Num() > 0 && static_cast<long long>(a.count) * elementBytes <= a.resolved.Num();
    }
    if (a.bufferView < 0) {
        // For float VEC3 at 12 bytes an element the allowance of 16777216 bytes admits 1398101
        // elements.
        return static_cast<long long>(a.count) * elementBytes <= MAX_UNBACKED_BYTES;
    }
    if (a.byteOffset < 0 || a.bufferView >= reader.bufferViews.Num()) {
        return false;
    }
    const vxGltfBufferView& v = reader.bufferViews[a.bufferView];
    if (v.byteOffset < 0 || v.byteLength < 0 || v.byteStride < 0 || v.buffer < 0 || v.buffer >= reader.buffers.Num()) {
        return false;
    }
    // Every sum and product of file values in 64 bits, so none can wrap.
    const long long elementSize =
        static_cast<long long>(GltfComponentsOfType(a.type.c_str())) * GltfComponentSize(a.componentType);
    const long long stride = v.byteStride > 0 ? v.byteStride : elementSize;
    const long long start = static_cast<long long>(v.byteOffset) + a.byteOffset;
    // The last element needs only its own bytes, not a full stride: 10 elements of 12 bytes at
    // stride 16 span 9 * 16 + 12 = 156 bytes. No elements span nothing.
    const long long span = a.count > 0 ? static_cast<long long>(a.count - 1) * stride + elementSize : 0;
    long long end = reader.buffers[v.buffer].data.Num();
    const long long viewEnd = static_cast<long long>(v.byteOffset) + v.byteLength;
    if (v.byteLength > 0 && viewEnd < end) {
        end = viewEnd;
    }
    return start + span <= end;
}

// Reads the three 32-bit header fields from the open file and returns the 12 bytes taken, or -1
// when fewer remain. The values are judged by LoadGlb, not here.
int vxGltfReader::ReadGlbHeader(vxGltfGlbHeader& header) {
    const int left = BytesLeft(file);
    if (left < 12) {
        common->Warning("Unexpected end of file(%d/12 bytes).", left);
        return -1;
    }
    unsigned int value = 0;
    file->ReadUnsignedInt(value);
    header.magic = value;
    file->ReadUnsignedInt(value);
    header.version = value;
    file->ReadUnsignedInt(value);
    header.length = value;
    return 12;
}

// The bits of parts choose what is read: 1 the length and type, 2 the data, and zero or less both.
// LoadGlb uses two calls on one chunk so that it can check the type before loading the data; the
// second call depends on the chunkLength the first one left. Returns the bytes read or -1. A chunk
// with no data gives 0 for part 2, which LoadGlb treats as an error.
int vxGltfReader::ReadGlbChunk(vxGltfGlbChunk& chunk, int parts) {
    if (parts <= 0) {
        parts = 3;
    }
    int count = 0;
    if (parts & 1) {
        if (BytesLeft(file) < 8) {
            return -1;
        }
        unsigned int value = 0;
        file->ReadUnsignedInt(value);
        chunk.chunkLength = value;
        file->ReadUnsignedInt(value);
        chunk.chunkType = value;
        count += 8;
    }
    if (parts & 2) {
        const int read = ReadChunkData(chunk.chunkLength, chunk.data);
        if (read < 0) {
            return -1;
        }
        count += read;
    }
    return count;
}

// Fills data with the next length bytes of the file. The range check also guarantees that length
// fits an int for the casts below. After a short read the list keeps its declared size with a
// zeroed tail, while the return value is the count actually read.
int vxGltfReader::ReadChunkData(uint32_t length, vxList<uint8_t>& data) {
    // A length past the end of the file is refused before anything is allocated.
    if (length > static_cast<uint32_t>(BytesLeft(file))) {
        return -1;
    }
    if (length == 0) {
        data.Clear();
        return 0;
    }
    // Read straight into unfilled storage; only a short read leaves bytes to clear.
    data.SetNumToWrite(static_cast<int>(length));
    const int read = file->Read(&data[0], data.Num());
    const int kept = read > 0 ? read : 0;
    if (kept < data.Num()) {
        memset(&data[kept], 0, static_cast<size_t>(data.Num() - kept));
    }
    return read;
}

// Loads a whole GLB, with level passed on to ReadDocument. The order is fixed: the document
// creates the buffers, the binary chunk fills the first of them, and only then can accessors be
// resolved. Every failure once the file is open goes through fail, which clears the reader so that
// no partly read document remains.
bool vxGltfReader::LoadGlb(const char* path, int level) {
    Clear();
    file = fileSystem->OpenFileReadDefault(path, true, nullptr);
    if (file == nullptr) {
        common->Warning("Load GLB file fail: %s", path);
        return false;
    }
    auto fail = [this]() {
        Clear();
        return false;
    };
    vxGltfGlbHeader header;
    if (ReadGlbHeader(header) < 0) {
        common->Warning("Read GLB header error in '%s'", path);
        return fail();
    }
    if (header.magic != GLB_MAGIC) {
        common->Warning("GLB header magic not match in '%s': 0x%X != 0x%X", path, header.magic, GLB_MAGIC);
        return fail();
    }
    // The declared length must equal the file's exactly, so both a truncated file and one with
    // extra bytes at the end are refused.
    if (header.length != static_cast<uint32_t>(file->Length())) {
        common->Warning("GLB header length not match in '%s': %d != %d", path, static_cast<int>(header.length),
                        file->Length());
        return fail();
    }
    vxGltfGlbChunk json;
    if (ReadGlbChunk(json, 1) < 1) {
        common->Warning("Read GLB json chunk error in '%s'", path);
        return fail();
    }
    if (json.chunkType != GLB_CHUNK_JSON) {
        common->Warning("GLB first chunk is not json in '%s': 0x%X != 0x%X", path, json.chunkType, GLB_CHUNK_JSON);
        return fail();
    }
    if (ReadGlbChunk(json, 2) < 1) {
        common->Warning("Read GLB json chunk data error in '%s'", path);
        return fail();
    }
    int length = json.data.Num();
    // GLB pads the JSON chunk with spaces to a multiple of four. They are cut before parsing, and
    // a chunk of nothing but spaces ends at length 0 and fails below.
    while (length > 0 && json.data[length - 1] == ' ') {
        length--;
    }
    vxLexer lexer(LEXER_NO_FATAL_ERRORS);
    if (length < 1 || !lexer.LoadMemory(reinterpret_cast<const char*>(&json.data[0]), length, path, 1)) {
        common->Warning("Load GLB json chunk data error in '%s'", path);
        return fail();
    }
    if (!ReadDocument(lexer, level, path)) {
        return fail();
    }
    vxGltfGlbChunk bin;
    // The binary chunk is required here: a file that ends after its JSON has no 8 bytes left for
    // this head and fails.
    if (ReadGlbChunk(bin, 1) < 1) {
        common->Warning("Read GLB bin chunk error in '%s'", path);
        return fail();
    }
    if (bin.chunkType != GLB_CHUNK_BIN) {
        common->Warning("GLB second chunk is not bin in '%s': 0x%X != 0x%X", path, bin.chunkType, GLB_CHUNK_BIN);
        return fail();
    }
    // Buffer 0 takes the chunk's bytes, read straight into it.
    vxList<uint8_t>& target = buffers.Num() > 0 ? buffers[0].data : bin.data;
    if (ReadChunkData(bin.chunkLength, target) < 1) {
        common->Warning("Read GLB bin chunk data error in '%s'", path);
        return fail();
    }
    if (buffers.Num() > 0) {
        // Cuts the chunk's padding away: a buffer declared as 102 bytes in a chunk of 104 keeps
        // 102.
        SizeBuffer(buffers[0], 0);
    }
    CloseFile();
    ResolveAccessors(path);
    return true;
}

// Decodes a base64 data URI of one media type, matched without case. Returns -1 when the uri has
// another prefix, 0 when there is nothing to decode, else Decode's result. LoadBufferBytes calls
// it once per accepted media type and takes anything below 1 as "try the next source".
int vxGltfReader::LoadDataUri(const char* uri, const char* mediaType, vxGltfBuffer& buffer) {
    buffer.data.Clear();
    vxStr prefix = "data:";
    prefix += mediaType;
    prefix += ";base64,";
    if (vxStr::CompareNoCaseN(uri, prefix.c_str(), prefix.Length()) != 0) {
        return -1;
    }
    const vxBase64 text(uri + prefix.Length());
    const int size = text.DecodedLength();
    if (size < 1) {
        return 0;
    }
    buffer.data.SetNum(size);
    const int decoded = text.Decode(&buffer.data[0]);
    // DecodedLength only sizes the storage; the list is then cut to what Decode reports, and to
    // nothing if that is negative.
    buffer.data.SetNum(decoded > 0 ? decoded : 0);
    return decoded;
}

// Loads a whole file into the buffer. The first call, without a destination, only gets the length;
// a missing or empty file returns -1 with the buffer cleared. A short read keeps just the bytes
// that arrived, and their count is returned.
int vxGltfReader::LoadBufferFile(const char* path, vxGltfBuffer& buffer) {
    buffer.data.Clear();
    const int length = fileSystem->ReadFile(path, nullptr, nullptr);
    if (length < 1) {
        return -1;
    }
    vxFile* f = fileSystem->OpenFileReadDefault(path, true, nullptr);
    if (f == nullptr) {
        return -1;
    }
    buffer.data.SetNum(length);
    const int read = f->Read(&buffer.data[0], length);
    fileSystem->CloseFile(f);
    buffer.data.SetNum(read > 0 ? read : 0);
    return buffer.data.Num();
}

// Finds the bytes for one buffer by trying the two data URI types, then the uri as a path, then
// the uri beside the document. With the document "models/a/b.gltf" and the uri "b.bin", the last
// try is "models/a/b.bin". A failure only warns and leaves the buffer empty.
void vxGltfReader::LoadBufferBytes(vxGltfBuffer& buffer, const char* uri, const char* documentPath) {
    // The number comes from the address, so buffer must be an element of this reader's buffers,
    // never a copy.
    const int number = static_cast<int>(&buffer - &buffers[0]);
    if (uri == nullptr) {
        // No bytes of its own: a container's binary chunk may fill it later.
        buffer.data.Clear();
        // Returns before SizeBuffer, which would otherwise warn about bytes that LoadGlb has yet
        // to supply.
        return;
    }
    {
        if (UnsafeUri(uri)) {
            common->Warning("Unsafe buffer uri '%s' in '%s'", uri, documentPath ? documentPath : "");
            buffer.data.Clear();
        } else if (LoadDataUri(uri, "application/octet-stream", buffer) < 1 &&
                   LoadDataUri(uri, "application/gltf-buffer", buffer) < 1 && LoadBufferFile(uri, buffer) < 1) {
            if (documentPath == nullptr) {
                common->Warning("Load GLTF buffer absolute uri file fail: %s", uri);
            } else {
                vxStr relative = documentPath;
                relative.StripFilename();
                relative.AppendPath(uri);
                common->Warning("Load GLTF buffer absolute uri file fail: '%s', try relative path: '%s'", uri,
                                relative.c_str());
                if (LoadBufferFile(relative.c_str(), buffer) < 1) {
                    common->Warning("Load GLTF buffer relative uri file fail: %s", relative.c_str());
                }
            }
        }
    }
    SizeBuffer(buffer, number);
}

// ---- accessor views ----

int vxGltfAccessorView::SetAccessor(int index) {
    accessorIndex = index;
    accessor = nullptr;
    bufferView = nullptr;
    buffer = nullptr;
    data = nullptr;
    elementSize = 0;
    numComponents = 0;
    limit = 0;
    if (index < 0 || reader == nullptr || index >= reader->accessors.Num()) {
        return 0;
    }
    const vxGltfAccessor& a = reader->accessors[index];
    const bool viewed = a.bufferView >= 0 && a.bufferView < reader->bufferViews.Num() &&
                        reader->bufferViews[a.bufferView].buffer >= 0 &&
                        reader->bufferViews[a.bufferView].buffer < reader->buffers.Num();
    if (!viewed && (a.bufferView >= 0 || a.unreadable)) {
        return 0;  // a view or buffer that is not there
    }
    accessor = &a;
    if (viewed) {
        bufferView = &reader->bufferViews[a.bufferView];
        buffer = &reader->buffers[bufferView->buffer];
    }
    numComponents = GltfComponentsOfType(a.type.c_str());
    elementSize = numComponents * GltfComponentSize(a.componentType);
    // From here on the count and offsets have been checked against the bytes held.
    if (!GltfAccessorFits(*reader, index)) {
        return elementSize;
    }
    if (a.hasSparse) {
        // The elements were made packed when the document loaded.
        data = &a.resolved[0];
        limit = a.resolved.Num();
    } else if (!viewed) {
        // No view: every element reads the same zeros.
        data = ZERO_ELEMENT;
        limit = elementSize;
    } else {
        // The first element's place, kept only when every element lies inside the bytes held and
        // the view: a count is never trusted to size anything before its bytes are known there.
        const vxGltfBufferView& v = *bufferView;
        const long long start = static_cast<long long>(v.byteOffset) + a.byteOffset;
        // An accessor of no elements may start exactly at the buffer's end and still fit; the last
        // comparison keeps it from getting a pointer past the bytes.
        if (buffer->data.Num() > 0 && v.byteOffset >= 0 && a.byteOffset >= 0 && start < buffer->data.Num()) {
            data = &buffer->data[0] + start;
        }
    }
    return elementSize;
}

// Makes the packed copy of every sparse accessor, and must run once all buffers are loaded. One
// that cannot be made is marked unreadable and the load goes on, so it matters only to whoever
// uses that accessor.
void vxGltfReader::ResolveAccessors(const char* name) {
    for (int i = 0; i < accessors.Num(); i++) {
        accessors[i].resolved.Clear();
        if (accessors[i].hasSparse && !ResolveSparse(i, name)) {
            accessors[i].unreadable = true;
            accessors[i].resolved.Clear();
        }
    }
}

// The base elements (the view's, or zeros without one) copied packed, then each listed element
// replaced by its value; every number and byte range checked first.
bool vxGltfReader::ResolveSparse(int index, const char* name) {
    vxGltfAccessor& a = accessors[index];
    const vxGltfSparse& sp = a.sparse;
    const long long elementBytes =
        static_cast<long long>(GltfComponentsOfType(a.type.c_str())) * GltfComponentSize(a.componentType);
    const long long total = static_cast<long long>(a.count) * elementBytes;
    // With at least one element and one replacement, the addresses of first elements taken below
    // are valid, and ViewBytes is never asked for zero bytes.
    if (a.count < 1 || sp.count < 1 || sp.count > a.count) {
        common->Warning("Accessor %d in '%s': sparse count %d for %d elements", index, name, sp.count, a.count);
        return false;
    }
    if (a.bufferView < 0 && total > MAX_UNBACKED_BYTES) {
        common->Warning("Accessor %d in '%s': %d sparse elements without a buffer view are too many", index, name,
                        a.count);
        return false;
    }
    const int indexSize = sp.indicesType == GLTF_UNSIGNED_BYTE    ? 1
                          : sp.indicesType == GLTF_UNSIGNED_SHORT ? 2
                          : sp.indicesType == GLTF_UNSIGNED_INT   ? 4
                                                                  : 0;
    if (indexSize == 0) {
        common->Warning("Accessor %d in '%s': sparse index component type %d", index, name, sp.indicesType);
        return false;
    }
    const uint8_t* indexBytes =
        ViewBytes(*this, sp.indicesView, sp.indicesOffset, static_cast<long long>(sp.count) * indexSize);
    const uint8_t* valueBytes = ViewBytes(*this, sp.valuesView, sp.valuesOffset, sp.count * elementBytes);
    if (indexBytes == nullptr || valueBytes == nullptr) {
        common->Warning("Accessor %d in '%s': sparse indices or values lie outside their buffer views", index, name);
        return false;
    }
    // The base read through a view of the accessor as if it had no sparse block.
    vxList<uint8_t> made;
    // While the flag is set, GltfAccessorFits would measure the resolved copy, which is still
    // empty. The flag must be set again before any return, so the failure of the base is held in
    // baseFits and reported afterwards.
    a.hasSparse = false;
    vxGltfAccessorView base;
    base.reader = this;
    base.SetAccessor(index);
    // A stride below the element size would let elements overlap, so that a small buffer could
    // back a large packed copy. With this rule the total is no more than the bytes held, and the
    // cast to int below cannot overflow.
    const bool baseFits = a.bufferView < 0 || (base.HasData() && base.Stride() >= elementBytes);
    if (baseFits) {
        made.SetNum(static_cast<int>(total));
        memset(&made[0], 0, static_cast<size_t>(total));
        // Without a buffer view the loop does not run and the base stays zeros.
        for (int e = 0; a.bufferView >= 0 && e < a.count; e++) {
            memcpy(&made[0] + e * elementBytes, base.Element(e), static_cast<size_t>(elementBytes));
        }
    }
    a.hasSparse = true;
    if (!baseFits) {
        common->Warning("Accessor %d in '%s': %d elements run past buffer view %d", index, name, a.count, a.bufferView);
        return false;
    }
    for (int k = 0; k < sp.count; k++) {
        const uint8_t* p = indexBytes + static_cast<long long>(k) * indexSize;
        const uint32_t e = indexSize == 1   ? p[0]
                           : indexSize == 2 ? static_cast<uint32_t>(p[0] | p[1] << 8)
                                            : GltfLittleU32(p);
        // Compared as unsigned, so a 32-bit index with its top bit set is refused instead of
        // turning negative.
        if (e >= static_cast<uint32_t>(a.count)) {
            common->Warning("Accessor %d in '%s': sparse index %u past its %d elements", index, name, e, a.count);
            return false;
        }
        // For float VEC3, index 2 overwrites bytes 24 to 35 of the copy. If an index is listed
        // twice, the later value stands.
        memcpy(&made[0] + e * elementBytes, valueBytes + k * elementBytes, static_cast<size_t>(elementBytes));
    }
    // Stored only after every index has passed, so a refused block leaves no half-replaced
    // elements.
    a.resolved = made;
    return true;
}

// The reader must be set before SetAccessor runs, which looks the index up in it.
int vxGltfAccessorView::Set(const vxGltfReader* owner, int index) {
    reader = owner;
    return SetAccessor(index);
}

// An empty list becomes index -1, which leaves a view without data for the caller's HasData test.
// Entries after the first are ignored.
int vxGltfAccessorView::SetFirst(const vxGltfReader* owner, const vxList<int>& indexes) {
    reader = owner;
    return SetAccessor(indexes.Num() > 0 ? indexes[0] : -1);
}

int vxGltfAccessorView::NumComponents() const { return numComponents; }

// Gives -1 when no buffer view is attached, so warnings can print it without a check.
int vxGltfAccessorView::BufferNumber() const { return bufferView != nullptr ? bufferView->buffer : -1; }

// Reads three components starting at element e, or returns false when they would pass the
// accessor's last element. For 6 packed unsigned shorts the end is 5 * 2 + 2 = 12: a triangle at 3
// covers bytes 6 to 12 and passes, one at 4 would need 14 and fails.
bool vxGltfAccessorView::ReadOtherTriangle(int e, int32_t out[3]) const {
    if (accessor == nullptr || e < 0 || e >= accessor->count) {
        return false;
    }
    const int size = GltfComponentSize(accessor->componentType);
    const long long first = static_cast<long long>(e) * Stride();
    // The three components must lie inside the accessor's last element too.
    const long long end = (static_cast<long long>(accessor->count) - 1) * Stride() + elementSize;
    const uint8_t* p = first + 3LL * size <= end ? Inside(first, 3LL * size) : nullptr;
    if (p == nullptr) {
        return false;
    }
    for (int k = 0; k < 3; k++) {
        const uint8_t* c = p + k * size;
        // Float indexes saturate first, so 5e9 becomes 0xffffffff and then -1 as a signed number,
        // which the corner checks refuse like any index out of range.
        out[k] = accessor->componentType == GLTF_FLOAT ? static_cast<int32_t>(FloatToUnsignedSat(GltfLittleF32(c)))
                                                       : IntComponent(c, accessor->componentType);
    }
    return true;
}

// Converts n integer components at p to floats. It checks no range itself: p must already be known
// to hold n components.
void vxGltfAccessorView::ReadOtherFloats(const uint8_t* p, int n, float* out) const {
    const int type = accessor->componentType;
    const int size = GltfComponentSize(type);
    for (int k = 0; k < n; k++) {
        const uint8_t* c = p + k * size;
        float value;
        // Unsigned ints are kept away from IntComponent, which would return 3000000000 as
        // -1294967296. They are not scaled even when the accessor is normalized.
        if (type == GLTF_UNSIGNED_INT) {
            value = static_cast<float>(GltfLittleU32(c));
        } else {
            value = static_cast<float>(IntComponent(c, type));
            if (accessor->normalized) {
                // The format's normalisation: unsigned over the range, signed clamped at -1.
                switch (type) {
                    case GLTF_UNSIGNED_BYTE: value /= 255.0f; break;
                    case GLTF_UNSIGNED_SHORT: value /= 65535.0f; break;
                    // Two's complement reaches one step further below zero: -128 / 127 is about
                    // -1.008, so the clamp brings it back to -1.
                    case GLTF_BYTE: value = fmaxf(value / 127.0f, -1.0f); break;
                    case GLTF_SHORT: value = fmaxf(value / 32767.0f, -1.0f); break;
                    default: break;
                }
            }
        }
        out[k] = value;
    }
}

// Like ReadOtherFloats but to integers, with the normalized flag ignored. Unsigned ints past the
// signed range come out negative; the joint number checks compare as unsigned and so refuse them.
void vxGltfAccessorView::ReadOtherInts(const uint8_t* p, int n, int32_t* out) const {
    const int type = accessor->componentType;
    const int size = GltfComponentSize(type);
    for (int k = 0; k < n; k++) {
        const uint8_t* c = p + k * size;
        out[k] = type == GLTF_FLOAT ? vxMath::FloatToIntSat(GltfLittleF32(c)) : IntComponent(c, type);
    }
}
