# The liquid model's file reader, built once the static model it derives from is in the tree.
if(EXISTS ${PROJECT_SOURCE_DIR}/renderer/ModelStatic.cpp AND EXISTS ${PROJECT_SOURCE_DIR}/renderer/TriSurfDerived.cpp)
  vx_add_fuzz(modeldyn_liquid SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ModelDynFuzz.cpp
              ${PROJECT_SOURCE_DIR}/renderer/ModelLiquid.cpp LIBS vx_renderer)
  vx_link_engine(modeldyn_liquid_fuzz vx_system)
endif()
