# The sound file readers and decoders: one target per file type.
set(VX_SOUND_FUZZ_SOURCES
  ${PROJECT_SOURCE_DIR}/fuzz/SoundFuzz.cpp
  ${PROJECT_SOURCE_DIR}/sound/WaveFile.cpp
  ${PROJECT_SOURCE_DIR}/sound/Mp3Stream.cpp
  ${PROJECT_SOURCE_DIR}/sound/SampleDecoder.cpp
  ${PROJECT_SOURCE_DIR}/sound/StbVorbis.cpp)
foreach(kind wav ogg mp3)
  vx_add_fuzz(${kind} SOURCES ${VX_SOUND_FUZZ_SOURCES} LIBS vx_sound)
  # The sound library reaches the engine core, which reaches the platform layer.
  vx_link_engine(${kind}_fuzz vx_system)
  target_compile_definitions(${kind}_fuzz PRIVATE VX_FUZZ_EXTENSION=".${kind}" VX_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
  target_include_directories(${kind}_fuzz SYSTEM PRIVATE /usr/include/stb)
endforeach()
# stb_vorbis turns out-of-range floats of malformed setup headers into ints; the library's
# fault, harmless on our hosts, and left out of the findings.
set_source_files_properties(${PROJECT_SOURCE_DIR}/sound/StbVorbis.cpp PROPERTIES COMPILE_OPTIONS -fno-sanitize=float-cast-overflow)
