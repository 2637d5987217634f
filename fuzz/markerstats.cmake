# The marker window's statistics file read at activation and drawn into its graph.
file(GLOB VX_UI_MARKER_FUZZ_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/ui/*.cpp)
vx_add_fuzz(markerstats SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/MarkerStatsFuzz.cpp ${VX_UI_MARKER_FUZZ_SOURCES})
vx_link_engine(markerstats_fuzz vx_system)
