# The installable library: libjastrow, a shared library of the entity core, the C++ face
# and the C interface, with its headers, a CMake package configuration
# (find_package(jastrow CONFIG) gives jastrow::jastrow, and jastrow::fortran where the
# Fortran module is built) and a pkg-config file. The Fortran module's own rules are in
# bindings/fortran/CMakeLists.txt.
#
# It is compiled apart from jastrow_core, position-independent, and links the BLAS library
# privately: with a static BLAS the library carries its own copy, whose symbols (and those
# of the core) stay hidden, so that a program with another BLAS (a Python process with
# numpy's, say) keeps its own. Only the jastrow:: and jastrow_ symbols are exported.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

add_library(jastrow_library SHARED ${jastrow_library_sources} ${PROJECT_SOURCE_DIR}/bindings/c/jastrow_c.cpp)
set_target_properties(jastrow_library PROPERTIES
  OUTPUT_NAME jastrow
  EXPORT_NAME jastrow
  VERSION ${PROJECT_VERSION}
  SOVERSION ${PROJECT_VERSION_MAJOR}
  POSITION_INDEPENDENT_CODE ON)
target_link_libraries(jastrow_library PRIVATE $<BUILD_INTERFACE:jastrow_options> ${jastrow_product_libraries})
target_include_directories(jastrow_library PUBLIC
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/bindings/c/include>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_compile_features(jastrow_library PUBLIC cxx_std_20)
target_link_options(jastrow_library PRIVATE
  -Wl,--exclude-libs,ALL
  -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/exported_symbols.map)
set_property(TARGET jastrow_library APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/exported_symbols.map)

install(TARGETS jastrow_library EXPORT jastrowTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/jastrow DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/bindings/c/include/jastrow.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS gradcheck jastrow jastrow-qmc RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# jastrow-vmc, the QMC program's name before the DMC, installed as a link to it.
install(FILES ${PROJECT_BINARY_DIR}/jastrow-vmc DESTINATION ${CMAKE_INSTALL_BINDIR})

set(jastrow_config_dir ${CMAKE_INSTALL_LIBDIR}/cmake/jastrow)
install(EXPORT jastrowTargets NAMESPACE jastrow:: DESTINATION ${jastrow_config_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/jastrowConfig.cmake.in
  ${PROJECT_BINARY_DIR}/jastrowConfig.cmake INSTALL_DESTINATION ${jastrow_config_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/jastrowConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/jastrowConfig.cmake ${PROJECT_BINARY_DIR}/jastrowConfigVersion.cmake
  DESTINATION ${jastrow_config_dir})

file(RELATIVE_PATH jastrow_pc_to_prefix ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
configure_file(${PROJECT_SOURCE_DIR}/cmake/jastrow.pc.in ${PROJECT_BINARY_DIR}/jastrow.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/jastrow.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
