// The declaration texts' prefix code: the built-in frequency table, the code tree and the
// codes built from it, and the compression and decompression loops.
#include "framework/decls/DeclHuffman.h"

#include <cstdint>

#include "framework/CmdSystem.h"
#include "framework/Common.h"

// Shaped on material and definition text: tab first, then "e", space and the common letters;
// 160 byte values that such text never holds get 1 so that every byte has a code.
const int huffmanFrequencies[256] = {
    1,     1,      1,      1,      1,      1,      1,      1,      1,     495542, 217767, 40,    1,      162142,
    1,     1,      1,      1,      1,      1,      1,      1,      1,     1,      1,      1,     1,      1,
    1,     1,      1,      1,      300544, 466,    100146, 1846,   265,   129,    291,    352,   22108,  9548,
    3815,  1047,   8066,   4433,   15738,  146528, 98864,  8269,   26914, 44591,  36173,  35879, 42416,  97525,
    28770, 15725,  1401,   962,    91,     3580,   140,    100,    45,    1989,   3990,   7746,  2303,   12393,
    9061,  3895,   4092,   3221,   5091,   3804,   2210,   4546,   5737,  1581,   5286,   6197,  17231,  6428,
    4374,  15345,  2270,   6192,   1515,   6502,   15399,  792,    543,   1239,   125,    61617, 1,      279022,
    26734, 239712, 214631, 369681, 149177, 27942,  117599, 237188, 770,   19735,  128239, 29188, 125020, 352790,
    60610, 2013,   158879, 278731, 266701, 29962,  22660,  91454,  2786,  21108,  1665,   23069, 1,      23069,
    1,     1,      1,      1,      1,      1,      1,      1,      1,     1,      1,      1,     1,      1,
    1,     1,      1,      1,      1,      1,      1,      1,      1,     1,      1,      1,     1,      1,
    1,     1,      1,      1,      1,      1,      1,      1,      1,     1,      1,      1,     1,      1,
    1,     1,      1,      1,      1,      1,      1,      1,      1,     1,      1,      1,     1,      1,
    1,     1,      1,      1,      1,      1,      1,      1,      1,     1,      1,      1,     1,      1,
    1,     1,      1,      1,      1,      1,      1,      1,      1,     1,      1,      1,     1,      1,
    1,     1,      1,      1,      1,      1,      1,      1,      1,     1,      1,      1,     1,      1,
    1,     1,      1,      1,      1,      1,      1,      1,      1,     1,      1,      1,     1,      1,
    1,     1,      1,      1,      1,      1,      1,      1,      1,     1,      1,      1,     1,      1,
    1,     1,      1,      1,
};

int longestCodeBits = 0;
int totalTextLength = 0;
int totalCompressedLength = 0;

namespace {

vxDeclHuffmanNode* huffmanTree = nullptr;
vxDeclHuffmanCode huffmanCodes[256];

// Codes of at most 32 bits in one word, for the compression loop.
uint32_t packedCodes[256];
uint8_t packedLengths[256];

// Decoding looks DECODE_BITS bits up at once and takes every whole code in them, up to
// MAX_SYMBOLS; a code longer than DECODE_BITS (a rare byte) is walked bit by bit. Entries are
// small so that the table stays in the first-level cache.
const int DECODE_BITS = 12;
const int MAX_SYMBOLS = 3;
struct decodeEntry_t {
    uint8_t symbols[MAX_SYMBOLS];
    uint8_t count;        // symbols decoded; 0 when node is set
    uint8_t length;       // bits they take
    uint8_t firstLength;  // bits of the first symbol alone
    uint8_t pad[2];
};
decodeEntry_t decodeTable[1 << DECODE_BITS];

// Keeps the list ascending; a node goes before the first one of equal or greater frequency.
void InsertSorted(vxDeclHuffmanNode*& list, vxDeclHuffmanNode* node) {
    vxDeclHuffmanNode** link = &list;
    while (*link && (*link)->frequency < node->frequency) {
        link = &(*link)->next;
    }
    node->next = *link;
    *link = node;
}

void AssignCodes(const vxDeclHuffmanNode* node, const vxDeclHuffmanCode& code) {
    if (node->symbol >= 0) {
        huffmanCodes[node->symbol] = code;
        if (code.numBits > longestCodeBits) {
            longestCodeBits = code.numBits;
        }
        return;
    }
    for (int bit = 0; bit < 2; bit++) {
        vxDeclHuffmanCode extended = code;
        if (bit) {
            extended.bits[code.numBits >> 5] |= 1u << (code.numBits & 31);
        }
        extended.numBits++;
        AssignCodes(node->children[bit], extended);
    }
}

void FreeNode(vxDeclHuffmanNode* node) {
    if (node) {
        FreeNode(node->children[0]);
        FreeNode(node->children[1]);
        delete node;
    }
}

void BuildDecodeTable() {
    for (int pattern = 0; pattern < (1 << DECODE_BITS); pattern++) {
        decodeEntry_t& entry = decodeTable[pattern];
        entry = decodeEntry_t{};
        int used = 0;
        while (entry.count < MAX_SYMBOLS) {
            const vxDeclHuffmanNode* node = huffmanTree;
            int bits = used;
            while (node->symbol < 0 && bits < DECODE_BITS) {
                node = node->children[(pattern >> bits) & 1];
                bits++;
            }
            if (node->symbol < 0) {
                break;
            }
            entry.symbols[entry.count++] = static_cast<uint8_t>(node->symbol);
            if (entry.count == 1) {
                entry.firstLength = static_cast<uint8_t>(bits);
            }
            used = bits;
        }
        entry.length = static_cast<uint8_t>(used);
    }
}

}  // namespace

void BuildDeclHuffmanTree() {
    FreeDeclHuffmanTree();
    vxDeclHuffmanNode* list = nullptr;
    for (int i = 0; i < 256; i++) {
        InsertSorted(list, new vxDeclHuffmanNode{i, huffmanFrequencies[i], nullptr, {nullptr, nullptr}});
    }
    for (int i = 0; i < 255; i++) {
        vxDeclHuffmanNode* first = list;
        vxDeclHuffmanNode* second = first->next;
        list = second->next;
        InsertSorted(list, new vxDeclHuffmanNode{-1, first->frequency + second->frequency, nullptr, {first, second}});
    }
    huffmanTree = list;
    huffmanTree->next = nullptr;

    longestCodeBits = 0;
    vxDeclHuffmanCode empty = {};
    AssignCodes(huffmanTree, empty);
    for (int i = 0; i < 256; i++) {
        packedCodes[i] = huffmanCodes[i].bits[0];
        packedLengths[i] = static_cast<uint8_t>(huffmanCodes[i].numBits);
    }
    BuildDecodeTable();
}

void FreeDeclHuffmanTree() {
    FreeNode(huffmanTree);
    huffmanTree = nullptr;
}

const vxDeclHuffmanNode* DeclHuffmanTree() { return huffmanTree; }

const vxDeclHuffmanCode& DeclHuffmanCode(int byteValue) { return huffmanCodes[byteValue & 255]; }

int DeclCompressionBound(int length) { return length * ((longestCodeBits + 7) / 8); }

namespace {

// Writes the code words of codes longer than 32 bits, which a table of other frequencies
// could give; the built-in one never does.
void AppendLongCode(const vxDeclHuffmanCode& code, uint64_t& pending, int& pendingBits, byte*& out) {
    for (int bit = 0; bit < code.numBits; bit++) {
        pending |= static_cast<uint64_t>((code.bits[bit >> 5] >> (bit & 31)) & 1) << pendingBits;
        if (++pendingBits == 8) {
            *out++ = static_cast<byte>(pending);
            pending = 0;
            pendingBits = 0;
        }
    }
}

}  // namespace

int CompressDeclText(const char* text, int length, byte* compressed, int maxCompressedSize) {
    totalTextLength += length;
    if (length <= 0) {
        return 0;
    }
    if (maxCompressedSize < DeclCompressionBound(length)) {
        common->Error("CompressDeclText: %i bytes of room for %i bytes of text", maxCompressedSize, length);
    }
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
    byte* out = compressed;
    uint64_t pending = 0;  // bits not yet stored, the oldest lowest
    int pendingBits = 0;
    if (longestCodeBits <= 32) {
        for (int i = 0; i < length; i++) {
            pending |= static_cast<uint64_t>(packedCodes[in[i]]) << pendingBits;
            pendingBits += packedLengths[in[i]];
            if (pendingBits >= 32) {
                out[0] = static_cast<byte>(pending);
                out[1] = static_cast<byte>(pending >> 8);
                out[2] = static_cast<byte>(pending >> 16);
                out[3] = static_cast<byte>(pending >> 24);
                out += 4;
                pending >>= 32;
                pendingBits -= 32;
            }
        }
    } else {
        for (int i = 0; i < length; i++) {
            AppendLongCode(huffmanCodes[in[i]], pending, pendingBits, out);
        }
    }
    while (pendingBits > 0) {
        *out++ = static_cast<byte>(pending);
        pending >>= 8;
        pendingBits -= 8;
    }
    const int size = static_cast<int>(out - compressed);
    totalCompressedLength += size;
    return size;
}

namespace {

// The decoder's bit position, passed by value so that it stays in registers.
struct bitReader_t {
    uint64_t pending;  // bits not yet used, the next lowest
    int pendingBits;
    const byte* in;
    const byte* end;
    int64_t bitsRead;
};

// At least 56 bits pending afterwards; bits past the end of the input read as zeros.
inline bitReader_t Refill(bitReader_t r) {
    if (r.end - r.in >= 8) {
        const byte* p = r.in;
        const uint64_t word = static_cast<uint64_t>(p[0]) | static_cast<uint64_t>(p[1]) << 8 |
                              static_cast<uint64_t>(p[2]) << 16 | static_cast<uint64_t>(p[3]) << 24 |
                              static_cast<uint64_t>(p[4]) << 32 | static_cast<uint64_t>(p[5]) << 40 |
                              static_cast<uint64_t>(p[6]) << 48 | static_cast<uint64_t>(p[7]) << 56;
        r.pending |= word << r.pendingBits;
        r.in += (63 - r.pendingBits) >> 3;
        r.pendingBits |= 56;
        return r;
    }
    while (r.pendingBits <= 56) {
        if (r.in < r.end) {
            r.pending |= static_cast<uint64_t>(*r.in++) << r.pendingBits;
        }
        r.pendingBits += 8;
    }
    return r;
}

inline bitReader_t Consume(bitReader_t r, int bits) {
    r.pending >>= bits;
    r.pendingBits -= bits;
    r.bitsRead += bits;
    return r;
}

// A code longer than the table (a rare byte), walked from the root.
__attribute__((noinline)) bitReader_t DecodeLongCode(bitReader_t r, char* symbol) {
    const vxDeclHuffmanNode* node = huffmanTree;
    while (node->symbol < 0) {
        if (r.pendingBits == 0) {
            r = Refill(r);
        }
        node = node->children[r.pending & 1];
        r = Consume(r, 1);
    }
    *symbol = static_cast<char>(node->symbol);
    return r;
}

}  // namespace

int DecompressDeclText(char* text, int length, const byte* compressed, int compressedSize) {
    bitReader_t r = {0, 0, compressed, compressed + (compressedSize > 0 ? compressedSize : 0), 0};
    const uint64_t mask = (1u << DECODE_BITS) - 1;
    int i = 0;
    // Several symbols per look-up, two look-ups per refill (32 bits hold both), while that
    // many more fit the output.
    while (i + 2 * MAX_SYMBOLS <= length) {
        if (r.pendingBits < 32) {
            r = Refill(r);
        }
        const decodeEntry_t first = decodeTable[r.pending & mask];
        if (!first.count) {
            r = DecodeLongCode(r, &text[i++]);
            continue;
        }
        text[i] = static_cast<char>(first.symbols[0]);
        text[i + 1] = static_cast<char>(first.symbols[1]);
        text[i + 2] = static_cast<char>(first.symbols[2]);
        i += first.count;
        r = Consume(r, first.length);
        const decodeEntry_t second = decodeTable[r.pending & mask];
        if (!second.count) {
            continue;
        }
        text[i] = static_cast<char>(second.symbols[0]);
        text[i + 1] = static_cast<char>(second.symbols[1]);
        text[i + 2] = static_cast<char>(second.symbols[2]);
        i += second.count;
        r = Consume(r, second.length);
    }
    for (; i < length; i++) {
        if (r.pendingBits < 32) {
            r = Refill(r);
        }
        const decodeEntry_t entry = decodeTable[r.pending & mask];
        if (entry.count) {
            text[i] = static_cast<char>(entry.symbols[0]);
            r = Consume(r, entry.firstLength);
            continue;
        }
        r = DecodeLongCode(r, &text[i]);
    }
    text[length > 0 ? length : 0] = '\0';
    return static_cast<int>((r.bitsRead + 7) / 8);
}

void ListHuffmanFrequencies_f(const vxCmdArgs&) {
    const int ratio =
        totalTextLength ? static_cast<int>(static_cast<int64_t>(totalCompressedLength) * 100 / totalTextLength) : 100;
    common->Printf("// compression ratio = %d%%\n", ratio);
    common->Printf("static int huffmanFrequencies[] = {\n");
    for (int i = 0; i < 256; i += 8) {
        common->Printf("\t0x%08x, 0x%08x, 0x%08x, 0x%08x, 0x%08x, 0x%08x, 0x%08x, 0x%08x,\n", huffmanFrequencies[i + 0],
                       huffmanFrequencies[i + 1], huffmanFrequencies[i + 2], huffmanFrequencies[i + 3],
                       huffmanFrequencies[i + 4], huffmanFrequencies[i + 5], huffmanFrequencies[i + 6],
                       huffmanFrequencies[i + 7]);
    }
    common->Printf("}\n");
}
