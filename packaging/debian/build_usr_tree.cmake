# Configures and builds the companion tree for /usr that cpack packages when
# the tree it runs in has another install prefix (CMakeLists.txt names the
# tree and its options). Run by cpack before it installs the files to package;
# the build runs CMAKE_BUILD_PARALLEL_LEVEL jobs when that is set, else one a
# processor.
if(DEFINED ENV{CMAKE_BUILD_PARALLEL_LEVEL})
  set(jobs $ENV{CMAKE_BUILD_PARALLEL_LEVEL})
else()
  cmake_host_system_information(RESULT jobs QUERY NUMBER_OF_LOGICAL_CORES)
endif()
message(STATUS "Configuring and building ${CPACK_QUENDRIL_USR_TREE} for the package, under /usr")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${CPACK_QUENDRIL_SOURCE_DIR} -B ${CPACK_QUENDRIL_USR_TREE}
                        -G ${CPACK_CMAKE_GENERATOR} ${CPACK_QUENDRIL_USR_TREE_OPTIONS}
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${CPACK_QUENDRIL_USR_TREE} --parallel ${jobs}
                COMMAND_ERROR_IS_FATAL ANY)
