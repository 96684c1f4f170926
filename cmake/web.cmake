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

# Two engines from the same sources: qyx-core.wasm, the scalar core for every
# browser, and qyx-core-simd.wasm, whose lane files (*_simd128.cc) are built
# with -msimd128 and whose core takes their four lanes (elements/lane_paths.h).
# Each is its own module beside its own JavaScript glue (qyx-core.js,
# qyx-core-simd.js): served, the page loads only the glue and the module it
# chose and compiles the module as it streams in; the forms that open from a
# local folder hold both modules inline (scripts/web-local).
#
# The SIMD build catches C++ exceptions with WebAssembly's own instructions
# (-fwasm-exceptions: no JavaScript trampoline around every call that may
# throw; the design readers run about twice as fast) where the scalar build
# goes through JavaScript, so that it runs in every browser. A module with
# one instruction of either kind does not validate where the browser lacks
# it, so the page chooses between the two builds before it loads either
# (web/engine/engine.js).
#
# Built for size where it costs no speed: the numerical core (the hot loops
# of every sweep point) at -O3, as the native build, and the rest (the
# readers and writers, the texts, the JSON the page reads) at -Oz; link-time
# optimisation drops what the exports never reach. The core is built without
# C++ exceptions, as its hot loops should be; the design readers catch their
# own. The numerical core is compiled once for both builds but for the files
# that choose and hold the lanes.
qyx_sources(QYX_WEB_SIMD_SOURCES elements array)
list(FILTER QYX_WEB_SIMD_SOURCES INCLUDE REGEX ".*_simd128\\.cc$")
set_source_files_properties(${QYX_WEB_SIMD_SOURCES} PROPERTIES COMPILE_OPTIONS "-msimd128")
set(QYX_WEB_SCALAR_NUMERIC_SOURCES ${QYX_WEB_NUMERIC_SOURCES})
list(FILTER QYX_WEB_SCALAR_NUMERIC_SOURCES EXCLUDE REGEX ".*_simd128\\.cc$")
# The files whose code differs between the two: the choice of path, and the
# kernels' tables.
set(QYX_WEB_PATH_SOURCES ${CMAKE_SOURCE_DIR}/src/elements/lane_paths.cc
  ${CMAKE_SOURCE_DIR}/src/array/lane_kernels.cc)
set(QYX_WEB_SHARED_NUMERIC_SOURCES ${QYX_WEB_SCALAR_NUMERIC_SOURCES})
list(REMOVE_ITEM QYX_WEB_SHARED_NUMERIC_SOURCES ${QYX_WEB_PATH_SOURCES})

set(QYX_WEB_FAST -O3 -flto)
set(QYX_WEB_LEAN -Oz -flto)
add_library(qyx_web_numeric_shared OBJECT ${QYX_WEB_SHARED_NUMERIC_SOURCES})
target_include_directories(qyx_web_numeric_shared PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_compile_options(qyx_web_numeric_shared PRIVATE ${QYX_WEB_FAST})
foreach(rest qyx_web_rest qyx_web_rest_simd)
  add_library(${rest} OBJECT ${QYX_WEB_SOURCES})
  target_include_directories(${rest} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_include_directories(${rest} SYSTEM PRIVATE ${QYX_WEB_TOML_DIR})
endforeach()
target_compile_options(qyx_web_rest PRIVATE ${QYX_WEB_LEAN} -fexceptions)
target_compile_options(qyx_web_rest_simd PRIVATE ${QYX_WEB_LEAN} -fwasm-exceptions)

add_library(qyx_web_numeric STATIC ${QYX_WEB_PATH_SOURCES} $<TARGET_OBJECTS:qyx_web_numeric_shared>)
target_include_directories(qyx_web_numeric PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_compile_options(qyx_web_numeric PRIVATE ${QYX_WEB_FAST})
add_library(qyx_web_numeric_simd STATIC ${QYX_WEB_PATH_SOURCES} ${QYX_WEB_SIMD_SOURCES}
  $<TARGET_OBJECTS:qyx_web_numeric_shared>)
target_include_directories(qyx_web_numeric_simd PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_compile_definitions(qyx_web_numeric_simd PRIVATE QYX_WASM_LANES)
target_compile_options(qyx_web_numeric_simd PRIVATE ${QYX_WEB_FAST})

# Only the functions web/engine/engine.js calls; the glue takes from the page
# only what engine.js hands it.
set(QYX_WEB_EXPORTS _qyx_read _qyx_check _qyx_analyse _qyx_levels _qyx_point _qyx_point_levels _qyx_elevation
  _qyx_text _qyx_with_units _qyx_nec_figures _qyx_size_match _qyx_cables _qyx_lane_path _malloc _free)
string(REPLACE ";" "," QYX_WEB_EXPORTS "${QYX_WEB_EXPORTS}")
add_executable(qyx-core $<TARGET_OBJECTS:qyx_web_rest>)
target_link_libraries(qyx-core PRIVATE qyx_web_numeric)
target_link_options(qyx-core PRIVATE -fexceptions)
add_executable(qyx-core-simd $<TARGET_OBJECTS:qyx_web_rest_simd>)
target_link_libraries(qyx-core-simd PRIVATE qyx_web_numeric_simd)
target_link_options(qyx-core-simd PRIVATE -fwasm-exceptions)
foreach(engine qyx-core qyx-core-simd)
  target_link_options(${engine} PRIVATE ${QYX_WEB_FAST}
    -sMODULARIZE=1 -sEXPORT_ES6=1 -sEXPORT_NAME=createQyxCore
    -sENVIRONMENT=web,worker -sALLOW_MEMORY_GROWTH=1 -sFILESYSTEM=1 -sMALLOC=emmalloc
    -sINCOMING_MODULE_JS_API=print,printErr,locateFile,wasmBinary
    -sEXPORTED_FUNCTIONS=${QYX_WEB_EXPORTS}
    -sEXPORTED_RUNTIME_METHODS=UTF8ToString)
  set_target_properties(${engine} PROPERTIES SUFFIX ".js"
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_SOURCE_DIR}/web/engine)
endforeach()

# The check of the SIMD build's vector sine and cosine against emscripten's C
# library over every float they serve (bench/tools/sincos_range_check.cc),
# run by node; built only when asked for.
add_executable(qyx-sincos-check EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/bench/tools/sincos_range_check.cc)
target_compile_options(qyx-sincos-check PRIVATE -msimd128)
target_link_libraries(qyx-sincos-check PRIVATE qyx_web_numeric_simd)
target_link_options(qyx-sincos-check PRIVATE -sENVIRONMENT=node -sSINGLE_FILE=1 -sALLOW_MEMORY_GROWTH=1)
set_target_properties(qyx-sincos-check PROPERTIES SUFFIX ".js")

# The core's lane tests (tests/elements/lane_paths_test.cc,
# tests/array/lane_paths_sweep_test.cc) on the SIMD build's core, run by node
# as the test web.lanes-simd128; GoogleTest from Debian's googletest sources.
set(QYX_GTEST_SOURCE /usr/src/googletest/googletest)
if(EXISTS ${QYX_GTEST_SOURCE}/src/gtest-all.cc)
  add_executable(qyx-lane-tests
    ${CMAKE_SOURCE_DIR}/tests/elements/lane_paths_test.cc
    ${CMAKE_SOURCE_DIR}/tests/array/lane_paths_sweep_test.cc
    ${QYX_GTEST_SOURCE}/src/gtest-all.cc ${QYX_GTEST_SOURCE}/src/gtest_main.cc)
  target_include_directories(qyx-lane-tests PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests
    ${QYX_GTEST_SOURCE})
  target_include_directories(qyx-lane-tests SYSTEM PRIVATE ${QYX_GTEST_SOURCE}/include)
  target_compile_options(qyx-lane-tests PRIVATE -fwasm-exceptions)
  target_link_libraries(qyx-lane-tests PRIVATE qyx_web_numeric_simd)
  target_link_options(qyx-lane-tests PRIVATE -fwasm-exceptions -sENVIRONMENT=node -sSINGLE_FILE=1
    -sALLOW_MEMORY_GROWTH=1)
  set_target_properties(qyx-lane-tests PROPERTIES SUFFIX ".js"
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_SOURCE_DIR}/build-web-tests)
endif()
