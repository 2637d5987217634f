# The binary image cache readers and the RoQ player, each reading the input as a whole file.
# Their sources are built into the targets so that coverage guides the fuzzer through them.
find_package(PkgConfig REQUIRED)
pkg_check_modules(FUZZ_CACHE_JPEG REQUIRED IMPORTED_TARGET libjpeg)
set(VX_CACHE_FUZZ_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/CinematicFuzz.cpp
  ${PROJECT_SOURCE_DIR}/renderer/images/Cinematic.cpp
  ${PROJECT_SOURCE_DIR}/renderer/images/ImageBimage.cpp
  ${PROJECT_SOURCE_DIR}/renderer/images/ImageDxt.cpp)
foreach(kind bimage roq)
  if(kind STREQUAL "bimage")
    set(kindNumber 0)
  else()
    set(kindNumber 1)
  endif()
  vx_add_fuzz(image_${kind} SOURCES ${VX_CACHE_FUZZ_SOURCES} LIBS vx_renderer PkgConfig::FUZZ_CACHE_JPEG)
  # The renderer reaches the engine core, which reaches the platform layer.
  vx_link_engine(image_${kind}_fuzz vx_system)
  target_compile_definitions(image_${kind}_fuzz PRIVATE VX_CACHE_FUZZ_KIND=${kindNumber})
endforeach()
