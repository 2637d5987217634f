# The GUI window layer's save-record readers. The GUI system is built into the target for
# coverage; the rest of the engine is linked behind it.
file(GLOB VX_UI_SAVE_FUZZ_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/ui/*.cpp)
vx_add_fuzz(gui_save SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/GuiSaveFuzz.cpp ${VX_UI_SAVE_FUZZ_SOURCES})
vx_link_engine(gui_save_fuzz vx_system)
