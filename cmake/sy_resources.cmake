# sy_add_program_resources(<target> DESCRIPTION <text> ORIGINAL_NAME <file name>)
#   Gives a program its application manifest and its version information
#   (file and product version from the project version).
function(sy_add_program_resources target)
  cmake_parse_arguments(R "" "DESCRIPTION;ORIGINAL_NAME" "" ${ARGN})
  set(SY_DESCRIPTION ${R_DESCRIPTION})
  set(SY_ORIGINAL_NAME ${R_ORIGINAL_NAME})
  set(SY_MANIFEST_PATH ${PROJECT_SOURCE_DIR}/resources/program.manifest)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.rc)
  configure_file(${PROJECT_SOURCE_DIR}/resources/program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  # A changed manifest must rebuild the resource object.
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${SY_MANIFEST_PATH})
endfunction()
