# The file objects and stream compressors need only vx_core: the core-only build (the
# big-endian job) compiles them beside it to test them.
set(VX_FILE_OBJECT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/File.cpp
  ${CMAKE_CURRENT_LIST_DIR}/File_Memory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Compressor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Compressor_Arithmetic.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Compressor_Huffman.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Compressor_LZSS.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Compressor_LZW.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Compressor_RunLength.cpp)
