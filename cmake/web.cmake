# The WebAssembly engine of QYX Studio (web/engine/qyx-core.js), built by
# Debian's emscripten: `cmake --preset web` (CMakePresets.json), which
# scripts/web runs. Only the numerical core, the design readers and writers
# and the parts of the analysis, the NEC-2 deck and output and the exports
# that compute text: no process is started, nothing is drawn, no JSON
# library is linked. The same sources as the native build, with the same
# -ffp-contract=off, so that every figure has the native bits.

qyx_sources(QYX_WEB_NUMERIC_SOURCES chars model elements array)
qyx_sources(QYX_WEB_SOURCES records formats design report io construction analysis nec export web)
# What starts processes, writes the user's files or needs nlohmann-json.
list(FILTER QYX_WEB_SOURCES EXCLUDE REGEX
  ".*/(json_report|nec_runner|nec_check_run|match_sizing_run|output_files|stop_signals)\\.cc$")

# toml++ is header-only: its headers alone, from the machine's own package,
# without the rest of the host's include folder.
find_path(QYX_TOMLPP_INCLUDE toml++/toml.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
if(NOT QYX_TOMLPP_INCLUDE)
  message(FATAL_ERROR "toml++ headers not found (Debian: libtomlplusplus-dev)")
endif()
set(QYX_WEB_TOML_DIR ${CMAKE_BINARY_DIR}/toml-headers)
file(MAKE_DIRECTORY ${QYX_WEB_TOML_DIR})
file(CREATE_LINK ${QYX_TOMLPP_INCLUDE}/toml++ ${QYX_WEB_TOML_DIR}/toml++ SYMBOLIC)

# Built for size where it costs no speed: the numerical core (the hot loops
# of every sweep point) at -O3, as the native build, and the rest (the
# readers and writers, the texts, the JSON the page reads) at -Oz. C++
# exceptions, which only the readers throw, are WebAssembly's own
# (-fwasm-exceptions: no JavaScript trampoline around every call that may
# throw); link-time optimisation drops what the exports never reach. The core
# itself is built without exceptions, as its hot loops should be.
set(QYX_WEB_LEAN -Oz -flto)
add_library(qyx_web_numeric STATIC ${QYX_WEB_NUMERIC_SOURCES})
target_include_directories(qyx_web_numeric PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_compile_options(qyx_web_numeric PRIVATE -O3 -flto)
add_executable(qyx-core ${QYX_WEB_SOURCES})
target_include_directories(qyx-core PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_include_directories(qyx-core SYSTEM PRIVATE ${QYX_WEB_TOML_DIR})
target_compile_options(qyx-core PRIVATE ${QYX_WEB_LEAN} -fwasm-exceptions)
target_link_libraries(qyx-core PRIVATE qyx_web_numeric)
set(QYX_WEB_EXPORTS _qyx_read _qyx_check _qyx_analyse _qyx_levels _qyx_point _qyx_point_levels _qyx_elevation _qyx_text _qyx_with_units
  _qyx_nec_figures _qyx_size_match _qyx_cables _malloc _free)
string(REPLACE ";" "," QYX_WEB_EXPORTS "${QYX_WEB_EXPORTS}")
# The module is its own file, qyx-core.wasm beside its JavaScript glue
# qyx-core.js: served, the page compiles it as it streams in; the forms that
# open from a local folder hold it inline (scripts/web-local). It exports only
# the functions web/engine/engine.js calls, and the glue takes from the page
# only what engine.js hands it.
target_link_options(qyx-core PRIVATE -O3 -flto -fwasm-exceptions
  -sMODULARIZE=1 -sEXPORT_ES6=1 -sEXPORT_NAME=createQyxCore
  -sENVIRONMENT=web,worker -sALLOW_MEMORY_GROWTH=1 -sFILESYSTEM=1 -sMALLOC=emmalloc
  -sINCOMING_MODULE_JS_API=print,printErr,locateFile,wasmBinary
  -sEXPORTED_FUNCTIONS=${QYX_WEB_EXPORTS}
  -sEXPORTED_RUNTIME_METHODS=UTF8ToString)
set_target_properties(qyx-core PROPERTIES SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_SOURCE_DIR}/web/engine)
