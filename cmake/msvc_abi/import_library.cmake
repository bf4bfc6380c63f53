# vorlix_import_library(<name> SOURCES <files>... [DEFINES ...] [INCLUDES ...] [PRIVATE_INCLUDES ...])
#
# For the host's ABI, where the stand-ins for Vorlix.dll and bass.dll are not linked:
# compiles the stand-in's sources, lists what they export (their /EXPORT directives)
# in <name>.def and makes the import library <name>.lib from it with llvm-dlltool.
# The modules link against it, so a module that imports a name the stand-in does not
# define fails to link. <name> becomes an interface target carrying the headers and
# the import library; <name>_import_library is the step that makes it.
find_program(VORLIX_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 REQUIRED)
find_program(VORLIX_READOBJ NAMES llvm-readobj llvm-readobj-14 REQUIRED)

function(vorlix_import_library name)
  cmake_parse_arguments(I "" "" "SOURCES;DEFINES;INCLUDES;PRIVATE_INCLUDES" ${ARGN})
  add_library(${name}_exports OBJECT ${I_SOURCES})
  target_compile_definitions(${name}_exports PRIVATE ${I_DEFINES})
  target_include_directories(${name}_exports PRIVATE ${I_INCLUDES} ${I_PRIVATE_INCLUDES})
  # The stand-ins use exceptions; only the modules are built without them.
  target_compile_options(${name}_exports PRIVATE -fexceptions)

  set(def ${VORLIX_IMPORT_LIBRARY_DIR}/${name}.def)
  set(lib ${VORLIX_IMPORT_LIBRARY_DIR}/${name}.lib)
  add_custom_command(OUTPUT ${def} ${lib}
    COMMAND ${CMAKE_COMMAND} "-DOBJECTS=$<JOIN:$<TARGET_OBJECTS:${name}_exports>,|>"
      -DREADOBJ=${VORLIX_READOBJ} -DLIBRARY=${name}.dll -DDEF=${def}
      -P ${PROJECT_SOURCE_DIR}/cmake/msvc_abi/write_def.cmake
    COMMAND ${VORLIX_DLLTOOL} -m i386 -k -d ${def} -l ${lib}
    DEPENDS ${name}_exports $<TARGET_OBJECTS:${name}_exports> ${PROJECT_SOURCE_DIR}/cmake/msvc_abi/write_def.cmake
    COMMENT "Import library ${name}.lib from the stand-in's exports"
    VERBATIM)
  add_custom_target(${name}_import_library DEPENDS ${lib})

  add_library(${name} INTERFACE)
  target_include_directories(${name} INTERFACE ${I_INCLUDES})
  target_link_libraries(${name} INTERFACE ${lib})
  add_dependencies(${name} ${name}_import_library)
endfunction()

# The C runtime's import library, from the list of functions the modules may call.
function(vorlix_c_runtime_import_library def)
  set(lib ${VORLIX_IMPORT_LIBRARY_DIR}/msvcrt.lib)
  add_custom_command(OUTPUT ${lib}
    COMMAND ${VORLIX_DLLTOOL} -m i386 -d ${def} -l ${lib}
    DEPENDS ${def}
    COMMENT "Import library msvcrt.lib"
    VERBATIM)
  add_custom_target(msvcrt_import_library DEPENDS ${lib})
  set(VORLIX_C_RUNTIME_LIBRARY ${lib} PARENT_SCOPE)
endfunction()
