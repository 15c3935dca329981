! The Fortran module's walker ensembles on the water example against as many evaluators
! given the same calls, bit for bit: positions, evaluations, a proposal of electron 4 of
! every walker accepted in some and rejected in others, the parameter derivatives; walker
! k's evaluator; and a refusal that names the walker at fault and changes no walker.
!   walkers_test EXAMPLES_DIRECTORY
program walkers_test
  use, intrinsic :: iso_c_binding, only: c_bool, c_double, c_int, c_int32_t
  use, intrinsic :: ieee_arithmetic, only: ieee_positive_inf, ieee_value
  use, intrinsic :: iso_fortran_env, only: error_unit
  use jastrow
  implicit none

  integer(c_int32_t), parameter :: count = 5, mover = 4
  character(len=4096) :: examples
  type(jastrow_system) :: system
  type(jastrow_walkers) :: walkers
  type(jastrow_evaluator) :: evaluators(count), walker
  type(jastrow_terms) :: terms(count), alone
  integer(c_int32_t) :: nelec, nparam
  integer :: checks = 0, failures = 0, k
  real(c_double), allocatable :: start(:, :), positions(:, :, :), current(:, :, :), gradient(:, :, :), &
                                 laplacian(:, :), points(:, :), ratio(:), g(:, :), l(:), &
                                 value(:, :), d_gradient(:, :, :, :), d_laplacian(:, :, :), kinetic(:, :)
  real(c_double) :: one_ratio, one_gradient(3), one_laplacian
  real(c_double), allocatable :: one_g(:, :), one_l(:), one_value(:), one_d_gradient(:, :, :), one_d_laplacian(:, :), &
                                 one_kinetic(:)
  logical(c_bool) :: mask(count)

  call get_command_argument(1, examples)
  call expect(jastrow_system_read(system, trim(examples) // "/water", "system.toml"), JASTROW_OK, "reading water")
  call expect(jastrow_system_electrons(system, nelec), JASTROW_OK, "the electrons")
  call expect(jastrow_system_parameter_count(system, nparam), JASTROW_OK, "the parameters")
  allocate(start(3, nelec), positions(3, nelec, count), current(3, nelec, count), gradient(3, nelec, count), &
           laplacian(nelec, count), points(3, count), ratio(count), g(3, count), l(count), one_g(3, nelec), &
           one_l(nelec), value(nparam, count), d_gradient(3, nelec, nparam, count), d_laplacian(nelec, nparam, count), &
           kinetic(nparam, count), one_value(nparam), one_d_gradient(3, nelec, nparam), one_d_laplacian(nelec, nparam), &
           one_kinetic(nparam))
  call expect(jastrow_system_file_positions(system, start), JASTROW_OK, "the file positions")
  do k = 1, count
    positions(:, :, k) = start + 0.03d0 * k
    points(:, k) = start(:, mover) + [0.2d0, -0.1d0 * k, 0.05d0]
    mask(k) = mod(k, 2) == 1
  end do

  call expect(jastrow_walkers_create(walkers, system, count, 2), JASTROW_OK, "an ensemble")
  call expect(jastrow_walkers_evaluate(walkers, terms), JASTROW_USAGE_ERROR, "an evaluation before positions")
  call check(jastrow_walkers_errmsg(walkers) == &
             "evaluator: expected positions set by set_positions, found none for walker 0", "the walker named")
  call expect(jastrow_walkers_set_positions(walkers, positions), JASTROW_OK, "setting positions")
  call expect(jastrow_walkers_ratio_gradient(walkers, mover, points, ratio, g, l), JASTROW_OK, "the proposals")
  call expect(jastrow_walkers_accept(walkers, mask), JASTROW_OK, "accepting some")
  call expect(jastrow_walkers_evaluate(walkers, terms, gradient, laplacian), JASTROW_OK, "evaluating")
  call expect(jastrow_walkers_positions(walkers, current), JASTROW_OK, "the positions")
  call expect(jastrow_walkers_parameter_derivatives(walkers, value, d_gradient, d_laplacian, kinetic), JASTROW_OK, &
              "the parameter derivatives")

  do k = 1, count
    call expect(jastrow_evaluator_create(evaluators(k), system), JASTROW_OK, "an evaluator")
    call expect(jastrow_evaluator_set_positions(evaluators(k), positions(:, :, k)), JASTROW_OK, "its positions")
    call expect(jastrow_evaluator_ratio_gradient(evaluators(k), mover, points(:, k), one_ratio, one_gradient, &
                                                 one_laplacian), JASTROW_OK, "its proposal")
    call check(one_ratio == ratio(k) .and. all(one_gradient == g(:, k)) .and. one_laplacian == l(k), &
               "a walker's proposal")
    if (mask(k)) then
      call expect(jastrow_evaluator_accept(evaluators(k)), JASTROW_OK, "its acceptance")
    else
      call expect(jastrow_evaluator_reject(evaluators(k)), JASTROW_OK, "its rejection")
    end if
    call expect(jastrow_evaluator_evaluate(evaluators(k), alone, one_g, one_l), JASTROW_OK, "its evaluation")
    call check(alone%total == terms(k)%total .and. alone%factor == terms(k)%factor .and. &
               all(one_g == gradient(:, :, k)) .and. all(one_l == laplacian(:, k)), "a walker's evaluation")
    call check(all(current(:, mover, k) == merge(points(:, k), positions(:, mover, k), logical(mask(k)))), &
               "a walker's positions after the acceptances")
    call expect(jastrow_evaluator_parameter_derivatives(evaluators(k), one_value, one_d_gradient, one_d_laplacian, &
                                                        one_kinetic), JASTROW_OK, "its parameter derivatives")
    call check(all(one_value == value(:, k)) .and. all(one_d_gradient == d_gradient(:, :, :, k)) .and. &
               all(one_d_laplacian == d_laplacian(:, :, k)) .and. all(one_kinetic == kinetic(:, k)), &
               "a walker's parameter derivatives")
    call jastrow_evaluator_free(evaluators(k))
  end do

  ! Walker 3 is the ensemble's own evaluator.
  call expect(jastrow_walkers_walker(walkers, 3_c_int32_t, walker), JASTROW_OK, "walker 3")
  call expect(jastrow_evaluator_evaluate(walker, alone), JASTROW_OK, "walker 3's evaluation")
  call check(alone%total == terms(3)%total, "walker 3 answers as the ensemble")

  ! A refusal names the walker (from 0, as the C interface does) and changes nothing.
  positions(2, 3, 4) = ieee_value(1d0, ieee_positive_inf)
  call expect(jastrow_walkers_set_positions(walkers, positions), JASTROW_INPUT_ERROR, "a position not finite")
  call check(jastrow_walkers_errmsg(walkers) == &
             "positions: expected finite coordinates, found coordinate y of electron 2 of walker 3 = inf", &
             "the walker of the refused position named")
  call expect(jastrow_walkers_positions(walkers, positions), JASTROW_OK, "the positions after the refusal")
  call check(all(positions == current), "no walker changed")

  call jastrow_walkers_free(walkers)
  call jastrow_system_free(system)
  deallocate(start, positions, current, gradient, laplacian, points, ratio, g, l, one_g, one_l, value, d_gradient, &
             d_laplacian, kinetic, one_value, one_d_gradient, one_d_laplacian, one_kinetic)
  write (*, "(a, i0, a, i0, a)") "walkers_test: ", checks - failures, " of ", checks, " checks passed"
  if (failures > 0) error stop 1

contains

  subroutine check(condition, what)
    logical, intent(in) :: condition
    character(len=*), intent(in) :: what
    checks = checks + 1
    if (.not. condition) then
      failures = failures + 1
      write (error_unit, "(2a)") "walkers_test: failed: ", what
    end if
  end subroutine

  subroutine expect(status, wanted, what)
    integer(c_int), intent(in) :: status, wanted
    character(len=*), intent(in) :: what
    call check(status == wanted, what)
    if (status /= wanted) write (error_unit, "(a, i0, a, i0, 2a)") "  status ", status, " (wanted ", wanted, "): ", &
                                 jastrow_errmsg()
  end subroutine
end program
