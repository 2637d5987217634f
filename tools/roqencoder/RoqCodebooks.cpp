// The frame's codebooks: 4x4 entries trained on the worst 8x8 cels, 2x2 entries on the 4x4
// book's quarters, both by merging the closest clusters into their weighted means down to 256
// and then moving every entry to the mean of the vectors nearest to it; their file
// form (YUV bytes and 2x2 numbers), the working books rebuilt from it, and the cache file
// that lets a later run skip the training.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/math/CRC32.h"
#include "framework/Common.h"
#include "framework/System.h"
#include "framework/files/File.h"
#include "framework/files/FileSystem.h"
#include "session/Session.h"
#include "tools/roqencoder/RoqCodec.h"
#include "tools/roqencoder/RoqEncoder.h"

namespace {

const float TRAINING_ERROR = 12.0f;
// Alive neighbours on each side, in the order along the main axis, that a cluster's closest
// partner is looked for among while merging a large set.
const int MERGE_WINDOW = 24;
// Nearest-entry passes over the training set once the merges are done.
const int REFINE_PASSES = 6;

byte ToByte(double value) {
    if (value < 0.0) {
        return 0;
    }
    return static_cast<byte>(value > 255.0 ? 255 : static_cast<int>(value));
}

double Clamp255(double value) { return value < 0.0 ? 0.0 : (value > 255.0 ? 255.0 : value); }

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

// Squared distance of two float vectors; stops once it passes bound (the result is then only
// known to be larger). Dimensions are multiples of 12.
float Distance2(const float* a, const float* b, int dim, float bound) {
    float sum = 0.0f;
    for (int i = 0; i < dim; i += 12) {
        float part[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        for (int k = 0; k < 12; k += 4) {
            for (int l = 0; l < 4; l++) {
                const float d = a[i + k + l] - b[i + k + l];
                part[l] += d * d;
            }
        }
        sum += (part[0] + part[1]) + (part[2] + part[3]);
        if (sum > bound) {
            return sum;
        }
    }
    return sum;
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

// Duplicates die and give their weight to the first of their kind. Sorting by content keeps
// this n log n; the survivors are the lowest indexes, as a pairwise scan would leave them.
int vxRoqCodec::KillDuplicates(int count, int dim, const byte* vectors, float* weights) {
    order.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; i++) {
        order[static_cast<size_t>(i)] = i;
    }
    std::sort(order.begin(), order.end(), [vectors, dim](int a, int b) {
        const int c = memcmp(vectors + static_cast<size_t>(a) * dim, vectors + static_cast<size_t>(b) * dim, dim);
        return c != 0 ? c < 0 : a < b;
    });
    alive.assign(static_cast<size_t>(count), 1);
    int remaining = count;
    for (int k = 1; k < count; k++) {
        const int first = order[static_cast<size_t>(k - 1)];
        const int i = order[static_cast<size_t>(k)];
        if (memcmp(vectors + static_cast<size_t>(first) * dim, vectors + static_cast<size_t>(i) * dim, dim) == 0) {
            // Runs are in index order: carry the run's first member along.
            order[static_cast<size_t>(k)] = first;
            alive[static_cast<size_t>(i)] = 0;
            weights[first] += weights[i];
            remaining--;
        }
    }
    return remaining;
}

// The unit direction along which the weighted set spreads most (a few power steps from the
// grey axis); clusters are ordered along it for the merge window and the nearest-entry search.
void vxRoqCodec::MainAxis(int count, int dim, const float* points, const float* pointWeights) {
    axis.assign(static_cast<size_t>(dim), 1.0f / std::sqrt(static_cast<float>(dim)));
    std::vector<double> mean(static_cast<size_t>(dim), 0.0);
    double total = 0.0;
    for (int p = 0; p < count; p++) {
        for (int k = 0; k < dim; k++) {
            mean[static_cast<size_t>(k)] += pointWeights[p] * points[static_cast<size_t>(p) * dim + k];
        }
        total += pointWeights[p];
    }
    for (double& m : mean) {
        m /= total > 0.0 ? total : 1.0;
    }
    std::vector<double> next(static_cast<size_t>(dim));
    for (int step = 0; step < 6; step++) {
        std::fill(next.begin(), next.end(), 0.0);
        for (int p = 0; p < count; p++) {
            const float* x = points + static_cast<size_t>(p) * dim;
            double along = 0.0;
            for (int k = 0; k < dim; k++) {
                along += (x[k] - mean[static_cast<size_t>(k)]) * axis[static_cast<size_t>(k)];
            }
            along *= pointWeights[p];
            for (int k = 0; k < dim; k++) {
                next[static_cast<size_t>(k)] += along * (x[k] - mean[static_cast<size_t>(k)]);
            }
        }
        double length = 0.0;
        for (double v : next) {
            length += v * v;
        }
        length = std::sqrt(length);
        if (length <= 0.0) {
            return;
        }
        for (int k = 0; k < dim; k++) {
            axis[static_cast<size_t>(k)] = static_cast<float>(next[static_cast<size_t>(k)] / length);
        }
    }
}

float vxRoqCodec::AlongAxis(const float* x, int dim) const {
    float along = 0.0f;
    for (int k = 0; k < dim; k++) {
        along += x[k] * axis[static_cast<size_t>(k)];
    }
    return along;
}

// The cost of merging two clusters: how much the weighted squared error grows.
float vxRoqCodec::MergeCost(int a, int b, int dim, float bound) const {
    const float wa = clusterWeights[static_cast<size_t>(a)];
    const float wb = clusterWeights[static_cast<size_t>(b)];
    const float factor = wa * wb / (wa + wb);
    const float d = Distance2(&centroids[static_cast<size_t>(a) * dim], &centroids[static_cast<size_t>(b) * dim], dim,
                              bound / factor);
    return d * factor;
}

// The closest partner of cluster c among window alive neighbours on each side.
void vxRoqCodec::FindPartner(int c, int dim, int window) {
    float best = 1e30f;
    int partner = -1;
    for (int side = 0; side < 2; side++) {
        const std::vector<int>& link = side == 0 ? nextAlive : previousAlive;
        int steps = 0;
        for (int o = link[static_cast<size_t>(c)]; o >= 0 && steps < window;
             o = link[static_cast<size_t>(o)], steps++) {
            const float cost = MergeCost(c, o, dim, best);
            if (cost < best) {
                best = cost;
                partner = o;
            }
        }
    }
    partners[static_cast<size_t>(c)] = partner;
    partnerCosts[static_cast<size_t>(c)] = best;
}

// Merges the closest pair of clusters until 256 are left. A merged pair becomes its weighted
// mean. Each cluster keeps its closest partner among its neighbours along the main axis, so a
// merge only looks again at the clusters around the pair.
void vxRoqCodec::MergeClusters(int dim, int window, int& remaining) {
    const int count = static_cast<int>(clusterWeights.size());
    previousAlive.resize(static_cast<size_t>(count));
    nextAlive.resize(static_cast<size_t>(count));
    for (int c = 0; c < count; c++) {
        previousAlive[static_cast<size_t>(c)] = c - 1;
        nextAlive[static_cast<size_t>(c)] = c + 1 < count ? c + 1 : -1;
    }
    partners.assign(static_cast<size_t>(count), -1);
    partnerCosts.assign(static_cast<size_t>(count), 1e30f);
    for (int c = 0; c < count; c++) {
        FindPartner(c, dim, window);
    }
    while (remaining > ROQ_BOOK_ENTRIES) {
        int first = -1;
        for (int c = 0; c < count; c++) {
            if (clusterAlive[static_cast<size_t>(c)] && partners[static_cast<size_t>(c)] >= 0 &&
                (first < 0 || partnerCosts[static_cast<size_t>(c)] < partnerCosts[static_cast<size_t>(first)])) {
                first = c;
            }
        }
        if (first < 0) {
            break;
        }
        const int second = partners[static_cast<size_t>(first)];
        // The later vector of the set survives, the earlier dies.
        const int survivor =
            clusterSource[static_cast<size_t>(first)] > clusterSource[static_cast<size_t>(second)] ? first : second;
        const int dead = survivor == first ? second : first;
        float* s = &centroids[static_cast<size_t>(survivor) * dim];
        const float* d = &centroids[static_cast<size_t>(dead) * dim];
        const float ws = clusterWeights[static_cast<size_t>(survivor)];
        const float wd = clusterWeights[static_cast<size_t>(dead)];
        for (int k = 0; k < dim; k++) {
            s[k] = (s[k] * ws + d[k] * wd) / (ws + wd);
        }
        clusterWeights[static_cast<size_t>(survivor)] = ws + wd;
        clusterAlive[static_cast<size_t>(dead)] = 0;
        const int before = previousAlive[static_cast<size_t>(dead)];
        const int after = nextAlive[static_cast<size_t>(dead)];
        if (before >= 0) {
            nextAlive[static_cast<size_t>(before)] = after;
        }
        if (after >= 0) {
            previousAlive[static_cast<size_t>(after)] = before;
        }
        remaining--;
        if (remaining % 512 == 0) {
            common->Printf("VQ: has %d entries to process\n", remaining);
            if (session) {
                session->UpdateScreen(true);
            }
        }

        FindPartner(survivor, dim, window);
        // Only clusters near the pair can have had either as partner or be closer to the new mean.
        const int starts[3] = {survivor, before, after};
        for (int start : starts) {
            if (start < 0) {
                continue;
            }
            for (int side = 0; side < 2; side++) {
                const std::vector<int>& link = side == 0 ? nextAlive : previousAlive;
                int steps = 0;
                for (int o = start; o >= 0 && steps <= window; o = link[static_cast<size_t>(o)], steps++) {
                    if (o == survivor) {
                        continue;
                    }
                    const int partner = partners[static_cast<size_t>(o)];
                    if (partner == dead || partner == survivor) {
                        FindPartner(o, dim, window);
                    } else if (start == survivor) {
                        const float cost = MergeCost(o, survivor, dim, partnerCosts[static_cast<size_t>(o)]);
                        if (cost < partnerCosts[static_cast<size_t>(o)]) {
                            partners[static_cast<size_t>(o)] = survivor;
                            partnerCosts[static_cast<size_t>(o)] = cost;
                        }
                    }
                }
            }
        }
    }
}

// The entry nearest to x: entries are searched outward from x's place along the main axis,
// a side ending where the distance along the axis alone passes the best. start is tried first.
int vxRoqCodec::NearestCentroid(const float* x, int dim, int entries, int start) const {
    int best = start;
    float bestDistance = start >= 0 ? Distance2(x, &refined[static_cast<size_t>(start) * dim], dim, 1e30f) : 1e30f;
    const float along = AlongAxis(x, dim);
    const int middle = static_cast<int>(std::lower_bound(entryAlong.begin(), entryAlong.begin() + entries, along) -
                                        entryAlong.begin());
    for (int side = 0; side < 2; side++) {
        for (int e = side == 0 ? middle : middle - 1; e >= 0 && e < entries; e += side == 0 ? 1 : -1) {
            const float gap = entryAlong[static_cast<size_t>(e)] - along;
            if (gap * gap > bestDistance) {
                break;
            }
            if (e == start) {
                continue;
            }
            const float d = Distance2(x, &refined[static_cast<size_t>(e) * dim], dim, bestDistance);
            if (d < bestDistance) {
                bestDistance = d;
                best = e;
            }
        }
    }
    return best;
}

// Nearest-entry passes: every training vector goes to its nearest entry, and every entry
// moves to the weighted mean of its vectors, until nothing moves or the passes run out.
void vxRoqCodec::RefineEntries(int dim, int entries) {
    const int count = static_cast<int>(pointWeights.size());
    assignment.assign(static_cast<size_t>(count), -1);
    std::vector<double> sums(static_cast<size_t>(entries) * dim);
    std::vector<double> totals(static_cast<size_t>(entries));
    std::vector<int> byAxis(static_cast<size_t>(entries));
    std::vector<float> sorted(static_cast<size_t>(entries) * dim);
    for (int pass = 0; pass < REFINE_PASSES; pass++) {
        // The entries in axis order for the search.
        for (int e = 0; e < entries; e++) {
            byAxis[static_cast<size_t>(e)] = e;
        }
        std::vector<float> along(static_cast<size_t>(entries));
        for (int e = 0; e < entries; e++) {
            along[static_cast<size_t>(e)] = AlongAxis(&refined[static_cast<size_t>(e) * dim], dim);
        }
        std::sort(byAxis.begin(), byAxis.end(), [&along](int a, int b) {
            return along[static_cast<size_t>(a)] != along[static_cast<size_t>(b)]
                       ? along[static_cast<size_t>(a)] < along[static_cast<size_t>(b)]
                       : a < b;
        });
        std::vector<int> placeOf(static_cast<size_t>(entries));
        for (int k = 0; k < entries; k++) {
            const int e = byAxis[static_cast<size_t>(k)];
            placeOf[static_cast<size_t>(e)] = k;
            entryAlong[static_cast<size_t>(k)] = along[static_cast<size_t>(e)];
            memcpy(&sorted[static_cast<size_t>(k) * dim], &refined[static_cast<size_t>(e) * dim],
                   sizeof(float) * static_cast<size_t>(dim));
        }
        refined.swap(sorted);
        bool moved = false;
        std::fill(sums.begin(), sums.end(), 0.0);
        std::fill(totals.begin(), totals.end(), 0.0);
        for (int p = 0; p < count; p++) {
            const float* x = &points[static_cast<size_t>(p) * dim];
            const int old = assignment[static_cast<size_t>(p)];
            const int start = old >= 0 ? placeOf[static_cast<size_t>(old)] : -1;
            const int place = NearestCentroid(x, dim, entries, start);
            const int entry = byAxis[static_cast<size_t>(place)];
            moved = moved || entry != old;
            assignment[static_cast<size_t>(p)] = entry;
            const float w = pointWeights[static_cast<size_t>(p)];
            double* sum = &sums[static_cast<size_t>(entry) * dim];
            for (int k = 0; k < dim; k++) {
                sum[k] += static_cast<double>(w) * x[k];
            }
            totals[static_cast<size_t>(entry)] += w;
        }
        // Back to entry order; an entry that lost all its vectors stays where it was.
        for (int k = 0; k < entries; k++) {
            memcpy(&sorted[static_cast<size_t>(byAxis[static_cast<size_t>(k)]) * dim],
                   &refined[static_cast<size_t>(k) * dim], sizeof(float) * static_cast<size_t>(dim));
        }
        refined.swap(sorted);
        if (!moved) {
            break;
        }
        for (int e = 0; e < entries; e++) {
            const double total = totals[static_cast<size_t>(e)];
            if (total <= 0.0) {
                continue;
            }
            for (int k = 0; k < dim; k++) {
                refined[static_cast<size_t>(e) * dim + k] =
                    static_cast<float>(sums[static_cast<size_t>(e) * dim + k] / total);
            }
        }
    }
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
    int remaining = KillDuplicates(count, dim, vectors, weights);
    common->Printf("VQ: has %d entries to process\n", remaining);

    // The distinct vectors as points with weights, ordered along the main axis.
    points.clear();
    pointWeights.clear();
    std::vector<int> sources;
    for (int i = 0; i < count; i++) {
        if (alive[static_cast<size_t>(i)]) {
            sources.push_back(i);
            pointWeights.push_back(weights[i]);
            for (int k = 0; k < dim; k++) {
                points.push_back(vectors[static_cast<size_t>(i) * dim + k]);
            }
        }
    }
    const int distinct = remaining;
    MainAxis(distinct, dim, points.data(), pointWeights.data());
    std::vector<float> along(static_cast<size_t>(distinct));
    std::vector<int> byAxis(static_cast<size_t>(distinct));
    for (int p = 0; p < distinct; p++) {
        along[static_cast<size_t>(p)] = AlongAxis(&points[static_cast<size_t>(p) * dim], dim);
        byAxis[static_cast<size_t>(p)] = p;
    }
    std::sort(byAxis.begin(), byAxis.end(), [&along](int a, int b) {
        return along[static_cast<size_t>(a)] != along[static_cast<size_t>(b)]
                   ? along[static_cast<size_t>(a)] < along[static_cast<size_t>(b)]
                   : a < b;
    });
    centroids.resize(static_cast<size_t>(distinct) * dim);
    clusterWeights.resize(static_cast<size_t>(distinct));
    clusterSource.resize(static_cast<size_t>(distinct));
    for (int c = 0; c < distinct; c++) {
        const int p = byAxis[static_cast<size_t>(c)];
        memcpy(&centroids[static_cast<size_t>(c) * dim], &points[static_cast<size_t>(p) * dim],
               sizeof(float) * static_cast<size_t>(dim));
        clusterWeights[static_cast<size_t>(c)] = pointWeights[static_cast<size_t>(p)];
        clusterSource[static_cast<size_t>(c)] = sources[static_cast<size_t>(p)];
    }
    clusterAlive.assign(static_cast<size_t>(distinct), 1);
    if (remaining > ROQ_BOOK_ENTRIES) {
        MergeClusters(dim, windowed ? MERGE_WINDOW : distinct, remaining);
    }

    // The clusters left, in the order of the vectors that founded them.
    std::vector<int> kept;
    for (int c = 0; c < distinct; c++) {
        if (clusterAlive[static_cast<size_t>(c)]) {
            kept.push_back(c);
        }
    }
    std::sort(kept.begin(), kept.end(), [this](int a, int b) {
        return clusterSource[static_cast<size_t>(a)] < clusterSource[static_cast<size_t>(b)];
    });
    const int entries =
        static_cast<int>(kept.size()) < ROQ_BOOK_ENTRIES ? static_cast<int>(kept.size()) : ROQ_BOOK_ENTRIES;
    refined.resize(static_cast<size_t>(entries) * dim);
    entryAlong.resize(static_cast<size_t>(entries));
    for (int e = 0; e < entries; e++) {
        memcpy(&refined[static_cast<size_t>(e) * dim],
               &centroids[static_cast<size_t>(kept[static_cast<size_t>(e)]) * dim],
               sizeof(float) * static_cast<size_t>(dim));
    }
    if (distinct > entries) {
        RefineEntries(dim, entries);
    }
    for (int e = 0; e < entries; e++) {
        for (int k = 0; k < dim; k++) {
            book[e * dim + k] = refined[static_cast<size_t>(e) * dim + k];
        }
    }
    const int first = entries > 0 ? clusterSource[static_cast<size_t>(kept.front())] : -1;
    const int last = entries > 0 ? clusterSource[static_cast<size_t>(kept[static_cast<size_t>(entries - 1)])] : -1;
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

// A cache file is the 2560 bytes of the books and a tag of the picture they were trained on:
// its width, height and pixel CRC, little-endian. Dates prove nothing (copies and archives
// keep or reset them), so a cache is taken only for a picture of the same contents.
static const int CACHE_TAG_BYTES = 12;

static void PictureTag(const vxRoqImage& picture, byte* tag) {
    unsigned int crc;
    CRC32_InitChecksum(crc);
    const int64_t total = static_cast<int64_t>(picture.Width()) * picture.Height() * picture.SamplesPerPixel();
    const int64_t piece = 1 << 24;
    for (int64_t at = 0; at < total; at += piece) {
        const int64_t length = total - at < piece ? total - at : piece;
        CRC32_UpdateChecksum(crc, picture.Pixels() + at, static_cast<int>(length));
    }
    CRC32_FinishChecksum(crc);
    const unsigned int words[3] = {static_cast<unsigned int>(picture.Width()),
                                   static_cast<unsigned int>(picture.Height()), crc};
    for (int w = 0; w < 3; w++) {
        for (int b = 0; b < 4; b++) {
            tag[w * 4 + b] = static_cast<byte>((words[w] >> (8 * b)) & 0xFF);
        }
    }
}

// The cache file's books, when it is there whole and was trained on this very picture.
static bool ReadCachedBook(const char* cacheName, const byte* pictureTag, byte* fileForm) {
    vxFile* file = fileSystem->OpenFileReadDefault(cacheName);
    bool ok = false;
    if (file) {
        byte tag[CACHE_TAG_BYTES];
        ok = file->Read(fileForm, ROQ_BOOK_BYTES) == ROQ_BOOK_BYTES &&
             file->Read(tag, CACHE_TAG_BYTES) == CACHE_TAG_BYTES && memcmp(tag, pictureTag, CACHE_TAG_BYTES) == 0;
        fileSystem->CloseFile(file);
    }
    return ok;
}

void vxRoqCodec::MakeCodebooks() {
    byte fileForm[4096] = {};
    vxStr cacheName;
    vxStr::Format(cacheName, "%s.cb", roqEncoder->CurrentFile());
    common->Printf("trying %s\n", cacheName.c_str());
    byte tag[CACHE_TAG_BYTES];
    PictureTag(*image, tag);
    if (!ReadCachedBook(cacheName.c_str(), tag, fileForm)) {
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
                    // Entries are means now, no longer bytes: round them.
                    for (int k = 0; k < 3; k++) {
                        vectors.push_back(ToByte(entry[(r * 4 + c) * 3 + k] + 0.5));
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
            file->Write(tag, CACHE_TAG_BYTES);
            fileSystem->CloseFile(file);
            common->Printf("finished write\n");
        }
    }
    RebuildBooks(fileForm);
    roqEncoder->StoreCodebook(fileForm);
}
