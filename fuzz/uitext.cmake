# GUI text drawing and measuring into a recording render system.
set(VX_UI_TEXT_FUZZ_SOURCES ui/DeviceContext.cpp ui/DeviceContextText.cpp)
list(TRANSFORM VX_UI_TEXT_FUZZ_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/)
vx_add_fuzz(guitext SOURCES GuiTextFuzz.cpp ${VX_UI_TEXT_FUZZ_SOURCES})
# Materials are never made here (the declaration double has none), so their type information
# is not linked in; the vptr check would need it.
target_compile_options(guitext_fuzz PRIVATE -fno-sanitize=vptr)
