# cmake -DOBJECTS=<a.obj|b.obj...> -DREADOBJ=<llvm-readobj> -DLIBRARY=<x.dll> -DDEF=<out.def> -P write_def.cmake
#
# Writes a module-definition file naming every symbol that the objects export through
# their /EXPORT directives: C++ names as they are, C names without the leading
# underscore of 32-bit x86 (a __stdcall name keeps its @N, which llvm-dlltool -k
# drops from the name the module imports), data marked DATA.
string(REPLACE "|" ";" objects "${OBJECTS}")
set(lines "")
foreach(object ${objects})
  execute_process(COMMAND ${READOBJ} --coff-directives ${object}
    OUTPUT_VARIABLE out RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot read the directives of ${object}")
  endif()
  string(REGEX MATCHALL "/EXPORT:(\"[^\"]+\"|[^ \n,]+)(,DATA)?" exports "${out}")
  foreach(export ${exports})
    string(REGEX REPLACE "^/EXPORT:\"?([^\",]+)\"?(,DATA)?$" "\\1" symbol "${export}")
    set(data "")
    if(export MATCHES ",DATA$")
      set(data " DATA")
    endif()
    if(symbol MATCHES "^_")
      string(SUBSTRING "${symbol}" 1 -1 symbol)
    endif()
    list(APPEND lines "\"${symbol}\"${data}")
  endforeach()
endforeach()
list(REMOVE_DUPLICATES lines)
list(SORT lines)
list(JOIN lines "\n" body)
file(WRITE ${DEF} "LIBRARY ${LIBRARY}\nEXPORTS\n${body}\n")
