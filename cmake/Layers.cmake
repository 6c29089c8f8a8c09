# The layers are enforced by what the compiler can find, not by review: there is no include directory for the
# source root. Each layer's library gets a directory of its own in the build tree that holds links to its
# headers only, under their root-relative names ("data/Planner.h"), and passes it on to whoever links the
# library (PUBLIC) or to nobody (PRIVATE) like any other usage requirement. A source that includes a header
# of a library its target does not link, a higher layer's among them, fails to compile.
set(DIRDESK_HEADER_VIEWS ${CMAKE_BINARY_DIR}/layers)

# dirdesk_header_view(TARGET): the target's headers (those listed among its sources) reachable by their
# root-relative names from the target and from what links it. Call it after the last target_sources().
function(dirdesk_header_view target)
    set(view ${DIRDESK_HEADER_VIEWS}/${target})
    # Made anew at every configure, so that a header moved or removed leaves no link behind.
    file(REMOVE_RECURSE ${view})
    get_target_property(sources ${target} SOURCES)
    get_target_property(base ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
        if(NOT source MATCHES "\\.h$")
            continue()
        endif()
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${base} NORMALIZE)
        cmake_path(RELATIVE_PATH source BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE name)
        cmake_path(GET name PARENT_PATH folder)
        file(MAKE_DIRECTORY ${view}/${folder})
        file(CREATE_LINK ${source} ${view}/${name} SYMBOLIC)
    endforeach()
    target_include_directories(${target} PUBLIC ${view})
endfunction()

# dirdesk_folder_view(FOLDER): for the folders outside the layers (tests, the benchmark, the fuzz targets),
# their own files by root-relative name ("tests/support/TestSupport.h") to every target of the calling
# directory. What they reach of the layers is what they link.
function(dirdesk_folder_view folder)
    set(view ${DIRDESK_HEADER_VIEWS}/${folder})
    file(MAKE_DIRECTORY ${view})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${view}/${folder} SYMBOLIC)
    set_property(DIRECTORY APPEND PROPERTY INCLUDE_DIRECTORIES ${view})
endfunction()

# dirdesk_out_of_reach(TARGET HEADER...): headers that the compiler would otherwise find in a system directory
# whatever the target links (every Qt target has Qt's include root on its path, so <QtSql/QSqlQuery> is found
# without Qt6::Sql; sqlite3.h is in /usr/include) stop the compile of the target's own sources instead. Every
# header of a Qt module includes the module's qt<module>global.h, so that one header stands for the module.
function(dirdesk_out_of_reach target)
    set(dir ${DIRDESK_HEADER_VIEWS}/out-of-reach/${target})
    foreach(header IN LISTS ARGN)
        # An include that cannot be found is a fatal error, unlike #error, so the compile stops at this message.
        file(CONFIGURE OUTPUT ${dir}/${header}
            CONTENT "#include \"${header} is out of reach of ${target}, see Layers and targets in ARCHITECTURE.md\"\n")
    endforeach()
    target_include_directories(${target} BEFORE PRIVATE ${dir})
endfunction()

# What stands for Qt's SQL module, its GUI modules (Qt Widgets includes Qt Gui's) and SQLite's C interface.
set(DIRDESK_SQL_HEADERS QtSql/qtsqlglobal.h sqlite3.h)
set(DIRDESK_GUI_HEADERS QtGui/qtguiglobal.h)
