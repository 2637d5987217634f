// Reading an IQM file: the header and its size checks, the vertex-array table, the arrays each
// load mode asks for, version 1 records made version 2, the names of the text block and the
// diagnostic dump.
#include "tools/convert/IqmReader.h"

#include <cmath>
#include <cstring>

#include "core/math/Math.h"
#include "framework/Common.h"
#include "framework/System.h"
#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "renderer/models/ModelNumbers.h"

namespace {

// Fifteen letters and the closing zero fill the sixteen bytes. ReadHeader compares only the
// fifteen letters and ignores case, so the sixteenth byte of a file's magic has no say in the
// match.
const char IQM_MAGIC[16] = "INTERQUAKEMODEL";
// The size is 16 bytes of magic, then version and filesize (8 bytes), then 25 words from flags on
// (100 bytes): 16 + 8 + 100 = 124. ReadHeader returns it as its success value.
const int IQM_HEADER_SIZE = 124;

// These values are compared with the type word stored in the file's vertex-array records, so the
// order is part of the format: position is 0 and colour is 6. Inserting or reordering entries
// would send arrays to the wrong slot in LocateVertexArrays.
enum {
    IQM_TYPE_POSITION,
    IQM_TYPE_TEXCOORD,
    IQM_TYPE_NORMAL,
    IQM_TYPE_TANGENT,
    IQM_TYPE_BLENDINDEXES,
    IQM_TYPE_BLENDWEIGHTS,
    IQM_TYPE_COLOR
};
// Format codes as they stand in a vertex-array record. Only these two can win a slot: one byte a
// component for UBYTE, four for FLOAT.
const uint32_t IQM_FORMAT_UBYTE = 1;
const uint32_t IQM_FORMAT_FLOAT = 7;

// offset + count x size inside the length, without wrap-around.
bool Fits(uint64_t offset, uint64_t count, uint64_t size, uint64_t length) { return offset + count * size <= length; }

// Each value is set to 0 before its read and no count is returned, so a caller cannot learn of a
// short file from here. Callers rely on CheckSizes having placed the whole table inside the file.
void ReadFloatArray(vxFile* file, float* values, int count) {
    for (int i = 0; i < count; i++) {
        values[i] = 0.0f;
        file->ReadFloat(values[i]);
    }
}

// w of a unit quaternion from x, y, z; never negative.
float RebuildW(float x, float y, float z) { return sqrtf(fabsf(1.0f - x * x - y * y - z * z)); }

}  // namespace

// A null file and an all-zero header form the empty state that Clear returns to, so a reader that
// has loaded nothing can be cleared or destroyed at once.
vxIqmReader::vxIqmReader() : file(nullptr), loaded(0) { memset(&header, 0, sizeof(header)); }

vxIqmReader::~vxIqmReader() { CloseFile(); }

// The reader owns the open handle. Nulling the pointer makes a second call do nothing, which
// matters because Parse closes the file on success and both Clear and the destructor call this
// again later.
void vxIqmReader::CloseFile() {
    if (file != nullptr) {
        fileSystem->CloseFile(file);
        file = nullptr;
    }
}

// Empties the lists, closes the file and zeroes the header, so after a failed Parse no half-read
// model is left behind. Because it also closes the file, it has to run before a new one is opened,
// and nothing may be read from the file after it.
void vxIqmReader::Clear() {
    positions.Clear();
    texCoords.Clear();
    normals.Clear();
    colors.Clear();
    tangents.Clear();
    blendIndexes.Clear();
    blendWeights.Clear();
    triangles.Clear();
    meshes.Clear();
    bounds.Clear();
    joints.Clear();
    names.Clear();
    anims.Clear();
    poses.Clear();
    frames.Clear();
    CloseFile();
    memset(&header, 0, sizeof(header));
    loaded = 0;
}

// Returns 1 on success and 0 on failure. Data of an earlier load is dropped first, so it is gone
// even when the new file cannot be opened.
int vxIqmReader::Load(const char* path, int mode) {
    Clear();
    file = fileSystem->OpenFileReadDefault(path, true, nullptr);
    if (file == nullptr) {
        common->Warning("Load iqm file fail: %s", path);
        return 0;
    }
    return Parse(path, mode);
}

// Returns the header's size, or -1 when the file is not an IQM file this reader takes. It leaves
// the header filled up to the point of failure; Parse clears it in that case.
int vxIqmReader::ReadHeader() {
    const int length = file->Length();
    // The magic alone needs 16 bytes, so a shorter file is turned away before the first read.
    if (length < 16) {
        common->Warning("Unexpected end of file(%d < %zu bytes).", length, static_cast<size_t>(16));
        return -1;
    }
    memset(&header, 0, sizeof(header));
    file->Seek(0, SEEK_FROM_START);
    if (file->Read(header.magic, 16) != 16) {
        return -1;
    }
    if (vxStr::CompareNoCaseN(header.magic, IQM_MAGIC, 15) != 0) {
        char shown[17];
        // The sixteen bytes from the file need not contain a zero, so they are copied into a
        // buffer one byte longer and ended by hand before being printed as a string.
        memcpy(shown, header.magic, 16);
        shown[16] = 0;
        common->Warning("Unexpected magic '%s'", shown);
        return -1;
    }
    // A file cut inside the header reads its missing words as 0 and fails the size test.
    unsigned int value = 0;
    file->ReadUnsignedInt(value);
    header.version = value;
    if (header.version != 1 && header.version != 2) {
        common->Warning("unsupported IQM version '%u'", header.version);
        return -1;
    }
    value = 0;
    file->ReadUnsignedInt(value);
    header.filesize = value;
    // The stored size must match the real length exactly, so a truncated file and one with bytes
    // appended both fail here. The length is at least 16 at this point, so the cast to unsigned
    // cannot change it.
    if (static_cast<uint32_t>(length) != header.filesize) {
        common->Warning("IQM file size(%d) != header's file size(%u)", length, header.filesize);
        return -1;
    }
    // The rest of the header is filled by walking on from flags as an array. This depends on
    // vxIqmHeader holding 25 consecutive 32-bit members from flags on, in file order; adding,
    // moving or resizing one would shift every value after it.
    uint32_t* words = &header.flags;
    for (int i = 0; i < 25; i++) {
        value = 0;
        // Here a short read ends the load at once, unlike the two words above, which are judged by
        // their values.
        if (file->ReadUnsignedInt(value) != 4) {
            return -1;
        }
        words[i] = value;
    }
    return IQM_HEADER_SIZE;
}

// Compares the tables' offsets and counts with the file's length before any list is sized from
// them. A corrupt count is thus reported here instead of turning into a huge allocation in one of
// the record readers.
bool vxIqmReader::CheckSizes(const char* path) const {
    const uint64_t length = static_cast<uint64_t>(file->Length());
    const vxIqmHeader& h = header;
    const bool v1 = h.version == 1;
    // Record sizes in bytes. A joint is a name, a parent and 9 floats in version 1 (11 words, 44)
    // or 10 floats in version 2 (48). A pose is a parent, a mask and twice 9 floats (20 words, 80)
    // or twice 10 (88). The extra float is the rotation's w.
    if (!Fits(h.ofs_joints, h.num_joints, v1 ? 44 : 48, length) ||
        !Fits(h.ofs_poses, h.num_poses, v1 ? 80 : 88, length)) {
        if (v1) {
            common->Warning("%s has invalid size or offset joints/poses information in version 1", path);
        } else {
            common->Warning("%s has invalid size or offset joints/poses information", path);
        }
        return false;
    }
    // Frame data is one 16-bit value per channel per frame, and the product is widened first
    // because two 32-bit counts can exceed 32 bits. With 100 frames of 60 channels it is 6000
    // values, or 12000 bytes.
    const uint64_t frameValues = static_cast<uint64_t>(h.num_frames) * h.num_framechannels;
    // A mesh record is 6 words (24), a vertex array 5 (20), a triangle 3 (12), an animation 5 (20)
    // and a frame's bounds 8 floats (32). Adjacency and bounds are optional: an offset of 0 means
    // the block is absent and its test is skipped.
    const bool fits = Fits(h.ofs_text, h.num_text, 1, length) && Fits(h.ofs_meshes, h.num_meshes, 24, length) &&
                      Fits(h.ofs_vertexarrays, h.num_vertexarrays, 20, length) &&
                      Fits(h.ofs_triangles, h.num_triangles, 12, length) &&
                      (h.ofs_adjacency == 0 || Fits(h.ofs_adjacency, h.num_triangles, 12, length)) &&
                      Fits(h.ofs_anims, h.num_anims, 20, length) && Fits(h.ofs_frames, frameValues, 2, length) &&
                      (h.ofs_bounds == 0 || Fits(h.ofs_bounds, h.num_frames, 32, length)) &&
                      Fits(h.ofs_comment, h.num_comment, 1, length);
    if (!fits) {
        common->Warning("%s has invalid size or offset mesh information", path);
    }
    return fits;
}

// Records where each usable vertex array starts, with 0 standing for absent; that works because
// offset 0 lies in the header and cannot be an array. Returns false when the table cannot be
// reached or an array the model needs is missing.
bool vxIqmReader::LocateVertexArrays(vxIqmVertexArrayOffsets& offsets) {
    memset(&offsets, 0, sizeof(offsets));
    const uint64_t length = static_cast<uint64_t>(file->Length());
    if (header.num_vertexarrays != 0 && !SeekTo(header.ofs_vertexarrays)) {
        return false;
    }
    for (uint32_t i = 0; i < header.num_vertexarrays; i++) {
        unsigned int type = 0, flags = 0, format = 0, size = 0, offset = 0;
        file->ReadUnsignedInt(type);
        file->ReadUnsignedInt(flags);
        file->ReadUnsignedInt(format);
        file->ReadUnsignedInt(size);
        file->ReadUnsignedInt(offset);
        // A format other than float is counted as one byte a component. For formats that are
        // neither byte nor float the figure has no effect on the outcome, since no slot accepts
        // them.
        const uint64_t componentSize = format == IQM_FORMAT_FLOAT ? 4 : 1;
        // An array running past the end of the file is passed over as if it were not listed, and
        // the load fails only if a required array is then missing. For 1000 vertexes with 3 floats
        // each, 12000 bytes must lie behind the offset.
        if (!Fits(offset, static_cast<uint64_t>(size) * header.num_vertexes, componentSize, length)) {
            continue;
        }
        const bool isFloat = format == IQM_FORMAT_FLOAT;
        const bool isByte = format == IQM_FORMAT_UBYTE;
        // The slot stays null unless both the format and the component count are the ones the
        // matching reader expects. The readers step through the data with fixed element sizes, so
        // an array in another layout must not reach them.
        uint32_t* slot = nullptr;
        switch (type) {
            case IQM_TYPE_POSITION: slot = isFloat && size == 3 ? &offsets.position : nullptr; break;
            case IQM_TYPE_TEXCOORD: slot = isFloat && size == 2 ? &offsets.texcoord : nullptr; break;
            case IQM_TYPE_NORMAL: slot = isFloat && size == 3 ? &offsets.normal : nullptr; break;
            case IQM_TYPE_TANGENT: slot = isFloat && size == 4 ? &offsets.tangent : nullptr; break;
            case IQM_TYPE_BLENDINDEXES: slot = isByte && size == 4 ? &offsets.blendIndexes : nullptr; break;
            case IQM_TYPE_BLENDWEIGHTS: slot = isByte && size == 4 ? &offsets.blendWeights : nullptr; break;
            case IQM_TYPE_COLOR:
                // Colours have two slots because both layouts are read; Parse decides between them
                // when a file supplies both.
                slot = size != 4 ? nullptr : isFloat ? &offsets.floatColor : isByte ? &offsets.byteColor : nullptr;
                break;
            default: break;
        }
        if (slot != nullptr) {
            *slot = offset;  // the last accepted record wins
        }
    }
    // A file may carry only a skeleton and animations. With no vertexes there is nothing to
    // locate, so the missing arrays are no error.
    if (header.num_vertexes == 0) {
        return true;
    }
    // Position and texture coordinates are needed by every file with vertexes. Blend indexes and
    // weights are needed too once the header counts frames or animations, whatever mode the load
    // asked for.
    const bool animated = header.num_frames != 0 || header.num_anims != 0;
    return offsets.position != 0 && offsets.texcoord != 0 &&
           (!animated || (offsets.blendIndexes != 0 && offsets.blendWeights != 0));
}

namespace {

// Tests each element as a run of floats starting at x, so T must keep its components next to each
// other from x on, and floatsEach must not exceed their number.
template <class T>
bool ListFinite(const vxList<T>& list, int floatsEach) {
    for (int i = 0; i < list.Num(); i++) {
        if (!AllFinite(&list[i].x, floatsEach)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// The first list read that holds a NaN or an infinity, or null: nothing built from such a value
// could be written out and read again.
const char* vxIqmReader::NonFiniteBlock() const {
    // Only data stored as floats is tested; colours, blend data, triangles, meshes and frames are
    // held as integers. A list the mode did not load is empty and passes.
    if (!ListFinite(positions, 3)) {
        return "vertex positions";
    }
    if (!ListFinite(texCoords, 2)) {
        return "texture coordinates";
    }
    if (!ListFinite(normals, 3)) {
        return "normals";
    }
    if (!ListFinite(tangents, 3)) {
        return "tangents";
    }
    for (int i = 0; i < joints.Num(); i++) {
        const vxIqmJoint& j = joints[i];
        if (!AllFinite(j.translate, 3) || !AllFinite(j.rotate, 4) || !AllFinite(j.scale, 3)) {
            return "joints";
        }
    }
    for (int i = 0; i < poses.Num(); i++) {
        // Ten channels are tested for both versions, since version 1 poses have already been
        // widened to ten.
        if (!AllFinite(poses[i].channeloffset, 10) || !AllFinite(poses[i].channelscale, 10)) {
            return "poses";
        }
    }
    for (int i = 0; i < bounds.Num(); i++) {
        const vxIqmBounds& b = bounds[i];
        if (!AllFinite(b.bbmin, 3) || !AllFinite(b.bbmax, 3) || !std::isfinite(b.xyradius) ||
            !std::isfinite(b.radius)) {
            return "bounds";
        }
    }
    for (int i = 0; i < anims.Num(); i++) {
        if (!std::isfinite(anims[i].framerate)) {
            return "animations";
        }
    }
    return nullptr;
}

// Runs the whole load on the open file: header, sizes, array offsets, then the blocks the mode
// asks for, then the checks on the result. The order matters, as each step trusts numbers the one
// before has checked. Returns 1 with the file closed and the lists filled, or 0 with everything
// cleared.
int vxIqmReader::Parse(const char* path, int mode) {
    if (file == nullptr || ReadHeader() < 0) {
        common->Warning("Read iqm header fail: %s", path);
        Clear();
        return 0;
    }
    // Mode 0 is the default and stands for the animated load without tangents.
    if (mode == 0) {
        mode = IQM_LOAD_ANIMATED;
    }
    if (mode < IQM_LOAD_STATIC || mode > IQM_LOAD_ANIMATED_TANGENTS) {
        common->Warning("Unknown iqm load mode %d: %s", mode, path);
        Clear();
        return 0;
    }
    if (!CheckSizes(path)) {
        Clear();
        return 0;
    }
    vxIqmVertexArrayOffsets offsets;
    if (!LocateVertexArrays(offsets)) {
        common->Warning("Missing vertex array data");
        common->Warning("Read data offset table fail in '%s'", path);
        Clear();
        return 0;
    }
    // What each mode reads: static takes geometry only; skinned adds blend data and joints; the
    // animations-only mode drops geometry but keeps the skin data and adds the animation list; the
    // two animated modes take all of these plus bounds, poses and frames. The comparisons rely on
    // the mode values rising in that order, so a new mode has to be placed with care.
    const bool geometry = mode != IQM_LOAD_ANIMS_ONLY;
    const bool skin = mode != IQM_LOAD_STATIC;
    const bool animations = mode >= IQM_LOAD_ANIMS_ONLY;
    const bool frameData = mode >= IQM_LOAD_ANIMATED;
    // A bit in loaded means that its block gave at least one element. An empty block and one that
    // failed to read look the same from here on.
    auto mark = [this](int count, uint32_t bit) {
        if (count > 0) {
            loaded |= bit;
        }
    };
    if (geometry) {
        mark(ReadPositionsIfPresent(offsets.position), IQM_POSITION);
        mark(ReadTexcoordsIfPresent(offsets.texcoord), IQM_TEXCOORD);
        mark(ReadNormalsIfPresent(offsets.normal), IQM_NORMAL);
        // Float colours are preferred, and byte colours are tried only when no float ones were
        // read. Both readers fill the same list, so running the second regardless would discard
        // the first result.
        if (ReadFloatColorsIfPresent(offsets.floatColor) == 0) {
            ReadByteColorsIfPresent(offsets.byteColor);
        }
        mark(colors.Num(), IQM_COLOR);
        mark(ReadMeshes(), IQM_MESH);
        mark(ReadTriangles(), IQM_TRIANGLE);
        // Tangents are read only in the last mode, so the other modes leave the list empty even
        // when the file has them.
        if (mode == IQM_LOAD_ANIMATED_TANGENTS) {
            mark(ReadTangentsIfPresent(offsets.tangent), IQM_TANGENT);
        }
    }
    if (skin) {
        mark(ReadBlendIndexesIfPresent(offsets.blendIndexes), IQM_BLENDINDEXES);
        mark(ReadBlendWeightsIfPresent(offsets.blendWeights), IQM_BLENDWEIGHTS);
        mark(ReadJoints(), IQM_JOINT);
    }
    // Text is read in every mode because animation names are stored as offsets into it, and
    // NameForNumber can resolve them only once the entries exist.
    mark(ReadText(), IQM_TEXT);
    if (animations) {
        mark(ReadAnims(), IQM_ANIM);
    }
    if (frameData) {
        mark(ReadBounds(), IQM_BOUNDS);
        mark(ReadPoses(), IQM_POSE);
        mark(ReadFrames(), IQM_FRAMES);
    }
    bool success;
    // Success is judged by what was read, not by what the header promised. Blocks that no case
    // lists, such as normals, colours or frames, may be absent: their bit stays unset and the load
    // still succeeds.
    switch (mode) {
        case IQM_LOAD_STATIC: success = HasLoaded(IQM_POSITION | IQM_TEXCOORD); break;
        case IQM_LOAD_SKINNED: success = HasLoaded(IQM_TEXCOORD | IQM_JOINT); break;
        case IQM_LOAD_ANIMS_ONLY: success = HasLoaded(IQM_ANIM); break;
        default: success = HasLoaded(IQM_BOUNDS | IQM_POSE); break;
    }
    if (!success) {
        Clear();
        return 0;
    }
    // This test comes after the reads because it looks at the finished lists, including the w
    // values rebuilt for version 1.
    if (const char* block = NonFiniteBlock()) {
        common->Warning("Non-finite value in the %s of '%s'", block, path);
        Clear();
        return 0;
    }
    // The lists now hold all that later calls such as AnimationName and Print use, so the handle
    // is not kept open.
    CloseFile();
    return 1;
}

// Offsets are unsigned in the file while Seek takes an int, so one above INT32_MAX is refused
// instead of turning negative in the cast.
bool vxIqmReader::SeekTo(uint32_t offset) {
    return offset <= static_cast<uint32_t>(INT32_MAX) && file->Seek(static_cast<int>(offset), SEEK_FROM_START) == 0;
}

// Moves to a vertex array after checking its full extent; elementSize is the bytes per vertex, not
// per component. The range is tested again here with the size the calling reader will really
// consume, so that reader does not depend on how the offset was found.
bool vxIqmReader::SeekVertexArray(uint32_t offset, int elementSize) {
    const char* name = file ? file->GetName() : "";
    if (file == nullptr ||
        !Fits(offset, header.num_vertexes, static_cast<uint64_t>(elementSize), static_cast<uint64_t>(file->Length())) ||
        !SeekTo(offset)) {
        common->Warning("vxIqmReader: vertex array at offset %u runs past the end of '%s'", offset, name);
        return false;
    }
    return true;
}

namespace {

// The count read, or 0 with the list emptied after a warning about the short file.
template <class T>
int ShortRead(vxList<T>& list, vxFile* file) {
    common->Warning("vxIqmReader: vertex array cut short in '%s'", file->GetName());
    list.Clear();
    return 0;
}

// A block is 1024 words, 4096 bytes on the stack: large enough to avoid a file call for every
// float, small enough for a local array.
const int READ_BLOCK_WORDS = 1024;

// n elements of `words` little-endian floats each, the first `keep` of them stored, read a
// block at a time; false when the file ends first.
template <class T>
bool ReadFloatElements(vxFile* file, vxList<T>& list, int n, int words, int keep) {
    uint8_t block[READ_BLOCK_WORDS * 4];
    // Only whole elements go into a block. With 3 words each that is 341 elements (4092 bytes
    // used), with 4 words 256, so no element is split between two reads.
    const int perBlock = READ_BLOCK_WORDS / words;
    for (int first = 0; first < n; first += perBlock) {
        // The last block is cut to what remains: 1000 positions are read as 341, 341 and 318.
        const int count = n - first < perBlock ? n - first : perBlock;
        const int bytes = count * words * 4;
        if (file->Read(block, bytes) != bytes) {
            return false;
        }
        for (int i = 0; i < count; i++) {
            // The step is the full element size even when fewer floats are kept, which is how
            // trailing components are skipped.
            const uint8_t* element = block + i * words * 4;
            for (int k = 0; k < keep; k++) {
                const uint32_t bits = ReadLittleUInt32(element + k * 4);
                // The bits are copied, not converted: the word is already the float's
                // representation, and memcpy moves it across types without breaking the aliasing
                // rules.
                memcpy(&list[first + i][k], &bits, sizeof(bits));
            }
        }
    }
    return true;
}

}  // namespace

// Returns the number of positions read, or 0 with the list empty when the range is bad or the file
// ends early; the other vertex-array readers follow the same pattern. The 12 is three floats of 4
// bytes.
int vxIqmReader::ReadPositions(uint32_t offset) {
    positions.Clear();
    if (!SeekVertexArray(offset, 12)) {
        return 0;
    }
    const int n = static_cast<int>(header.num_vertexes);
    // The list must have its full size before the read, because ReadFloatElements stores by index
    // and does not append.
    positions.SetNum(n);
    if (!ReadFloatElements(file, positions, n, 3, 3)) {
        return ShortRead(positions, file);
    }
    return positions.Num();
}

// Two floats a vertex, hence 8 bytes. The size passed to SeekVertexArray and the word count passed
// to ReadFloatElements have to agree.
int vxIqmReader::ReadTexcoords(uint32_t offset) {
    texCoords.Clear();
    if (!SeekVertexArray(offset, 8)) {
        return 0;
    }
    const int n = static_cast<int>(header.num_vertexes);
    texCoords.SetNum(n);
    if (!ReadFloatElements(file, texCoords, n, 2, 2)) {
        return ShortRead(texCoords, file);
    }
    return texCoords.Num();
}

int vxIqmReader::ReadNormals(uint32_t offset) {
    normals.Clear();
    if (!SeekVertexArray(offset, 12)) {
        return 0;
    }
    const int n = static_cast<int>(header.num_vertexes);
    normals.SetNum(n);
    if (!ReadFloatElements(file, normals, n, 3, 3)) {
        return ShortRead(normals, file);
    }
    return normals.Num();
}

// The array is checked and stepped through at 16 bytes a vertex, though only three floats of each
// are stored.
int vxIqmReader::ReadTangents(uint32_t offset) {
    tangents.Clear();
    if (!SeekVertexArray(offset, 16)) {
        return 0;
    }
    const int n = static_cast<int>(header.num_vertexes);
    tangents.SetNum(n);
    // The fourth float, the handedness, is passed over.
    if (!ReadFloatElements(file, tangents, n, 4, 3)) {
        return ShortRead(tangents, file);
    }
    return tangents.Num();
}

namespace {

int ReadByte4s(vxFile* file, int n, vxList<vxIqmByte4>& list) {
    static_assert(sizeof(vxIqmByte4) == 4, "four bytes a vertex, read as they lie");
    list.SetNum(n);
    // The bytes go straight into the list's storage in one read, which the size assertion above
    // makes valid. The test for n > 0 keeps an empty list from being indexed at element 0.
    if (n > 0 && file->Read(&list[0], n * 4) != n * 4) {
        return ShortRead(list, file);
    }
    return list.Num();
}

}  // namespace

int vxIqmReader::ReadBlendIndexes(uint32_t offset) {
    blendIndexes.Clear();
    return SeekVertexArray(offset, 4) ? ReadByte4s(file, static_cast<int>(header.num_vertexes), blendIndexes) : 0;
}

int vxIqmReader::ReadBlendWeights(uint32_t offset) {
    blendWeights.Clear();
    return SeekVertexArray(offset, 4) ? ReadByte4s(file, static_cast<int>(header.num_vertexes), blendWeights) : 0;
}

int vxIqmReader::ReadByteColors(uint32_t offset) {
    colors.Clear();
    return SeekVertexArray(offset, 4) ? ReadByte4s(file, static_cast<int>(header.num_vertexes), colors) : 0;
}

// Turns float colours into the same four-byte form that ReadByteColors gives, so users of the list
// need not know which layout the file had.
int vxIqmReader::ReadFloatColors(uint32_t offset) {
    colors.Clear();
    if (!SeekVertexArray(offset, 16)) {
        return 0;
    }
    const int n = static_cast<int>(header.num_vertexes);
    colors.SetNum(n);
    for (int i = 0; i < n; i++) {
        for (int k = 0; k < 4; k++) {
            float f;
            if (file->ReadFloat(f) != 4) {
                return ShortRead(colors, file);
            }
            // Scales a component from the 0 to 1 range to a byte: 0.0 becomes 0, 0.2 becomes 51
            // and 1.0 becomes 255.
            colors[i].b[k] = static_cast<uint8_t>(static_cast<uint32_t>(vxMath::FloatToIntSat(f * 255.0f)) & 0xFF);
        }
    }
    return colors.Num();
}

// The record reads: the size checks bound every count by the file's length, so a short read
// can only come from a file that lies about its length; it ends the list there.

int vxIqmReader::ReadTriangles() {
    // The index values are stored as they stand in the file and are not compared with the number
    // of vertexes here.
    triangles.Clear();
    if (header.num_triangles == 0 || !SeekTo(header.ofs_triangles)) {
        return 0;
    }
    triangles.SetNum(static_cast<int>(header.num_triangles));
    // A block at a time; values past a short read are 0, as a failed ReadInt leaves them.
    uint8_t block[READ_BLOCK_WORDS * 4];
    // A triangle is three words, so a block holds 341 of them.
    const int perBlock = READ_BLOCK_WORDS / 3;
    for (int first = 0; first < triangles.Num(); first += perBlock) {
        const int count = triangles.Num() - first < perBlock ? triangles.Num() - first : perBlock;
        const int read = file->Read(block, count * 12);
        // A failed read counts as no words, and a word cut off in the middle is dropped by the
        // division.
        const int words = read > 0 ? read / 4 : 0;
        vxIqmTriangle* out = &triangles[first];
        // The usual case, a complete block, is decoded directly. The slower loop below it handles
        // only a block that came up short.
        if (words == count * 3) {
            for (int t = 0; t < count; t++) {
                for (int k = 0; k < 3; k++) {
                    out[t].vertex[k] = static_cast<int>(ReadLittleUInt32(block + 12 * t + 4 * k));
                }
            }
            continue;
        }
        // Goes word by word, w / 3 giving the triangle and w % 3 its corner. If 20 bytes arrived,
        // 5 words are valid: the first triangle is complete, the second gets two indexes and a 0,
        // and the rest of the block is all 0.
        for (int w = 0; w < count * 3; w++) {
            out[w / 3].vertex[w % 3] = w < words ? static_cast<int>(ReadLittleUInt32(block + w * 4)) : 0;
        }
    }
    return triangles.Num();
}

int vxIqmReader::ReadMeshes() {
    meshes.Clear();
    if (header.num_meshes == 0 || !SeekTo(header.ofs_meshes)) {
        return 0;
    }
    meshes.SetNum(static_cast<int>(header.num_meshes));
    for (int m = 0; m < meshes.Num(); m++) {
        // Fills a mesh record as six consecutive 32-bit words starting at name, so vxIqmMesh must
        // keep name first and its members in file order: name, material, first vertex, vertex
        // count, first triangle, triangle count.
        uint32_t* fields = &meshes[m].name;
        for (int k = 0; k < 6; k++) {
            unsigned int value = 0;
            file->ReadUnsignedInt(value);
            fields[k] = value;
        }
    }
    return meshes.Num();
}

int vxIqmReader::ReadBounds() {
    bounds.Clear();
    // There is one bounds record per frame, so the count comes from num_frames. An offset of 0
    // means the file has none, the same reading as in CheckSizes.
    if (header.num_frames == 0 || header.ofs_bounds == 0 || !SeekTo(header.ofs_bounds)) {
        return 0;
    }
    bounds.SetNum(static_cast<int>(header.num_frames));
    for (int b = 0; b < bounds.Num(); b++) {
        vxIqmBounds& r = bounds[b];
        ReadFloatArray(file, r.bbmin, 3);
        ReadFloatArray(file, r.bbmax, 3);
        file->ReadFloat(r.xyradius);
        file->ReadFloat(r.radius);
    }
    return bounds.Num();
}

// ReadHeader lets only versions 1 and 2 through, so whatever is not 1 is read as version 2. Both
// paths leave joints in the same form, with a four-part rotation.
int vxIqmReader::ReadJoints() { return header.version == 1 ? ReadJointsV1() : ReadJointsV2(); }

int vxIqmReader::ReadJointsV1() {
    joints.Clear();
    if (header.num_joints == 0 || header.ofs_joints == 0 || !SeekTo(header.ofs_joints)) {
        return 0;
    }
    joints.SetNum(static_cast<int>(header.num_joints));
    for (int j = 0; j < joints.Num(); j++) {
        vxIqmJoint& joint = joints[j];
        unsigned int name = 0;
        // The parent is read as a signed number because IQM marks a root joint with a negative
        // one.
        int parent = -1;
        file->ReadUnsignedInt(name);
        file->ReadInt(parent);
        joint.name = name;
        joint.parent = parent;
        ReadFloatArray(file, joint.translate, 3);
        ReadFloatArray(file, joint.rotate, 3);
        // Version 1 stores only x, y and z of the rotation. For x = 0.6 and y = z = 0, w becomes
        // the square root of 1 - 0.36, which is 0.8.
        joint.rotate[3] = RebuildW(joint.rotate[0], joint.rotate[1], joint.rotate[2]);
        ReadFloatArray(file, joint.scale, 3);
    }
    return joints.Num();
}

int vxIqmReader::ReadJointsV2() {
    joints.Clear();
    if (header.num_joints == 0 || header.ofs_joints == 0 || !SeekTo(header.ofs_joints)) {
        return 0;
    }
    joints.SetNum(static_cast<int>(header.num_joints));
    for (int j = 0; j < joints.Num(); j++) {
        vxIqmJoint& joint = joints[j];
        unsigned int name = 0;
        int parent = -1;
        file->ReadUnsignedInt(name);
        file->ReadInt(parent);
        joint.name = name;
        joint.parent = parent;
        ReadFloatArray(file, joint.translate, 3);
        // Version 2 stores all four parts, and they are taken as they are, without normalising.
        ReadFloatArray(file, joint.rotate, 4);
        ReadFloatArray(file, joint.scale, 3);
    }
    return joints.Num();
}

// Reads records of five words: name, first frame, frame count, rate and flags. The name is an
// offset into the text block, resolved later by AnimationName, and the frame range is not compared
// with num_frames here.
int vxIqmReader::ReadAnims() {
    anims.Clear();
    if (header.num_anims == 0 || header.ofs_anims == 0 || !SeekTo(header.ofs_anims)) {
        return 0;
    }
    anims.SetNum(static_cast<int>(header.num_anims));
    for (int a = 0; a < anims.Num(); a++) {
        vxIqmAnim& anim = anims[a];
        unsigned int value = 0;
        file->ReadUnsignedInt(value);
        anim.name = value;
        file->ReadUnsignedInt(value);
        anim.firstFrame = value;
        file->ReadUnsignedInt(value);
        anim.numFrames = value;
        file->ReadFloat(anim.framerate);
        file->ReadUnsignedInt(value);
        anim.flags = value;
    }
    return anims.Num();
}

int vxIqmReader::ReadPoses() { return header.version == 1 ? ReadPosesV1() : ReadPosesV2(); }

namespace {

// A version 1 channel list (translation 3, rotation 3, scale 3) in the version 2 layout, the
// rotation's w made from its three.
void WidenChannels(const float v1[9], float v2[10]) {
    for (int c = 0; c < 6; c++) {
        v2[c] = v1[c];
    }
    v2[6] = RebuildW(v1[3], v1[4], v1[5]);
    for (int c = 6; c < 9; c++) {
        // The scale moves up one place to make room for w: slots 6, 7 and 8 become 7, 8 and 9.
        v2[c + 1] = v1[c];
    }
}

}  // namespace

int vxIqmReader::ReadPosesV1() {
    poses.Clear();
    if (header.num_poses == 0 || header.ofs_poses == 0 || !SeekTo(header.ofs_poses)) {
        return 0;
    }
    poses.SetNum(static_cast<int>(header.num_poses));
    for (int p = 0; p < poses.Num(); p++) {
        vxIqmPose& pose = poses[p];
        int parent = -1;
        unsigned int mask = 0;
        file->ReadInt(parent);
        file->ReadUnsignedInt(mask);
        pose.parent = parent;
        pose.channelmask = mask;
        // The nine-channel records are read into temporaries because the pose's own arrays have
        // ten places; reading straight into them would put the scale one slot too low.
        float offsets[9] = {}, scales[9] = {};
        ReadFloatArray(file, offsets, 9);
        ReadFloatArray(file, scales, 9);
        WidenChannels(offsets, pose.channeloffset);
        WidenChannels(scales, pose.channelscale);
    }
    return poses.Num();
}

int vxIqmReader::ReadPosesV2() {
    poses.Clear();
    if (header.num_poses == 0 || header.ofs_poses == 0 || !SeekTo(header.ofs_poses)) {
        return 0;
    }
    poses.SetNum(static_cast<int>(header.num_poses));
    for (int p = 0; p < poses.Num(); p++) {
        vxIqmPose& pose = poses[p];
        int parent = -1;
        unsigned int mask = 0;
        file->ReadInt(parent);
        file->ReadUnsignedInt(mask);
        pose.parent = parent;
        pose.channelmask = mask;
        // All ten offsets come before all ten scales in the record, so the order of these two
        // reads is fixed by the file.
        ReadFloatArray(file, pose.channeloffset, 10);
        ReadFloatArray(file, pose.channelscale, 10);
    }
    return poses.Num();
}

int vxIqmReader::ReadFrames() {
    frames.Clear();
    // Without frame channels there is nothing to read and the frames bit stays unset. Parse does
    // not ask for that bit, so such a file can still load.
    if (header.num_framechannels == 0 || header.ofs_frames == 0 || header.num_frames == 0 ||
        !SeekTo(header.ofs_frames)) {
        return 0;
    }
    // The frames lie in one flat list, frame after frame. With 3 frames of 4 channels it has 12
    // values, and the last frame starts at index 8.
    frames.SetNum(static_cast<int>(static_cast<uint64_t>(header.num_frames) * header.num_framechannels));
    for (int i = 0; i < frames.Num(); i++) {
        unsigned short value = 0;
        file->ReadUnsignedShort(value);
        frames[i] = value;
    }
    return frames.Num();
}

// Splits the text block at its zero bytes into entries, each kept with the offset at which it
// starts, because the other records refer to a string by that offset. Returns the number of
// entries, or 0 when there is no text.
int vxIqmReader::ReadText() {
    if (header.num_text == 0) {
        return 0;
    }
    names.Clear();
    if (!SeekTo(header.ofs_text)) {
        return 0;
    }
    // One byte more than the block, so an unterminated last entry ends too.
    const int length = static_cast<int>(header.num_text);
    vxList<char> block;
    block.SetNum(length + 1);
    int numEntries = 1;
    for (int i = 0; i < length; i++) {
        char c = 0;
        file->ReadChar(c);
        block[i] = c;
        // A zero starts another entry only if bytes follow it, so the block's final terminator
        // adds no empty one. The three bytes zero, 'a', zero give two entries: an empty string at
        // offset 0 and "a" at offset 1.
        if (c == 0 && i + 1 < length) {
            numEntries++;
        }
    }
    block[length] = 0;
    // Counted first so the list is sized once.
    names.SetNum(numEntries);
    int start = 0;
    for (int entry = 0; entry < numEntries; entry++) {
        names[entry].offset = static_cast<uint32_t>(start);
        names[entry].text = &block[start];
        // Steps over the string and its zero. A block holding "ab" and "cd", each ended by a zero,
        // gives the offsets 0 and 3.
        start += names[entry].text.Length() + 1;
    }
    return names.Num();
}

// Finds the entry that starts exactly at the offset; one pointing into the middle of a string, or
// past the block, gives null. The pointer returned belongs to the names list, so it lasts only
// until the next Load or Clear.
const char* vxIqmReader::NameForNumber(uint32_t offset) const {
    // The entries' offsets ascend, so a binary search finds the one starting there.
    int low = 0, high = names.Num() - 1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        const uint32_t at = names[middle].offset;
        if (at == offset) {
            return names[middle].text.c_str();
        }
        if (at < offset) {
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return nullptr;
}

// Takes a position in the animation list, not a text offset. Null means either that the index is
// past the end or that the animation's name offset matches no entry, so callers have to test for
// it.
const char* vxIqmReader::AnimationName(uint32_t index) const {
    if (index >= static_cast<uint32_t>(anims.Num())) {
        return nullptr;
    }
    return NameForNumber(anims[static_cast<int>(index)].name);
}

// Prints what the reader holds in memory and reads nothing from the file, so it can be used after
// Parse has closed it. Before a load, or after a failed one, it shows a zeroed header and empty
// lists.
void vxIqmReader::Print() const {
    const vxIqmHeader& h = header;
    char magic[17];
    memcpy(magic, h.magic, 16);
    magic[16] = 0;
    Sys_Printf(
        "IQM Header: magic=%s, version=%u, filesize=%u, flags=%x, num_text=%u, ofs_text=%u, num_meshes=%u, "
        "ofs_meshes=%u, num_vertexarrays=%u, num_vertexes=%u, ofs_vertexarrays=%u, num_triangles=%u, "
        "ofs_triangles=%u, ofs_adjacency=%u, num_joints=%u, ofs_joints=%u, num_poses=%u, ofs_poses=%u, "
        "num_anims=%u, ofs_anims=%u, num_frames=%u, num_framechannels=%u, ofs_frames=%u, ofs_bounds=%u, "
        "num_comment=%u, ofs_comment=%u, num_extensions=%u, ofs_extensions=%u\n",
        magic, h.version, h.filesize, h.flags, h.num_text, h.ofs_text, h.num_meshes, h.ofs_meshes, h.num_vertexarrays,
        h.num_vertexes, h.ofs_vertexarrays, h.num_triangles, h.ofs_triangles, h.ofs_adjacency, h.num_joints,
        h.ofs_joints, h.num_poses, h.ofs_poses, h.num_anims, h.ofs_anims, h.num_frames, h.num_framechannels,
        h.ofs_frames, h.ofs_bounds, h.num_comment, h.ofs_comment, h.num_extensions, h.ofs_extensions);
    // Pairs each bit with the name printed for it; the loop below prints the names whose bit is
    // set in loaded.
    static const struct {
        uint32_t bit;
        const char* name;
    } parts[] = {
        {IQM_POSITION, "IQM_POSITION"},
        {IQM_TEXCOORD, "IQM_TEXCOORD"},
        {IQM_NORMAL, "IQM_NORMAL"},
        {IQM_TANGENT, "IQM_TANGENT"},
        {IQM_BLENDINDEXES, "IQM_BLENDINDEXES"},
        {IQM_BLENDWEIGHTS, "IQM_BLENDWEIGHTS"},
        {IQM_COLOR, "IQM_COLOR"},
        {IQM_CUSTOM, "IQM_CUSTOM"},
        {IQM_TRIANGLE, "IQM_TRIANGLE"},
        {IQM_MESH, "IQM_MESH"},
        {IQM_BOUNDS, "IQM_BOUNDS"},
        {IQM_JOINT, "IQM_JOINT"},
        {IQM_TEXT, "IQM_TEXT"},
        {IQM_ANIM, "IQM_ANIM"},
        {IQM_POSE, "IQM_POSE"},
    };
    for (const auto& part : parts) {
        if (loaded & part.bit) {
            Sys_Printf("%s\n", part.name);
        }
    }
    const char* const separator = "\n------------------------------------------------------\n";
    Sys_Printf("text num: %d\n", names.Num());
    for (int i = 0; i < names.Num(); i++) {
        // The offset is printed beside the text so that the bare name numbers in the mesh, joint
        // and animation lines further down can be looked up here.
        Sys_Printf("%d: %s, offset=%u   \n", i, names[i].text.c_str(), names[i].offset);
    }
    Sys_Printf("%s", separator);
    // The strings are passed to Sys_Printf as formats with a single int behind them, so an added
    // row must contain exactly one %d.
    const struct {
        const char* format;
        int count;
    } counts[] = {
        {"vertex num: %d\n", positions.Num()},
        {"texcoord num: %d\n", texCoords.Num()},
        {"normal num: %d\n", normals.Num()},
        {"color num: %d\n", colors.Num()},
        {"tangent num: %d\n", tangents.Num()},
        {"blend index num: %d\n", blendIndexes.Num()},
        {"blend weight num: %d\n", blendWeights.Num()},
        {"triangle num: %d\n", triangles.Num()},
    };
    for (const auto& c : counts) {
        Sys_Printf(c.format, c.count);
        Sys_Printf("%s", separator);
    }
    Sys_Printf("mesh num: %d\n", meshes.Num());
    for (int m = 0; m < meshes.Num(); m++) {
        const vxIqmMesh& mesh = meshes[m];
        // The pairs in brackets are the first index and the count, not the first and last index;
        // the animation lines print their frames the same way.
        Sys_Printf("%d: name=%u, material=%u, vertex=(%u, %u), triangle=(%u, %u)   \n", m, mesh.name, mesh.material,
                   mesh.firstVertex, mesh.numVertexes, mesh.firstTriangle, mesh.numTriangles);
    }
    Sys_Printf("%s", separator);
    Sys_Printf("bounds num: %d\n", bounds.Num());
    Sys_Printf("%s", separator);
    Sys_Printf("joint num: %d\n", joints.Num());
    for (int j = 0; j < joints.Num(); j++) {
        const vxIqmJoint& joint = joints[j];
        Sys_Printf(
            "%d: name=%u, parent=%d, translation=(%f, %f, %f), rotation=(%f, %f, %f, %f), scale=(%f, %f, %f)   \n", j,
            joint.name, joint.parent, joint.translate[0], joint.translate[1], joint.translate[2], joint.rotate[0],
            joint.rotate[1], joint.rotate[2], joint.rotate[3], joint.scale[0], joint.scale[1], joint.scale[2]);
    }
    Sys_Printf("%s", separator);
    Sys_Printf("animation num: %d\n", anims.Num());
    for (int a = 0; a < anims.Num(); a++) {
        const vxIqmAnim& anim = anims[a];
        Sys_Printf("%d: name=%u, frames=(%u, %u), framerate=%f, flags=0x%x   \n", a, anim.name, anim.firstFrame,
                   anim.numFrames, anim.framerate, anim.flags);
    }
    Sys_Printf("%s", separator);
}
