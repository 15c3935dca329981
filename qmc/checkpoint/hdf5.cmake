# HDF5 for the checkpoints of jastrow-vmc (Debian's libhdf5-dev, serial HDF5; one process
# writes). Out: JASTROW_CHECKPOINTS_BUILT (ON when HDF5 is found and checkpoints are not
# turned off) and, then, the interface target jastrow_hdf5. Without HDF5 jastrow-vmc is
# built without checkpoints and refuses the keys and the option that ask for them.
#
# The statically linked jastrow-vmc takes HDF5's static library and the compression
# libraries it calls (szip through libaec, zlib); the extra libraries that FindHDF5 lists
# for the shared one (curl, crypto: its read-only S3 driver, which nothing here pulls in)
# have no static form to link.
option(JASTROW_CHECKPOINTS "Build jastrow-vmc with checkpoints (needs HDF5)" ON)
set(JASTROW_CHECKPOINTS_BUILT OFF)
if(JASTROW_CHECKPOINTS)
  enable_language(C)  # FindHDF5 asks the C compiler how HDF5 is built
  set(HDF5_USE_STATIC_LIBRARIES ${JASTROW_STATIC_PROGRAMS})
  find_package(HDF5 COMPONENTS C)
  if(HDF5_FOUND)
    set(JASTROW_CHECKPOINTS_BUILT ON)
    add_library(jastrow_hdf5 INTERFACE)
    target_include_directories(jastrow_hdf5 SYSTEM INTERFACE ${HDF5_C_INCLUDE_DIRS} ${HDF5_INCLUDE_DIRS})
    target_compile_definitions(jastrow_hdf5 INTERFACE ${HDF5_C_DEFINITIONS} ${HDF5_DEFINITIONS})
    if(JASTROW_STATIC_PROGRAMS)
      list(GET HDF5_C_LIBRARIES 0 hdf5_static_library)
      target_link_libraries(jastrow_hdf5 INTERFACE ${hdf5_static_library} sz aec z ${CMAKE_DL_LIBS} m)
    else()
      target_link_libraries(jastrow_hdf5 INTERFACE ${HDF5_C_LIBRARIES})
    endif()
    message(STATUS "jastrow-vmc checkpoints: HDF5 ${HDF5_VERSION} (${HDF5_C_INCLUDE_DIRS})")
  else()
    message(STATUS "jastrow-vmc checkpoints: off, HDF5 not found (Debian package libhdf5-dev); "
                   "jastrow-vmc refuses sampling.checkpoint, sampling.checkpoint_every and --restart")
  endif()
else()
  message(STATUS "jastrow-vmc checkpoints: off (JASTROW_CHECKPOINTS=OFF)")
endif()
