# The static model's readers: the DC_DEFINE_MODEL render-demo record and the ".flt" height
# field, with the model sources compiled in and the rest of the renderer linked.
set(VX_MODEL_FUZZ_SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/ModelFuzz.cpp
  ${PROJECT_SOURCE_DIR}/renderer/models/ModelDemo.cpp
  ${PROJECT_SOURCE_DIR}/renderer/models/ModelImport.cpp
  ${PROJECT_SOURCE_DIR}/renderer/models/ModelImportHeightField.cpp
  ${PROJECT_SOURCE_DIR}/renderer/models/ModelStatic.cpp)
vx_add_fuzz(model_demo SOURCES ${VX_MODEL_FUZZ_SOURCES} LIBS vx_renderer)
target_compile_definitions(model_demo_fuzz PRIVATE VX_MODEL_FUZZ_DEMO)
vx_link_engine(model_demo_fuzz vx_system)
vx_add_fuzz(model_heightfield SOURCES ${VX_MODEL_FUZZ_SOURCES} LIBS vx_renderer)
vx_link_engine(model_heightfield_fuzz vx_system)
