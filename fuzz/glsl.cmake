# The GLSL file loader: broken shader text on a real (offscreen, llvmpipe) context.
vx_add_fuzz(glsl SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/GLSLFuzz.cpp ${PROJECT_SOURCE_DIR}/renderer/backend/GLSLProgram.cpp
  LIBS vx_renderer)
# The built-in sources are generated beside the renderer's objects.
target_include_directories(glsl_fuzz PRIVATE ${PROJECT_BINARY_DIR}/renderer)
vx_link_engine(glsl_fuzz vx_system)
