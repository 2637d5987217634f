# GUI input: a parsed menu driven by arbitrary events. The GUI system is built into the target
# for coverage; the rest of the engine is linked behind it.
file(GLOB VX_UI_EVENT_FUZZ_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/ui/*.cpp)
vx_add_fuzz(gui_event SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/GuiEventFuzz.cpp ${VX_UI_EVENT_FUZZ_SOURCES})
vx_link_engine(gui_event_fuzz vx_system)
