# Helpers shared by the subsystem directories.
#
# zn_core_library(NAME DEPS...)   static library from <dir>/*.cpp, QtCore only
# zn_ui_library(NAME DEPS...)     static library from <dir>/ui/*.cpp, widgets allowed
# zn_tests(PREFIX)                one GoogleTest executable per <dir>/tests/*.cpp
# zn_all_library()                the shared library zn_all, for tests and benchmarks
#
# Sources are globbed so that new files join their library without editing
# this file; built-in self-test suites register themselves from static
# objects, so everything that links a library takes it whole.
#
# The programs (zuno, znupdate) link the static libraries whole and stand
# alone. Tests and benchmarks link zn_all instead: every static library
# taken whole into one shared object, linked once, so that each of the
# couple of hundred test programs links only its own file.
#
# Each library compiles one precompiled header (cmake/pch/core.h for the
# core libraries, ui.h for the widget libraries, test.h for the tests),
# the first of its kind built and the others reusing it.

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
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/unity_alone.txt)
  set(cpps ${srcs})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  if(cpps)
    add_library(${name} STATIC ${cpps})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    zn_use_pch(${name} ${ZN_PCH_KIND})
    if(ZN_UNITY)
      set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
      # The built-in self-test suites each keep file-local names of the
      # same spelling (kFile and the check macros), and the files listed in
      # cmake/unity_alone.txt share a file-local name with another file:
      # one compiler run each.
      set(alone ${cpps})
      list(FILTER alone INCLUDE REGEX "_test\\.cpp$")
      file(STRINGS ${CMAKE_SOURCE_DIR}/cmake/unity_alone.txt listed REGEX "^[^#]")
      foreach(f ${listed})
        if("${CMAKE_SOURCE_DIR}/${f}" IN_LIST cpps)
          list(APPEND alone "${CMAKE_SOURCE_DIR}/${f}")
        endif()
      endforeach()
      if(alone)
        set_source_files_properties(${alone} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endif()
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

# One precompiled header of each kind: the first target of the kind
# compiles it, the later ones reuse it (their flags are the same).
function(zn_use_pch target kind)
  if(NOT ZN_PCH)
    return()
  endif()
  get_property(owner GLOBAL PROPERTY ZN_PCH_OWNER_${kind})
  if(owner)
    target_precompile_headers(${target} REUSE_FROM ${owner})
  else()
    target_precompile_headers(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${CMAKE_SOURCE_DIR}/cmake/pch/${kind}.h>")
    set_property(GLOBAL PROPERTY ZN_PCH_OWNER_${kind} ${target})
  endif()
endfunction()

function(zn_core_library name)
  set(ZN_PCH_KIND core)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  zn_add_static_or_interface(${name} "${srcs}" Qt6::Core Boost::headers ${ARGN})
  set(ZN_ALL_LIBS ${ZN_ALL_LIBS} ${name} CACHE INTERNAL "")
  set(ZN_CORE_LIBS ${ZN_CORE_LIBS} ${name} CACHE INTERNAL "")
endfunction()

function(zn_ui_library name)
  set(ZN_PCH_KIND ui)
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

# A program of one file runs moc only when the file declares a QObject.
function(zn_automoc_if_needed target src)
  file(READ ${src} text)
  if(NOT text MATCHES "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
    set_target_properties(${target} PROPERTIES AUTOMOC OFF)
  endif()
endfunction()

# Tests and benchmarks link this one shared object, never the static
# libraries (a second copy of a library's globals would split its state).
function(zn_all_library)
  add_library(zn_all SHARED ${CMAKE_SOURCE_DIR}/cmake/zn_all.cpp)
  set_target_properties(zn_all PROPERTIES AUTOMOC OFF)
  zn_link_whole(zn_all ${ZN_ALL_LIBS})
  find_package(Qt6 REQUIRED COMPONENTS Multimedia)
  target_include_directories(zn_all PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(zn_all PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets Qt6::PrintSupport Qt6::Network
                        Qt6::DBus Qt6::Multimedia Boost::headers ICU::uc ICU::i18n ZLIB::ZLIB)
endfunction()

# What every test compiles and links with.
function(zn_test_flags target)
  target_link_libraries(${target} PRIVATE zn_all GTest::gtest Qt6::Test)
  target_compile_options(${target} PRIVATE -UQT_TESTCASE_BUILDDIR -UQT_TESTCASE_SOURCEDIR)
  # Test code is mostly calls and checks: -O1 compiles it in two thirds of
  # the time of -O2 (the code under test keeps -O2).
  if(CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Release)$")
    target_compile_options(${target} PRIVATE -O1)
  endif()
  # Fixture files are found from the source tree, wherever the build is.
  target_compile_definitions(${target} PRIVATE ZN_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endfunction()

function(zn_tests prefix)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT tests)
    return()
  endif()
  # All tests share one precompiled header. Qt's test module names each
  # folder in a definition no test reads (QFINDTESTDATA is not used), which
  # would make the header differ from folder to folder: it is taken back.
  if(ZN_PCH AND NOT TARGET zn_tests_pch)
    add_library(zn_tests_pch OBJECT ${CMAKE_SOURCE_DIR}/cmake/zn_all.cpp)
    set_target_properties(zn_tests_pch PROPERTIES AUTOMOC OFF)
    zn_test_flags(zn_tests_pch)
    target_precompile_headers(zn_tests_pch PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${CMAKE_SOURCE_DIR}/cmake/pch/test.h>")
  endif()
  foreach(src ${tests})
    get_filename_component(base ${src} NAME_WE)
    set(exe ${prefix}_${base})
    add_executable(${exe} ${src})
    zn_automoc_if_needed(${exe} ${src})
    zn_test_flags(${exe})
    target_link_libraries(${exe} PRIVATE GTest::gtest_main)
    if(ZN_PCH)
      target_precompile_headers(${exe} REUSE_FROM zn_tests_pch)
    endif()
    # Tests that bound the real program's times (its exit after a signal)
    # run alone, so that the tests beside them do not take its processors.
    set(alone)
    if(exe IN_LIST ZN_TESTS_RUN_ALONE)
      set(alone RUN_SERIAL TRUE)
    endif()
    gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300 ${alone})
  endforeach()
endfunction()
