! The Fortran module of the Jastrow factor library, over its C interface
! (bindings/c/include/jastrow.h, which documents every call, its errors and what holds
! after an error). The procedures have the names of the C functions and the same meaning;
! each function returns the C call's status (JASTROW_OK = 0 or an error code), and the
! message of a failed call is read with jastrow_errmsg() or jastrow_evaluator_errmsg().
!
!   type(jastrow_system) :: system
!   type(jastrow_evaluator) :: evaluator
!   type(jastrow_terms) :: terms
!   status = jastrow_system_read(system, "examples/water", "system.toml")
!   status = jastrow_evaluator_create(evaluator, system)
!   status = jastrow_evaluator_set_positions(evaluator, positions)        ! positions(3, nelec)
!   status = jastrow_evaluator_evaluate(evaluator, terms, gradient, laplacian)
!   call jastrow_evaluator_free(evaluator)
!   call jastrow_system_free(system)
!
! Handles are held in the derived types jastrow_system and jastrow_evaluator (null until
! created, null again once freed; a copy of one names the same handle, to be freed once).
! Arrays are passed straight through to the C interface, with their sizes as its lengths:
! positions(3, nelec) and derivatives(4, nelec) have the C layout as they stand, and so have
! the parameter derivatives gradient(3, nelec, nparam) and laplacian(nelec, nparam); a
! non-contiguous section is copied in and out. Strings lose their trailing blanks.
!
! One-electron moves count electrons from 1, as Fortran does: electron i of the module is
! column i of positions(3, nelec), electron i - 1 of the C interface, to which it is handed
! on as such; the messages, which are the C interface's, name electrons from 0.
!
!   status = jastrow_evaluator_ratio_gradient(evaluator, i, r, ratio, gradient, laplacian)
!   if (accepted) status = jastrow_evaluator_accept(evaluator)   ! else jastrow_evaluator_reject
!
! An ensemble of walkers (jastrow_walkers) keeps the walker axis last, as Fortran arrays
! of the C layout do: positions(3, nelec, count), points(3, count), gradient(3, nelec,
! count), laplacian(nelec, count), terms(count), mask(count) (logical(c_bool)), and the
! parameter derivatives with a last axis of walkers. Walker k counts from 1 as electrons do.
!
!   status = jastrow_walkers_create(walkers, system, 64)       ! threads: every core
!   status = jastrow_walkers_ratio(walkers, i, points, ratio)  ! electron i of every walker
!   status = jastrow_walkers_accept(walkers, mask)
module jastrow
  use, intrinsic :: iso_c_binding, only: c_bool, c_char, c_double, c_f_pointer, c_int, c_int8_t, c_int32_t, &
                                         c_null_char, c_null_ptr, c_ptr, c_size_t
  implicit none
  private

  ! The status codes, terms and forms, with the values of jastrow.h.
  integer(c_int), parameter, public :: JASTROW_OK = 0, JASTROW_INPUT_ERROR = 1, JASTROW_USAGE_ERROR = 2, &
                                       JASTROW_STORAGE_ERROR = 3, JASTROW_INTERNAL_ERROR = 4, &
                                       JASTROW_INVALID_ARGUMENT = 5
  integer(c_int), parameter, public :: JASTROW_TERM_EE = 0, JASTROW_TERM_EN = 1, JASTROW_TERM_EEN = 2
  integer(c_int), parameter, public :: JASTROW_FORM_REFERENCE = 0, JASTROW_FORM_BLAS = 1

  !> The values of one evaluation: the three terms, J = ee + en + een and exp(J).
  type, bind(C), public :: jastrow_terms
    real(c_double) :: ee = 0, en = 0, een = 0, total = 0, factor = 0
  end type

  !> A system: immutable once made.
  type, public :: jastrow_system
    type(c_ptr) :: handle = c_null_ptr
  end type

  !> An evaluator: one evaluation state for one system.
  type, public :: jastrow_evaluator
    type(c_ptr) :: handle = c_null_ptr
  end type

  !> An ensemble of walkers of one system, each an evaluator.
  type, public :: jastrow_walkers
    type(c_ptr) :: handle = c_null_ptr
  end type

  public :: jastrow_version, jastrow_errmsg
  public :: jastrow_system_create, jastrow_system_read, jastrow_system_electrons, jastrow_system_file_positions, &
            jastrow_system_parameter_count, jastrow_system_free
  public :: jastrow_evaluator_create, jastrow_evaluator_free, jastrow_evaluator_errmsg, &
            jastrow_evaluator_set_positions, jastrow_evaluator_positions, jastrow_evaluator_evaluate, &
            jastrow_evaluator_derivatives, jastrow_evaluator_een_derivatives, jastrow_evaluator_parameters, &
            jastrow_evaluator_set_parameters, jastrow_evaluator_parameter_derivatives
  public :: jastrow_evaluator_ratio, jastrow_evaluator_ratio_gradient, jastrow_evaluator_accept, &
            jastrow_evaluator_reject, jastrow_evaluator_refresh, jastrow_evaluator_copy_from, &
            jastrow_evaluator_state_size, jastrow_evaluator_write_state, jastrow_evaluator_read_state
  public :: jastrow_walkers_create, jastrow_walkers_free, jastrow_walkers_errmsg, jastrow_walkers_walker, &
            jastrow_walkers_set_positions, jastrow_walkers_positions, jastrow_walkers_evaluate, &
            jastrow_walkers_ratio, jastrow_walkers_ratio_gradient, jastrow_walkers_accept, jastrow_walkers_refresh, &
            jastrow_walkers_set_parameters, jastrow_walkers_parameter_derivatives

  interface
    function c_strlen(text) bind(C, name="strlen") result(length)
      import :: c_ptr, c_size_t
      type(c_ptr), value :: text
      integer(c_size_t) :: length
    end function

    function c_version() bind(C, name="jastrow_version") result(text)
      import :: c_ptr
      type(c_ptr) :: text
    end function

    function c_errmsg() bind(C, name="jastrow_errmsg") result(text)
      import :: c_ptr
      type(c_ptr) :: text
    end function

    function c_system_create(electrons, spin_up, nucleus_types, nuclei, kappa, electron_nucleus_order, &
                             electron_electron_order, three_body_order, nuclear_positions, &
                             nuclear_positions_length, coefficients, coefficients_length, system) &
        bind(C, name="jastrow_system_create") result(status)
      import :: c_double, c_int, c_int32_t, c_ptr, c_size_t
      integer(c_int32_t), value :: electrons, spin_up
      integer(c_int32_t), intent(in) :: nucleus_types(*)
      integer(c_size_t), value :: nuclei
      real(c_double), value :: kappa
      integer(c_int32_t), value :: electron_nucleus_order, electron_electron_order, three_body_order
      real(c_double), intent(in) :: nuclear_positions(*)
      integer(c_size_t), value :: nuclear_positions_length
      real(c_double), intent(in) :: coefficients(*)
      integer(c_size_t), value :: coefficients_length
      type(c_ptr), intent(out) :: system
      integer(c_int) :: status
    end function

    function c_system_read(directory, description, system) bind(C, name="jastrow_system_read") result(status)
      import :: c_char, c_int, c_ptr
      character(kind=c_char), intent(in) :: directory(*)
      character(kind=c_char), intent(in), optional :: description(*)
      type(c_ptr), intent(out) :: system
      integer(c_int) :: status
    end function

    function c_system_electrons(system, electrons) bind(C, name="jastrow_system_electrons") result(status)
      import :: c_int, c_int32_t, c_ptr
      type(c_ptr), value :: system
      integer(c_int32_t), intent(out) :: electrons
      integer(c_int) :: status
    end function

    function c_system_file_positions(system, positions, length) bind(C, name="jastrow_system_file_positions") &
        result(status)
      import :: c_double, c_int, c_ptr, c_size_t
      type(c_ptr), value :: system
      real(c_double), intent(inout) :: positions(*)
      integer(c_size_t), value :: length
      integer(c_int) :: status
    end function

    function c_system_parameter_count(system, parameters) bind(C, name="jastrow_system_parameter_count") &
        result(status)
      import :: c_int, c_int32_t, c_ptr
      type(c_ptr), value :: system
      integer(c_int32_t), intent(out) :: parameters
      integer(c_int) :: status
    end function

    subroutine c_system_free(system) bind(C, name="jastrow_system_free")
      import :: c_ptr
      type(c_ptr), value :: system
    end subroutine

    function c_evaluator_create(system, evaluator) bind(C, name="jastrow_evaluator_create") result(status)
      import :: c_int, c_ptr
      type(c_ptr), value :: system
      type(c_ptr), intent(out) :: evaluator
      integer(c_int) :: status
    end function

    subroutine c_evaluator_free(evaluator) bind(C, name="jastrow_evaluator_free")
      import :: c_ptr
      type(c_ptr), value :: evaluator
    end subroutine

    function c_evaluator_errmsg(evaluator) bind(C, name="jastrow_evaluator_errmsg") result(text)
      import :: c_ptr
      type(c_ptr), value :: evaluator
      type(c_ptr) :: text
    end function

    function c_evaluator_set_positions(evaluator, positions, length) bind(C, name="jastrow_evaluator_set_positions") &
        result(status)
      import :: c_double, c_int, c_ptr, c_size_t
      type(c_ptr), value :: evaluator
      real(c_double), intent(in) :: positions(*)
      integer(c_size_t), value :: length
      integer(c_int) :: status
    end function

    function c_evaluator_positions(evaluator, positions, length) bind(C, name="jastrow_evaluator_positions") &
        result(status)
      import :: c_double, c_int, c_ptr, c_size_t
      type(c_ptr), value :: evaluator
      real(c_double), intent(inout) :: positions(*)
      integer(c_size_t), value :: length
      integer(c_int) :: status
    end function

    function c_evaluator_evaluate(evaluator, terms, gradient, gradient_length, laplacian, laplacian_length) &
        bind(C, name="jastrow_evaluator_evaluate") result(status)
      import :: c_double, c_int, c_ptr, c_size_t, jastrow_terms
      type(c_ptr), value :: evaluator
      type(jastrow_terms), intent(inout) :: terms
      real(c_double), intent(inout), optional :: gradient(*)
      integer(c_size_t), value :: gradient_length
      real(c_double), intent(inout), optional :: laplacian(*)
      integer(c_size_t), value :: laplacian_length
      integer(c_int) :: status
    end function

    function c_evaluator_derivatives(evaluator, term, derivatives, length) &
        bind(C, name="jastrow_evaluator_derivatives") result(status)
      import :: c_double, c_int, c_ptr, c_size_t
      type(c_ptr), value :: evaluator
      integer(c_int), value :: term
      real(c_double), intent(inout) :: derivatives(*)
      integer(c_size_t), value :: length
      integer(c_int) :: status
    end function

    function c_evaluator_een_derivatives(evaluator, form, derivatives, length) &
        bind(C, name="jastrow_evaluator_een_derivatives") result(status)
      import :: c_double, c_int, c_ptr, c_size_t
      type(c_ptr), value :: evaluator
      integer(c_int), value :: form
      real(c_double), intent(inout) :: derivatives(*)
      integer(c_size_t), value :: length
      integer(c_int) :: status
    end function

    function c_evaluator_parameters(evaluator, parameters, length) bind(C, name="jastrow_evaluator_parameters") &
        result(status)
      import :: c_double, c_int, c_ptr, c_size_t
      type(c_ptr), value :: evaluator
      real(c_double), intent(inout) :: parameters(*)
      integer(c_size_t), value :: length
      integer(c_int) :: status
    end function

    function c_evaluator_set_parameters(evaluator, parameters, length) &
        bind(C, name="jastrow_evaluator_set_parameters") result(status)
      import :: c_double, c_int, c_ptr, c_size_t
      type(c_ptr), value :: evaluator
      real(c_double), intent(in) :: parameters(*)
      integer(c_size_t), value :: length
      integer(c_int) :: status
    end function

    function c_evaluator_parameter_derivatives(evaluator, value, value_length, gradient, gradient_length, &
                                               laplacian, laplacian_length, kinetic, kinetic_length) &
        bind(C, name="jastrow_evaluator_parameter_derivatives") result(status)
      import :: c_double, c_int, c_ptr, c_size_t
      type(c_ptr), value :: evaluator
      real(c_double), intent(inout) :: value(*), gradient(*), laplacian(*), kinetic(*)
      integer(c_size_t), value :: value_length, gradient_length, laplacian_length, kinetic_length
      integer(c_int) :: status
    end function

    function c_evaluator_ratio(evaluator, electron, position, ratio) bind(C, name="jastrow_evaluator_ratio") &
        result(status)
      import :: c_double, c_int, c_int32_t, c_ptr
      type(c_ptr), value :: evaluator
      integer(c_int32_t), value :: electron
      real(c_double), intent(in) :: position(3)
      real(c_double), intent(inout) :: ratio
      integer(c_int) :: status
    end function

    function c_evaluator_ratio_gradient(evaluator, electron, position, ratio, gradient, laplacian) &
        bind(C, name="jastrow_evaluator_ratio_gradient") result(status)
      import :: c_double, c_int, c_int32_t, c_ptr
      type(c_ptr), value :: evaluator
      integer(c_int32_t), value :: electron
      real(c_double), intent(in) :: position(3)
      real(c_double), intent(inout) :: ratio, gradient(3), laplacian
      integer(c_int) :: status
    end function

    function c_evaluator_accept(evaluator) bind(C, name="jastrow_evaluator_accept") result(status)
      import :: c_int, c_ptr
      type(c_ptr), value :: evaluator
      integer(c_int) :: status
    end function

    function c_evaluator_reject(evaluator) bind(C, name="jastrow_evaluator_reject") result(status)
      import :: c_int, c_ptr
      type(c_ptr), value :: evaluator
      integer(c_int) :: status
    end function

    function c_evaluator_refresh(evaluator) bind(C, name="jastrow_evaluator_refresh") result(status)
      import :: c_int, c_ptr
      type(c_ptr), value :: evaluator
      integer(c_int) :: status
    end function

    function c_evaluator_copy_from(evaluator, source) bind(C, name="jastrow_evaluator_copy_from") result(status)
      import :: c_int, c_ptr
      type(c_ptr), value :: evaluator, source
      integer(c_int) :: status
    end function

    function c_evaluator_state_size(evaluator, size) bind(C, name="jastrow_evaluator_state_size") result(status)
      import :: c_int, c_ptr, c_size_t
      type(c_ptr), value :: evaluator
      integer(c_size_t), intent(out) :: size
      integer(c_int) :: status
    end function

    function c_evaluator_write_state(evaluator, bytes, capacity, length) bind(C, name="jastrow_evaluator_write_state") &
        result(status)
      import :: c_int, c_int8_t, c_ptr, c_size_t
      type(c_ptr), value :: evaluator
      integer(c_int8_t), intent(inout) :: bytes(*)
      integer(c_size_t), value :: capacity
      integer(c_size_t), intent(out) :: length
      integer(c_int) :: status
    end function

    function c_evaluator_read_state(evaluator, bytes, length, used) bind(C, name="jastrow_evaluator_read_state") &
        result(status)
      import :: c_int, c_int8_t, c_ptr, c_size_t
      type(c_ptr), value :: evaluator
      integer(c_int8_t), intent(in) :: bytes(*)
      integer(c_size_t), value :: length
      integer(c_size_t), intent(out) :: used
      integer(c_int) :: status
    end function

    function c_walkers_create(system, count, threads, walkers) bind(C, name="jastrow_walkers_create") result(status)
      import :: c_int, c_int32_t, c_ptr
      type(c_ptr), value :: system
      integer(c_int32_t), value :: count, threads
      type(c_ptr), intent(out) :: walkers
      integer(c_int) :: status
    end function

    subroutine c_walkers_free(walkers) bind(C, name="jastrow_walkers_free")
      import :: c_ptr
      type(c_ptr), value :: walkers
    end subroutine

    function c_walkers_errmsg(walkers) bind(C, name="jastrow_walkers_errmsg") result(text)
      import :: c_ptr
      type(c_ptr), value :: walkers
      type(c_ptr) :: text
    end function

    function c_walkers_walker(walkers, k, walker) bind(C, name="jastrow_walkers_walker") result(status)
      import :: c_int, c_int32_t, c_ptr
      type(c_ptr), value :: walkers
      integer(c_int32_t), value :: k
      type(c_ptr), intent(out) :: walker
      integer(c_int) :: status
    end function

    function c_walkers_set_positions(walkers, positions, length) bind(C, name="jastrow_walkers_set_positions") &
        result(status)
      import :: c_double, c_int, c_ptr, c_size_t
      type(c_ptr), value :: walkers
      real(c_double), intent(in) :: positions(*)
      integer(c_size_t), value :: length
      integer(c_int) :: status
    end function

    function c_walkers_positions(walkers, positions, length) bind(C, name="jastrow_walkers_positions") result(status)
      import :: c_double, c_int, c_ptr, c_size_t
      type(c_ptr), value :: walkers
      real(c_double), intent(inout) :: positions(*)
      integer(c_size_t), value :: length
      integer(c_int) :: status
    end function

    function c_walkers_evaluate(walkers, terms, terms_length, gradient, gradient_length, laplacian, &
                                laplacian_length) bind(C, name="jastrow_walkers_evaluate") result(status)
      import :: c_double, c_int, c_ptr, c_size_t, jastrow_terms
      type(c_ptr), value :: walkers
      type(jastrow_terms), intent(inout) :: terms(*)
      integer(c_size_t), value :: terms_length
      real(c_double), intent(inout), optional :: gradient(*)
      integer(c_size_t), value :: gradient_length
      real(c_double), intent(inout), optional :: laplacian(*)
      integer(c_size_t), value :: laplacian_length
      integer(c_int) :: status
    end function

    function c_walkers_ratio(walkers, electron, points, points_length, ratio, ratio_length) &
        bind(C, name="jastrow_walkers_ratio") result(status)
      import :: c_double, c_int, c_int32_t, c_ptr, c_size_t
      type(c_ptr), value :: walkers
      integer(c_int32_t), value :: electron
      real(c_double), intent(in) :: points(*)
      integer(c_size_t), value :: points_length
      real(c_double), intent(inout) :: ratio(*)
      integer(c_size_t), value :: ratio_length
      integer(c_int) :: status
    end function

    function c_walkers_ratio_gradient(walkers, electron, points, points_length, ratio, ratio_length, gradient, &
                                      gradient_length, laplacian, laplacian_length) &
        bind(C, name="jastrow_walkers_ratio_gradient") result(status)
      import :: c_double, c_int, c_int32_t, c_ptr, c_size_t
      type(c_ptr), value :: walkers
      integer(c_int32_t), value :: electron
      real(c_double), intent(in) :: points(*)
      real(c_double), intent(inout) :: ratio(*), gradient(*), laplacian(*)
      integer(c_size_t), value :: points_length, ratio_length, gradient_length, laplacian_length
      integer(c_int) :: status
    end function

    function c_walkers_accept(walkers, mask, length) bind(C, name="jastrow_walkers_accept") result(status)
      import :: c_bool, c_int, c_ptr, c_size_t
      type(c_ptr), value :: walkers
      logical(c_bool), intent(in) :: mask(*)
      integer(c_size_t), value :: length
      integer(c_int) :: status
    end function

    function c_walkers_refresh(walkers) bind(C, name="jastrow_walkers_refresh") result(status)
      import :: c_int, c_ptr
      type(c_ptr), value :: walkers
      integer(c_int) :: status
    end function

    function c_walkers_set_parameters(walkers, parameters, length) bind(C, name="jastrow_walkers_set_parameters") &
        result(status)
      import :: c_double, c_int, c_ptr, c_size_t
      type(c_ptr), value :: walkers
      real(c_double), intent(in) :: parameters(*)
      integer(c_size_t), value :: length
      integer(c_int) :: status
    end function

    function c_walkers_parameter_derivatives(walkers, value, value_length, gradient, gradient_length, &
                                             laplacian, laplacian_length, kinetic, kinetic_length) &
        bind(C, name="jastrow_walkers_parameter_derivatives") result(status)
      import :: c_double, c_int, c_ptr, c_size_t
      type(c_ptr), value :: walkers
      real(c_double), intent(inout) :: value(*), gradient(*), laplacian(*), kinetic(*)
      integer(c_size_t), value :: value_length, gradient_length, laplacian_length, kinetic_length
      integer(c_int) :: status
    end function
  end interface

contains

  !> A Fortran string of a C string that the library owns.
  function fortran_string(text) result(string)
    type(c_ptr), intent(in) :: text
    character(len=:), allocatable :: string
    character(kind=c_char), pointer :: chars(:)
    integer(c_size_t) :: length, n
    length = c_strlen(text)
    call c_f_pointer(text, chars, [length])
    allocate(character(len=length) :: string)
    do n = 1, length
      string(n:n) = chars(n)
    end do
  end function

  !> A C string of a Fortran string without its trailing blanks.
  pure function c_string(string) result(text)
    character(len=*), intent(in) :: string
    character(kind=c_char, len=:), allocatable :: text
    text = trim(string) // c_null_char
  end function

  !> The library's version, e.g. "0.1.0".
  function jastrow_version() result(version)
    character(len=:), allocatable :: version
    version = fortran_string(c_version())
  end function

  !> The message of this thread's most recent call that returned a status ("" after JASTROW_OK).
  function jastrow_errmsg() result(message)
    character(len=:), allocatable :: message
    message = fortran_string(c_errmsg())
  end function

  !> A system made in code: nucleus_types(nuclei), nuclear_positions(3, nuclei) and the
  !> coefficients in the order of "jast_coeffs.txt" (see jastrow_system_create in jastrow.h).
  integer(c_int) function jastrow_system_create(system, electrons, spin_up, nucleus_types, kappa, &
                                                electron_nucleus_order, electron_electron_order, three_body_order, &
                                                nuclear_positions, coefficients) result(status)
    type(jastrow_system), intent(out) :: system
    integer(c_int32_t), intent(in) :: electrons, spin_up
    integer(c_int32_t), contiguous, intent(in) :: nucleus_types(:)
    real(c_double), intent(in) :: kappa
    integer(c_int32_t), intent(in) :: electron_nucleus_order, electron_electron_order, three_body_order
    real(c_double), contiguous, intent(in) :: nuclear_positions(:, :), coefficients(:)
    status = c_system_create(electrons, spin_up, nucleus_types, size(nucleus_types, kind=c_size_t), kappa, &
                             electron_nucleus_order, electron_electron_order, three_body_order, &
                             nuclear_positions, size(nuclear_positions, kind=c_size_t), &
                             coefficients, size(coefficients, kind=c_size_t), system%handle)
  end function

  !> A system read from the description file `description` (relative to the directory;
  !> absent for the fixed system) and the data files of its folder, as the programs read
  !> them with --system (see jastrow.h).
  integer(c_int) function jastrow_system_read(system, directory, description) result(status)
    type(jastrow_system), intent(out) :: system
    character(len=*), intent(in) :: directory
    character(len=*), intent(in), optional :: description
    if (present(description)) then
      status = c_system_read(c_string(directory), c_string(description), system%handle)
    else
      status = c_system_read(c_string(directory), system=system%handle)
    end if
  end function

  integer(c_int) function jastrow_system_electrons(system, electrons) result(status)
    type(jastrow_system), intent(in) :: system
    integer(c_int32_t), intent(out) :: electrons
    status = c_system_electrons(system%handle, electrons)
  end function

  !> The electron positions read with the system, into positions(3, nelec).
  integer(c_int) function jastrow_system_file_positions(system, positions) result(status)
    type(jastrow_system), intent(in) :: system
    real(c_double), contiguous, intent(inout) :: positions(:, :)
    status = c_system_file_positions(system%handle, positions, size(positions, kind=c_size_t))
  end function

  !> The number of parameters, nparam: the system's coefficients.
  integer(c_int) function jastrow_system_parameter_count(system, parameters) result(status)
    type(jastrow_system), intent(in) :: system
    integer(c_int32_t), intent(out) :: parameters
    status = c_system_parameter_count(system%handle, parameters)
  end function

  subroutine jastrow_system_free(system)
    type(jastrow_system), intent(inout) :: system
    call c_system_free(system%handle)
    system%handle = c_null_ptr
  end subroutine

  integer(c_int) function jastrow_evaluator_create(evaluator, system) result(status)
    type(jastrow_evaluator), intent(out) :: evaluator
    type(jastrow_system), intent(in) :: system
    status = c_evaluator_create(system%handle, evaluator%handle)
  end function

  subroutine jastrow_evaluator_free(evaluator)
    type(jastrow_evaluator), intent(inout) :: evaluator
    call c_evaluator_free(evaluator%handle)
    evaluator%handle = c_null_ptr
  end subroutine

  !> The message of the evaluator's most recent call ("" after JASTROW_OK).
  function jastrow_evaluator_errmsg(evaluator) result(message)
    type(jastrow_evaluator), intent(in) :: evaluator
    character(len=:), allocatable :: message
    message = fortran_string(c_evaluator_errmsg(evaluator%handle))
  end function

  !> Sets all electron positions from positions(3, nelec), dropping a pending proposal.
  integer(c_int) function jastrow_evaluator_set_positions(evaluator, positions) result(status)
    type(jastrow_evaluator), intent(in) :: evaluator
    real(c_double), contiguous, intent(in) :: positions(:, :)
    status = c_evaluator_set_positions(evaluator%handle, positions, size(positions, kind=c_size_t))
  end function

  !> The current positions into positions(3, nelec).
  integer(c_int) function jastrow_evaluator_positions(evaluator, positions) result(status)
    type(jastrow_evaluator), intent(in) :: evaluator
    real(c_double), contiguous, intent(inout) :: positions(:, :)
    status = c_evaluator_positions(evaluator%handle, positions, size(positions, kind=c_size_t))
  end function

  !> The terms, and optionally gradient(3, nelec) and laplacian(nelec) of J.
  integer(c_int) function jastrow_evaluator_evaluate(evaluator, terms, gradient, laplacian) result(status)
    type(jastrow_evaluator), intent(in) :: evaluator
    type(jastrow_terms), intent(inout) :: terms
    real(c_double), contiguous, intent(inout), optional :: gradient(:, :), laplacian(:)
    integer(c_size_t) :: gradient_length, laplacian_length
    gradient_length = 0
    laplacian_length = 0
    if (present(gradient)) gradient_length = size(gradient, kind=c_size_t)
    if (present(laplacian)) laplacian_length = size(laplacian, kind=c_size_t)
    status = c_evaluator_evaluate(evaluator%handle, terms, gradient, gradient_length, laplacian, laplacian_length)
  end function

  !> The derivatives of one term (JASTROW_TERM_*) into derivatives(4, nelec).
  integer(c_int) function jastrow_evaluator_derivatives(evaluator, term, derivatives) result(status)
    type(jastrow_evaluator), intent(in) :: evaluator
    integer(c_int), intent(in) :: term
    real(c_double), contiguous, intent(inout) :: derivatives(:, :)
    status = c_evaluator_derivatives(evaluator%handle, term, derivatives, size(derivatives, kind=c_size_t))
  end function

  !> The three-body derivatives by one form (JASTROW_FORM_*) into derivatives(4, nelec).
  integer(c_int) function jastrow_evaluator_een_derivatives(evaluator, form, derivatives) result(status)
    type(jastrow_evaluator), intent(in) :: evaluator
    integer(c_int), intent(in) :: form
    real(c_double), contiguous, intent(inout) :: derivatives(:, :)
    status = c_evaluator_een_derivatives(evaluator%handle, form, derivatives, size(derivatives, kind=c_size_t))
  end function

  !> The current parameters into parameters(nparam), in the order of "jast_coeffs.txt".
  integer(c_int) function jastrow_evaluator_parameters(evaluator, parameters) result(status)
    type(jastrow_evaluator), intent(in) :: evaluator
    real(c_double), contiguous, intent(inout) :: parameters(:)
    status = c_evaluator_parameters(evaluator%handle, parameters, size(parameters, kind=c_size_t))
  end function

  !> Sets all parameters from parameters(nparam); the positions are kept, a pending
  !> proposal is dropped.
  integer(c_int) function jastrow_evaluator_set_parameters(evaluator, parameters) result(status)
    type(jastrow_evaluator), intent(in) :: evaluator
    real(c_double), contiguous, intent(in) :: parameters(:)
    status = c_evaluator_set_parameters(evaluator%handle, parameters, size(parameters, kind=c_size_t))
  end function

  !> The derivatives with respect to parameter p: of J into value(p), of the gradient of J
  !> with respect to electron i into gradient(:, i, p), of its Laplacian into laplacian(i, p),
  !> of the local kinetic energy into kinetic(p).
  integer(c_int) function jastrow_evaluator_parameter_derivatives(evaluator, value, gradient, laplacian, kinetic) &
      result(status)
    type(jastrow_evaluator), intent(in) :: evaluator
    real(c_double), contiguous, intent(inout) :: value(:), gradient(:, :, :), laplacian(:, :), kinetic(:)
    status = c_evaluator_parameter_derivatives(evaluator%handle, value, size(value, kind=c_size_t), &
                                               gradient, size(gradient, kind=c_size_t), &
                                               laplacian, size(laplacian, kind=c_size_t), &
                                               kinetic, size(kinetic, kind=c_size_t))
  end function

  !> Proposes electron `electron` (1-based) at position(3): ratio = exp(J(R') - J(R)).
  !> A new proposal replaces a pending one; jastrow_evaluator_set_positions,
  !> jastrow_evaluator_set_parameters and jastrow_evaluator_refresh drop it.
  integer(c_int) function jastrow_evaluator_ratio(evaluator, electron, position, ratio) result(status)
    type(jastrow_evaluator), intent(in) :: evaluator
    integer(c_int32_t), intent(in) :: electron
    real(c_double), intent(in) :: position(3)
    real(c_double), intent(inout) :: ratio
    status = c_evaluator_ratio(evaluator%handle, electron - 1, position, ratio)
  end function

  !> The same, with the gradient(3) and the Laplacian of J with respect to the moved
  !> electron at R'.
  integer(c_int) function jastrow_evaluator_ratio_gradient(evaluator, electron, position, ratio, gradient, &
                                                           laplacian) result(status)
    type(jastrow_evaluator), intent(in) :: evaluator
    integer(c_int32_t), intent(in) :: electron
    real(c_double), intent(in) :: position(3)
    real(c_double), intent(inout) :: ratio, gradient(3), laplacian
    status = c_evaluator_ratio_gradient(evaluator%handle, electron - 1, position, ratio, gradient, laplacian)
  end function

  !> Makes the pending proposal the current configuration.
  integer(c_int) function jastrow_evaluator_accept(evaluator) result(status)
    type(jastrow_evaluator), intent(in) :: evaluator
    status = c_evaluator_accept(evaluator%handle)
  end function

  !> Drops the pending proposal, if any.
  integer(c_int) function jastrow_evaluator_reject(evaluator) result(status)
    type(jastrow_evaluator), intent(in) :: evaluator
    status = c_evaluator_reject(evaluator%handle)
  end function

  !> Evaluates everything again from the current positions, dropping a pending proposal.
  integer(c_int) function jastrow_evaluator_refresh(evaluator) result(status)
    type(jastrow_evaluator), intent(in) :: evaluator
    status = c_evaluator_refresh(evaluator%handle)
  end function

  !> Makes `evaluator` the same state as `source`, an evaluator of the same system (its
  !> positions, parameters, everything built and a pending proposal), in its own storage.
  integer(c_int) function jastrow_evaluator_copy_from(evaluator, source) result(status)
    type(jastrow_evaluator), intent(in) :: evaluator, source
    status = c_evaluator_copy_from(evaluator%handle, source%handle)
  end function

  !> The number of bytes of the evaluator's whole state now: the size of the bytes(:) that
  !> jastrow_evaluator_write_state needs.
  integer(c_int) function jastrow_evaluator_state_size(evaluator, size) result(status)
    type(jastrow_evaluator), intent(in) :: evaluator
    integer(c_size_t), intent(out) :: size
    status = c_evaluator_state_size(evaluator%handle, size)
  end function

  !> The evaluator's whole state into bytes(1:length), for an evaluator of the same system
  !> in another process of the same build to read; JASTROW_INPUT_ERROR, nothing written,
  !> when bytes(:) is smaller than the state.
  integer(c_int) function jastrow_evaluator_write_state(evaluator, bytes, length) result(status)
    type(jastrow_evaluator), intent(in) :: evaluator
    integer(c_int8_t), contiguous, intent(inout) :: bytes(:)
    integer(c_size_t), intent(out) :: length
    status = c_evaluator_write_state(evaluator%handle, bytes, size(bytes, kind=c_size_t), length)
  end function

  !> Makes the evaluator the state written at the start of bytes(:); used (optional): the
  !> number of bytes the state took (states may follow one another).
  integer(c_int) function jastrow_evaluator_read_state(evaluator, bytes, used) result(status)
    type(jastrow_evaluator), intent(in) :: evaluator
    integer(c_int8_t), contiguous, intent(in) :: bytes(:)
    integer(c_size_t), intent(out), optional :: used
    integer(c_size_t) :: took
    status = c_evaluator_read_state(evaluator%handle, bytes, size(bytes, kind=c_size_t), took)
    if (present(used) .and. status == JASTROW_OK) used = took
  end function

  !> A new ensemble of `count` walkers of `system`; threads (optional): the threads a call
  !> runs on, every core the process may use when absent.
  integer(c_int) function jastrow_walkers_create(walkers, system, count, threads) result(status)
    type(jastrow_walkers), intent(out) :: walkers
    type(jastrow_system), intent(in) :: system
    integer(c_int32_t), intent(in) :: count
    integer(c_int32_t), intent(in), optional :: threads
    integer(c_int32_t) :: pool
    pool = 0
    if (present(threads)) pool = threads
    status = c_walkers_create(system%handle, count, pool, walkers%handle)
  end function

  subroutine jastrow_walkers_free(walkers)
    type(jastrow_walkers), intent(inout) :: walkers
    call c_walkers_free(walkers%handle)
    walkers%handle = c_null_ptr
  end subroutine

  !> The message of the ensemble's most recent call ("" after JASTROW_OK).
  function jastrow_walkers_errmsg(walkers) result(message)
    type(jastrow_walkers), intent(in) :: walkers
    character(len=:), allocatable :: message
    message = fortran_string(c_walkers_errmsg(walkers%handle))
  end function

  !> Walker k (1-based) as an evaluator that belongs to the ensemble (never to be freed).
  integer(c_int) function jastrow_walkers_walker(walkers, k, walker) result(status)
    type(jastrow_walkers), intent(in) :: walkers
    integer(c_int32_t), intent(in) :: k
    type(jastrow_evaluator), intent(out) :: walker
    status = c_walkers_walker(walkers%handle, k - 1, walker%handle)
  end function

  !> Sets every walker's positions from positions(3, nelec, count).
  integer(c_int) function jastrow_walkers_set_positions(walkers, positions) result(status)
    type(jastrow_walkers), intent(in) :: walkers
    real(c_double), contiguous, intent(in) :: positions(:, :, :)
    status = c_walkers_set_positions(walkers%handle, positions, size(positions, kind=c_size_t))
  end function

  !> Every walker's positions into positions(3, nelec, count).
  integer(c_int) function jastrow_walkers_positions(walkers, positions) result(status)
    type(jastrow_walkers), intent(in) :: walkers
    real(c_double), contiguous, intent(inout) :: positions(:, :, :)
    status = c_walkers_positions(walkers%handle, positions, size(positions, kind=c_size_t))
  end function

  !> terms(count), and optionally gradient(3, nelec, count) and laplacian(nelec, count).
  integer(c_int) function jastrow_walkers_evaluate(walkers, terms, gradient, laplacian) result(status)
    type(jastrow_walkers), intent(in) :: walkers
    type(jastrow_terms), contiguous, intent(inout) :: terms(:)
    real(c_double), contiguous, intent(inout), optional :: gradient(:, :, :), laplacian(:, :)
    integer(c_size_t) :: gradient_length, laplacian_length
    gradient_length = 0
    laplacian_length = 0
    if (present(gradient)) gradient_length = size(gradient, kind=c_size_t)
    if (present(laplacian)) laplacian_length = size(laplacian, kind=c_size_t)
    status = c_walkers_evaluate(walkers%handle, terms, size(terms, kind=c_size_t), gradient, gradient_length, &
                                laplacian, laplacian_length)
  end function

  !> Proposes electron `electron` (1-based) of every walker k at points(:, k): ratio(k).
  integer(c_int) function jastrow_walkers_ratio(walkers, electron, points, ratio) result(status)
    type(jastrow_walkers), intent(in) :: walkers
    integer(c_int32_t), intent(in) :: electron
    real(c_double), contiguous, intent(in) :: points(:, :)
    real(c_double), contiguous, intent(inout) :: ratio(:)
    status = c_walkers_ratio(walkers%handle, electron - 1, points, size(points, kind=c_size_t), ratio, &
                             size(ratio, kind=c_size_t))
  end function

  !> The same, with gradient(3, count) and laplacian(count) of J for the moved electron.
  integer(c_int) function jastrow_walkers_ratio_gradient(walkers, electron, points, ratio, gradient, laplacian) &
      result(status)
    type(jastrow_walkers), intent(in) :: walkers
    integer(c_int32_t), intent(in) :: electron
    real(c_double), contiguous, intent(in) :: points(:, :)
    real(c_double), contiguous, intent(inout) :: ratio(:), gradient(:, :), laplacian(:)
    status = c_walkers_ratio_gradient(walkers%handle, electron - 1, points, size(points, kind=c_size_t), ratio, &
                                      size(ratio, kind=c_size_t), gradient, size(gradient, kind=c_size_t), &
                                      laplacian, size(laplacian, kind=c_size_t))
  end function

  !> Accepts walker k's pending proposal where mask(k) is true and rejects it elsewhere.
  integer(c_int) function jastrow_walkers_accept(walkers, mask) result(status)
    type(jastrow_walkers), intent(in) :: walkers
    logical(c_bool), contiguous, intent(in) :: mask(:)
    status = c_walkers_accept(walkers%handle, mask, size(mask, kind=c_size_t))
  end function

  integer(c_int) function jastrow_walkers_refresh(walkers) result(status)
    type(jastrow_walkers), intent(in) :: walkers
    status = c_walkers_refresh(walkers%handle)
  end function

  !> Sets the parameters of every walker from parameters(nparam).
  integer(c_int) function jastrow_walkers_set_parameters(walkers, parameters) result(status)
    type(jastrow_walkers), intent(in) :: walkers
    real(c_double), contiguous, intent(in) :: parameters(:)
    status = c_walkers_set_parameters(walkers%handle, parameters, size(parameters, kind=c_size_t))
  end function

  !> Every walker's parameter derivatives: value(nparam, count), gradient(3, nelec, nparam,
  !> count), laplacian(nelec, nparam, count), kinetic(nparam, count).
  integer(c_int) function jastrow_walkers_parameter_derivatives(walkers, value, gradient, laplacian, kinetic) &
      result(status)
    type(jastrow_walkers), intent(in) :: walkers
    real(c_double), contiguous, intent(inout) :: value(:, :), gradient(:, :, :, :), laplacian(:, :, :), kinetic(:, :)
    status = c_walkers_parameter_derivatives(walkers%handle, value, size(value, kind=c_size_t), gradient, &
                                             size(gradient, kind=c_size_t), laplacian, &
                                             size(laplacian, kind=c_size_t), kinetic, size(kinetic, kind=c_size_t))
  end function
end module jastrow
