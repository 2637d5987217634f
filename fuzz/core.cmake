# Fuzz targets of the core library's readers: the lexer on raw text, the bit-message readers
# with delta dictionaries, and the map source reader.
set(VX_LEXER_SOURCES
  ${PROJECT_SOURCE_DIR}/core/text/Lexer.cpp
  ${PROJECT_SOURCE_DIR}/core/text/LexerHelpers.cpp
  ${PROJECT_SOURCE_DIR}/core/text/Token.cpp)
vx_add_fuzz(lexer SOURCES LexerFuzz.cpp ${VX_LEXER_SOURCES})
vx_add_fuzz(bitmsg SOURCES BitMsgFuzz.cpp
  ${PROJECT_SOURCE_DIR}/core/lib/BitMsg.cpp ${PROJECT_SOURCE_DIR}/core/lib/BitMsgDelta.cpp)
file(GLOB VX_MAPFILE_SOURCES ${PROJECT_SOURCE_DIR}/core/geometry/MapFile*.cpp)
vx_add_fuzz(mapfile SOURCES MapFileFuzz.cpp ${VX_MAPFILE_SOURCES} ${VX_LEXER_SOURCES})
