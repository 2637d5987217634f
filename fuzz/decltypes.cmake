# The typed declarations' parsers, one target per family, each fed a file of its folder.
file(GLOB VX_DECLTYPES_FUZZ_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/framework/decls/*.cpp)
list(APPEND VX_DECLTYPES_FUZZ_SOURCES
  ${PROJECT_SOURCE_DIR}/renderer/materials/Material.cpp
  ${PROJECT_SOURCE_DIR}/core/text/Lexer.cpp
  ${PROJECT_SOURCE_DIR}/core/text/LexerHelpers.cpp
  ${PROJECT_SOURCE_DIR}/core/text/Token.cpp)
# name folder extension type
set(VX_DECLTYPES_FUZZ_FAMILIES
  "decl_defs def .def DECL_ENTITYDEF"
  "decl_particles particles .prt DECL_PARTICLE"
  "decl_fx fx .fx DECL_FX"
  "decl_pdas newpdas .pda DECL_PDA"
  "decl_afs af .af DECL_AF")
foreach(family ${VX_DECLTYPES_FUZZ_FAMILIES})
  separate_arguments(parts UNIX_COMMAND "${family}")
  list(GET parts 0 name)
  list(GET parts 1 folder)
  list(GET parts 2 extension)
  list(GET parts 3 type)
  vx_add_fuzz(${name}
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/DeclTypesFuzz.cpp ${VX_DECLTYPES_FUZZ_SOURCES}
    LIBS vx_framework)
  target_compile_definitions(${name}_fuzz PRIVATE FUZZ_FOLDER="${folder}" FUZZ_EXTENSION="${extension}" FUZZ_TYPE=${type})
  vx_link_engine(${name}_fuzz vx_system)
endforeach()
