# The font readers: the classic files with their wide extension, and the packed format.
set(VX_FONT_FUZZ_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/FontFuzz.cpp
  ${PROJECT_SOURCE_DIR}/renderer/world/Font.cpp ${PROJECT_SOURCE_DIR}/renderer/world/FontLoadPacked.cpp)
foreach(kind classic packed)
  vx_add_fuzz(font_${kind} SOURCES ${VX_FONT_FUZZ_SOURCES} LIBS vx_renderer)
  vx_link_engine(font_${kind}_fuzz vx_system)
endforeach()
target_compile_definitions(font_packed_fuzz PRIVATE VX_FONT_FUZZ_PACKED=1)
