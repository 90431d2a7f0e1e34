# The browser build's libraries, made by tools/web/build_deps.sh into BT_WEB_DEPS, as the same
# targets the desktop build gets from pkg-config. Each library is linked by its full path: a bare
# -lSDL2_mixer would make emcc swap in its own port, which it tries to download.
set(BT_WEB_DEPS "" CACHE PATH "Folder of the browser build's libraries (tools/web/build_deps.sh)")
if(NOT EXISTS "${BT_WEB_DEPS}/lib/libSDL2.a")
  message(FATAL_ERROR "BT_WEB_DEPS must name the folder tools/web/build_deps.sh prints")
endif()
# The module for browsers with WebAssembly's 128-bit SIMD (the page picks it where the browser can
# run it): every file of the game built for it; the libraries stay as they are, so SDL blends,
# fills and scales as in the plain module.
option(BT_WEB_SIMD "Build the browser module with WebAssembly SIMD (-msimd128)" OFF)
if(BT_WEB_SIMD)
  add_compile_options(-msimd128)
  add_link_options(-msimd128)
endif()
set(BT_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(BT_BUILD_BENCH OFF CACHE BOOL "" FORCE)

function(bt_web_library target file)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    INTERFACE_LINK_LIBRARIES "${BT_WEB_DEPS}/lib/${file};${ARGN}"
    INTERFACE_INCLUDE_DIRECTORIES "${BT_WEB_DEPS}/include;${BT_WEB_DEPS}/include/SDL2")
endfunction()
bt_web_library(PkgConfig::SDL2 libSDL2.a)
bt_web_library(PkgConfig::SDL2_IMAGE libSDL2_image.a PkgConfig::SDL2)
bt_web_library(PkgConfig::SDL2_MIXER libSDL2_mixer.a PkgConfig::SDL2)
bt_web_library(PkgConfig::SDL2_TTF libSDL2_ttf.a "${BT_WEB_DEPS}/lib/libfreetype.a"
  "${BT_WEB_DEPS}/lib/libz.a" PkgConfig::SDL2)
bt_web_library(pugixml::pugixml libpugixml.a)
# The engine's PNG decoder: the same libpng as on the desktop, over zlib.
bt_web_library(PkgConfig::LIBPNG libpng16.a "${BT_WEB_DEPS}/lib/libz.a")
