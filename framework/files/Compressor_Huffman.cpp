// Adaptive Huffman coding. Encoder and decoder start from the one-node tree (the
// not-yet-transmitted node) and update it identically after every byte. The node list runs in
// order of non-decreasing weight (kept in an array by place, so that neighbours and exchanges
// cost one look-up); nodes of equal weight stand together and form a block whose leader is the
// one farthest along the list, found from the weights by place when a node must trade with it.
// The decoder takes its bits from a word of the window at a time.
#include "framework/files/Compressor.h"

#include <cstring>
#include <utility>

void vxCompressor_Huffman::Init(vxFile* f, bool compressing, int) {
    vxCompressor_None::Init(f, compressing, 8);
    for (int i = 0; i < MAX_NODES; i++) {
        parentOf[i] = -1;
        placeOf[i] = 0;
        symbolOf[i] = 0;
        childOf[i][0] = childOf[i][1] = -1;
        sideOf[i] = 0;
        SetAncestorsOfRoot(i);
    }
    // Above the root, places ahead of which stand weights they never reach: -1 ahead of a
    // count of the bytes coded. Past the nodes and places any tree takes (2 * NYT + 1 nodes,
    // the list's end marker after them).
    static_assert(ABOVE_ROOT > 2 * NYT && ABOVE_ROOT + ABOVE_ROOT_COUNT <= SENTINEL, "above-root nodes are spare");
    static_assert(ABOVE_ROOT_PLACE - 1 > 2 * NYT + 2 && ABOVE_ROOT_PLACE + 2 * ABOVE_ROOT_COUNT <= MAX_NODES + 2,
                  "above-root places are spare");
    for (int i = 0; i < ABOVE_ROOT_COUNT; i++) {
        const int above = ABOVE_ROOT + i;
        const int place = ABOVE_ROOT_PLACE + 2 * i;
        placeOf[above] = static_cast<int16_t>(place);
        placeWeight[place - 1] = -1;
        placeWeight[place] = 0;
        for (int k = 0; k < 4; k++) {
            const int up = i + k + 1 < ABOVE_ROOT_COUNT ? i + k + 1 : ABOVE_ROOT_COUNT - 1;
            ancestorsOf[above][k] = static_cast<int16_t>(ABOVE_ROOT + up);
        }
    }
    for (int i = 0; i <= NYT; i++) {
        leaves[i] = -1;
    }
    bitPosition = 0;
    bytesAvailable = 0;
    windowsLoaded = 0;
    compressedSize = 0;
    uncompressedSize = 0;
    nodesUsed = 1;
    symbolOf[0] = NYT;
    placeOf[0] = 1;
    placeList[0] = SENTINEL;
    placeList[1] = 0;
    placeList[2] = SENTINEL;
    placeWeight[0] = HEAVY_END_WEIGHT;
    placeWeight[1] = 0;
    placeWeight[2] = -1;
    root = nyt = 0;
    leaves[NYT] = 0;
    decodeTableValid = false;
}

// The weights fall (or stay) from place 1 on, so the places of one weight stand together:
// steps that double from place, then halving between the last two probes.
int vxCompressor_Huffman::LeaderPlace(int place) const {
    const int weight = placeWeight[place];
    int equal = place;
    int differs = place;
    for (int step = 1;; step <<= 1) {
        differs = equal > step ? equal - step : 0;
        // Place 0 weighs what no node weighs.
        if (placeWeight[differs] != weight) {
            break;
        }
        equal = differs;
    }
    while (equal - differs > 1) {
        const int middle = (equal + differs) / 2;
        if (placeWeight[middle] == weight) {
            equal = middle;
        } else {
            differs = middle;
        }
    }
    return equal;
}

// Each takes the other's place under the other's parent.
void vxCompressor_Huffman::SwapNodes(int a, int b) {
    const int parentA = parentOf[a];
    const int parentB = parentOf[b];
    std::swap(sideOf[a], sideOf[b]);
    if (parentA == parentB && parentA != -1) {
        std::swap(childOf[parentA][0], childOf[parentA][1]);
        // The entries that lead to either are those that lead to their parent.
        PatchDecodeTable(parentA);
        return;
    }
    if (parentA != -1) {
        childOf[parentA][sideOf[b]] = static_cast<int16_t>(b);
    } else {
        root = b;
    }
    if (parentB != -1) {
        childOf[parentB][sideOf[a]] = static_cast<int16_t>(a);
    } else {
        root = a;
    }
    parentOf[a] = static_cast<int16_t>(parentB);
    parentOf[b] = static_cast<int16_t>(parentA);
    MendAncestors(a);
    MendAncestors(b);
    PatchDecodeTable(a);
    PatchDecodeTable(b);
}

// The two exchange places in the node list.
void vxCompressor_Huffman::SwapPlaces(int a, int b) {
    const int placeA = placeOf[a];
    const int placeB = placeOf[b];
    placeList[placeA] = static_cast<int16_t>(b);
    placeList[placeB] = static_cast<int16_t>(a);
    std::swap(placeWeight[placeA], placeWeight[placeB]);
    placeOf[a] = static_cast<int16_t>(placeB);
    placeOf[b] = static_cast<int16_t>(placeA);
}

// A node that is not its block's leader first trades places with the leader (in the tree too,
// unless the leader is its parent), so that the list stays in order once it weighs one more.
void vxCompressor_Huffman::RaiseWeight(int node) {
    const int place = placeOf[node];
    const int weight = placeWeight[place];
    if (placeWeight[place - 1] == weight) {
        const int leader = placeList[LeaderPlace(place - 1)];
        if (leader != parentOf[node]) {
            SwapNodes(leader, node);
        }
        SwapPlaces(leader, node);
    }
    placeWeight[placeOf[node]] = weight + 1;
}

// A node ahead of every other of its weight (its leader) keeps its place when it weighs one
// more: true. The previous can weigh one more only beside the not-yet-transmitted node, where
// the order is mended once the walk is done.
inline bool vxCompressor_Huffman::RaiseLeader(ptrdiff_t node) {
    const ptrdiff_t place = placeOf[node];
    const int weight = placeWeight[place];
    if (placeWeight[place - 1] == weight) {
        return false;
    }
    placeWeight[place] = weight + 1;
    return true;
}

// The node and the three above it while they lead their blocks, from the ancestors the node
// keeps; then node is the next above them, and true. Otherwise the first that does not lead
// is held, its ancestors still as they weighed. Indices as wide as pointers, so that the
// loads up the tree follow each other with nothing between.
inline bool vxCompressor_Huffman::RaiseGroup(ptrdiff_t& node, ptrdiff_t& held) {
    const int16_t* up = ancestorsOf[node];
    const ptrdiff_t parent = up[0];
    const ptrdiff_t grandparent = up[1];
    const ptrdiff_t third = up[2];
    if (!RaiseLeader(node)) {
        held = node;
        return false;
    }
    if (!RaiseLeader(parent)) {
        held = parent;
        return false;
    }
    if (!RaiseLeader(grandparent)) {
        held = grandparent;
        return false;
    }
    if (!RaiseLeader(third)) {
        held = third;
        return false;
    }
    node = up[3];
    return true;
}

// Every node from node up to the root weighs one more. A leader only weighs one more, which is
// all but a few of them, four levels a step, so that the chain of loads is a quarter as long
// as the walk. The ancestors above the root lead blocks of their own, so the steps raise them
// as any leader and the walk tests for its end once a step.
//
// The one node that can end just behind its parent in the list is the one beside the
// not-yet-transmitted node (weighing 0, it leaves the two equal); it trades places with that
// parent once every weight is raised.
inline __attribute__((always_inline)) void vxCompressor_Huffman::IncrementWeight(int leaf) {
    // The not-yet-transmitted node's parent is on the way up when its weight changes.
    const int nytParent = parentOf[nyt];
    const int nytParentWeight = nytParent != -1 ? placeWeight[placeOf[nytParent]] : 0;
    ptrdiff_t node = leaf;
    ptrdiff_t held = -1;
    bool leading = RaiseGroup(node, held);
    for (;;) {
        while (leading && node < ABOVE_ROOT) {
            leading = RaiseGroup(node, held);
        }
        if (leading) {
            break;
        }
        // The tree may change: the walk goes on from the node's parent after the exchange.
        RaiseWeight(static_cast<int>(held));
        node = parentOf[held];
        if (node == -1) {
            break;
        }
        leading = RaiseGroup(node, held);
    }
    if (nytParent == -1 || placeWeight[placeOf[nytParent]] == nytParentWeight) {
        return;
    }
    const int besideNyt = childOf[nytParent][childOf[nytParent][0] == nyt ? 1 : 0];
    if (placeOf[nytParent] == placeOf[besideNyt] + 1) {
        SwapPlaces(besideNyt, nytParent);
    }
}

void vxCompressor_Huffman::SetAncestorsOfRoot(int node) {
    for (int k = 0; k < 4; k++) {
        ancestorsOf[node][k] = static_cast<int16_t>(ABOVE_ROOT + k);
    }
}

// From the node's parent, which must have its own right.
void vxCompressor_Huffman::SetAncestors(int node) {
    const int parent = parentOf[node];
    if (parent == -1) {
        SetAncestorsOfRoot(node);
        return;
    }
    ancestorsOf[node][0] = static_cast<int16_t>(parent);
    for (int k = 1; k < 4; k++) {
        ancestorsOf[node][k] = ancestorsOf[parent][k - 1];
    }
}

// After node moved: its ancestors, and those of the nodes less than four levels below it.
void vxCompressor_Huffman::MendAncestors(int node) {
    int level[16];
    int count = 1;
    level[0] = node;
    SetAncestors(node);
    for (int depth = 1; depth < 4 && count > 0; depth++) {
        int below[16];
        int belowCount = 0;
        for (int i = 0; i < count; i++) {
            if (symbolOf[level[i]] != INTERNAL_NODE) {
                continue;
            }
            for (int bit = 0; bit < 2; bit++) {
                const int child = childOf[level[i]][bit];
                SetAncestors(child);
                below[belowCount++] = child;
            }
        }
        memcpy(level, below, sizeof(int) * belowCount);
        count = belowCount;
    }
}

// A new symbol: the not-yet-transmitted node becomes an internal node's left child, the new
// leaf its right, and both nodes enter the list just after it.
void vxCompressor_Huffman::AddReference(int symbol) {
    if (leaves[symbol] != -1) {
        IncrementWeight(leaves[symbol]);
        return;
    }
    const int internal = nodesUsed++;
    const int leaf = nodesUsed++;
    const int oldPlace = placeOf[nyt];
    const int oldParent = parentOf[nyt];

    symbolOf[internal] = INTERNAL_NODE;
    symbolOf[leaf] = static_cast<int16_t>(symbol);
    placeOf[internal] = static_cast<int16_t>(oldPlace);
    placeOf[leaf] = static_cast<int16_t>(oldPlace + 1);
    placeOf[nyt] = static_cast<int16_t>(oldPlace + 2);
    placeList[oldPlace] = static_cast<int16_t>(internal);
    placeList[oldPlace + 1] = static_cast<int16_t>(leaf);
    placeList[oldPlace + 2] = static_cast<int16_t>(nyt);
    placeList[oldPlace + 3] = SENTINEL;
    placeWeight[oldPlace] = 1;
    placeWeight[oldPlace + 1] = 1;
    placeWeight[oldPlace + 2] = 0;
    placeWeight[oldPlace + 3] = -1;

    // The internal node takes the not-yet-transmitted node's place in the tree.
    sideOf[internal] = sideOf[nyt];
    sideOf[nyt] = 0;
    sideOf[leaf] = 1;
    if (oldParent != -1) {
        childOf[oldParent][sideOf[internal]] = static_cast<int16_t>(internal);
    } else {
        root = internal;
    }
    childOf[internal][1] = static_cast<int16_t>(leaf);
    childOf[internal][0] = static_cast<int16_t>(nyt);
    parentOf[internal] = static_cast<int16_t>(oldParent);
    parentOf[nyt] = static_cast<int16_t>(internal);
    parentOf[leaf] = static_cast<int16_t>(internal);
    leaves[symbol] = static_cast<int16_t>(leaf);
    SetAncestors(internal);
    SetAncestors(leaf);
    SetAncestors(nyt);
    PatchDecodeTable(internal);

    if (oldParent != -1) {
        IncrementWeight(oldParent);
    }
}

void vxCompressor_Huffman::PutBit(int bit) {
    if ((bitPosition & 7) == 0) {
        buffer[bitPosition >> 3] = 0;
    }
    buffer[bitPosition >> 3] |= static_cast<byte>(bit << (bitPosition & 7));
    bitPosition++;
}

int vxCompressor_Huffman::LoadWindow() {
    const int got = file ? file->Read(buffer, BUFFER_SIZE) : 0;
    const int stored = got > 0 ? got : 0;
    memset(buffer + stored, 0, BUFFER_SIZE - stored);
    return stored;
}

// The bit position counts from the start of the stream; the buffer holds one 64 KiB window.
int vxCompressor_Huffman::GetBit() {
    if ((bitPosition >> 19) != windowsLoaded) {
        bytesAvailable += LoadWindow();
        windowsLoaded++;
    }
    const int bit = (buffer[(bitPosition >> 3) & (BUFFER_SIZE - 1)] >> (bitPosition & 7)) & 1;
    bitPosition++;
    return bit;
}

void vxCompressor_Huffman::SendPath(int node) {
    int path[MAX_NODES];
    int depth = 0;
    for (int n = node; parentOf[n] != -1; n = parentOf[n]) {
        path[depth++] = sideOf[n];
    }
    while (depth > 0) {
        PutBit(path[--depth]);
    }
}

void vxCompressor_Huffman::TransmitSymbol(int symbol) {
    if (leaves[symbol] != -1) {
        SendPath(leaves[symbol]);
    } else {
        SendPath(nyt);
        for (int i = 7; i >= 0; i--) {
            PutBit((symbol >> i) & 1);
        }
    }
    AddReference(symbol);
}

int vxCompressor_Huffman::PeekBits(uint64_t& bits) {
    if ((bitPosition >> 19) != windowsLoaded) {
        bytesAvailable += LoadWindow();
        windowsLoaded++;
    }
    const int at = (bitPosition >> 3) & (BUFFER_SIZE - 1);
    const int shift = bitPosition & 7;
    if (at + 8 <= BUFFER_SIZE) {
        bits = (static_cast<uint64_t>(ReadLittleUInt32(buffer + at)) |
                static_cast<uint64_t>(ReadLittleUInt32(buffer + at + 4)) << 32) >>
               shift;
        return 64 - shift;
    }
    bits = buffer[at] >> shift;
    return 8 - shift;
}

// Each entry stands for the next DECODE_BITS bits of the stream: the node the walk from the
// root reaches through them, stopping at a leaf, and how many of them it took. This fills the
// entries whose bits lead to node, depth levels down through the bits of prefix.
void vxCompressor_Huffman::FillDecodeTable(int node, int depth, int prefix) {
    int stack[DECODE_BITS + 2][3];
    int size = 0;
    stack[size][0] = node;
    stack[size][1] = depth;
    stack[size][2] = prefix;
    size++;
    while (size > 0) {
        size--;
        const int at = stack[size][0];
        const int atDepth = stack[size][1];
        const int atPrefix = stack[size][2];
        if (symbolOf[at] != INTERNAL_NODE || atDepth == DECODE_BITS) {
            const int leaf = symbolOf[at] != INTERNAL_NODE ? DECODE_LEAF : 0;
            const uint16_t entry = static_cast<uint16_t>(at | (atDepth << DECODE_USED_SHIFT) | leaf);
            // The entries of one code stand 2^depth apart.
            const int stride = 1 << atDepth;
#pragma GCC unroll 4
            for (int index = atPrefix; index < (1 << DECODE_BITS); index += stride) {
                decodeTable[index] = entry;
            }
            continue;
        }
        for (int bit = 0; bit < 2; bit++) {
            stack[size][0] = childOf[at][bit];
            stack[size][1] = atDepth + 1;
            stack[size][2] = atPrefix | (bit << atDepth);
            size++;
        }
    }
}

// After node moved in the tree: the entries that lead to it, if it stands near enough the root
// for any to.
void vxCompressor_Huffman::PatchDecodeTable(int node) {
    if (!decodeTableValid) {
        return;
    }
    // A node with a twelfth ancestor lies deeper than the table reaches: three hops of four
    // levels tell, where the walk up would take eleven.
    static_assert(DECODE_BITS == 11, "the hops cover the table's depth and one level more");
    if (ancestorsOf[ancestorsOf[ancestorsOf[node][3]][3]][3] < ABOVE_ROOT) {
        return;
    }
    int depth = 0;
    int prefix = 0;
    for (int n = node; parentOf[n] != -1; n = parentOf[n]) {
        depth++;
        // Found from the bottom up: the first bit found is the last of the prefix.
        prefix = (prefix << 1) | sideOf[n];
    }
    FillDecodeTable(node, depth, prefix);
}

// The leaf the next code leads to, with bitPosition moved past the code.
int vxCompressor_Huffman::DecodeLeaf() {
    int node = root;
    uint64_t bits = 0;
    int count = PeekBits(bits);
    if (count >= DECODE_BITS) {
        // The tree's shape changes seldom (a leader exchange or a new symbol): its top
        // levels are looked up, and the walk goes on bit by bit only below them.
        if (!decodeTableValid) {
            FillDecodeTable(root, 0, 0);
            decodeTableValid = true;
        }
        const int entry = decodeTable[bits & ((1 << DECODE_BITS) - 1)];
        const int used = (entry & ~DECODE_LEAF) >> DECODE_USED_SHIFT;
        node = entry & ((1 << DECODE_USED_SHIFT) - 1);
        bits >>= used;
        count -= used;
        bitPosition += used;
    }
    while (symbolOf[node] == INTERNAL_NODE) {
        if (count == 0) {
            count = PeekBits(bits);
        }
        node = childOf[node][bits & 1];
        bits >>= 1;
        count--;
        bitPosition++;
    }
    return node;
}

// The bit position up to which codes of known bytes are decoded by DecodeKnownBytes: eight
// bytes of the loaded window stand from each position before it, and a code of the table's
// bits starting before it ends within the stored bytes. No further than the position itself
// when the table is not built.
int vxCompressor_Huffman::KnownBytesEnd() const {
    if (!decodeTableValid || (bitPosition >> 19) != windowsLoaded) {
        return bitPosition;
    }
    const int windowEnd = (windowsLoaded << 19) + (BUFFER_SIZE - 8) * 8 + 1;
    const int storedEnd = bytesAvailable * 8 - DECODE_BITS + 1;
    return windowEnd < storedEnd ? windowEnd : storedEnd;
}

// Bytes whose leaves the table gives, while the position is before end: the code's bits from
// a word of the window, its entry, the tree's update and the byte. Stops at the first code
// the table does not end or that leads to the not-yet-transmitted node; returns how many.
// The position stays in a register over the update, so the next code's bits and entry are
// looked up while the update goes on: the entry waits only when the update mended the table.
int vxCompressor_Huffman::DecodeKnownBytes(byte* out, int count, int end) {
    int position = bitPosition;
    int produced = 0;
    while (produced < count && position < end) {
        const int at = (position >> 3) & (BUFFER_SIZE - 1);
        const uint64_t bits = (static_cast<uint64_t>(ReadLittleUInt32(buffer + at)) |
                               static_cast<uint64_t>(ReadLittleUInt32(buffer + at + 4)) << 32) >>
                              (position & 7);
        const int entry = decodeTable[bits & ((1 << DECODE_BITS) - 1)];
        const int node = entry & ((1 << DECODE_USED_SHIFT) - 1);
        if ((entry & DECODE_LEAF) == 0 || node == nyt) {
            break;
        }
        position += (entry & ~DECODE_LEAF) >> DECODE_USED_SHIFT;
        IncrementWeight(node);
        out[produced++] = static_cast<byte>(symbolOf[node]);
    }
    bitPosition = position;
    return produced;
}

void vxCompressor_Huffman::FlushBytes(int bytes) {
    WriteToFile(buffer, bytes);
    compressedSize += bytes;
}

int vxCompressor_Huffman::Write(const void* inData, int inLength) {
    if (!compress || inLength <= 0 || writeFailed) {
        return 0;
    }
    const byte* in = static_cast<const byte*>(inData);
    for (int i = 0; i < inLength; i++) {
        TransmitSymbol(in[i]);
        if ((bitPosition >> 3) > BUFFER_SIZE / 2) {
            const int bytes = bitPosition >> 3;
            FlushBytes(bytes);
            buffer[0] = buffer[bytes];
            bitPosition &= 7;
        }
    }
    uncompressedSize += inLength;
    return inLength;
}

bool vxCompressor_Huffman::FinishCompress() {
    if (!compress) {
        return true;
    }
    bitPosition += 7;
    FlushBytes(bitPosition >> 3);
    return !writeFailed;
}

// A symbol whose bits run past the stored bytes is not delivered: it was decoded from the
// stale rest of the buffer.
int vxCompressor_Huffman::Read(void* outData, int outLength) {
    if (compress || outLength <= 0) {
        return 0;
    }
    if (bitPosition == 0) {
        bytesAvailable = LoadWindow();
        windowsLoaded = 0;
    }
    byte* out = static_cast<byte*>(outData);
    int produced = 0;
    while (produced < outLength) {
        produced += DecodeKnownBytes(out + produced, outLength - produced, KnownBytesEnd());
        if (produced == outLength) {
            break;
        }
        // Any other code: near the window's end or the stored bytes' end, longer than the
        // table reaches, or a new byte.
        if ((bitPosition >> 3) > bytesAvailable) {
            break;
        }
        const int node = DecodeLeaf();
        int symbol = symbolOf[node];
        if (symbol == NYT) {
            symbol = 0;
            for (int i = 0; i < 8; i++) {
                symbol = (symbol << 1) | GetBit();
            }
        }
        const bool delivered = bitPosition <= bytesAvailable * 8;
        if (node != nyt) {
            IncrementWeight(node);
        } else {
            AddReference(symbol);
        }
        if (!delivered) {
            break;
        }
        out[produced++] = static_cast<byte>(symbol);
    }
    compressedSize = bitPosition >> 3;
    uncompressedSize += produced;
    return produced;
}

float vxCompressor_Huffman::GetCompressionRatio() const {
    return uncompressedSize > 0 ? (uncompressedSize - compressedSize) * 100.0f / uncompressedSize : 0.0f;
}
