// The stb_vorbis declarations; its implementation is compiled once, in StbVorbis.cpp.
#ifndef VX_SOUND_STBVORBIS_H
#define VX_SOUND_STBVORBIS_H

#define STB_VORBIS_HEADER_ONLY
#define STB_VORBIS_NO_STDIO
#include <stb/stb_vorbis.h>
#undef STB_VORBIS_HEADER_ONLY

#endif
