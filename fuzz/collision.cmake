# The collision model: the compiled map's BSP nodes reader, the collision file reader, and
# building every entity of a map text into collision models that are then traced.
set(VX_COLLISION_FUZZ_SOURCES
  ${PROJECT_SOURCE_DIR}/fuzz/CollisionFuzz.cpp
  ${PROJECT_SOURCE_DIR}/collision/CollisionModel_build.cpp
  ${PROJECT_SOURCE_DIR}/collision/CollisionModel_contents.cpp
  ${PROJECT_SOURCE_DIR}/collision/CollisionModel_debug.cpp
  ${PROJECT_SOURCE_DIR}/collision/CollisionModel_files.cpp
  ${PROJECT_SOURCE_DIR}/collision/CollisionModel_load.cpp
  ${PROJECT_SOURCE_DIR}/collision/CollisionModel_proc.cpp
  ${PROJECT_SOURCE_DIR}/collision/CollisionModel_rotate.cpp
  ${PROJECT_SOURCE_DIR}/collision/CollisionModel_translate.cpp
  ${PROJECT_SOURCE_DIR}/collision/CollisionModel_trm.cpp)
vx_add_fuzz(proc SOURCES ${VX_COLLISION_FUZZ_SOURCES})
target_compile_definitions(proc_fuzz PRIVATE VX_FUZZ_PROC=1)
vx_add_fuzz(cmbuild SOURCES ${VX_COLLISION_FUZZ_SOURCES})
vx_add_fuzz(cm SOURCES ${VX_COLLISION_FUZZ_SOURCES})
target_compile_definitions(cm_fuzz PRIVATE VX_FUZZ_CM=1)
