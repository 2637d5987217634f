// Adaptive Huffman coding. Encoder and decoder start from the one-node tree (the
// not-yet-transmitted node) and update it identically after every byte. The node list runs in
// order of non-decreasing weight (kept in an array by place, so that neighbours and exchanges
// cost one look-up); nodes of equal weight that stand together form a block whose leader, the
// one farthest along the list, is kept in a cell the block shares. The decoder takes its bits
// from a word of the window at a time.
#include "framework/files/Compressor.h"

#include <cstring>
#include <utility>

void vxCompressor_Huffman::Init(vxFile* f, bool compressing, int) {
    vxCompressor_None::Init(f, compressing, 8);
    for (int i = 0; i < MAX_NODES; i++) {
        nodes[i] = {{-1, -1}, -1, 0, -1, 0};
        cellLeader[i] = -1;
    }
    for (int i = 0; i <= NYT; i++) {
        leaves[i] = -1;
    }
    numFreeCells = 0;
    bitPosition = 0;
    bytesAvailable = 0;
    windowsLoaded = 0;
    compressedSize = 0;
    uncompressedSize = 0;
    cellsUsed = 0;
    nodesUsed = 1;
    nodes[0].symbol = NYT;
    nodes[0].place = 1;
    placeList[0] = SENTINEL;
    placeList[1] = 0;
    placeList[2] = SENTINEL;
    placeWeight[0] = -1;
    placeWeight[1] = 0;
    placeWeight[2] = -1;
    root = nyt = 0;
    leaves[NYT] = 0;
    decodeTableValid = false;
}

int vxCompressor_Huffman::NewCell(int leader) {
    const int cell = numFreeCells > 0 ? freeCells[--numFreeCells] : cellsUsed++;
    cellLeader[cell] = leader;
    return cell;
}

void vxCompressor_Huffman::FreeCell(int cell) { freeCells[numFreeCells++] = cell; }

// Whether node (-1 above the root) stands less than DECODE_BITS levels down, where a change
// of its children changes the decode table.
bool vxCompressor_Huffman::IsNearRoot(int node) const {
    for (int depth = 0; depth < DECODE_BITS; depth++) {
        if (node == -1) {
            return true;
        }
        node = nodes[node].parent;
    }
    return node == -1;
}

// Each takes the other's place under the other's parent.
void vxCompressor_Huffman::SwapNodes(int a, int b) {
    const int parentA = nodes[a].parent;
    const int parentB = nodes[b].parent;
    if (IsNearRoot(parentA) || IsNearRoot(parentB)) {
        decodeTableValid = false;
    }
    if (parentA == parentB && parentA != -1) {
        std::swap(nodes[parentA].child[0], nodes[parentA].child[1]);
        return;
    }
    if (parentA != -1) {
        nodes[parentA].child[nodes[parentA].child[1] == a] = b;
    } else {
        root = b;
    }
    if (parentB != -1) {
        nodes[parentB].child[nodes[parentB].child[1] == b] = a;
    } else {
        root = a;
    }
    nodes[a].parent = parentB;
    nodes[b].parent = parentA;
}

// The two exchange places in the node list.
void vxCompressor_Huffman::SwapPlaces(int a, int b) {
    const int placeA = nodes[a].place;
    const int placeB = nodes[b].place;
    placeList[placeA] = b;
    placeList[placeB] = a;
    std::swap(placeWeight[placeA], placeWeight[placeB]);
    nodes[a].place = placeB;
    nodes[b].place = placeA;
}

// A node that is not its block's leader first trades places with the leader (in the tree too,
// unless the leader is its parent), so that the list stays in order once it weighs one more.
void vxCompressor_Huffman::RaiseWeight(int node) {
    huffmanNode_t& n = nodes[node];
    const int weight = placeWeight[n.place];
    if (placeWeight[n.place - 1] == weight) {
        const int leader = cellLeader[n.head];
        if (leader != node) {
            if (leader != n.parent) {
                SwapNodes(leader, node);
            }
            SwapPlaces(leader, node);
        }
    }
    if (placeWeight[n.place + 1] == weight) {
        cellLeader[n.head] = placeList[n.place + 1];
    } else {
        FreeCell(n.head);
    }
    placeWeight[n.place] = weight + 1;
    if (placeWeight[n.place - 1] == weight + 1) {
        n.head = nodes[placeList[n.place - 1]].head;
    } else {
        n.head = NewCell(node);
    }
}

// Every node from node up to the root weighs one more. Then, from the root down, a node whose
// parent stands just before it in the list trades places with it.
void vxCompressor_Huffman::IncrementWeight(int node) {
    int path[MAX_NODES];
    int depth = 0;
    // The weight a node below just received is stored only after the next node's neighbours
    // are read (one of them is often that node): the read takes it from here instead of
    // waiting for the store.
    int pendingPlace = 0;
    int pendingWeight = placeWeight[0];
    while (node != -1) {
        huffmanNode_t& n = nodes[node];
        const int place = n.place;
        const int weight = placeWeight[place];
        int nextWeight = placeWeight[place - 1];
        int prevWeight = placeWeight[place + 1];
        nextWeight = place - 1 == pendingPlace ? pendingWeight : nextWeight;
        prevWeight = place + 1 == pendingPlace ? pendingWeight : prevWeight;
        placeWeight[pendingPlace] = pendingWeight;
        if (nextWeight != weight && nextWeight != weight + 1 && prevWeight != weight) {
            // Alone in its block before and after: the block's cell is freed and taken again.
            pendingPlace = place;
            pendingWeight = weight + 1;
            cellLeader[n.head] = node;
        } else {
            RaiseWeight(node);
            pendingPlace = 0;
            pendingWeight = placeWeight[0];
        }
        path[depth++] = node;
        node = n.parent;
    }
    placeWeight[pendingPlace] = pendingWeight;
    for (int i = depth - 2; i >= 0; i--) {
        const int child = path[i];
        const int parent = path[i + 1];
        if (nodes[parent].place == nodes[child].place + 1) {
            SwapPlaces(child, parent);
            const int head = nodes[child].head;
            if (cellLeader[head] == child) {
                cellLeader[head] = parent;
            }
        }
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
    huffmanNode_t& in = nodes[internal];
    huffmanNode_t& lf = nodes[leaf];
    huffmanNode_t& old = nodes[nyt];

    // The node that followed the not-yet-transmitted one.
    const int follower = placeList[old.place - 1];
    in.symbol = INTERNAL_NODE;
    in.head = placeWeight[old.place - 1] == 1 ? nodes[follower].head : NewCell(internal);
    lf.symbol = symbol;
    lf.head = in.head;
    in.place = old.place;
    lf.place = old.place + 1;
    old.place += 2;
    placeList[in.place] = internal;
    placeList[lf.place] = leaf;
    placeList[old.place] = nyt;
    placeList[old.place + 1] = SENTINEL;
    placeWeight[in.place] = 1;
    placeWeight[lf.place] = 1;
    placeWeight[old.place] = 0;
    placeWeight[old.place + 1] = -1;

    // The internal node takes the not-yet-transmitted node's place in the tree.
    decodeTableValid = false;
    if (old.parent != -1) {
        nodes[old.parent].child[nodes[old.parent].child[1] == nyt] = internal;
    } else {
        root = internal;
    }
    in.child[1] = leaf;
    in.child[0] = nyt;
    in.parent = old.parent;
    old.parent = internal;
    lf.parent = internal;
    leaves[symbol] = leaf;

    if (in.parent != -1) {
        IncrementWeight(in.parent);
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
    for (int n = node; nodes[n].parent != -1; n = nodes[n].parent) {
        path[depth++] = nodes[nodes[n].parent].child[1] == n ? 1 : 0;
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
// root reaches through them, stopping at a leaf, and how many of them it took.
void vxCompressor_Huffman::BuildDecodeTable() {
    int stack[2 * DECODE_BITS + 2][3];
    int size = 0;
    stack[size][0] = root;
    stack[size][1] = 0;
    stack[size][2] = 0;
    size++;
    while (size > 0) {
        size--;
        const int node = stack[size][0];
        const int depth = stack[size][1];
        const int prefix = stack[size][2];
        if (nodes[node].symbol != INTERNAL_NODE || depth == DECODE_BITS) {
            const int entry = node | (depth << 16);
            for (int high = 0; high < (1 << (DECODE_BITS - depth)); high++) {
                decodeTable[prefix | (high << depth)] = entry;
            }
            continue;
        }
        for (int bit = 0; bit < 2; bit++) {
            stack[size][0] = nodes[node].child[bit];
            stack[size][1] = depth + 1;
            stack[size][2] = prefix | (bit << depth);
            size++;
        }
    }
    decodeTableValid = true;
}

int vxCompressor_Huffman::ReceiveSymbol() {
    int node = root;
    uint64_t bits = 0;
    int count = PeekBits(bits);
    if (count >= DECODE_BITS) {
        // The tree's shape changes seldom (a leader exchange or a new symbol): its top
        // levels are looked up, and the walk goes on bit by bit only below them.
        if (!decodeTableValid) {
            BuildDecodeTable();
        }
        const int entry = decodeTable[bits & ((1 << DECODE_BITS) - 1)];
        const int used = entry >> 16;
        node = entry & 0xffff;
        bits >>= used;
        count -= used;
        bitPosition += used;
    }
    while (nodes[node].symbol == INTERNAL_NODE) {
        if (count == 0) {
            count = PeekBits(bits);
        }
        node = nodes[node].child[bits & 1];
        bits >>= 1;
        count--;
        bitPosition++;
    }
    int symbol = nodes[node].symbol;
    if (symbol == NYT) {
        symbol = 0;
        for (int i = 0; i < 8; i++) {
            symbol = (symbol << 1) | GetBit();
        }
    }
    AddReference(symbol);
    return symbol;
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
    while (produced < outLength && (bitPosition >> 3) <= bytesAvailable) {
        const int symbol = ReceiveSymbol();
        if (bitPosition > bytesAvailable * 8) {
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
