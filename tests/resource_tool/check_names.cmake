# The resource tool's catalogue names: numbers may be left out (MESSAGE_COUNT is one past the
# highest), and a name given twice or a missing name fails the build.
# Run as `cmake -DTOOL=<resource_tool> -DWORK=<scratch folder> -P check_names.cmake`.
cmake_minimum_required(VERSION 3.20)
file(MAKE_DIRECTORY ${WORK})

function(run_tool catalogue expect_success)
  file(WRITE ${WORK}/catalogue.txt "${catalogue}")
  file(REMOVE ${WORK}/ids.h)
  execute_process(COMMAND ${TOOL} names ${WORK}/catalogue.txt ${WORK}/ids.h
    RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(expect_success AND NOT result EQUAL 0)
    message(FATAL_ERROR "rejected a valid catalogue: ${errors}")
  elseif(NOT expect_success AND result EQUAL 0)
    message(FATAL_ERROR "accepted a bad catalogue:\n${catalogue}")
  endif()
endfunction()

run_tool("## a gap from 1 to 4\n0 FIRST \"one\"\n   \"more\"\n5 LATER \"six\\n\"\n" TRUE)
file(READ ${WORK}/ids.h header)
foreach(expected "MSG_FIRST = 0;" "MSG_LATER = 5;" "MESSAGE_COUNT = 6;")
  string(FIND "${header}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the header lacks '${expected}':\n${header}")
  endif()
endforeach()
run_tool("0 SAME \"a\"\n1 SAME \"b\"\n" FALSE)
run_tool("0 \"no name\"\n" FALSE)
run_tool("3 THREE \"a\"\n3 OTHER \"b\"\n" FALSE)
