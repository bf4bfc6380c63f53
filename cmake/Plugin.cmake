# vorlix_add_plugin(<target> GUID <type GUID> CLASS <class> SOURCES <files>...)
#
# A plug-in module: a shared library named after its type GUID (no prefix, this
# platform's suffix, the same SONAME), with the effect frame compiled in, linked
# against the host library and the audio library, and exporting only GetType,
# InitDLL and its plug-in class. Everything platform-specific about modules is here.
# On Windows it is "<GUID>.dll" in the plug-in folder; for the host's ABI
# (VORLIX_MSVC_ABI) it links our runtime and msvcrt.dll, nothing of a C++ runtime.
set_property(GLOBAL PROPERTY VORLIX_PLUGINS "")

function(vorlix_add_plugin target)
  cmake_parse_arguments(P "" "GUID;CLASS" "SOURCES" ${ARGN})
  add_library(${target} SHARED ${P_SOURCES})
  target_link_libraries(${target} PRIVATE oru_frame Vorlix bass)
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${P_GUID}
    LIBRARY_OUTPUT_DIRECTORY ${VORLIX_PLUGIN_DIR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)

  if(WIN32)
    # A PE module exports what is marked dllexport: GetType, InitDLL and the class.
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VORLIX_PLUGIN_DIR})
    if(VORLIX_MSVC_ABI)
      # No C++ runtime but ours: the C functions come from msvcrt.dll.
      add_dependencies(${target} msvcrt_import_library)
      target_link_libraries(${target} PRIVATE vorlix_module_runtime ${VORLIX_C_RUNTIME_LIBRARY})
      target_link_options(${target} PRIVATE -nostdlib "LINKER:/NODEFAULTLIB")
    endif()
  else()
    vorlix_plugin_export_map(${target} ${P_CLASS})
  endif()

  # Installed, a module finds the host and audio libraries from its own place.
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${VORLIX_PLUGINS_TO_LIB}")
  install(TARGETS ${target} LIBRARY DESTINATION ${VORLIX_PLUGIN_SUBDIR} RUNTIME DESTINATION ${VORLIX_PLUGIN_SUBDIR})

  # Tests read every module's facts off the built file: "<target>:<GUID>:<class>".
  set_property(GLOBAL APPEND PROPERTY VORLIX_PLUGINS "${target}:${P_GUID}:${P_CLASS}")
endfunction()

# An ELF module exports only what its version script lists.
function(vorlix_plugin_export_map target P_CLASS)
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.exports)
  file(WRITE ${map} "{\n  global:\n    GetType;\n    InitDLL;\n    extern \"C++\" {\n"
    "      ${P_CLASS}::*;\n"
    "      \"vtable for ${P_CLASS}\";\n"
    "      \"typeinfo for ${P_CLASS}\";\n"
    "      \"typeinfo name for ${P_CLASS}\";\n"
    "    };\n  local: *;\n};\n")
  target_link_options(${target} PRIVATE "LINKER:--version-script=${map}")
  # The exported class's own calls (the stream operation into its setters) bind inside
  # the module, so the compiler may inline them; nothing is meant to interpose them.
  # (A Windows DLL binds its own calls anyway.)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT WIN32)
    target_compile_options(${target} PRIVATE -fno-semantic-interposition)
  endif()
  if(NOT VORLIX_SANITIZE)
    target_link_options(${target} PRIVATE "LINKER:--no-undefined")
  endif()
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
endfunction()
