# Link options of the browser build of bramble-tots. The page (web/) loads the files and calls
# main; web/store_merge.js and web/pre.js run first inside the module.
set(BT_WEB_PRE_JS "${CMAKE_SOURCE_DIR}/web/store_merge.js" "${CMAKE_SOURCE_DIR}/web/pre.js")
target_link_options(bramble-tots PRIVATE
  -O2
  "SHELL:-s ENVIRONMENT=web,node"
  "SHELL:-s ALLOW_MEMORY_GROWTH=1"
  "SHELL:-s INITIAL_MEMORY=67108864"
  "SHELL:-s FORCE_FILESYSTEM=1"
  "SHELL:-s EXIT_RUNTIME=0"
  # SDL's sound stops the page without $autoResumeAudioContext and $dynCall; the list is in a
  # file, since a '$' does not survive the build tool's quoting.
  "SHELL:-s DEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/tools/web/library_funcs.json"
  "SHELL:-s EXPORTED_RUNTIME_METHODS=['ccall']"
  "SHELL:-s EXPORTED_FUNCTIONS=['_main','_bt_web_store_failed','_bt_web_store_saved_again','_bt_web_flush_store','_bt_web_store_now','_bt_web_scene_dump','_bt_web_clock','_bt_web_redraw_whole','_bt_web_wake','_bt_web_resting','_bt_web_blends']"
  -lnodefs.js
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/store_merge.js"
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/pre.js")
# A build for profiling keeps the functions' names in the module (the DevTools profiler then
# names them); the default build leaves them out, they add to the download.
option(BT_WEB_PROFILING_FUNCS "Keep function names in the browser module, for profiling" OFF)
if(BT_WEB_PROFILING_FUNCS)
  target_link_options(bramble-tots PRIVATE --profiling-funcs)
endif()
set_property(TARGET bramble-tots APPEND PROPERTY LINK_DEPENDS "${BT_WEB_PRE_JS}"
  "${CMAKE_SOURCE_DIR}/tools/web/library_funcs.json")
# The SIMD module is bramble-tots-simd.js and .wasm, beside the plain one in the site.
if(BT_WEB_SIMD)
  set_target_properties(bramble-tots PROPERTIES OUTPUT_NAME bramble-tots-simd)
endif()
