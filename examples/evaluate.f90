! Evaluates the Jastrow factor of the water example through the Fortran module and prints
! J, exp(J), and the gradient and Laplacian of J with respect to the first electron.
!   evaluate_fortran [DIRECTORY]      (default examples/water; the description is system.toml)
program evaluate
  use, intrinsic :: iso_c_binding, only: c_double, c_int, c_int32_t
  use, intrinsic :: iso_fortran_env, only: error_unit
  use jastrow
  implicit none
  type(jastrow_system) :: system
  type(jastrow_evaluator) :: evaluator
  type(jastrow_terms) :: terms
  integer(c_int32_t) :: nelec
  character(len=4096) :: directory = "examples/water"
  real(c_double), allocatable :: positions(:, :), gradient(:, :), laplacian(:)

  if (command_argument_count() > 0) call get_command_argument(1, directory)
  call check(jastrow_system_read(system, directory, "system.toml"))
  call check(jastrow_system_electrons(system, nelec))
  allocate(positions(3, nelec), gradient(3, nelec), laplacian(nelec))
  call check(jastrow_system_file_positions(system, positions))
  call check(jastrow_evaluator_create(evaluator, system))
  call check(jastrow_evaluator_set_positions(evaluator, positions))
  call check(jastrow_evaluator_evaluate(evaluator, terms, gradient, laplacian))
  write (*, "(a, es23.16e2)") "J = ", terms%total, "exp(J) = ", terms%factor
  write (*, "(a, 3es24.16e2)") "gradient of electron 1 =", gradient(:, 1)
  write (*, "(a, es23.16e2)") "Laplacian of electron 1 = ", laplacian(1)
  call jastrow_evaluator_free(evaluator)
  call jastrow_system_free(system)
  deallocate(positions, gradient, laplacian)

contains

  subroutine check(status)
    integer(c_int), intent(in) :: status
    if (status /= JASTROW_OK) then
      write (error_unit, "(2a)") "evaluate_fortran: ", jastrow_errmsg()
      stop 1, quiet=.true.
    end if
  end subroutine

end program evaluate
