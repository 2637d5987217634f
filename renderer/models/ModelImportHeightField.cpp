// The "flt" height field: a headerless square grid of big-endian float heights, turned into
// one grid surface trimmed to the samples above 1.0, with a grey-scale TGA preview beside it.
#include <cmath>
#include <cstring>

#include "core/math/Math.h"
#include "framework/Common.h"
#include "framework/files/FileSystem.h"
#include "renderer/images/ImageWrite.h"
#include "renderer/models/ModelLocal.h"
#include "renderer/shadows/TriSurf.h"
#include "renderer/world/RenderCommon.h"
#include "renderer/world/RenderSystemLocal.h"

namespace {

// Marks a hole in the data. The loader turns it into 0.0, which lies below GROUND_LEVEL, so a hole
// never widens the trimmed area.
const float MISSING_SAMPLE = -9999.0f;
// Compared strictly: a sample of exactly 1.0 still counts as ground.
const float GROUND_LEVEL = 1.0f;

// The rectangle of the w x w grid whose samples rise above the ground; false when none does.
struct heightFieldTrim_t {
    // Inclusive sample indexes, not cells: columns 3 to 7 are five samples but four cells. They
    // are meaningful only after TrimHeightField returned true.
    int firstCol, lastCol, firstRow, lastRow;
};

// Samples lie row by row, so a column is read in strides of w.
bool ColumnRises(const float* samples, int w, int col) {
    for (int row = 0; row < w; row++) {
        if (samples[row * w + col] > GROUND_LEVEL) {
            return true;
        }
    }
    return false;
}

bool RowRises(const float* samples, int w, int row) {
    for (int col = 0; col < w; col++) {
        if (samples[row * w + col] > GROUND_LEVEL) {
            return true;
        }
    }
    return false;
}

// Walks inwards from each of the four edges until it meets a column or row with a rising sample.
bool TrimHeightField(const float* samples, int w, heightFieldTrim_t* trim) {
    trim->firstCol = 0;
    while (trim->firstCol < w && !ColumnRises(samples, w, trim->firstCol)) {
        trim->firstCol++;
    }
    // This is the one search that can fail. A rising column holds a sample whose row rises too, so
    // the three searches below are sure to stop on a valid index.
    if (trim->firstCol == w) {
        return false;
    }
    trim->lastCol = w - 1;
    while (trim->lastCol > 0 && !ColumnRises(samples, w, trim->lastCol)) {
        trim->lastCol--;
    }
    trim->firstRow = 0;
    while (trim->firstRow < w && !RowRises(samples, w, trim->firstRow)) {
        trim->firstRow++;
    }
    trim->lastRow = w - 1;
    while (trim->lastRow > 0 && !RowRises(samples, w, trim->lastRow)) {
        trim->lastRow--;
    }
    return true;
}

// Grey levels from the lowest sample (black) to the highest (white); a flat field is black.
void WriteHeightFieldPreview(const vxStr& modelName, const float* samples, int numSamples, int w, float minimum,
                             float maximum) {
    byte* pixels = static_cast<byte*>(R_StaticAlloc(numSamples * 4));
    const float range = maximum - minimum;
    // With a minimum of 10 and a maximum of 265 the scale is 1, and a sample of 110 becomes grey
    // 100. The zero case avoids a division by zero.
    const float scale = range > 0.0f ? 255.0f / range : 0.0f;
    for (int i = 0; i < numSamples; i++) {
        int value = vxMath::FloatToIntSat((samples[i] - minimum) * scale);
        // Clamped before narrowing, because 256 would wrap to 0 as a byte and turn the brightest
        // samples black.
        value = value < 0 ? 0 : (value > 255 ? 255 : value);
        pixels[i * 4 + 0] = static_cast<byte>(value);
        pixels[i * 4 + 1] = static_cast<byte>(value);
        pixels[i * 4 + 2] = static_cast<byte>(value);
        pixels[i * 4 + 3] = 255;
    }
    vxStr previewName = modelName;
    // The text from the last dot on is replaced, so hills.flt gives hills.tga; a name without a
    // dot just gains the ending.
    const char* dot = strrchr(previewName.c_str(), '.');
    if (dot) {
        previewName.Truncate(static_cast<int>(dot - previewName.c_str()));
    }
    previewName += ".tga";
    R_WriteTGA(previewName.c_str(), pixels, w, w, false);
    R_StaticFree(pixels);
}

}  // namespace

// Decodes the file in place, writes the preview, trims the grid and builds a surface from what is
// left. The failure paths release the file buffer and return false before a surface is added.
bool vxRenderModelStatic::LoadHeightFieldModel(const char* fileName) {
    void* buffer = nullptr;
    // The time stamp lets a reload tell whether the file changed.
    const int size = fileSystem->ReadFile(fileName, &buffer, &timestamp);
    if (size < 1 || !buffer) {
        if (buffer) {
            fileSystem->FreeFile(buffer);
        }
        return false;
    }
    const int numSamples = size / 4;
    // The side is rounded down: 4100 bytes are 1025 samples and give a w of 32, so the last sample
    // stays outside the grid.
    const int w = static_cast<int>(std::sqrt(static_cast<float>(size) * 0.25f));
    // The side comes from a float square root, which can round up for a large file; the w * w test
    // keeps the grid from reading past the buffer.
    if (numSamples < 1 || w < 1 || w * w > numSamples) {
        common->Warning("height field '%s' is too short: %i bytes", fileName, size);
        fileSystem->FreeFile(buffer);
        return false;
    }

    // Both pointers view the same memory. Sample i overwrites just the four bytes it was assembled
    // from, so no unread data is lost.
    float* samples = static_cast<float*>(buffer);
    const byte* bytes = static_cast<const byte*>(buffer);
    float minimum = 9999999.0f;
    float maximum = -9999999.0f;
    for (int i = 0; i < numSamples; i++) {
        // Assembled from the bytes, so the host's byte order does not matter.
        const byte* b = bytes + i * 4;
        const uint32_t bits = (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
                              (static_cast<uint32_t>(b[2]) << 8) | static_cast<uint32_t>(b[3]);
        float sample;
        memcpy(&sample, &bits, sizeof(sample));
        // Replaced before the minimum is taken; otherwise one hole would stretch the preview's
        // grey range down to -9999.
        if (sample == MISSING_SAMPLE) {
            sample = 0.0f;
        }
        if (!std::isfinite(sample)) {
            common->Warning("height field '%s' has a sample that is not finite (sample %i)", fileName, i);
            fileSystem->FreeFile(buffer);
            return false;
        }
        samples[i] = sample;
        minimum = sample < minimum ? sample : minimum;
        maximum = sample > maximum ? sample : maximum;
    }
    // Written before the trim test, so a field rejected for being all ground still gets its
    // picture.
    WriteHeightFieldPreview(name, samples, numSamples, w, minimum, maximum);

    heightFieldTrim_t trim;
    // A single rising column or row encloses no cell, and it would make cols or rows zero, which
    // the texture coordinates divide by.
    if (!TrimHeightField(samples, w, &trim) || trim.lastCol <= trim.firstCol || trim.lastRow <= trim.firstRow) {
        common->Warning("height field '%s' has no area above the ground", fileName);
        fileSystem->FreeFile(buffer);
        return false;
    }
    // Counts of cells from here on: columns 3 to 7 and rows 2 to 5 give 4 by 3 cells, hence 20
    // vertices and 72 indexes.
    const int cols = trim.lastCol - trim.firstCol;
    const int rows = trim.lastRow - trim.firstRow;

    triSurf_t* tri = AllocSurfaceTriangles((cols + 1) * (rows + 1), cols * rows * 6);
    // Only the bounds are made: the grid needs no welding or clean-up.
    partialLoad = true;
    for (int i = 0; i <= rows; i++) {
        for (int j = 0; j <= cols; j++) {
            vxDrawVert& v = tri->verts[i * (cols + 1) + j];
            memset(&v, 0, sizeof(v));
            // The first trimmed sample becomes the origin. Samples are 10 units apart, rows run
            // towards negative y, and the height is used unscaled.
            v.position.x = 10.0f * static_cast<float>(j);
            v.position.y = -10.0f * static_cast<float>(i);
            v.position.z = samples[(trim.firstRow + i) * w + trim.firstCol + j];
            v.texCoord.x = static_cast<float>(j) / static_cast<float>(cols);
            v.texCoord.y = 1.0f - static_cast<float>(i) / static_cast<float>(rows);
        }
    }
    int32_t* indexes = tri->indexes;
    for (int i = 0; i < rows; i++) {
        for (int j = 0; j < cols; j++) {
            // The next row starts cols + 1 vertices later. With cols of 4 the first cell gives 0,
            // 1, 6 and 0, 6, 5, both clockwise seen from above.
            const int v = i * (cols + 1) + j;
            *indexes++ = v;
            *indexes++ = v + 1;
            *indexes++ = v + cols + 2;
            *indexes++ = v;
            *indexes++ = v + cols + 2;
            *indexes++ = v + cols + 1;
        }
    }
    tri->numVerts = (cols + 1) * (rows + 1);
    tri->numIndexes = cols * rows * 6;
    fileSystem->FreeFile(buffer);

    modelSurface_t surf;
    surf.identifier = 0;
    surf.material = tr.defaultMaterial;
    surf.geometry = tri;
    AddSurface(surf);
    return true;
}
