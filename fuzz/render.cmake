# The render system's readers: the DC_GUI_MODEL render-demo record, with the GUI surface list
# compiled in and the rest of the renderer linked.
vx_add_fuzz(render_gui_model SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/RenderGuiModelFuzz.cpp
  ${PROJECT_SOURCE_DIR}/renderer/world/GuiSurfaceList.cpp LIBS vx_renderer)
vx_link_engine(render_gui_model_fuzz vx_system)
