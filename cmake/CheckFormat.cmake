# Fails when a source file of the project deviates from .clang-format; run by the test "format".
#   cmake -DCLANG_FORMAT=path -DSOURCE_DIR=dir -P CheckFormat.cmake
set(folders app bench data editions fuzz input present search tests tools ui)
set(files)
foreach(folder IN LISTS folders)
    file(GLOB_RECURSE found "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.h")
    list(APPEND files ${found})
endforeach()
list(LENGTH files count)
if(count EQUAL 0)
    message(FATAL_ERROR "no sources found under ${SOURCE_DIR}")
endif()
execute_process(COMMAND "${CLANG_FORMAT}" --dry-run --Werror ${files}
                WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE result ERROR_VARIABLE deviations)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${deviations}\nFormat these files with: clang-format -i FILE (the project's .clang-format)")
endif()
message(STATUS "${count} files follow .clang-format")
