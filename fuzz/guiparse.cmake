# GUI definitions: parsing, the fix-up and one drawn frame. The GUI system is built into the
# target for coverage; the rest of the engine is linked behind it.
file(GLOB VX_UI_FUZZ_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/ui/*.cpp)
vx_add_fuzz(gui_parse SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/GuiParseFuzz.cpp ${VX_UI_FUZZ_SOURCES})
vx_link_engine(gui_parse_fuzz vx_system)
