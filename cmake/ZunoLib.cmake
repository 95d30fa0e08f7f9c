# Helpers shared by the subsystem directories.
#
# zn_core_library(NAME DEPS...)   static library from <dir>/*.cpp, QtCore only
# zn_ui_library(NAME DEPS...)     static library from <dir>/ui/*.cpp, widgets allowed
# zn_tests(LIB DEPS...)           one GoogleTest executable per <dir>/tests/*.cpp
#
# Sources are globbed so that new files join their library without editing
# this file; built-in self-test suites register themselves from static
# objects, so everything that links a library takes it whole.

# Every library, the QtCore-only core libraries and the widget libraries, in
# the order they were added (reset on every configure). A core library
# links core libraries only; the layering check (cmake/layering.cmake)
# holds this and the include rule.
set(ZN_ALL_LIBS "" CACHE INTERNAL "")
set(ZN_CORE_LIBS "" CACHE INTERNAL "")
set(ZN_UI_LIBS "" CACHE INTERNAL "")

# A directory without sources yet yields an interface library, so that
# dependants can name it before its first file lands.
function(zn_add_static_or_interface name srcs)
  set(cpps ${srcs})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  if(cpps)
    add_library(${name} STATIC ${cpps})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN})
    # moc's step in an existing build does not see a file that joined the
    # folder: when the folder's list changes, its stamp goes so it runs again.
    string(SHA1 listed "${srcs}")
    if(NOT listed STREQUAL "${ZN_AUTOGEN_LIST_${name}}")
      file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/timestamp")
      set(ZN_AUTOGEN_LIST_${name} "${listed}" CACHE INTERNAL "")
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

function(zn_core_library name)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  zn_add_static_or_interface(${name} "${srcs}" Qt6::Core Boost::headers ${ARGN})
  set(ZN_ALL_LIBS ${ZN_ALL_LIBS} ${name} CACHE INTERNAL "")
  set(ZN_CORE_LIBS ${ZN_CORE_LIBS} ${name} CACHE INTERNAL "")
endfunction()

function(zn_ui_library name)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/ui/*.h)
  zn_add_static_or_interface(${name} "${srcs}" Qt6::Core Qt6::Gui Qt6::Widgets Qt6::PrintSupport Qt6::Network Qt6::DBus ${ARGN})
  set(ZN_ALL_LIBS ${ZN_ALL_LIBS} ${name} CACHE INTERNAL "")
  set(ZN_UI_LIBS ${ZN_UI_LIBS} ${name} CACHE INTERNAL "")
endfunction()

# Link libraries whole, so that self-registering suites are kept.
function(zn_link_whole target)
  set(whole "")
  foreach(lib ${ARGN})
    target_link_libraries(${target} PRIVATE ${lib})
    get_target_property(type ${lib} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      list(APPEND whole "$<TARGET_FILE:${lib}>")
    endif()
  endforeach()
  if(whole)
    target_link_options(${target} PRIVATE "LINKER:--whole-archive" ${whole} "LINKER:--no-whole-archive")
  endif()
endfunction()

function(zn_tests prefix)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  foreach(src ${tests})
    get_filename_component(base ${src} NAME_WE)
    set(exe ${prefix}_${base})
    add_executable(${exe} ${src})
    target_link_libraries(${exe} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main GTest::gmock Qt6::Test)
    # Fixture files are found from the source tree, wherever the build is.
    target_compile_definitions(${exe} PRIVATE ZN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
  endforeach()
endfunction()
