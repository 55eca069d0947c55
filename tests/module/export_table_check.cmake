# Reads the export table of a built Windows module with objdump and compares its names with the
# expected ones, in any order.
#   cmake -DOBJDUMP=<objdump> -DMODULE=<dll> -DEXPECTED=<name;name;...> -P export_table_check.cmake
cmake_policy(SET CMP0007 NEW)  # the blank line that ends the table is a list element
execute_process(COMMAND ${OBJDUMP} -p ${MODULE} OUTPUT_VARIABLE _dump RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${MODULE} failed: ${_result}")
endif()

# The names follow "[Ordinal/Name Pointer] Table", one "[ <ordinal>] <name>" line each, up to the
# first blank line.
string(FIND "${_dump}" "[Ordinal/Name Pointer] Table" _start)
if(_start EQUAL -1)
  message(FATAL_ERROR "${MODULE} has no export name table")
endif()
string(SUBSTRING "${_dump}" ${_start} -1 _table)
string(REPLACE "\n" ";" _lines "${_table}")
list(POP_FRONT _lines)
set(_names)
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^[ \t]*$")
    break()
  endif()
  if(NOT _line MATCHES "^[ \t]*\\[ *[0-9]+\\] (.+)$")
    message(FATAL_ERROR "unexpected line in the export table: '${_line}'")
  endif()
  list(APPEND _names "${CMAKE_MATCH_1}")
endforeach()

list(SORT _names)
set(_expected ${EXPECTED})
list(SORT _expected)
if(NOT _names STREQUAL _expected)
  set(_missing ${_expected})
  list(REMOVE_ITEM _missing ${_names})
  set(_extra ${_names})
  list(REMOVE_ITEM _extra ${_expected})
  message(FATAL_ERROR "${MODULE} exports differ from the list.\n"
                      "  missing: ${_missing}\n  not in the list: ${_extra}")
endif()
list(LENGTH _names _count)
message(STATUS "${MODULE}: the ${_count} expected exports, nothing else")
