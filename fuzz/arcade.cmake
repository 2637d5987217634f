# The arcade's game windows: each kind made from fuzzed keys (and ZVK's data texts), played
# through fuzzed events and restored from damaged saves. The GUI system is built into the targets for coverage.
file(GLOB_RECURSE VX_ARCADE_FUZZ_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/ui/*.cpp)
foreach(kind plomshoot zorbrik)
  vx_add_fuzz(arcade_${kind} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ArcadeWindowFuzz.cpp ${VX_ARCADE_FUZZ_SOURCES})
  vx_link_engine(arcade_${kind}_fuzz vx_system)
endforeach()
target_compile_definitions(arcade_plomshoot_fuzz PRIVATE VX_ARCADE_KIND="gamePlomShootDef")
target_compile_definitions(arcade_zorbrik_fuzz PRIVATE VX_ARCADE_KIND="gameZorBrikDef")
vx_add_fuzz(arcade_zvk SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ZVKWindowFuzz.cpp ${VX_ARCADE_FUZZ_SOURCES})
vx_link_engine(arcade_zvk_fuzz vx_system)
