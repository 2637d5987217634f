# The widget windows: each widget kind parsed from fuzzed text, then fuzzed key and character
# events and draws. The GUI system is built into the target for coverage.
file(GLOB VX_UI_WIDGET_FUZZ_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/ui/*.cpp)
vx_add_fuzz(guiwidget SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/GuiWidgetFuzz.cpp ${VX_UI_WIDGET_FUZZ_SOURCES})
vx_link_engine(guiwidget_fuzz vx_system)
