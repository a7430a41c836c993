# The embed tool turns the assets into a source file while the program is
# built, so a cross build needs it built for the build machine. It is one
# small file: the build machine's compiler makes it when the tree is
# configured, and again whenever embed.cpp changes (which configures the tree
# anew). The target `embed` then names that program, as it names the tool in
# a native build.
set(host_embed_source ${PROJECT_SOURCE_DIR}/tools/embed/embed.cpp)
set(host_embed ${PROJECT_BINARY_DIR}/host/embed)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${host_embed_source})
if(NOT EXISTS ${host_embed} OR ${host_embed_source} IS_NEWER_THAN ${host_embed})
  find_program(OMBREL_HOST_CXX NAMES c++ g++ clang++ REQUIRED)
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/host)
  execute_process(
    COMMAND ${OMBREL_HOST_CXX} -std=c++20 -O2 -o ${host_embed} ${host_embed_source}
    RESULT_VARIABLE host_embed_result
    ERROR_VARIABLE host_embed_errors)
  if(NOT host_embed_result EQUAL 0)
    message(FATAL_ERROR "Building the embed tool for the build machine with ${OMBREL_HOST_CXX} failed:\n"
                        "${host_embed_errors}")
  endif()
endif()
add_executable(embed IMPORTED GLOBAL)
set_target_properties(embed PROPERTIES IMPORTED_LOCATION ${host_embed})
