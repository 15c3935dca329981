# The statically linked programs look unwind information up in .eh_frame_hdr's table
# instead of registering .eh_frame at start-up (programs/link/unwind_table_lookup.cpp says
# why). Used only where a test program linked this way catches what it throws.
#
# Out: jastrow_unwind_table_lookup, an interface target for the static programs (empty
#      where the check fails), and JASTROW_UNWIND_TABLE_LOOKUP.

add_library(jastrow_unwind_table_lookup INTERFACE)
set(JASTROW_UNWIND_TABLE_LOOKUP OFF)
if(JASTROW_STATIC_PROGRAMS)
  set(unwind_link_options -static -Wl,--eh-frame-hdr -Wl,--wrap=__register_frame_info
                          -Wl,--wrap=__deregister_frame_info)
  set(unwind_check_dir "${CMAKE_BINARY_DIR}/unwind-table-lookup-check")
  file(MAKE_DIRECTORY "${unwind_check_dir}")
  file(WRITE "${unwind_check_dir}/throws.cpp"
       "#include <stdexcept>\n"
       "[[gnu::noinline]] void deeper(int n) { if (n == 0) throw std::runtime_error(\"caught\"); deeper(n - 1); }\n"
       "int main() { try { deeper(3); } catch (const std::runtime_error&) { return 0; } return 1; }\n")
  try_run(unwind_check_runs unwind_check_compiles "${unwind_check_dir}/build"
          SOURCES "${unwind_check_dir}/throws.cpp" "${PROJECT_SOURCE_DIR}/programs/link/unwind_table_lookup.cpp"
          LINK_OPTIONS ${unwind_link_options}
          CXX_STANDARD 20)
  if(unwind_check_compiles AND unwind_check_runs EQUAL 0)
    set(JASTROW_UNWIND_TABLE_LOOKUP ON)
    target_sources(jastrow_unwind_table_lookup INTERFACE
                   ${PROJECT_SOURCE_DIR}/programs/link/unwind_table_lookup.cpp)
    target_link_options(jastrow_unwind_table_lookup INTERFACE ${unwind_link_options})
  endif()
  message(STATUS "Static programs look unwind tables up in .eh_frame_hdr: ${JASTROW_UNWIND_TABLE_LOOKUP}")
endif()
