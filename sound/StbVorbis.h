// The stb_vorbis declarations (its implementation is compiled once, in StbVorbis.cpp) and how
// the sound code opens streams: every allocation of a stream comes from one arena of fixed
// size, so a file's own size fields cannot make the library ask the heap for any amount.
#ifndef VX_SOUND_STBVORBIS_H
#define VX_SOUND_STBVORBIS_H

#define STB_VORBIS_HEADER_ONLY
#define STB_VORBIS_NO_STDIO
#include <stb/stb_vorbis.h>
#undef STB_VORBIS_HEADER_ONLY

// Enough for the decoder state of any stream the engine plays.
extern const int VORBIS_ARENA_BYTES;

// Null on failure, with the library's error code; the arena is then already freed.
stb_vorbis* OpenVorbisStream(const unsigned char* data, int length, int* error, char** arena);
// Closes the stream and frees its arena; null does nothing.
void CloseVorbisStream(stb_vorbis* stream, char** arena);
// The arenas of the streams open now.
int NumOpenVorbisArenas();
// Returns the arenas kept for reuse to the heap (at sound shut-down).
void FreeSpareVorbisArenas();

#endif
