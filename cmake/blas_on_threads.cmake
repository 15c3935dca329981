# The BLAS called from several threads at once.
#
# Debian's sequential OpenBLAS takes the work buffers of every product from one table of
# buffers shared by the whole process (blas_memory_alloc and blas_memory_free in its
# memory.o), built without the lock that would guard the table: two products on two threads
# at once can take the same buffer, and evaluators on threads of their own got each other's
# numbers. The products themselves share nothing else.
# - Where the build links its copy of the static archive (blas_set_up_on_first_use.cmake),
#   the two routines are wrapped at link time (ld --wrap) by terms/link/blas_thread_buffers.cpp,
#   which holds a lock while the table is read or written: the products run concurrently.
# - Where another OpenBLAS is linked (a shared library, an archive of another layout), the
#   wrap cannot reach the calls inside it, and terms/matrix_multiply.cpp makes its calls
#   one at a time instead.
# - BLIS and the reference BLAS keep their work on the caller's stack: called freely.
#
# In:  BLA_VENDOR, JASTROW_BLAS_SET_UP_ON_FIRST_USE and jastrow_blas
#      (blas_set_up_on_first_use.cmake).
# Out: jastrow_blas with the wrapped allocator, or the compile definition
#      JASTROW_BLAS_ONE_CALL_AT_A_TIME of terms/matrix_multiply.cpp.

if(BLA_VENDOR MATCHES "^OpenBLAS")
  set(blas_reentrant_default OFF)
else()
  set(blas_reentrant_default ON)
endif()
option(JASTROW_BLAS_REENTRANT "The BLAS may be called from several threads at once as it is linked"
       ${blas_reentrant_default})

if(JASTROW_BLAS_REENTRANT)
  message(STATUS "BLAS on threads: called freely")
elseif(JASTROW_BLAS_SET_UP_ON_FIRST_USE)
  # Object files, not an archive: linked whole wherever the BLAS is, before it or after.
  add_library(jastrow_blas_thread_buffers OBJECT ${PROJECT_SOURCE_DIR}/terms/link/blas_thread_buffers.cpp)
  target_link_libraries(jastrow_blas_thread_buffers PRIVATE jastrow_options)
  set_target_properties(jastrow_blas_thread_buffers PROPERTIES POSITION_INDEPENDENT_CODE ON)
  # A target with JASTROW_SHARED_BLAS set (the test programs) links the shared copy below
  # instead, which holds the buffers.
  set(static_blas "$<NOT:$<BOOL:$<TARGET_PROPERTY:JASTROW_SHARED_BLAS>>>")
  target_link_libraries(jastrow_blas INTERFACE "$<${static_blas}:$<TARGET_OBJECTS:jastrow_blas_thread_buffers>>")
  target_link_options(jastrow_blas INTERFACE "$<${static_blas}:LINKER:--wrap=blas_memory_alloc>"
                      "$<${static_blas}:LINKER:--wrap=blas_memory_free>")
  message(STATUS "BLAS on threads: a work buffer kept by each thread, the products concurrent")

  # The same BLAS as one shared library, for the test programs: each of the hundred of them
  # would otherwise hold its own copy of the archive's kernels for every processor (21 MB
  # each, 2.1 GB of the test build). It is the copy that sets itself up on the first
  # product, with the thread buffers wrapped in, so the tests run the BLAS the programs do.
  add_library(jastrow_shared_blas SHARED EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/terms/link/blas_thread_buffers.cpp)
  target_link_libraries(jastrow_shared_blas PRIVATE jastrow_options)
  set(blas_whole "")
  foreach(library IN LISTS blas_libraries_linked)
    if(library STREQUAL JASTROW_BLAS_COPY)
      list(APPEND blas_whole "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>")
    else()
      list(APPEND blas_whole "${library}")
    endif()
  endforeach()
  # Linked whole, its LAPACK routines too, which need the Fortran runtime.
  target_link_libraries(jastrow_shared_blas PRIVATE ${blas_whole} ${BLAS_LINKER_FLAGS} gfortran m)
  target_link_options(jastrow_shared_blas PRIVATE LINKER:--wrap=blas_memory_alloc LINKER:--wrap=blas_memory_free)
  target_link_libraries(jastrow_blas INTERFACE "$<$<BOOL:$<TARGET_PROPERTY:JASTROW_SHARED_BLAS>>:jastrow_shared_blas>")
else()
  set_property(SOURCE ${PROJECT_SOURCE_DIR}/terms/matrix_multiply.cpp APPEND PROPERTY COMPILE_DEFINITIONS
               JASTROW_BLAS_ONE_CALL_AT_A_TIME=1)
  message(STATUS "BLAS on threads: one call at a time (${BLAS_LIBRARIES} cannot be wrapped)")
endif()
