# The liquid model's file reader, with the liquid model compiled in and the rest of the
# renderer linked.
vx_add_fuzz(modeldyn_liquid SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ModelDynFuzz.cpp
            ${PROJECT_SOURCE_DIR}/renderer/models/ModelLiquid.cpp LIBS vx_renderer)
vx_link_engine(modeldyn_liquid_fuzz vx_system)
