# The whole engine on the shipped map, as the executable starts it (fuzz/ShippedMapFuzzSupport.h):
# the game and the collision models are built into the targets with the sanitizers and libFuzzer's
# coverage, every other subsystem is linked whole from its library, as the executable links it.
file(GLOB_RECURSE VX_SHIPPED_MAP_FUZZ_SOURCES ${PROJECT_SOURCE_DIR}/game/*.cpp ${PROJECT_SOURCE_DIR}/collision/*.cpp)
set(VX_SHIPPED_MAP_FUZZ_LIBRARIES)
foreach(lib vx_renderer vx_sound vx_ui vx_session vx_tools vx_standins vx_system)
  if(TARGET ${lib})
    list(APPEND VX_SHIPPED_MAP_FUZZ_LIBRARIES ${lib})
  endif()
endforeach()

function(vx_add_shipped_map_fuzz name source)
  vx_add_fuzz(${name} SOURCES ${source} ${VX_SHIPPED_MAP_FUZZ_SOURCES} LIBS ${VX_SHIPPED_MAP_FUZZ_LIBRARIES}
    vx_framework)
  set(archives)
  foreach(lib ${VX_SHIPPED_MAP_FUZZ_LIBRARIES} vx_framework)
    list(APPEND archives "\"$<TARGET_FILE:${lib}>\"")
  endforeach()
  list(JOIN archives " " archives)
  target_link_options(${name}_fuzz PRIVATE "SHELL:-Wl,--whole-archive ${archives} -Wl,--no-whole-archive")
  target_compile_definitions(${name}_fuzz PRIVATE VX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endfunction()

# Arbitrary level-script text compiled against the map's entities, then 200 game tics.
vx_add_shipped_map_fuzz(level_script LevelScriptFuzz.cpp)
# Mutated real saves of the map loaded by "loadGame", run and saved again.
vx_add_shipped_map_fuzz(savegame SaveGameFuzz.cpp)
