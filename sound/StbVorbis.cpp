// The one copy of the stb_vorbis implementation, and stream opening over an arena.
#define STB_VORBIS_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wunused-value"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#endif
#include <stb/stb_vorbis.h>

#include <cstring>
#include <vector>

#include "core/lib/Heap.h"
#include "core/lib/Lib.h"
#include "sound/StbVorbis.h"

extern const int VORBIS_ARENA_BYTES = 0xC0000;

// The comment header's lengths, which this stb_vorbis trusts (an overflowed length makes it
// write past its buffer): every length must fit in the packet. The packet is put together from
// the segments of the Ogg pages that carry it.
static bool CommentHeaderFits(const unsigned char* data, int length) {
    std::vector<unsigned char> packet;
    int packetIndex = 0;
    int64_t pos = 0;
    while (pos + 27 <= length) {
        if (memcmp(data + pos, "OggS", 4) != 0) {
            return false;
        }
        const int segments = data[pos + 26];
        int64_t body = pos + 27 + segments;
        if (body > length) {
            return false;
        }
        for (int s = 0; s < segments; s++) {
            const int n = data[pos + 27 + s];
            if (body + n > length) {
                return false;
            }
            if (packetIndex == 1) {
                packet.insert(packet.end(), data + body, data + body + n);
            }
            body += n;
            if (n < 255 && ++packetIndex == 2) {
                // Type 3, "vorbis", the vendor text, the count, then each comment.
                const int64_t size = static_cast<int64_t>(packet.size());
                if (size < 11 || packet[0] != 3 || memcmp(&packet[1], "vorbis", 6) != 0) {
                    return false;
                }
                int64_t at = 7;
                const int64_t vendor = ReadLittleUInt32(&packet[static_cast<size_t>(at)]);
                at += 4 + vendor;
                if (at + 4 > size) {
                    return false;
                }
                const uint32_t count = ReadLittleUInt32(&packet[static_cast<size_t>(at)]);
                at += 4;
                for (uint32_t i = 0; i < count; i++) {
                    if (at + 4 > size) {
                        return false;
                    }
                    at += 4 + static_cast<int64_t>(ReadLittleUInt32(&packet[static_cast<size_t>(at)]));
                    if (at > size) {
                        return false;
                    }
                }
                return true;
            }
        }
        pos = body;
    }
    return false;
}

// Arenas of closed streams, kept for the next opens so that starting a sound does not map and
// touch fresh pages. Opens and closes run under the decoders' lock.
static const int MAX_SPARE_ARENAS = 8;
static char* spareArenas[MAX_SPARE_ARENAS];
static int numSpareArenas;
static int numOpenArenas;

static char* TakeArena() {
    char* arena =
        numSpareArenas > 0 ? spareArenas[--numSpareArenas] : static_cast<char*>(Mem_Alloc(VORBIS_ARENA_BYTES));
    if (arena) {
        numOpenArenas++;
    }
    return arena;
}

static void GiveArena(char* arena) {
    if (!arena) {
        return;
    }
    numOpenArenas--;
    if (numSpareArenas < MAX_SPARE_ARENAS) {
        spareArenas[numSpareArenas++] = arena;
    } else {
        Mem_Free(arena);
    }
}

int NumOpenVorbisArenas() { return numOpenArenas; }

void FreeSpareVorbisArenas() {
    while (numSpareArenas > 0) {
        Mem_Free(spareArenas[--numSpareArenas]);
    }
}

stb_vorbis* OpenVorbisStream(const unsigned char* data, int length, int* error, char** arena) {
    *arena = nullptr;
    if (!CommentHeaderFits(data, length)) {
        *error = VORBIS_invalid_setup;
        return nullptr;
    }
    *arena = TakeArena();
    if (!*arena) {
        *error = VORBIS_outofmem;
        return nullptr;
    }
    const stb_vorbis_alloc alloc = {*arena, VORBIS_ARENA_BYTES};
    stb_vorbis* stream = stb_vorbis_open_memory(data, length, error, &alloc);
    if (!stream) {
        GiveArena(*arena);
        *arena = nullptr;
    }
    return stream;
}

void CloseVorbisStream(stb_vorbis* stream, char** arena) {
    if (stream) {
        stb_vorbis_close(stream);
    }
    GiveArena(*arena);
    *arena = nullptr;
}
