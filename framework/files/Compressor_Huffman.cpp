// Adaptive Huffman coding. Encoder and decoder start from the one-node tree (the
// not-yet-transmitted node) and update it identically after every byte. The node list runs in
// order of non-decreasing weight; nodes of equal weight that stand together form a block
// whose leader, the one farthest along the list, is kept in a cell the block shares.
#include "framework/files/Compressor.h"

#include <utility>

void vxCompressor_Huffman::Init(vxFile* f, bool compressing, int) {
    vxCompressor_None::Init(f, compressing, 8);
    for (int i = 0; i < MAX_NODES; i++) {
        nodes[i] = {-1, -1, -1, -1, -1, -1, 0, 0};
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
    root = listHead = nyt = 0;
    leaves[NYT] = 0;
}

int vxCompressor_Huffman::NewCell(int leader) {
    const int cell = numFreeCells > 0 ? freeCells[--numFreeCells] : cellsUsed++;
    cellLeader[cell] = leader;
    return cell;
}

void vxCompressor_Huffman::FreeCell(int cell) { freeCells[numFreeCells++] = cell; }

// Each takes the other's place under the other's parent.
void vxCompressor_Huffman::SwapNodes(int a, int b) {
    const int parentA = nodes[a].parent;
    const int parentB = nodes[b].parent;
    if (parentA == parentB && parentA != -1) {
        std::swap(nodes[parentA].left, nodes[parentA].right);
        return;
    }
    if (parentA != -1) {
        (nodes[parentA].left == a ? nodes[parentA].left : nodes[parentA].right) = b;
    } else {
        root = b;
    }
    if (parentB != -1) {
        (nodes[parentB].left == b ? nodes[parentB].left : nodes[parentB].right) = a;
    } else {
        root = a;
    }
    nodes[a].parent = parentB;
    nodes[b].parent = parentA;
}

// The two exchange places in the node list; neighbours stay linked.
void vxCompressor_Huffman::SwapListPositions(int a, int b) {
    if (nodes[b].next == a) {
        std::swap(a, b);
    }
    const int prevA = nodes[a].prev;
    const int nextA = nodes[a].next;
    const int prevB = nodes[b].prev;
    const int nextB = nodes[b].next;
    if (nextA == b) {
        // prevA, a, b, nextB becomes prevA, b, a, nextB.
        nodes[b].prev = prevA;
        nodes[b].next = a;
        nodes[a].prev = b;
        nodes[a].next = nextB;
        if (prevA != -1)
            nodes[prevA].next = b;
        if (nextB != -1)
            nodes[nextB].prev = a;
    } else {
        nodes[a].prev = prevB;
        nodes[a].next = nextB;
        nodes[b].prev = prevA;
        nodes[b].next = nextA;
        if (prevA != -1)
            nodes[prevA].next = b;
        if (nextA != -1)
            nodes[nextA].prev = b;
        if (prevB != -1)
            nodes[prevB].next = a;
        if (nextB != -1)
            nodes[nextB].prev = a;
    }
    if (listHead == a) {
        listHead = b;
    } else if (listHead == b) {
        listHead = a;
    }
}

void vxCompressor_Huffman::IncrementWeight(int node) {
    if (node == -1) {
        return;
    }
    huffmanNode_t& n = nodes[node];
    if (n.next != -1 && nodes[n.next].weight == n.weight) {
        const int leader = cellLeader[n.head];
        if (leader != node) {
            if (leader != n.parent) {
                SwapNodes(leader, node);
            }
            SwapListPositions(leader, node);
        }
    }
    if (n.prev != -1 && nodes[n.prev].weight == n.weight) {
        cellLeader[n.head] = n.prev;
    } else {
        FreeCell(n.head);
    }
    n.weight++;
    if (n.next != -1 && nodes[n.next].weight == n.weight) {
        n.head = nodes[n.next].head;
    } else {
        n.head = NewCell(node);
    }
    const int parent = n.parent;
    if (parent != -1) {
        IncrementWeight(parent);
        if (n.prev == parent) {
            SwapListPositions(node, parent);
            if (cellLeader[n.head] == node) {
                cellLeader[n.head] = parent;
            }
        }
    }
}

void vxCompressor_Huffman::AddReference(int symbol) {
    if (leaves[symbol] != -1) {
        IncrementWeight(leaves[symbol]);
        return;
    }
    const int internal = nodesUsed++;
    const int leaf = nodesUsed++;
    huffmanNode_t& in = nodes[internal];
    huffmanNode_t& lf = nodes[leaf];
    huffmanNode_t& head = nodes[listHead];

    in.symbol = INTERNAL_NODE;
    in.weight = 1;
    in.next = head.next;
    if (head.next != -1) {
        nodes[head.next].prev = internal;
        in.head = nodes[head.next].weight == 1 ? nodes[head.next].head : NewCell(internal);
    } else {
        in.head = NewCell(internal);
    }
    head.next = internal;
    in.prev = listHead;

    lf.symbol = symbol;
    lf.weight = 1;
    lf.next = internal;
    in.prev = leaf;
    lf.head = in.head;
    head.next = leaf;
    lf.prev = listHead;

    // The internal node takes the not-yet-transmitted node's place in the tree.
    huffmanNode_t& old = nodes[nyt];
    if (old.parent != -1) {
        (nodes[old.parent].left == nyt ? nodes[old.parent].left : nodes[old.parent].right) = internal;
    } else {
        root = internal;
    }
    in.right = leaf;
    in.left = nyt;
    in.parent = old.parent;
    old.parent = internal;
    lf.parent = internal;
    leaves[symbol] = leaf;

    IncrementWeight(in.parent);
}

void vxCompressor_Huffman::PutBit(int bit) {
    if ((bitPosition & 7) == 0) {
        buffer[bitPosition >> 3] = 0;
    }
    buffer[bitPosition >> 3] |= static_cast<byte>(bit << (bitPosition & 7));
    bitPosition++;
}

// The bit position counts from the start of the stream; the buffer holds one 64 KiB window.
int vxCompressor_Huffman::GetBit() {
    if ((bitPosition >> 19) != windowsLoaded) {
        const int got = file ? file->Read(buffer, BUFFER_SIZE) : 0;
        bytesAvailable += got > 0 ? got : 0;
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
        path[depth++] = nodes[nodes[n].parent].right == n ? 1 : 0;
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

int vxCompressor_Huffman::ReceiveSymbol() {
    int node = root;
    while (nodes[node].symbol == INTERNAL_NODE) {
        node = GetBit() ? nodes[node].right : nodes[node].left;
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
        const int got = file ? file->Read(buffer, BUFFER_SIZE) : 0;
        bytesAvailable = got > 0 ? got : 0;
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
