// Coding one RoQ frame: the quad tree of cels, the first guess at every 8x8 cel, the frame's
// codebooks, and refinement of the worst cels until the estimated size meets the budget.
#include "tools/roqencoder/RoqCodec.h"

#include <cmath>
#include <cstring>

#include "framework/Common.h"
#include "tools/roqencoder/RoqEncoder.h"

namespace {

// Bits of code and argument bytes per cel type, by type number.
const int CEL_BITS[7] = {2, 10, 34, 10, 10, 2, 0};
// Lower than the 99999 that ChooseCelType starts from, so a cel with no error measured yet still
// gets a type: the first in the order, ROQ_MOT, with an rmse of 9999.
const float UNSET_ERROR = 9999.0f;
const int STILL_BUDGET = 57344;
const int SOUND_BUDGET = 6000;
const int MAX_BUDGET = 64000;

// A 16x16 cel only groups its four 8x8 cels and adds nothing to the estimate; size 0 marks a cel
// that is switched off.
bool Active(const vxRoqQuadCel& cel) { return cel.size >= 1 && cel.size <= 15; }

}  // namespace

vxRoqCodec::vxRoqCodec() {
    common->Printf("init: initing.....\n");
    memset(book2, 0, sizeof(book2));
    memset(book4, 0, sizeof(book4));
    memset(used2, 0, sizeof(used2));
    memset(used4, 0, sizeof(used4));
}

// The codec owns both reference pictures, while image belongs to the encoder and is left alone.
vxRoqCodec::~vxRoqCodec() {
    common->Printf("codec: resetting\n");
    delete references[0];
    delete references[1];
}

// Adds a square and then its quarters, depth first, so the four 4x4 cels of an 8x8 cel always sit
// right behind it in the list. RefineCel depends on that order. Each whole 16x16 square gives 1 +
// 4 + 16 = 21 cels. The masks drop partial squares at the right and bottom: with a width of 40,
// w16 is 32 and nothing from x = 32 on is added.
void vxRoqCodec::AddQuadCels(int x, int y, int size) {
    const int w16 = width & 0xFFF0;
    const int h16 = height & 0xFFF0;
    if (x >= 0 && y >= 0 && x + size <= w16 && y + size <= h16 && size <= 16) {
        vxRoqQuadCel cel;
        cel.size = static_cast<uint8_t>(size);
        cel.x = static_cast<uint16_t>(x);
        cel.y = static_cast<uint16_t>(y);
        cel.rmse = 999999.0f;
        cels.push_back(cel);
    }
    if (size != 4) {
        const int half = size / 2;
        AddQuadCels(x, y, half);
        AddQuadCels(x + half, y, half);
        AddQuadCels(x, y + half, half);
        AddQuadCels(x + half, y + half, half);
    }
}

void vxRoqCodec::MakeQuadCels() {
    cels.clear();
    cels.reserve(static_cast<size_t>(numQuadCels));
    for (int y = 0; y < height; y += 16) {
        for (int x = 0; x < width; x += 16) {
            AddQuadCels(x, y, 16);
        }
    }
}

void vxRoqCodec::initImage() {
    numQuadCels = RoqNumQuadCels(width, height);
    MakeQuadCels();
    if (!HasReferences()) {
        return;
    }
    width = references[0]->Width();
    height = references[0]->Height();
    if (luma.empty()) {
        luma.resize(static_cast<size_t>(width) * height);
    }
    // The buffer painted last. At frame 5 this is buffer 0, which holds frame 4, while buffer 1
    // still holds frame 3 and is about to be painted over. Motion search reads the former; ROQ_MOT
    // compares with the latter, because such a cel leaves its old pixels standing.
    const int buffer = (frameCount + 1) & 1;
    common->Printf("initImage: remaking lut image using buffer %d\n", buffer);
    const byte* pixels = references[buffer]->Pixels();
    for (size_t i = 0; i < luma.size(); i++) {
        luma[i] = static_cast<byte>(RoqLuma(pixels + i * 4));
    }
}

// Adds up the bits of the coded cels, rounds down to bytes and adds 2. A hundred 8x8 SLD cels give
// 1000 bits, so 125 + 2 = 127. It walks the whole list on every call, so Refine always sees the
// effect of its last change.
int vxRoqCodec::EstimateSize() const {
    int bits = 0;
    for (const vxRoqQuadCel& cel : cels) {
        if (Active(cel) && cel.type >= 0 && cel.type <= ROQ_DEAD) {
            bits += CEL_BITS[cel.type];
        }
    }
    return bits / 8 + 2;
}

// An 8x8 cel weighs four times a 4x4 cel because it covers four times the area. Split and dead
// cels have no error of their own and are left out; if nothing remains the result is NAN.
float vxRoqCodec::AverageRmse() const {
    double sum = 0.0;
    double weights = 0.0;
    for (const vxRoqQuadCel& cel : cels) {
        if (cel.size == 0 || cel.type == ROQ_SPLIT || cel.type == ROQ_DEAD) {
            continue;
        }
        const double weight = cel.size == 8 ? 4.0 : 1.0;
        sum += weight * cel.rmse;
        weights += weight;
    }
    return weights > 0.0 ? static_cast<float>(sum / weights) : NAN;
}

// Takes the type with the lowest error. The comparison is strict, so on a tie the earlier type in
// the order wins, and ROQ_FCC wins only when it beats all the others. A forced cel becomes ROQ_MOT
// whatever the errors say, but its rmse stays the lowest error found, which may belong to another
// type.
void vxRoqCodec::ChooseCelType(vxRoqQuadCel& cel) const {
    float best = 99999.0f;
    static const int order[5] = {ROQ_MOT, ROQ_PAT, ROQ_SLD, ROQ_CCC, ROQ_FCC};
    for (int type : order) {
        if (cel.err[type] < best) {
            best = cel.err[type];
            cel.type = type;
        }
    }
    cel.rmse = best;
    if (cel.forceMot) {
        cel.type = ROQ_MOT;
    }
}

// Shell sort, largest error first, moving the indexes along with the errors. The gaps run down the
// series 1, 4, 13, 40: for 10 items the first loop stops at 13, and the passes use 4 and then 1. A
// count of 0 or 1 changes nothing.
void vxRoqCodec::SortByError(float* errors, int* indexes, int count) {
    int gap = 1;
    while (gap <= count) {
        gap = 3 * gap + 1;
    }
    while (gap > 1) {
        gap /= 3;
        for (int i = gap; i < count; i++) {
            const float error = errors[i];
            const int index = indexes[i];
            int j = i;
            while (j >= gap && errors[j - gap] < error) {
                errors[j] = errors[j - gap];
                indexes[j] = indexes[j - gap];
                j -= gap;
            }
            errors[j] = error;
            indexes[j] = index;
        }
    }
}

// Tries all 256 positions around the mean-shifted place in the previous picture and keeps the one
// with the smallest sum of squared differences over all four channels. On failure the error is
// left or set at a value that keeps ROQ_FCC from winning, so callers must have reset err
// beforehand.
void vxRoqCodec::SearchMotion(const byte* block, int size, int x, int y, vxRoqQuadCel& cel) {
    // An empty luma table means that there is no previous picture yet; 0x8080 is the vector 0,0.
    if (luma.empty()) {
        cel.motion = 0x8080;
        cel.err[ROQ_FCC] = UNSET_ERROR;
        return;
    }
    const int W = references[0]->Width();
    const int H = references[0]->Height();
    const int px = x - meanX;
    const int py = y - meanY;
    // True when even the nearest position of the search window would lie outside the picture. The
    // motion field then keeps its earlier value.
    if (px < -8 || py < -8 || px - 7 + size > W || py - 7 + size > H) {
        cel.err[ROQ_FCC] = UNSET_ERROR;
        return;
    }
    const byte* previous = references[(frameCount + 1) & 1]->Pixels();
    // Above the largest possible sum, 8 * 8 * 4 * 255 * 255 = 16646400, so the first position
    // inside the picture is always accepted.
    int best = 99999999;
    int bestX = 0;
    int bestY = 0;
    bool found = false;
    for (int sx = px - 7; sx <= px + 8 && best != 0; sx++) {
        for (int sy = py - 7; sy <= py + 8 && best != 0; sy++) {
            if (sx < 0 || sy < 0 || sx + size > W || sy + size > H) {
                continue;
            }
            int sum = 0;
            // Gives up on a position as soon as its partial sum exceeds the best, since further
            // rows can only add to it.
            for (int row = 0; row < size && sum <= best; row++) {
                const byte* a = block + row * size * 4;
                const byte* b = previous + (static_cast<size_t>(sy + row) * W + sx) * 4;
                for (int i = 0; i < size * 4; i++) {
                    const int d = a[i] - b[i];
                    sum += d * d;
                }
            }
            if (sum < best) {
                best = sum;
                bestX = sx;
                bestY = sy;
                found = true;
            }
        }
    }
    if (found) {
        cel.err[ROQ_FCC] = std::sqrt(static_cast<float>(best) / static_cast<float>(size * size));
        // The vector is the cel's place minus the source's place. A cel at 40,24 matched at 37,26
        // has dx 3 and dy -2, stored as 131 and 126, or 0x837E.
        cel.motion = static_cast<uint16_t>(((x - bestX + 128) << 8) + (y - bestY + 128));
    }
}

// Each entry pixel becomes a scale x scale square. With scale 2, output row 5, column 3 reads
// entry pixel 2 * 4 + 1 = 9, which starts at value 27.
void vxRoqCodec::EntryBlock(int index4, int scale, byte* out) const {
    const double* entry = book4 + index4 * dim4;
    const int size = 4 * scale;
    for (int r = 0; r < size; r++) {
        for (int c = 0; c < size; c++) {
            const double* p = entry + ((r / scale) * 4 + c / scale) * 3;
            byte* o = out + (r * size + c) * 4;
            o[0] = static_cast<byte>(p[0]);
            o[1] = static_cast<byte>(p[1]);
            o[2] = static_cast<byte>(p[2]);
            o[3] = 255;
        }
    }
}

// Builds a 4x4 block from four 2x2 entries, with quarters and the pixels in them both numbered
// left to right, then down. Quarter 2, pixel 1 lands at column 1, row 2. EvaluateCcc cuts the
// block up in the same order, and the two must stay in step.
void vxRoqCodec::QuartersBlock(const uint16_t* index2, byte* out) const {
    for (int q = 0; q < 4; q++) {
        const double* entry = book2 + (index2[q] & 0xFF) * dim2;
        for (int p = 0; p < 4; p++) {
            const int c = (q & 1) * 2 + (p & 1);
            const int r = (q >> 1) * 2 + (p >> 1);
            byte* o = out + (r * 4 + c) * 4;
            o[0] = static_cast<byte>(entry[p * 3]);
            o[1] = static_cast<byte>(entry[p * 3 + 1]);
            o[2] = static_cast<byte>(entry[p * 3 + 2]);
            o[3] = 255;
        }
    }
}

// Averages each 2x2 group of an 8x8 block to get a 4x4 vector, finds the nearest 4x4 entry and
// measures the error of that entry doubled back to 8x8. The added 1.0 is a handicap: at equal
// measured error another type wins.
void vxRoqCodec::EvaluateSld(const byte* block, vxRoqQuadCel& cel) {
    byte vector[48];
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            for (int k = 0; k < 3; k++) {
                const int sum = block[((2 * r) * 8 + 2 * c) * 4 + k] + block[((2 * r) * 8 + 2 * c + 1) * 4 + k] +
                                block[((2 * r + 1) * 8 + 2 * c) * 4 + k] + block[((2 * r + 1) * 8 + 2 * c + 1) * 4 + k];
                vector[(r * 4 + c) * 3 + k] = static_cast<byte>(sum >> 2);
            }
        }
    }
    const int index = NearestEntry(vector, 48, book4);
    cel.index4 = static_cast<uint16_t>(index < 0 ? 0 : index);
    byte enlarged[8 * 8 * 4];
    EntryBlock(cel.index4, 2, enlarged);
    cel.err[ROQ_SLD] = BlockRmse(block, enlarged, 8) + 1.0f;
}

void vxRoqCodec::EvaluatePat(const byte* block, vxRoqQuadCel& cel) {
    byte vector[48];
    for (int p = 0; p < 16; p++) {
        for (int k = 0; k < 3; k++) {
            vector[p * 3 + k] = block[p * 4 + k];
        }
    }
    const int index = NearestEntry(vector, 48, book4);
    // A negative result from the search falls back to entry 0, so that the index can be used for
    // the lookup that follows.
    cel.index4 = static_cast<uint16_t>(index < 0 ? 0 : index);
    byte entry[4 * 4 * 4];
    EntryBlock(cel.index4, 1, entry);
    cel.err[ROQ_PAT] = CelRmse4(block, entry);
}

void vxRoqCodec::EvaluateCcc(const byte* block, vxRoqQuadCel& cel) {
    for (int q = 0; q < 4; q++) {
        byte vector[12];
        for (int p = 0; p < 4; p++) {
            const int c = (q & 1) * 2 + (p & 1);
            const int r = (q >> 1) * 2 + (p >> 1);
            for (int k = 0; k < 3; k++) {
                vector[p * 3 + k] = block[(r * 4 + c) * 4 + k];
            }
        }
        const int index = NearestEntry(vector, 12, book2);
        cel.index2[q] = static_cast<uint16_t>(index < 0 ? 0 : index);
    }
    byte quarters[4 * 4 * 4];
    QuartersBlock(cel.index2, quarters);
    cel.err[ROQ_CCC] = CelRmse4(block, quarters);
}

// Decides whether an 8x8 cel is better coded whole or as its four 4x4 cels. The index must name an
// 8x8 cel. Afterwards either the parent has a type and the children have size 0, or the parent is
// ROQ_SPLIT and the children carry the types, so no area is counted twice.
void vxRoqCodec::RefineCel(int index) {
    vxRoqQuadCel& parent = cels[static_cast<size_t>(index)];
    byte block[4 * 4 * 4];
    byte reference[4 * 4 * 4];
    float sum = 0.0f;
    bool allMot = true;
    for (int child = index + 1; child <= index + 4; child++) {
        vxRoqQuadCel& cel = cels[static_cast<size_t>(child)];
        cel.size = 4;
        GetBlock(block, 4, cel.x, cel.y, *image);
        EvaluatePat(block, cel);
        EvaluateCcc(block, cel);
        if (HasReferences()) {
            SearchMotion(block, 4, cel.x, cel.y, cel);
            GetBlock(reference, 4, cel.x, cel.y, *references[frameCount & 1]);
            cel.err[ROQ_MOT] = BlockRmse(block, reference, 4);
            // Once Refine has set noForce, no more children are pinned to ROQ_MOT here.
            if (BlocksNearlyEqual(block, reference, 4) && !noForce) {
                cel.forceMot = true;
            }
        }
        ChooseCelType(cel);
        sum += cel.rmse;
        allMot = allMot && cel.type == ROQ_MOT;
    }
    float average = sum * 0.25f;
    ChooseCelType(parent);
    // Four unchanged children look the same as one unchanged parent but take 2 + 4 * 2 = 10 bits
    // instead of 2, so the average is raised to make the parent win.
    if (allMot) {
        parent.type = ROQ_MOT;
        average = 9999.0f;
    }
    if (parent.rmse <= average) {
        for (int child = index + 1; child <= index + 4; child++) {
            cels[static_cast<size_t>(child)].type = ROQ_SPLIT;
            cels[static_cast<size_t>(child)].size = 0;
        }
    } else {
        parent.type = ROQ_SPLIT;
        parent.rmse = 0.0f;
    }
}

// The frame's target plus a fiftieth of the bytes saved or overspent so far. With a normal size of
// 7000, sound, references, at least 3 frames and a slop of 5000, the result is 6000 + 100 = 6100.
// The two caps at the end apply to every case, so with references the result never exceeds twice
// the normal size.
int vxRoqCodec::FrameBudget() const {
    const vxRoqParams* params = roqEncoder->Params();
    const int S = slop / 50;
    int budget;
    if (roqEncoder->NumberOfFrames() < 3) {
        budget = STILL_BUDGET + S;
    } else {
        const int F = HasReferences() ? params->NormalFrameSize() : params->FirstFrameSize();
        if (params->HasSound() && F > SOUND_BUDGET && HasReferences()) {
            budget = SOUND_BUDGET + S;
        } else {
            budget = F + S;
        }
    }
    if (budget > MAX_BUDGET) {
        budget = MAX_BUDGET;
    }
    if (HasReferences() && budget > 2 * params->NormalFrameSize()) {
        budget = 2 * params->NormalFrameSize();
    }
    return budget;
}

// Fills two parallel lists, worst cel first. They are a snapshot: later changes to a cel's rmse do
// not show up in them.
void vxRoqCodec::CollectSorted(std::vector<float>& errors, std::vector<int>& indexes) const {
    errors.clear();
    indexes.clear();
    for (size_t i = 0; i < cels.size(); i++) {
        if (cels[i].size != 0 && cels[i].type != ROQ_SPLIT) {
            errors.push_back(cels[i].rmse);
            indexes.push_back(static_cast<int>(i));
        }
    }
    SortByError(errors.data(), indexes.data(), static_cast<int>(errors.size()));
}

// Works without codebooks, which do not exist for this frame yet, so only ROQ_MOT and ROQ_FCC are
// measured. Every err is reset first, also for 4x4 cels, because RefineCel fills in only some of
// them and ChooseCelType reads five.
void vxRoqCodec::FirstPass() {
    byte block[8 * 8 * 4];
    byte reference[8 * 8 * 4];
    for (vxRoqQuadCel& cel : cels) {
        for (float& e : cel.err) {
            e = UNSET_ERROR;
        }
        cel.forceMot = false;
        if (cel.size == 16) {
            cel.type = ROQ_SPLIT;
            cel.rmse = 0.0f;
            continue;
        }
        if (cel.size == 4) {
            cel.type = ROQ_SPLIT;
            // The 4x4 cels start switched off; RefineCel gives them their size back when it tries
            // a split.
            cel.size = 0;
            continue;
        }
        if (HasReferences()) {
            GetBlock(block, 8, cel.x, cel.y, *image);
            GetBlock(reference, 8, cel.x, cel.y, *references[frameCount & 1]);
            cel.err[ROQ_MOT] = BlockRmse(block, reference, 8);
            if (BlocksNearlyEqual(block, reference, 8)) {
                cel.forceMot = true;
            }
            if (!cel.forceMot) {
                SearchMotion(block, 8, cel.x, cel.y, cel);
            }
        }
        ChooseCelType(cel);
    }
}

// Accepts the same range that SearchMotion covers, from mean - 8 to mean + 7 on both axes. If one
// changes, the other must too.
bool vxRoqCodec::OutsideMean(uint16_t motion) const {
    const int dx = ((motion >> 8) & 0xFF) - 128;
    const int dy = (motion & 0xFF) - 128;
    return dx < meanX - 8 || dx > meanX + 7 || dy < meanY - 8 || dy > meanY + 7;
}

// A vector still out of range after a new search; with a mean of 0 it cannot happen.
void vxRoqCodec::ReportBadMotion(const vxRoqQuadCel& cel) const {
    common->Printf("sparseEncode: something is wrong here, dx/dy is %d,%d after being clamped\n",
                   ((cel.motion >> 8) & 0xFF) - 128, (cel.motion & 0xFF) - 128);
    common->Printf("xat:    %d\n", cel.x);
    common->Printf("yat:    %d\n", cel.y);
    common->Printf("size    %d\n", cel.size);
    common->Printf("type:   %d\n", cel.type);
    common->Printf("mot:    %04x\n", cel.motion);
    common->Printf("motsnr: %0f\n", cel.err[ROQ_FCC]);
    common->Printf("rmse:   %0f\n", cel.rmse);
    common->Error("need to go away now\n");
}

void vxRoqCodec::SecondPass() {
    byte block[8 * 8 * 4];
    int outside = 0;
    for (vxRoqQuadCel& cel : cels) {
        // Forced cels and cels whose ROQ_MOT error is already 0 cannot gain from a codebook entry.
        // Without references that error is still unset at 9999, so every 8x8 cel is evaluated.
        if (cel.size != 8 || cel.forceMot || !(cel.err[ROQ_MOT] > 0.0f)) {
            continue;
        }
        GetBlock(block, 8, cel.x, cel.y, *image);
        EvaluateSld(block, cel);
        if (HasReferences()) {
            if (OutsideMean(cel.motion)) {
                cel.err[ROQ_FCC] = UNSET_ERROR;
                SearchMotion(block, 8, cel.x, cel.y, cel);
                outside++;
                if (OutsideMean(cel.motion) && cel.err[ROQ_FCC] != UNSET_ERROR && cel.type == ROQ_FCC) {
                    ReportBadMotion(cel);
                }
            }
        }
        ChooseCelType(cel);
    }
    common->Printf("sparseEncode: rmse of quad0 is %f, size is %d (meant to be %d)\n", AverageRmse(), EstimateSize(),
                   FrameBudget());
    common->Printf("sparseEncode: %d outside fcc limits\n", outside);
}

// Spends the remaining bytes in three rounds, worst cels first. The size is checked before each
// step, not after it, so the last step may go past the budget: one split into four CCC cels takes
// 2 + 4 * 34 = 138 bits.
void vxRoqCodec::Refine(const std::vector<float>& errors, const std::vector<int>& indexes, int budget) {
    const int count = static_cast<int>(errors.size());
    for (int k = 0;; k++) {
        if (EstimateSize() >= budget) {
            return;
        }
        // The errors are in falling order, so the first zero ends the round, and so does the first
        // forced cel.
        if (k == count || errors[k] <= 0.0f || cels[indexes[k]].forceMot) {
            break;
        }
        RefineCel(indexes[k]);
    }
    byte block[8 * 8 * 4];
    for (int k = 0;; k++) {
        if (EstimateSize() >= budget) {
            return;
        }
        if (k == count) {
            break;
        }
        vxRoqQuadCel& cel = cels[indexes[k]];
        if (!cel.forceMot) {
            continue;
        }
        // Must be cleared before ChooseCelType, which would otherwise put the cel back to ROQ_MOT.
        cel.forceMot = false;
        GetBlock(block, cel.size, cel.x, cel.y, *image);
        if (cel.size == 8) {
            EvaluateSld(block, cel);
        } else {
            EvaluatePat(block, cel);
            EvaluateCcc(block, cel);
        }
        if (HasReferences()) {
            SearchMotion(block, cel.size, cel.x, cel.y, cel);
        }
        ChooseCelType(cel);
        if (cel.rmse <= 3.0f) {
            break;
        }
    }
    noForce = true;
    // Starts again from the worst cel. Cels split in the first round are judged afresh, which
    // works because the parent's err values outlive the split.
    for (int k = 0;; k++) {
        if (EstimateSize() >= budget || k == count || errors[k] <= 0.0f) {
            return;
        }
        RefineCel(indexes[k]);
    }
}

void vxRoqCodec::PrintStatistics() const {
    // Row 0 counts 8x8 cels and row 1 counts 4x4 cels.
    int counts[2][7] = {};
    int active = 0;
    for (const vxRoqQuadCel& cel : cels) {
        if ((cel.size == 8 || cel.size == 4) && cel.type >= 0 && cel.type <= ROQ_DEAD) {
            counts[cel.size == 8 ? 0 : 1][cel.type]++;
            if (cel.type != ROQ_SPLIT) {
                active++;
            }
        }
    }
    common->Printf("sparseEncode: for 08x08 CCC = %d, FCC = %d, MOT = %d, SLD = %d, PAT = %d\n", counts[0][ROQ_CCC],
                   counts[0][ROQ_FCC], counts[0][ROQ_MOT], counts[0][ROQ_SLD], counts[0][ROQ_PAT]);
    common->Printf("sparseEncode: for 04x04 CCC = %d, FCC = %d, MOT = %d, SLD = %d, PAT = %d\n", counts[1][ROQ_CCC],
                   counts[1][ROQ_FCC], counts[1][ROQ_MOT], counts[1][ROQ_SLD], counts[1][ROQ_PAT]);
    common->Printf("sparseEncode: average RMSE = %f, numActiveQuadCels = %d, estSize = %d, slop = %d \n", AverageRmse(),
                   active, EstimateSize(), slop);
}

void vxRoqCodec::repeatFrame() {
    VX_ASSERT(HasReferences());
    *references[frameCount & 1] = *references[(frameCount + 1) & 1];
    // The count picks the buffers by its lowest bit, so it must advance for a repeated frame too.
    // The copy above has made both buffers equal.
    frameCount++;
}

// The order matters: FirstPass gives the cels the types and errors present when MakeCodebooks
// runs, SecondPass and Refine need the finished books, and the cels must be final before they are
// written and painted.
void vxRoqCodec::sparseEncode() {
    image = roqEncoder->CurrentImage();
    width = image->Width();
    height = image->Height();
    dim2 = 12;
    dim4 = 48;
    if (!HasReferences()) {
        common->Printf("sparseEncode: sparsely encoding a %d,%d image\n", width, height);
    }
    initImage();
    const int budget = FrameBudget();
    meanX = meanY = 0;

    FirstPass();
    common->Printf("sparseEncode: rmse of quad0 is %f, size is %d (meant to be %d)\n", AverageRmse(), EstimateSize(),
                   budget);
    std::vector<float> errors;
    std::vector<int> indexes;
    CollectSorted(errors, indexes);
    MakeCodebooks();
    meanX = meanY = 0;
    common->Printf("sparseEncode: dx/dy mean is %d,%d\n", 0, 0);
    // Refine may have left this set during the previous frame.
    noForce = false;

    SecondPass();
    CollectSorted(errors, indexes);
    Refine(errors, indexes, budget);

    common->Printf("sparseEncode: rmse of frame %d is %f, size is %d\n", frameCount, AverageRmse(), EstimateSize());
    // Carries the difference between target and estimate over to later budgets; it turns negative
    // when frames run over.
    slop += (HasReferences() ? roqEncoder->Params()->NormalFrameSize() : roqEncoder->Params()->FirstFrameSize()) -
            EstimateSize();
    PrintStatistics();
    roqEncoder->writeFrame(cels);
    drawImage();
    // Comes last because drawImage and the reference lookups above all depend on the count of the
    // frame being coded.
    frameCount++;
}
