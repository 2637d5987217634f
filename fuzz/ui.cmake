# The GUI window layer's save-record readers.
set(VX_UI_SAVE_FUZZ_SOURCES
  ui/WinVar.cpp ui/RegExp.cpp ui/Window.cpp ui/WindowExpr.cpp ui/WindowTree.cpp ui/SimpleWindow.cpp
  ui/GuiScript.cpp ui/UserInterfaceLocal.cpp
  framework/files/File.cpp framework/files/File_Memory.cpp)
list(TRANSFORM VX_UI_SAVE_FUZZ_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/)
vx_add_fuzz(gui_save SOURCES GuiSaveFuzz.cpp ${VX_UI_SAVE_FUZZ_SOURCES})
