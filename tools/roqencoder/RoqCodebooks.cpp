// The frame's codebooks: 4x4 entries trained on the worst 8x8 cels, 2x2 entries on the 4x4
// book's quarters, both by merging the closest training vectors down to 256; their file
// form (YUV bytes and 2x2 numbers), the working books rebuilt from it, and the cache file
// that lets a later run skip the training.
#include <cmath>
#include <cstring>

#include "framework/Common.h"
#include "framework/System.h"
#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "session/Session.h"
#include "tools/roqencoder/RoqCodec.h"
#include "tools/roqencoder/RoqEncoder.h"

namespace {

const float TRAINING_ERROR = 12.0f;

byte ToByte(double value) {
    if (value < 0.0) {
        return 0;
    }
    return static_cast<byte>(value > 255.0 ? 255 : static_cast<int>(value));
}

double Clamp255(double value) { return value < 0.0 ? 0.0 : (value > 255.0 ? 255.0 : value); }

// The window of the windowed merge scan for the vectors still alive.
int WindowFor(int remaining, int count) {
    if (remaining > 8192) {
        return 32;
    }
    if (remaining > 4096) {
        return 64;
    }
    if (remaining > 2048) {
        return 128;
    }
    if (remaining > 1024) {
        return 256;
    }
    if (remaining > 512) {
        return 512;
    }
    return count;
}

// The U or V byte of a chroma sum over four pixels.
byte ChromaByte(double c) {
    if (c < -514.0) {
        return 0;
    }
    if (c > 506.0) {
        return 255;
    }
    return static_cast<byte>(static_cast<int>(c * 0.25 + 128.5));
}

}  // namespace

int vxRoqCodec::NearestEntry(const byte* vector, int dim, const double* book) {
    double best = 1e30;
    int bestEntry = -1;
    for (int entry = 0; entry < ROQ_BOOK_ENTRIES; entry++) {
        const double* e = book + entry * dim;
        double sum = 0.0;
        for (int i = 0; i < dim && sum < best; i++) {
            const double d = e[i] - vector[i];
            sum += d * d;
        }
        if (sum < best) {
            best = sum;
            bestEntry = entry;
        }
    }
    return bestEntry;
}

// The record pair of one scan over the alive vectors; the candidate list gets the best pair
// after every row. Returns false when no pair is left.
int vxRoqCodec::PairDistanceScan(int count, int dim, const byte* vectors, const float* weights, bool windowed,
                                 int remaining, int& bestI, int& bestJ) {
    candidates.clear();
    float best = 1e30f;
    bestI = bestJ = -1;
    const int window = windowed ? WindowFor(remaining, count) : count;
    const int pixels = dim / 3;
    // The alive vectors in index order, so that rows and windows skip the dead ones at once.
    aliveList.clear();
    for (int i = 0; i < count; i++) {
        if (alive[static_cast<size_t>(i)]) {
            aliveList.push_back(i);
        }
    }
    const int alives = static_cast<int>(aliveList.size());
    for (int a = 0; a < alives; a++) {
        const int i = aliveList[static_cast<size_t>(a)];
        if (i == count - 1) {
            break;
        }
        const byte* first = vectors + static_cast<size_t>(i) * dim;
        const long long end = static_cast<long long>(i) + window;
        const int last = end < count ? static_cast<int>(end) : count;
        for (int b = a + 1; b < alives; b++) {
            const int j = aliveList[static_cast<size_t>(b)];
            if (j >= last) {
                break;
            }
            const float weight = weights[i] * weights[j];
            const byte* second = vectors + static_cast<size_t>(j) * dim;
            // The partial sum times the weight only grows: past the best it cannot win.
            float sum = 0.0f;
            for (int p = 0; p < pixels && sum * weight <= best; p++) {
                const int dr = first[p * 3] - second[p * 3];
                const int dg = first[p * 3 + 1] - second[p * 3 + 1];
                const int db = first[p * 3 + 2] - second[p * 3 + 2];
                sum += std::sqrt(static_cast<float>(dr * dr + dg * dg + db * db));
            }
            const float distance = sum * weight;
            if (distance < best) {
                best = distance;
                bestI = i;
                bestJ = j;
            }
        }
        if (bestI >= 0) {
            candidates.push_back({bestI, bestJ, best});
        }
    }
    return bestI >= 0;
}

void vxRoqCodec::QuantizeVectors(int count, int dim, const byte* vectors, float* weights, double* book, bool windowed) {
    const unsigned int start = Sys_Milliseconds();
    if (count <= ROQ_BOOK_ENTRIES) {
        for (int k = 0; k < count; k++) {
            for (int i = 0; i < dim; i++) {
                book[k * dim + i] = vectors[static_cast<size_t>(k) * dim + i];
            }
        }
        return;
    }
    alive.assign(static_cast<size_t>(count), true);
    int remaining = count;
    for (int i = 0; i < count; i++) {
        if (!alive[static_cast<size_t>(i)]) {
            continue;
        }
        const byte* a = vectors + static_cast<size_t>(i) * dim;
        for (int j = i + 1; j < count; j++) {
            if (alive[static_cast<size_t>(j)] && memcmp(a, vectors + static_cast<size_t>(j) * dim, dim) == 0) {
                alive[static_cast<size_t>(j)] = false;
                weights[i] += weights[j];
                remaining--;
            }
        }
    }
    common->Printf("VQ: has %d entries to process\n", remaining);

    int pairI = -1;
    int pairJ = -1;
    if (remaining > ROQ_BOOK_ENTRIES) {
        PairDistanceScan(count, dim, vectors, weights, windowed, remaining, pairI, pairJ);
    }
    bool fresh = true;
    while (remaining > ROQ_BOOK_ENTRIES) {
        if (!fresh) {
            pairI = -1;
            if (windowed) {
                float best = 0.0f;
                for (const candidate_t& c : candidates) {
                    if (alive[static_cast<size_t>(c.i)] && alive[static_cast<size_t>(c.j)] &&
                        (pairI < 0 || c.distance < best)) {
                        best = c.distance;
                        pairI = c.i;
                        pairJ = c.j;
                    }
                }
            }
            if (pairI < 0) {
                PairDistanceScan(count, dim, vectors, weights, windowed, remaining, pairI, pairJ);
            }
        }
        fresh = false;
        if (pairI < 0) {
            break;
        }
        alive[static_cast<size_t>(pairI)] = false;
        weights[pairJ] += weights[pairI];
        remaining--;
        if (remaining % 512 == 0) {
            common->Printf("VQ: has %d entries to process\n", remaining);
            if (session) {
                session->UpdateScreen(true);
            }
        }
    }

    int entry = 0;
    int first = -1;
    int last = -1;
    for (int i = 0; i < count && entry < ROQ_BOOK_ENTRIES; i++) {
        if (!alive[static_cast<size_t>(i)]) {
            continue;
        }
        for (int k = 0; k < dim; k++) {
            book[entry * dim + k] = vectors[static_cast<size_t>(i) * dim + k];
        }
        if (entry == 0) {
            first = i;
        }
        last = i;
        entry++;
    }
    common->Printf("First vq = %d\n ", first);
    common->Printf("last vq = %d\n", last);
    common->Printf("VQ took %i msec\n", static_cast<int>(Sys_Milliseconds() - start));
}

void vxRoqCodec::MakeFileForm(byte* fileForm) const {
    for (int e = 0; e < ROQ_BOOK_ENTRIES; e++) {
        const double* entry = book2 + e * dim2;
        byte* out = fileForm + e * 6;
        double rs = 0.0;
        double gs = 0.0;
        double bs = 0.0;
        for (int p = 0; p < 4; p++) {
            const double r = entry[p * 3];
            const double g = entry[p * 3 + 1];
            const double b = entry[p * 3 + 2];
            const double y = 0.299 * r + 0.587 * g + 0.114 * b;
            out[p] = y < -0.5 ? 0 : static_cast<byte>(static_cast<int>(y + 0.5 < 255.0 ? y + 0.5 : 255.0));
            rs += r;
            gs += g;
            bs += b;
        }
        out[4] = ChromaByte(-0.16874 * rs - 0.33126 * gs + 0.5 * bs);
        out[5] = ChromaByte(0.5 * rs - 0.41869 * gs - 0.08131 * bs);
    }
    byte* entries4 = fileForm + ROQ_BOOK_ENTRIES * 6;
    for (int e = 0; e < ROQ_BOOK_ENTRIES; e++) {
        const double* entry = book4 + e * dim4;
        for (int q = 0; q < 4; q++) {
            byte quarter[12];
            for (int p = 0; p < 4; p++) {
                const int c = (q & 1) * 2 + (p & 1);
                const int r = (q >> 1) * 2 + (p >> 1);
                for (int k = 0; k < 3; k++) {
                    quarter[p * 3 + k] = ToByte(entry[(r * 4 + c) * 3 + k] + 0.5);
                }
            }
            const int nearest = NearestEntry(quarter, 12, book2);
            entries4[e * 4 + q] = static_cast<byte>(nearest < 0 ? 0 : nearest);
        }
    }
}

void vxRoqCodec::RebuildBooks(const byte* fileForm) {
    for (int e = 0; e < ROQ_BOOK_ENTRIES; e++) {
        const byte* in = fileForm + e * 6;
        const double u = in[4] - 128.0;
        const double v = in[5] - 128.0;
        double* entry = book2 + e * dim2;
        for (int p = 0; p < 4; p++) {
            const double y = in[p];
            entry[p * 3] = Clamp255(y + 1.402 * v);
            entry[p * 3 + 1] = Clamp255(y - (0.34414 * u + 0.71414 * v));
            entry[p * 3 + 2] = Clamp255(y + 1.772 * u);
        }
    }
    const byte* entries4 = fileForm + ROQ_BOOK_ENTRIES * 6;
    for (int e = 0; e < ROQ_BOOK_ENTRIES; e++) {
        double* entry = book4 + e * dim4;
        for (int q = 0; q < 4; q++) {
            const double* quarter = book2 + entries4[e * 4 + q] * dim2;
            for (int p = 0; p < 4; p++) {
                const int c = (q & 1) * 2 + (p & 1);
                const int r = (q >> 1) * 2 + (p >> 1);
                for (int k = 0; k < 3; k++) {
                    entry[(r * 4 + c) * 3 + k] = quarter[p * 3 + k];
                }
            }
        }
    }
}

// The cache file's 2560 bytes, when it is there whole and not older than its picture.
static bool ReadCachedBook(const char* cacheName, int pictureTime, byte* fileForm) {
    vxFile* file = fileSystem->OpenFileReadDefault(cacheName);
    bool ok = false;
    if (file) {
        const bool fresh = pictureTime <= 0 || file->Timestamp() >= pictureTime;
        ok = fresh && file->Read(fileForm, ROQ_BOOK_BYTES) == ROQ_BOOK_BYTES;
        fileSystem->CloseFile(file);
    }
    return ok;
}

void vxRoqCodec::MakeCodebooks() {
    byte fileForm[4096] = {};
    vxStr cacheName;
    vxStr::Format(cacheName, "%s.cb", roqEncoder->CurrentFile());
    common->Printf("trying %s\n", cacheName.c_str());
    if (!ReadCachedBook(cacheName.c_str(), image->Timestamp(), fileForm)) {
        common->Printf("failed....\n");
        common->Printf("segment: making %s\n", cacheName.c_str());
        memset(book2, 0, sizeof(book2));
        memset(book4, 0, sizeof(book4));

        std::vector<byte> vectors;
        std::vector<float> weights;
        byte block[4 * 4 * 4];
        for (const vxRoqQuadCel& cel : cels) {
            if (cel.size != 8 || cel.rmse < TRAINING_ERROR) {
                continue;
            }
            const float weight = cel.rmse == 9999.0f ? 1.0f : cel.rmse;
            for (int q = 0; q < 4; q++) {
                GetBlock(block, 4, cel.x + (q & 1) * 4, cel.y + (q >> 1) * 4, *image);
                for (int p = 0; p < 16; p++) {
                    vectors.insert(vectors.end(), block + p * 4, block + p * 4 + 3);
                }
                weights.push_back(weight);
            }
        }
        const int count4 = static_cast<int>(weights.size());
        common->Printf("segment: %d 4x4 cels to vq\n", count4);
        QuantizeVectors(count4, dim4, vectors.data(), weights.data(), book4, true);

        vectors.clear();
        for (int e = 0; e < ROQ_BOOK_ENTRIES; e++) {
            const double* entry = book4 + e * dim4;
            for (int q = 0; q < 4; q++) {
                for (int p = 0; p < 4; p++) {
                    const int c = (q & 1) * 2 + (p & 1);
                    const int r = (q >> 1) * 2 + (p >> 1);
                    for (int k = 0; k < 3; k++) {
                        vectors.push_back(ToByte(entry[(r * 4 + c) * 3 + k]));
                    }
                }
            }
        }
        weights.assign(ROQ_BOOK_ENTRIES * 4, 1.0f);
        common->Printf("segment: %d 2x2 cels to vq\n", ROQ_BOOK_ENTRIES * 4);
        QuantizeVectors(ROQ_BOOK_ENTRIES * 4, dim2, vectors.data(), weights.data(), book2, false);

        MakeFileForm(fileForm);
        vxFile* file = fileSystem->OpenFileWrite(cacheName.c_str(), "fs_savepath");
        if (file) {
            common->Printf("made up %d entries\n", ROQ_BOOK_BYTES);
            file->Write(fileForm, ROQ_BOOK_BYTES);
            fileSystem->CloseFile(file);
            common->Printf("finished write\n");
        }
    }
    RebuildBooks(fileForm);
    roqEncoder->StoreCodebook(fileForm);
}
