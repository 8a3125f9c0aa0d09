# The libraries of a Windows build, from Debian's packages: nlohmann-json is header-only, and
# GoogleTest is built from its source package with the cross compiler.

# Only the nlohmann folder is put on the include path: all of /usr/include would hide the
# Windows headers behind Linux ones.
set(ZEB_JSON_INCLUDE ${CMAKE_BINARY_DIR}/json-include)
file(MAKE_DIRECTORY ${ZEB_JSON_INCLUDE})
file(CREATE_LINK /usr/include/nlohmann ${ZEB_JSON_INCLUDE}/nlohmann SYMBOLIC)
add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE ${ZEB_JSON_INCLUDE})
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# Tests run under Wine, in a prefix of this build folder.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tests/windows/wine-run.sh
    ${CMAKE_BINARY_DIR}/wineprefix)
