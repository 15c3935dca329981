// The statically linked programs find the unwind information of a throwing frame through
// the binary-search table of .eh_frame_hdr, as dynamically linked programs do.
//
// In a static link the C runtime's start-up files hand the whole .eh_frame section to the
// unwinder (__register_frame_info, called before main), and GCC 12's unwinder sorts every
// frame description of a registered section when the first exception is thrown: about
// 6 ms for the programs' 15 600 descriptions, six times a whole run, paid by every run
// that stops on bad input. The programs are linked with --eh-frame-hdr and with the registration
// wrapped to these two routines, which register nothing; the unwinder then looks frames
// up in the program header's table (cmake/unwind_table_lookup.cmake, which checks at
// configure time that a throw through such a link is still caught).

extern "C" {

struct object;

/// In place of the start-up files' registration of .eh_frame: nothing to register.
void __wrap___register_frame_info(const void* /*eh_frame*/, struct object* /*record*/) {}

/// In place of the matching deregistration at exit: nothing was registered.
void* __wrap___deregister_frame_info(const void* /*eh_frame*/) { return nullptr; }

}  // extern "C"
