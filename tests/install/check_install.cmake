# Installs the build into a prefix, moves the prefix, and runs `vorlix-fx list` there:
# the program must load its libraries and every module from the moved prefix alone.
# With one module removed from the prefix it must list one fewer, so the modules
# it lists are the installed ones, not the build tree's.
foreach(var BUILD_DIR WORK_DIR PROGRAM PLUGIN_SUBDIR PLUGIN_COUNT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_install.cmake needs -D ${var}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
set(installed ${WORK_DIR}/installed)
set(moved ${WORK_DIR}/moved)

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${installed}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${out}")
endif()
file(RENAME ${installed} ${moved})

# Runs `list` from the moved prefix and checks it lists `expected` modules from there.
function(expect_listed expected)
  execute_process(COMMAND ${moved}/${PROGRAM} list
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${moved}/${PROGRAM} list failed (${status}):\n${err}")
  endif()
  set(heading "${expected} plug-in module(s) in ${moved}/${PLUGIN_SUBDIR}\n")
  string(FIND "${out}" "${heading}" at)
  if(NOT at EQUAL 0)
    message(FATAL_ERROR "expected the output to begin with \"${heading}\", got:\n${out}${err}")
  endif()
endfunction()

expect_listed(${PLUGIN_COUNT})
file(GLOB modules ${moved}/${PLUGIN_SUBDIR}/*)
list(GET modules 0 module)
file(REMOVE ${module})
math(EXPR fewer "${PLUGIN_COUNT} - 1")
expect_listed(${fewer})
file(REMOVE_RECURSE ${WORK_DIR})
