# The layering check: core libraries (zn_<dir>) are QtCore-only. At
# configure time this file writes what the check needs into the build
# folder (each core library's link closure, the names of the QtGui and
# QtWidgets headers); the ctest "layering" runs cmake/check_layering.cmake,
# which fails when
#   - a core library links Qt6::Gui, Qt6::Widgets or a widget library,
#   - a file of a core library (a subsystem directory's own *.cpp and *.h,
#     outside ui/ and tests/; shell/main.cpp excepted) includes a QtGui or
#     QtWidgets header,
#   - a core library's source compiles with a QtGui or QtWidgets include path
#     (read from compile_commands.json),
#   - a product file includes a quoted header of a higher floor or of
#     another folder on its own floor (the floors are listed in the check:
#     frame, engine, search and updater, settings, view, document, edit, outline,
#     script and compare, views and online, shell), or a core file includes a ui/
#     header,
#   - a product file, a tool or a plugin includes a test header.

# Every target a target links, directly or through others.
function(zn_link_closure target out)
  set(seen "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue t)
    if(NOT TARGET ${t})
      continue()
    endif()
    get_target_property(aliased ${t} ALIASED_TARGET)
    if(aliased)
      set(t ${aliased})
    endif()
    set(deps "")
    get_target_property(type ${t} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${t} LINK_LIBRARIES)
      if(direct)
        list(APPEND deps ${direct})
      endif()
    endif()
    get_target_property(iface ${t} INTERFACE_LINK_LIBRARIES)
    if(iface)
      list(APPEND deps ${iface})
    endif()
    foreach(d ${deps})
      # Generator expressions such as $<LINK_ONLY:x> name x.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" d "${d}")
      if(d MATCHES "^\\$<" OR d IN_LIST seen)
        continue()
      endif()
      list(APPEND seen ${d})
      list(APPEND queue ${d})
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

set(zn_layering_links "")
foreach(lib ${ZN_CORE_LIBS})
  zn_link_closure(${lib} closure)
  # Qt's own targets are spelled Qt6::X or Qt::X.
  string(REPLACE "Qt::" "Qt6::" closure "${closure}")
  string(APPEND zn_layering_links "${lib}: ${closure}\n")
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/layering/links.txt "${zn_layering_links}")

set(zn_gui_headers "")
foreach(module Gui Widgets)
  get_target_property(dirs Qt6::${module} INTERFACE_INCLUDE_DIRECTORIES)
  foreach(dir ${dirs})
    if(dir MATCHES "/Qt${module}$" AND IS_DIRECTORY ${dir})
      file(GLOB names RELATIVE ${dir} ${dir}/*)
      list(APPEND zn_gui_headers ${names})
      list(TRANSFORM names PREPEND "Qt${module}/" OUTPUT_VARIABLE qualified)
      list(APPEND zn_gui_headers Qt${module} ${qualified})
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES zn_gui_headers)
list(JOIN zn_gui_headers "\n" zn_gui_header_text)
file(WRITE ${CMAKE_BINARY_DIR}/layering/gui_headers.txt "${zn_gui_header_text}\n")

add_test(NAME layering
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DBINARY_DIR=${CMAKE_BINARY_DIR}
                 "-DCORE_LIBS=${ZN_CORE_LIBS}" -P ${CMAKE_SOURCE_DIR}/cmake/check_layering.cmake)
