# The BLAS set up on the first product, not before main.
#
# Debian's static OpenBLAS sets itself up in a constructor (gotoblas_init: processor
# detection, blocking parameters, environment) and tears down in a destructor
# (gotoblas_quit), both in its archive member memory.o. Linked as it is, every run pays
# the set-up before main, a run of --help or one that stops on an input error as much as
# one that multiplies matrices. Here the build links a copy of the archive whose memory.o
# has neither entry; terms/matrix_multiply.cpp runs gotoblas_init once, on the first
# product, and registers gotoblas_quit with atexit then.
#
# In:  BLAS_LIBRARIES (FindBLAS).
# Out: jastrow_blas, the BLAS to link (an interface target), and
#      JASTROW_BLAS_SET_UP_ON_FIRST_USE, true where the copy is linked (JASTROW_BLAS_COPY;
#      a target whose JASTROW_SHARED_BLAS property is set links it as a shared library,
#      cmake/blas_on_threads.cmake). Any other BLAS (a
#      shared OpenBLAS, another vendor, an archive of another layout) is linked unchanged.

set(JASTROW_BLAS_SET_UP_ON_FIRST_USE OFF)
set(blas_libraries_linked ${BLAS_LIBRARIES})

set(openblas_archive "")
foreach(library IN LISTS BLAS_LIBRARIES)
  if(library MATCHES "libopenblas[^/]*\\.a$")
    set(openblas_archive "${library}")
  endif()
endforeach()

if(openblas_archive AND CMAKE_AR AND CMAKE_OBJCOPY)
  get_filename_component(openblas_real "${openblas_archive}" REALPATH)
  set(work "${CMAKE_BINARY_DIR}/blas-set-up-on-first-use")
  set(copy "${work}/libopenblas.a")
  file(MAKE_DIRECTORY "${work}")
  # Rebuilt only when the installed archive changes.
  file(SHA256 "${openblas_real}" archive_hash)
  set(stamp "${work}/source.sha256")
  set(stamp_hash "")
  if(EXISTS "${stamp}" AND EXISTS "${copy}")
    file(READ "${stamp}" stamp_hash)
  endif()
  set(made OFF)
  if(stamp_hash STREQUAL archive_hash)
    set(made ON)
  else()
    file(REMOVE "${copy}" "${work}/memory.o" "${stamp}")
    execute_process(COMMAND "${CMAKE_AR}" x "${openblas_real}" memory.o WORKING_DIRECTORY "${work}"
                    RESULT_VARIABLE extracted OUTPUT_QUIET ERROR_QUIET)
    if(extracted EQUAL 0 AND EXISTS "${work}/memory.o")
      # Only the layout described above is changed: one constructor entry for gotoblas_init
      # and one destructor entry for gotoblas_quit.
      execute_process(COMMAND readelf -rW "${work}/memory.o" OUTPUT_VARIABLE relocations ERROR_QUIET)
      string(REGEX MATCHALL "R_X86_64_64[ \t]+[0-9a-f]+[ \t]+gotoblas_(init|quit)" entries "${relocations}")
      list(LENGTH entries entry_count)
      if(relocations MATCHES "'\\.rela\\.init_array' at offset 0x[0-9a-f]+ contains 1 entry"
         AND relocations MATCHES "'\\.rela\\.fini_array' at offset 0x[0-9a-f]+ contains 1 entry"
         AND entry_count EQUAL 2)
        execute_process(COMMAND "${CMAKE_OBJCOPY}" --remove-section=.init_array --remove-section=.fini_array
                                "${work}/memory.o" RESULT_VARIABLE stripped)
        file(COPY_FILE "${openblas_real}" "${copy}")
        execute_process(COMMAND "${CMAKE_AR}" r "${copy}" "${work}/memory.o" RESULT_VARIABLE replaced)
        if(stripped EQUAL 0 AND replaced EQUAL 0)
          file(WRITE "${stamp}" "${archive_hash}")
          set(made ON)
        endif()
      endif()
    endif()
  endif()
  if(made)
    set(JASTROW_BLAS_SET_UP_ON_FIRST_USE ON)
    set(blas_libraries_linked "")
    foreach(library IN LISTS BLAS_LIBRARIES)
      if(library STREQUAL openblas_archive)
        set(library "${copy}")
      endif()
      list(APPEND blas_libraries_linked "${library}")
    endforeach()
    message(STATUS "BLAS set up on the first product: ${copy}")
  else()
    message(STATUS "BLAS set up before main: ${openblas_archive} has another layout")
  endif()
endif()

add_library(jastrow_blas INTERFACE)
if(JASTROW_BLAS_SET_UP_ON_FIRST_USE)
  # The copy, unless the consumer links the shared one (cmake/blas_on_threads.cmake).
  set(JASTROW_BLAS_COPY "${copy}")
  foreach(library IN LISTS blas_libraries_linked BLAS_LINKER_FLAGS)
    target_link_libraries(jastrow_blas INTERFACE "$<$<NOT:$<BOOL:$<TARGET_PROPERTY:JASTROW_SHARED_BLAS>>>:${library}>")
  endforeach()
else()
  target_link_libraries(jastrow_blas INTERFACE ${blas_libraries_linked} ${BLAS_LINKER_FLAGS})
endif()
if(JASTROW_BLAS_SET_UP_ON_FIRST_USE)
  set_property(SOURCE ${PROJECT_SOURCE_DIR}/terms/matrix_multiply.cpp APPEND PROPERTY COMPILE_DEFINITIONS
               JASTROW_BLAS_SET_UP_ON_FIRST_USE=1)
endif()
