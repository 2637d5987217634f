// Stream compressors: file objects that wrap another file, compressing what is written into it
// or decompressing what is read out of it. The demo files and the network message channel keep
// their data in these formats, so every coder is bit-exact: bits are packed least significant
// first, and the quirks of each format (the run-length coders' end-of-call zero runs, LZSS
// matches compared bit by bit, LZW's width growth and restart) are part of the format.
//
// The coders need only the core library, so the big-endian build tests them beside it.
#ifndef VX_FRAMEWORK_FILES_COMPRESSOR_H
#define VX_FRAMEWORK_FILES_COMPRESSOR_H

#include "core/lib/HashIndex.h"
#include "framework/files/File.h"

class vxCompressor : public vxFile {
public:
    // Each factory returns a new compressor with no wrapped file, set to compress; the caller
    // owns it and must call Init before anything else.
    static vxCompressor* AllocNone();
    static vxCompressor* AllocBitStream();
    static vxCompressor* AllocRunLength();
    static vxCompressor* AllocRunLength_ZeroBased();
    static vxCompressor* AllocHuffman();
    static vxCompressor* AllocArithmetic();
    static vxCompressor* AllocLZSS();
    static vxCompressor* AllocLZSS_WordAligned();
    static vxCompressor* AllocLZW();

    // Starts a new stream over f (not owned, never closed): compress accepts writes, otherwise
    // reads. wordLength is the bits per word of the coders that work in words (1 to 16).
    virtual void Init(vxFile* f, bool compress, int wordLength) = 0;
    // Flushes what is pending to the wrapped file; nothing when decompressing. False when the
    // wrapped file refused bytes at any point of the stream (a full disk).
    virtual bool FinishCompress() = 0;
    // Percent saved.
    virtual float GetCompressionRatio() const = 0;
    // Whether decompressing met data the scheme cannot hold (already warned): what was read
    // ends there, early.
    virtual bool StreamDamaged() const { return false; }
};

// Pass-through: the bytes go to and come from the wrapped file unchanged.
class vxCompressor_None : public vxCompressor {
public:
    vxCompressor_None();

    void Init(vxFile* f, bool compress, int wordLength) override;
    bool FinishCompress() override;
    float GetCompressionRatio() const override { return 0.0f; }

    const char* GetName() override;
    const char* GetFullPath() override;
    int Read(void* outData, int outLength) override;
    int Write(const void* inData, int inLength) override;
    int Length() override;
    int Timestamp() override;
    int Tell() override;
    void ForceFlush() override;
    void Flush() override;
    int Seek(int offset, int origin) override;

protected:
    // Hands compressed bytes to the wrapped file; after it takes fewer than given, nothing
    // more is written and the stream counts as failed.
    void WriteToFile(const void* data, int length);

    vxFile* file;
    bool compress;
    bool writeFailed;
};

// The bit machinery the word coders share, and a plain copier through it. When compressing,
// the read side is the caller's input and the write side the block buffer; when
// decompressing, the read side is the block buffer and the write side the caller's output.
class vxCompressor_BitStream : public vxCompressor_None {
public:
    vxCompressor_BitStream() {}

    void Init(vxFile* f, bool compress, int wordLength) override;
    bool FinishCompress() override;
    float GetCompressionRatio() const override;

    int Write(const void* inData, int inLength) override;
    int Read(void* outData, int outLength) override;

    // Equal leading bits of two bit sequences (least significant bit first), at most maxBits.
    static int CompareBits(const byte* src1, int bitPtr1, const byte* src2, int bitPtr2, int maxBits);

    static const int BLOCK_SIZE = 65536;

protected:
    void InitCompress(const void* inData, int inLength);
    void InitDecompress(void* outData, int outLength);
    // Points the write side at the block buffer unless a block is open already.
    void OpenWriteBlock();
    void WriteBits(int value, int numBits);
    int ReadBits(int numBits);
    // numBits zero bits, in pieces the fast path takes.
    void WriteZeroBits(int numBits);
    // Bit by bit, at the ends of the data: block refills and flushes, and the bits past the
    // end of the caller's data.
    void WriteBitsSlow(int value, int numBits);
    int ReadBitsSlow(int numBits);
    void UnreadBits(int numBits);
    // Bits written to the current output so far.
    int WriteBitPosition() const { return writeBit == 0 ? writeByte * 8 : (writeByte - 1) * 8 + writeBit; }
    // Fills the block buffer from the wrapped file.
    void RefillBlock();
    // For the coders that decode a whole block at a time: copies the decoded bytes of block
    // out, calling DecompressBlock for the next block whenever one is used up, until the
    // output is full or a block decodes to nothing.
    int ReadDecodedBlocks(void* outData, int outLength, const byte* block, const int& blockSize, int& blockIndex);
    // Decodes the next block into the coder's own block buffer.
    virtual void DecompressBlock() {}

    byte buffer[BLOCK_SIZE];
    int wordLength = 0;

    int readTotalBytes = 0;
    int readLength = 0;
    int readByte = 0;
    int readBit = 0;
    const byte* readData = nullptr;

    int writeTotalBytes = 0;
    int writeLength = 0;
    int writeByte = 0;
    int writeBit = 0;
    byte* writeData = nullptr;
};

// Past the end of the caller's output (when decompressing) bits are counted, never stored.
inline void vxCompressor_BitStream::WriteBits(int value, int numBits) {
    // Every byte the bits reach is inside the output: store them at once. The bits above the
    // position in the current byte are still 0, and a byte started here starts from 0.
    const int position = WriteBitPosition();
    const int end = position + numBits;
    if (numBits > 24 || ((end - 1) >> 3) >= writeLength || numBits <= 0) {
        WriteBitsSlow(value, numBits);
        return;
    }
    byte* out = writeData + (position >> 3);
    const int bit = position & 7;
    uint32_t bits = (static_cast<uint32_t>(value) & ((1u << numBits) - 1)) << bit;
    if (bit != 0) {
        bits |= out[0];
    }
    const int last = ((end - 1) >> 3) - (position >> 3);
    for (int i = 0; i <= last; i++) {
        out[i] = static_cast<byte>(bits >> (i * 8));
    }
    const int newByte = (end + 7) >> 3;
    writeTotalBytes += newByte - writeByte;
    writeByte = newByte;
    writeBit = end & 7;
}

// Past the end of the caller's input (when compressing) the bits read as 0; the run-length
// coders rely on that to end.
inline int vxCompressor_BitStream::ReadBits(int numBits) {
    // Four whole bytes from the position on are inside the data: take the bits at once.
    const int position = readBit == 0 ? readByte * 8 : (readByte - 1) * 8 + readBit;
    if (numBits > 24 || (position >> 3) + 4 > readLength || numBits <= 0) {
        return ReadBitsSlow(numBits);
    }
    const uint32_t bits = ReadLittleUInt32(readData + (position >> 3)) >> (position & 7);
    const int end = position + numBits;
    const int newByte = (end + 7) >> 3;
    readTotalBytes += newByte - readByte;
    readByte = newByte;
    readBit = end & 7;
    return static_cast<int>(bits & ((1u << numBits) - 1));
}

inline void vxCompressor_BitStream::WriteZeroBits(int numBits) {
    for (; numBits > 24; numBits -= 24) {
        WriteBits(0, 24);
    }
    WriteBits(0, numBits);
}

// A word other than the escape (all ones) stands for itself; escape, value, count is a run.
class vxCompressor_RunLength : public vxCompressor_BitStream {
public:
    void Init(vxFile* f, bool compress, int wordLength) override;
    int Write(const void* inData, int inLength) override;
    int Read(void* outData, int outLength) override;

private:
    int runLengthCode = 0;
};

// A word other than 0 stands for itself; 0 and a count C stand for C + 1 zero words. The
// network message channel codes every message this way with 3-bit words.
class vxCompressor_RunLength_ZeroBased : public vxCompressor_BitStream {
public:
    int Write(const void* inData, int inLength) override;
    int Read(void* outData, int outLength) override;
};

// Byte-wise adaptive Huffman coding: both sides grow the same tree, so no table is stored.
class vxCompressor_Huffman : public vxCompressor_None {
public:
    vxCompressor_Huffman() {}

    void Init(vxFile* f, bool compress, int wordLength) override;
    bool FinishCompress() override;
    float GetCompressionRatio() const override;

    int Write(const void* inData, int inLength) override;
    int Read(void* outData, int outLength) override;

    static const int MAX_NODES = 768;
    static const int BUFFER_SIZE = 65536;
    static const int NYT = 256;
    static const int INTERNAL_NODE = 257;

private:
    // The node list runs from place 1, the far end (the heaviest), to the not-yet-transmitted
    // node at place nodesUsed, so a new pair of nodes is appended beside it. The weights are
    // kept by place, so a node's neighbours are compared without visiting them. Places 0 and
    // nodesUsed + 1 hold SENTINEL, weighing HEAVY_END_WEIGHT and -1, which no node weighs.
    static const int SENTINEL = MAX_NODES - 1;
    // The ancestors above the root, the first the root's parent: nodes that lead blocks of
    // their own, each at its own place past any list (the first at ABOVE_ROOT_PLACE, the next
    // two places on), so that the walk up the tree takes them as any leader.
    static const int ABOVE_ROOT = MAX_NODES - 16;
    static const int ABOVE_ROOT_COUNT = 8;
    static const int ABOVE_ROOT_PLACE = 2 * NYT + 8;
    static const int HEAVY_END_WEIGHT = 0x7fffffff;
    // A decode-table entry holds the node, from bit DECODE_USED_SHIFT up the bits it took, and
    // DECODE_LEAF when the node is a leaf.
    static const int DECODE_BITS = 11;
    static const int DECODE_USED_SHIFT = 10;
    static const int DECODE_LEAF = 1 << 15;

    void TransmitSymbol(int symbol);
    int DecodeLeaf();
    int KnownBytesEnd() const;
    int DecodeKnownBytes(byte* out, int count, int end);
    void SendPath(int node);
    void AddReference(int symbol);
    void IncrementWeight(int leaf);
    // The increment of one node on the way up, before its parent's.
    void RaiseWeight(int node);
    // The same for a node that leads its block, and true; false for any other.
    bool RaiseLeader(ptrdiff_t node);
    bool RaiseGroup(ptrdiff_t& node, ptrdiff_t& held);
    // The farthest place along the list (the lowest) of the weight at place.
    int LeaderPlace(int place) const;
    void SetAncestors(int node);
    void SetAncestorsOfRoot(int node);
    void MendAncestors(int node);
    void SwapNodes(int a, int b);
    void SwapPlaces(int a, int b);
    void PutBit(int bit);
    int GetBit();
    // The stream bits from bitPosition on, in bits, up to the end of the loaded window;
    // returns how many (1 to 64). Loads the next window when the position has reached it.
    int PeekBits(uint64_t& bits);
    // Reads the next window of the wrapped file; the part a short read leaves is zeroed, so
    // decoding past the stored bytes sees the same bits every run.
    int LoadWindow();
    void FillDecodeTable(int node, int depth, int prefix);
    void PatchDecodeTable(int node);
    void FlushBytes(int bytes);

    // The nodes, a field to an array, so that the walk up the tree reads only what it
    // compares. Node indices are below MAX_NODES; -1 stands for none.
    int16_t parentOf[MAX_NODES];  // -1 for the root
    int16_t placeOf[MAX_NODES];   // in the node list's arrays, placeList and placeWeight
    int16_t symbolOf[MAX_NODES];
    int16_t childOf[MAX_NODES][2];  // left (bit 0) and right (bit 1)
    uint8_t sideOf[MAX_NODES];      // 1 for a right child
    // The parent, the grandparent and the two above, from ABOVE_ROOT on past the root.
    int16_t ancestorsOf[MAX_NODES][4];
    int16_t placeList[MAX_NODES + 2];
    int placeWeight[MAX_NODES + 2];
    int16_t leaves[NYT + 1];
    int root = 0;
    int nyt = 0;
    // Built at the first symbol decoded, then mended where the tree changes.
    uint16_t decodeTable[1 << DECODE_BITS];
    bool decodeTableValid = false;

    byte buffer[BUFFER_SIZE];
    int bitPosition = 0;
    int bytesAvailable = 0;
    int windowsLoaded = 0;
    int nodesUsed = 0;
    int compressedSize = 0;
    int uncompressedSize = 0;
};

// Byte-wise adaptive arithmetic coding with 16-bit integer precision; the model restarts every
// 16,384 bytes behind a byte-aligned FF mark.
class vxCompressor_Arithmetic : public vxCompressor_BitStream {
public:
    void Init(vxFile* f, bool compress, int wordLength) override;
    bool FinishCompress() override;

    int Write(const void* inData, int inLength) override;
    int Read(void* outData, int outLength) override;

    static const int RESTART_BYTES = 16384;
    // The model's counts: one per symbol and the scale, padded to whole vectors.
    static const int MODEL_COUNTS = 272;

private:
    // n / scale is (n * multiplier) >> shift for every n below 2^31.
    struct scaleDivisor_t {
        unsigned int scale;
        int shift;
        uint64_t multiplier;
    };
    // The decoder's range, code and scale, kept in registers over a run of symbols: the range
    // as low and its size, the code as its offset from low.
    struct decodeState_t {
        unsigned int low;
        unsigned int range;
        unsigned int offset;
        uint64_t window;
        int windowBits;
        unsigned int scale;
    };

    void InitProbabilities();
    // Adds one to the weight of symbol, and so to the scale; with 256-bit vectors when wide.
    void UpdateProbabilities(int symbol, bool wide);
    // The same on the counts alone; AddToCounts in the vectors every x86-64 processor has.
    void AddToCountsOf(int symbol, bool wide);
    void AddToCounts(int symbol);
    static scaleDivisor_t DivisorFor(unsigned int scale);
    static unsigned int DivideByScale(unsigned int n, const scaleDivisor_t& divisor);
    // Narrows the range from rangeLow to rangeHigh to the counts from symbolLow up to symbolHigh.
    static void Narrow(unsigned int& rangeLow, unsigned int& rangeHigh, unsigned int symbolLow, unsigned int symbolHigh,
                       const scaleDivisor_t& divisor);
    void EncodeSymbol(int symbol, bool wide);
    // Codes the next inLength bytes of the input.
    void EncodeBytes(int inLength, bool wide);
    void EncodeBytesWide(int inLength);
    // The total weight of the symbols under symbol; the scale for 256.
#if defined(__SSE2__)
    unsigned int CountBelow(unsigned int symbol) const { return countBelow[symbol]; }
#else
    unsigned int CountBelow(int symbol) const { return blockStart[symbol >> 3] + inBlock[symbol]; }
#endif
    // Decodes up to count symbols of one model's run into out; returns how many, fewer only when
    // the wrapped file fails.
    int DecodeRun(byte* out, int count);
    // The same, with the model's search and update in 256-bit vectors when wide.
    int DecodeSymbols(byte* out, int count, bool wide);
    int DecodeRunWide(byte* out, int count);
    // The decoder's narrowing and renormalisation for the symbol read; its stream bits from the
    // window alone when it holds at least 31.
    void RemoveSymbolFromStream(int symbol, decodeState_t& state, bool windowHolds31, bool wide);
    // The next count stream bits, the first read the highest, as the code takes them.
    unsigned int ReadCodeBits(int count);
    // The same bits, first and then second of them (together at most 31), from the window of
    // stream bits taken ahead while eight whole bytes of the block remain; read as before near
    // the block's end.
    unsigned int TakeCodeBits(int first, int second, decodeState_t& state);
    // The next count bits of a window that holds them.
    static unsigned int TakeWindowBits(int count, decodeState_t& state);
    // Takes stream bits into the window up to 56; false, with nothing changed, when the block
    // has fewer than eight bytes left.
    bool FillCodeWindowFromBlock(decodeState_t& state);
    // The same up to 56 bits from the bit position given, which it advances; the block holds
    // eight bytes from there.
    void TopUpCodeWindow(int& position, decodeState_t& state) const;
    void TopUpCodeWindowWide(int& position, decodeState_t& state) const;
    // Puts the window's bits back into the stream, so its position is the code's own.
    void GiveBackCodeWindow();
    // The state of a run from the members, and back.
    decodeState_t DecodeState() const;
    void KeepDecodeState(const decodeState_t& state);
    // One more than the count the code points at.
    static int GetCountBound(const decodeState_t& state);
    // The symbol whose counts hold the count under bound.
    int SymbolUnderBound(int bound) const;
    int SymbolUnderBoundWide(int bound) const;
    int SymbolUnderBound(int bound, bool wide) const;
    void AddToCountsWide(int symbol);
    void WriteOverflowBits();
    void SkipRestartMark();

#if defined(__SSE2__)
    // The model: countBelow[s] is the total weight of the symbols under s (a weight is 1 plus
    // the times seen), countBelow[256] the scale, under 2^15. Padded to whole vectors, whose
    // lanes past the scale follow it.
    alignas(32) uint16_t countBelow[MODEL_COUNTS];
#else
    // The model in two levels, so that an update or a search touches few counts: blockStart[b]
    // is the total weight of the symbols under 8 b (a weight is 1 plus the times seen),
    // blockStart[32] the scale, and inBlock[s] the weight of the symbols under s in its block
    // of eight. Both fit 16 bits: the scale stays under 2^15.
    alignas(16) uint16_t inBlock[33 * 8];
    alignas(16) uint16_t blockStart[5 * 8];
#endif
    unsigned int low = 0;
    unsigned int high = 0;
    unsigned int code = 0;
    unsigned int underflowBits = 0;
    scaleDivisor_t divisor = {};
    // Stream bits taken ahead of the code, the next one highest; the bits below them are 0.
    uint64_t codeWindow = 0;
    int codeWindowBits = 0;
};

// Sliding-window coder: a run of words becomes a reference to an earlier equal run in the
// same block of 65,535 bytes.
class vxCompressor_LZSS : public vxCompressor_BitStream {
public:
    void Init(vxFile* f, bool compress, int wordLength) override;
    bool FinishCompress() override;

    int Write(const void* inData, int inLength) override;
    int Read(void* outData, int outLength) override;
    bool StreamDamaged() const override { return damaged; }

    static const int LZSS_BLOCK_SIZE = 65535;
    static const int HASH_SIZE = 1024;

protected:
    virtual void CompressBlock();
    void DecompressBlock() override;

    void ResetHash();
    bool FindMatch(int startWord, int startValue, int& wordOffset, int& numWords);
    void AddToHash(int index, int hash);
    int GetWordFromBlock(int wordOffset) const;
    int BitAt(int bitPosition) const { return (block[bitPosition >> 3] >> (bitPosition & 7)) & 1; }
    // Appends numWords words from distance words back; false for a distance the block does
    // not hold (damaged data).
    bool CopyWords(int& word, int distance, int numWords);

    int offsetBits = 0;
    int lengthBits = 0;
    int minMatchWords = 0;

    byte block[LZSS_BLOCK_SIZE];
    int blockSize = 0;
    int blockIndex = 0;
    bool damaged = false;

    int hashTable[HASH_SIZE];
    int hashNext[LZSS_BLOCK_SIZE * 8];

    // With byte words only a reference of at least minMatchWords bytes is ever written, so the
    // search follows the positions that share a hash of their first three bytes (four when
    // references start at four), and once the best holds four (eight) bytes, only those that
    // share a hash of four (eight): the same reference is chosen from fewer candidates. Chain
    // entries count positions across blocks (block start plus index), so a new block starts
    // empty without clearing the heads.
    static const int CHAIN_HEADS = 1 << 16;
    static const int CHAIN_BASE_LIMIT = 0x7fffffff - 2 * LZSS_BLOCK_SIZE;
    bool FindByteMatch(int start, int& wordOffset, int& numWords) const;
    void AddByteToChains(int index);
    int chainBase = 0;
    int triHead[CHAIN_HEADS];
    int quadHead[CHAIN_HEADS];
    int octHead[CHAIN_HEADS];
    int triNext[LZSS_BLOCK_SIZE];
    int quadNext[LZSS_BLOCK_SIZE];
    int octNext[LZSS_BLOCK_SIZE];
};

// LZSS whose codes are whole multiples of the word length: with 8-bit words a literal takes
// two bytes and a reference three.
class vxCompressor_LZSS_WordAligned : public vxCompressor_LZSS {
public:
    void Init(vxFile* f, bool compress, int wordLength) override;

protected:
    void CompressBlock() override;
    void DecompressBlock() override;
};

// Byte-wise LZW with codes of 9 to 12 bits and a dictionary that restarts when it is full.
class vxCompressor_LZW : public vxCompressor_BitStream {
public:
    vxCompressor_LZW();

    void Init(vxFile* f, bool compress, int wordLength) override;
    bool FinishCompress() override;

    int Write(const void* inData, int inLength) override;
    int Read(void* outData, int outLength) override;
    bool StreamDamaged() const override { return damaged; }

    static const int LZW_BLOCK_SIZE = 32767;
    static const int LZW_START_BITS = 9;
    static const int LZW_MAX_BITS = 12;
    static const int LZW_DICT_SIZE = 1 << LZW_MAX_BITS;
    static const int LZW_FIRST_CODE = 256;

private:
    struct dictEntry_t {
        int k;  // the byte
        int w;  // the prefix code, -1 for none
    };

    int Lookup(int w, int k) const;
    int AddToDictionary(int w, int k);
    bool GrowCodeWidth();
    int OutputChain(int code);
    void DecompressBlock() override;

    dictEntry_t dictionary[LZW_DICT_SIZE];
    int lengths[LZW_DICT_SIZE];  // of each code's text, for the decoder
    vxHashIndex index;

    int nextCode = 0;
    int codeBits = 0;

    byte block[LZW_BLOCK_SIZE];
    int blockSize = 0;
    int blockIndex = 0;

    int w = -1;
    int oldCode = -1;
    bool ended = false;    // the stream held an undefined code: nothing more is decoded
    bool damaged = false;  // that code was no end code
    bool anyCode = false;
};

#endif
