# The declaration files' splitting and parsing, with every typed parser.
file(GLOB VX_DECLS_FUZZ_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/framework/decls/*.cpp)
vx_add_fuzz(decls
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/DeclsFuzz.cpp
    ${VX_DECLS_FUZZ_SOURCES}
    ${PROJECT_SOURCE_DIR}/renderer/materials/Material.cpp
    ${PROJECT_SOURCE_DIR}/core/text/Lexer.cpp
    ${PROJECT_SOURCE_DIR}/core/text/LexerHelpers.cpp
    ${PROJECT_SOURCE_DIR}/core/text/Token.cpp
  LIBS vx_framework)
vx_link_engine(decls_fuzz vx_system)
