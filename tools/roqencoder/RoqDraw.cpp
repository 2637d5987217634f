// Painting each coded frame into the codec's reference pictures as a double-buffered player
// paints it, so that later frames are compared against what the viewer will see.
#include <cstring>

#include "framework/Common.h"
#include "tools/roqencoder/RoqCodec.h"
#include "tools/roqencoder/RoqEncoder.h"

namespace {

// Applies one frame's cels to a pair of reference pictures. The parity of frameCount picks the
// picture painted now, and the other one is the source for motion copies. The painted picture
// still holds the pixels of its last turn, so a cel that paints nothing, such as ROQ_MOT, leaves
// those showing. Codebook entries are flagged as they are used and counted at the end.
int ClampInt(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

// Copies a size x size block of pixels; true when any byte changed.
bool PaintBlock(vxRoqImage& target, int x, int y, int size, const byte* block) {
    bool changed = false;
    for (int r = 0; r < size; r++) {
        byte* out = target.Pixels() + (static_cast<size_t>(y + r) * target.Width() + x) * 4;
        const byte* in = block + r * size * 4;
        if (memcmp(out, in, static_cast<size_t>(size) * 4) != 0) {
            changed = true;
            memcpy(out, in, static_cast<size_t>(size) * 4);
        }
    }
    return changed;
}

}  // namespace

void vxRoqCodec::drawImage() {
    memset(used2, 0, sizeof(used2));
    memset(used4, 0, sizeof(used4));
    if (!HasReferences()) {
        for (vxRoqImage*& reference : references) {
            reference = new vxRoqImage;
            reference->Init(width & 0xFFF0, height & 0xFFF0);
        }
    }
    vxRoqImage& current = *references[frameCount & 1];
    const vxRoqImage& previous = *references[(frameCount + 1) & 1];
    const int W = current.Width();
    const int H = current.Height();
    const bool scaleable = roqEncoder->Params()->IsScaleable();
    // A 512x128 picture, four times as wide as high, doubles horizontal vectors only; scaleable
    // video doubles both directions.
    const int kx = scaleable || W == 4 * H ? 2 : 1;
    const int ky = scaleable ? 2 : 1;
    byte block[16 * 16 * 4];
    for (const vxRoqQuadCel& cel : cels) {
        // Skipped ahead of the type check, so an empty record may carry any type value.
        if (cel.size == 0) {
            continue;
        }
        if (cel.type > ROQ_MOT || cel.type < 0) {
            common->Error("bad code!!\n");
        }
        const int size = cel.size;
        switch (cel.type) {
            case ROQ_FCC: {
                // Each byte of motion is a component biased by 128: 0x7D82 gives dx = 125 - 128 =
                // -3 and dy = 130 - 128 = 2, so an undoubled copy reads 3 pixels right of the cel
                // and 2 above it.
                const int dx = ((cel.motion >> 8) & 0xFF) - 128;
                const int dy = (cel.motion & 0xFF) - 128;
                // Doubled vectors can point outside the picture: the source stays inside it.
                const int sx = ClampInt(cel.x - kx * dx, 0, W - size);
                const int sy = ClampInt(cel.y - ky * dy, 0, H - size);
                GetBlock(block, size, sx, sy, previous);
                PaintBlock(current, cel.x, cel.y, size, block);
                break;
            }
            case ROQ_CCC:
                QuartersBlock(cel.index2, block);
                PaintBlock(current, cel.x, cel.y, 4, block);
                for (int q = 0; q < 4; q++) {
                    used2[cel.index2[q] & 0xFF] = true;
                }
                break;
            case ROQ_SLD:
            case ROQ_PAT: {
                EntryBlock(cel.index4 & 0xFF, cel.type == ROQ_SLD ? 2 : 1, block);
                const int paintSize = cel.type == ROQ_SLD ? 8 : 4;
                const bool changed = PaintBlock(current, cel.x, cel.y, paintSize, block);
                used4[cel.index4 & 0xFF] = true;
                if (!changed && frameCount != 0) {
                    common->Printf(cel.type == ROQ_SLD ? "drawImage: SLD just changed the same thing\n"
                                                       : "drawImage: PAT just changed the same thing\n");
                }
                break;
            }
            default: break;
        }
    }
    // The next frame paints into references[1]. Without this copy, cels it leaves unpainted would
    // show the zeroed pixels from Init.
    if (frameCount == 0) {
        *references[1] = *references[0];
    }
    int count4 = 0;
    int count2 = 0;
    for (int i = 0; i < ROQ_BOOK_ENTRIES; i++) {
        count4 += used4[i] ? 1 : 0;
        count2 += used2[i] ? 1 : 0;
    }
    common->Printf("drawImage: used %d 4x4 and %d 2x2 VQ cels\n", count4, count2);
}
