# Image programs run over small generated images, with the renderer linked; the evaluator and
# the text reader are built into the target so that coverage guides the fuzzer through them.
vx_add_fuzz(image_program_run SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ImageProgramRunFuzz.cpp
  ${PROJECT_SOURCE_DIR}/renderer/images/ImageProgramPixels.cpp ${PROJECT_SOURCE_DIR}/renderer/images/ImageProgram.cpp LIBS vx_renderer)
vx_link_engine(image_program_run_fuzz vx_system)
