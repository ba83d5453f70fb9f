# The shell's resource blocks: the build tool, the two resident modules assembled with nasm,
# the catalogue, and the step that appends all four blocks to the linked kelvash program.
# Build products: ${CMAKE_BINARY_DIR}/messages/{critical_full.bin,critical_minimal.bin,
# resources.bin}; resources.bin is exactly what is appended (tests build shell files from it).
# Also the message names, ${CMAKE_BINARY_DIR}/generated/messages/message_ids.h.

set(KELVASH_MESSAGES_DIR ${CMAKE_CURRENT_LIST_DIR})
set(KELVASH_RESOURCES_DIR ${CMAKE_BINARY_DIR}/messages)
set(KELVASH_RESOURCE_BLOCKS ${KELVASH_RESOURCES_DIR}/resources.bin)

add_executable(resource_tool ${KELVASH_MESSAGES_DIR}/tool/resource_tool.cpp)

# The message names (MSG_...) generated from the catalogue; the shell's code includes them as
# "messages/message_ids.h".
set(KELVASH_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(KELVASH_MESSAGE_IDS ${KELVASH_GENERATED_DIR}/messages/message_ids.h)
add_custom_command(OUTPUT ${KELVASH_MESSAGE_IDS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KELVASH_GENERATED_DIR}/messages
  COMMAND resource_tool names ${KELVASH_MESSAGES_DIR}/catalogue.txt ${KELVASH_MESSAGE_IDS}
  DEPENDS resource_tool ${KELVASH_MESSAGES_DIR}/catalogue.txt VERBATIM)
add_custom_target(kelvash_message_ids DEPENDS ${KELVASH_MESSAGE_IDS})
add_dependencies(kelvash_shell kelvash_message_ids)
target_include_directories(kelvash_shell PUBLIC ${KELVASH_GENERATED_DIR})

set(module_outputs)
foreach(module critical_full critical_minimal)
  set(output ${KELVASH_RESOURCES_DIR}/${module}.bin)
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KELVASH_RESOURCES_DIR}
    COMMAND ${NASM} -f bin -o ${output} ${KELVASH_MESSAGES_DIR}/${module}.asm
    DEPENDS ${KELVASH_MESSAGES_DIR}/${module}.asm VERBATIM)
  list(APPEND module_outputs ${output})
endforeach()

add_custom_command(OUTPUT ${KELVASH_RESOURCE_BLOCKS}
  COMMAND resource_tool blocks ${KELVASH_MESSAGES_DIR}/catalogue.txt ${module_outputs}
          ${KELVASH_RESOURCE_BLOCKS}
  DEPENDS resource_tool ${KELVASH_MESSAGES_DIR}/catalogue.txt ${module_outputs} VERBATIM)
add_custom_target(kelvash_resources ALL DEPENDS ${KELVASH_RESOURCE_BLOCKS})

# The blocks go behind the linked image; a changed catalogue or module relinks the program.
add_dependencies(kelvash kelvash_resources)
set_property(TARGET kelvash APPEND PROPERTY LINK_DEPENDS ${KELVASH_RESOURCE_BLOCKS})
add_custom_command(TARGET kelvash POST_BUILD
  COMMAND resource_tool append $<TARGET_FILE:kelvash> ${KELVASH_RESOURCE_BLOCKS} VERBATIM)

add_test(NAME resource_tool.names COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:resource_tool>
  -DWORK=${CMAKE_CURRENT_BINARY_DIR}/resource_tool_check
  -P ${CMAKE_SOURCE_DIR}/tests/resource_tool/check_names.cmake)

# Unit tests read shell files made from the blocks: build them first.
function(kelvash_resources_for_tests)
  if(TARGET shell_tests)
    add_dependencies(shell_tests kelvash_resources)
  endif()
endfunction()
cmake_language(DEFER CALL kelvash_resources_for_tests)
