# How a program links the engine. The engine core calls the platform layer's Sys_* functions
# and the subsystems through their global pointers, and they call the engine core back, so the
# libraries depend on each other at link time only; this is the one place that states the order.
#
# vx_link_engine(TARGET PLATFORM [WHOLE])
#   PLATFORM  vx_system, or a test program's platform double
#   WHOLE     link every subsystem library, the stand-ins and the platform whole, so that objects
#             nothing names (a subsystem's global object, a static registration) are kept: the
#             executable needs this, a test program only what it names.
# The subsystem libraries are those built so far: a folder without sources has none yet.
set(VX_SUBSYSTEM_LIBRARY_NAMES vx_renderer vx_collision vx_sound vx_ui vx_game vx_session vx_tools)

function(vx_link_engine target platform)
  set(libraries)
  foreach(lib ${VX_SUBSYSTEM_LIBRARY_NAMES} vx_standins)
    if(TARGET ${lib})
      list(APPEND libraries ${lib})
    endif()
  endforeach()
  list(APPEND libraries ${platform})
  if("WHOLE" IN_LIST ARGN)
    # One option holding every archive: CMake merges repeated options, so a --whole-archive
    # pair per library would wrap only the first. The plain links below then find every
    # member already in, and keep the build order.
    set(archives)
    foreach(lib ${libraries})
      list(APPEND archives "\"$<TARGET_FILE:${lib}>\"")
    endforeach()
    list(JOIN archives " " archives)
    target_link_options(${target} PRIVATE "SHELL:-Wl,--whole-archive ${archives} -Wl,--no-whole-archive")
  endif()
  # Twice: a static archive only resolves what the archives before it left open.
  target_link_libraries(${target} PRIVATE ${libraries} vx_framework ${libraries} vx_framework vx_core)
endfunction()

# vx_link_game_classes(TARGET): keeps every game class of vx_game in a program that names only
# some of them. A class's events are registered by its own object file, and the shipped script
# definitions declare them all, so a program that compiles those definitions needs every class.
function(vx_link_game_classes target)
  target_link_options(${target} PRIVATE "SHELL:-Wl,--whole-archive \"$<TARGET_FILE:vx_game>\" -Wl,--no-whole-archive")
endfunction()
