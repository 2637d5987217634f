# The stream decoders, one target each from one source, and the demo file container.
include(${PROJECT_SOURCE_DIR}/framework/files/FileObjects.cmake)

foreach(coder RunLength RunLength_ZeroBased LZW LZSS LZSS_WordAligned Huffman Arithmetic)
  string(TOLOWER ${coder} name)
  vx_add_fuzz(${name} SOURCES CompressorFuzz.cpp ${VX_FILE_OBJECT_SOURCES})
  set(same 0)
  if(coder MATCHES "^RunLength")
    set(same 1)
  endif()
  target_compile_definitions(${name}_fuzz PRIVATE
    VX_FUZZ_CODER=vxCompressor::Alloc${coder} VX_FUZZ_SAME_SPLITS=${same})
endforeach()

# The demo file reads its variables through the console-variable system of the engine core.
vx_add_fuzz(demofile SOURCES DemoFileFuzz.cpp ${PROJECT_SOURCE_DIR}/framework/files/DemoFile.cpp
  ${VX_FILE_OBJECT_SOURCES})
vx_link_engine(demofile_fuzz vx_system)
