# CLI11 is header-only, so the build machine's copy serves a cross build as
# well. Only its CLI/ folder is staged into the build tree: putting the build
# machine's whole include folder on the path would let its C library headers
# shadow the target's.
find_path(TOLVANE_CLI11_INCLUDE_DIR CLI/CLI.hpp
    PATHS /usr/include /usr/local/include
    NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
    DOC "Folder holding the build machine's CLI/CLI.hpp")
if(NOT TOLVANE_CLI11_INCLUDE_DIR)
    message(FATAL_ERROR "CLI11 not found: install libcli11-dev or set TOLVANE_CLI11_INCLUDE_DIR")
endif()

set(_tolvane_cli11_staged ${CMAKE_BINARY_DIR}/staged/cli11/include)
file(COPY ${TOLVANE_CLI11_INCLUDE_DIR}/CLI DESTINATION ${_tolvane_cli11_staged})

add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 INTERFACE ${_tolvane_cli11_staged})
