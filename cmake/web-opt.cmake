# The optimiser of QYX Studio (web/engine/qyx-opt.js): qyx-opt's search, NEC
# polish, scoring and report compiled to WebAssembly with NLopt, which
# scripts/web builds for emscripten from Debian's source package into
# QYX_WEB_NLOPT_DIR. It runs in a Web Worker of the page
# (web/engine/opt-worker.js), one thread, and asks the page for its nec2c
# runs (src/webopt/opt_binding.cc). The same sources and -ffp-contract=off
# as the native build, so that its answer has qyx-opt's bits.

set(QYX_WEB_NLOPT_DIR "" CACHE PATH "NLopt built for emscripten (scripts/web builds it)")
if(NOT EXISTS "${QYX_WEB_NLOPT_DIR}/lib/libnlopt.a")
  message(STATUS "No NLopt for emscripten in QYX_WEB_NLOPT_DIR: the page's optimiser is not built")
  return()
endif()

qyx_sources(QYX_WEB_OPT_LAYERS records formats design report io construction analysis nec export)
# Not what starts processes (src/webopt/page_nec_runner.cc stands in for
# nec2c's runner) or needs nlohmann-json; of the optimiser not its program,
# its plot, its front or its tolerance run.
list(FILTER QYX_WEB_OPT_LAYERS EXCLUDE REGEX ".*/(json_report|nec_runner|nec_check_run|match_sizing_run|stop_signals)\\.cc$")
set(QYX_WEB_OPT_SOURCES ${QYX_WEB_OPT_LAYERS})
foreach(name band_figures candidate_score design_io layout nec_by_point nec_polish opt_report
        option_checks optimise qyx_search search_run)
  list(APPEND QYX_WEB_OPT_SOURCES ${CMAKE_SOURCE_DIR}/src/opt/${name}.cc)
endforeach()
list(APPEND QYX_WEB_OPT_SOURCES ${CMAKE_SOURCE_DIR}/src/webopt/opt_binding.cc
  ${CMAKE_SOURCE_DIR}/src/webopt/page_nec_runner.cc)

add_executable(qyx-opt-core ${QYX_WEB_OPT_SOURCES})
target_include_directories(qyx-opt-core PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_include_directories(qyx-opt-core SYSTEM PRIVATE ${QYX_WEB_TOML_DIR} ${QYX_WEB_NLOPT_DIR}/include)
target_compile_options(qyx-opt-core PRIVATE -fexceptions)
target_link_libraries(qyx-opt-core PRIVATE qyx_web_numeric ${QYX_WEB_NLOPT_DIR}/lib/libnlopt.a)
set(QYX_WEB_OPT_EXPORTS _qyx_opt_search _qyx_opt_search_start _qyx_opt_round _qyx_opt_answer _qyx_opt_cancel _malloc _free)
string(REPLACE ";" "," QYX_WEB_OPT_EXPORTS "${QYX_WEB_OPT_EXPORTS}")
target_link_options(qyx-opt-core PRIVATE -fexceptions
  -sMODULARIZE=1 -sEXPORT_NAME=createQyxOpt -sSINGLE_FILE=1
  -sENVIRONMENT=worker,node -sALLOW_MEMORY_GROWTH=1
  -sEXPORTED_FUNCTIONS=${QYX_WEB_OPT_EXPORTS}
  -sEXPORTED_RUNTIME_METHODS=UTF8ToString,stringToUTF8,lengthBytesUTF8)
set_target_properties(qyx-opt-core PROPERTIES OUTPUT_NAME qyx-opt SUFFIX ".js"
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_SOURCE_DIR}/web/engine)
