# The declaration files' splitting and parsing.
vx_add_fuzz(decls
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/DeclsFuzz.cpp
    ${PROJECT_SOURCE_DIR}/framework/decls/Decl.cpp
    ${PROJECT_SOURCE_DIR}/framework/decls/DeclCommands.cpp
    ${PROJECT_SOURCE_DIR}/framework/decls/DeclFile.cpp
    ${PROJECT_SOURCE_DIR}/framework/decls/DeclHuffman.cpp
    ${PROJECT_SOURCE_DIR}/framework/decls/DeclManager.cpp
    ${PROJECT_SOURCE_DIR}/renderer/Material.cpp
    ${PROJECT_SOURCE_DIR}/core/text/Lexer.cpp
    ${PROJECT_SOURCE_DIR}/core/text/LexerHelpers.cpp
    ${PROJECT_SOURCE_DIR}/core/text/Token.cpp
  LIBS vx_framework)
vx_link_engine(decls_fuzz vx_system)
