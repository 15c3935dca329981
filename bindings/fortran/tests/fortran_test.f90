! The Fortran module on the example input of examples/ against the numbers the jastrow
! program prints for it (tests/expected/jastrow.out), bit for bit; the parameter
! derivatives against central differences; a one-electron move against two evaluations;
! errors of each kind the module hands on, and the evaluator going on after them.
!   fortran_test EXAMPLES_DIRECTORY EXPECTED_OUTPUT
program fortran_test
  use, intrinsic :: iso_c_binding, only: c_associated, c_double, c_int, c_int8_t, c_int32_t, c_size_t
  use, intrinsic :: iso_fortran_env, only: error_unit
  use jastrow
  implicit none

  character(len=4096) :: examples, expected_output
  type(jastrow_system) :: system, small, missing
  type(jastrow_evaluator) :: evaluator, other
  type(jastrow_terms) :: terms, again, proposed_terms
  integer(c_int32_t) :: nelec, nparam
  integer :: checks = 0, failures = 0, n, side
  real(c_double) :: printed(5)  ! J_ee, J_en, J_een, J, exp(J)
  real(c_double), allocatable :: positions(:, :), reference(:, :), blas(:, :), ee(:, :), en(:, :), een(:, :), &
                                 een_reference(:, :), een_blas(:, :), gradient(:, :), laplacian(:), wide(:, :)
  ! The parameter derivatives, and J, its gradient and Laplacian with one parameter moved
  ! by +h and by -h.
  real(c_double), allocatable :: parameters(:), moved(:), d_value(:), d_gradient(:, :, :), d_laplacian(:, :), &
                                 d_kinetic(:), gradients(:, :, :), laplacians(:, :)
  real(c_double) :: values(2), kinetics(2)
  ! The positions with electron 4 moved, J, its gradient and Laplacian there, and what a
  ! proposal of that move answers.
  real(c_double), allocatable :: proposed(:, :), proposed_gradient(:, :), proposed_laplacian(:), current(:, :)
  real(c_double) :: ratio, move_gradient(3), move_laplacian
  integer(c_int32_t), parameter :: mover = 4
  real(c_double), parameter :: h = 1d-4
  integer, parameter :: p = 2  ! c_2 of the first electron-nucleus set, in the denominator of its rational part
  ! An evaluator's state as bytes, read by an evaluator of a system read apart; the water
  ! system, whose state the fixed system's evaluators refuse.
  type(jastrow_system) :: apart, water
  type(jastrow_evaluator) :: reader, stranger
  integer(c_int8_t), allocatable :: state(:), stranger_state(:)
  integer(c_size_t) :: state_size, length, used
  character(len=20) :: size_text, short_text

  call get_command_argument(1, examples)
  call get_command_argument(2, expected_output)

  ! The fixed system: ten electrons, read without a description.
  call expect(jastrow_system_read(system, examples), JASTROW_OK, "reading the example")
  call expect(jastrow_system_electrons(system, nelec), JASTROW_OK, "the number of electrons")
  call check(nelec == 10, "ten electrons")
  allocate(positions(3, nelec), reference(4, nelec), blas(4, nelec), ee(4, nelec), en(4, nelec), een(4, nelec), &
           een_reference(4, nelec), een_blas(4, nelec), gradient(3, nelec), laplacian(nelec), wide(4, 2 * nelec))
  call read_printed(trim(expected_output), printed, reference, blas)
  call expect(jastrow_system_file_positions(system, positions), JASTROW_OK, "the file positions")
  call expect(jastrow_evaluator_create(evaluator, system), JASTROW_OK, "an evaluator")

  ! An evaluation before any positions.
  call expect(jastrow_evaluator_evaluate(evaluator, terms), JASTROW_USAGE_ERROR, "evaluating before positions")
  call check(jastrow_evaluator_errmsg(evaluator) == "evaluator: expected positions set by set_positions, found none", &
             "the message of an evaluation before positions")

  ! The numbers the program prints, and the gradient and Laplacian as the sums of the terms'.
  call expect(jastrow_evaluator_set_positions(evaluator, positions), JASTROW_OK, "setting positions")
  ! Two checks: in one .and. the compiler may skip either call (-Wfunction-elimination).
  call check(jastrow_evaluator_errmsg(evaluator) == "", "no evaluator message after success")
  call check(jastrow_errmsg() == "", "no message after success")
  call expect(jastrow_evaluator_evaluate(evaluator, terms, gradient, laplacian), JASTROW_OK, "evaluating")
  call check(all([terms%ee, terms%en, terms%een, terms%total, terms%factor] == printed), "J_ee, J_en, J_een, J, exp(J)")
  call expect(jastrow_evaluator_een_derivatives(evaluator, JASTROW_FORM_REFERENCE, een_reference), JASTROW_OK, "REF")
  call check(all(een_reference == reference), "the REF array")
  call expect(jastrow_evaluator_een_derivatives(evaluator, JASTROW_FORM_BLAS, een_blas), JASTROW_OK, "BLAS")
  call check(all(een_blas == blas), "the BLAS array")
  call expect(jastrow_evaluator_derivatives(evaluator, JASTROW_TERM_EE, ee), JASTROW_OK, "ee derivatives")
  call expect(jastrow_evaluator_derivatives(evaluator, JASTROW_TERM_EN, en), JASTROW_OK, "en derivatives")
  call expect(jastrow_evaluator_derivatives(evaluator, JASTROW_TERM_EEN, een), JASTROW_OK, "een derivatives")
  call check(all(een == blas), "the three-body derivatives")
  call check(all(gradient == (ee(1:3, :) + en(1:3, :)) + een(1:3, :)), "the gradient, electron by electron")
  call check(all(laplacian == (ee(4, :) + en(4, :)) + een(4, :)), "the Laplacian, electron by electron")

  ! The derivatives with respect to parameter p against central differences of J, of its
  ! gradient and Laplacian, and of T = -1/2 sum_i (lapl_i J + |grad_i J|^2); then the
  ! parameters set back give the printed numbers again.
  call expect(jastrow_system_parameter_count(system, nparam), JASTROW_OK, "the number of parameters")
  call check(nparam == 35, "35 parameters")
  allocate(parameters(nparam), moved(nparam), d_value(nparam), d_gradient(3, nelec, nparam), &
           d_laplacian(nelec, nparam), d_kinetic(nparam), gradients(3, nelec, 2), laplacians(nelec, 2))
  call expect(jastrow_evaluator_parameters(evaluator, parameters), JASTROW_OK, "the parameters")
  call check(parameters(p) == 0.8130d0, "the parameters of jast_coeffs.txt")
  call expect(jastrow_evaluator_parameter_derivatives(evaluator, d_value, d_gradient, d_laplacian, d_kinetic), &
              JASTROW_OK, "the parameter derivatives")
  do side = 1, 2
    moved = parameters
    moved(p) = parameters(p) + merge(h, -h, side == 1)
    call expect(jastrow_evaluator_set_parameters(evaluator, moved), JASTROW_OK, "moving one parameter")
    call expect(jastrow_evaluator_evaluate(evaluator, terms, gradients(:, :, side), laplacians(:, side)), &
                JASTROW_OK, "evaluating with one parameter moved")
    values(side) = terms%total
    kinetics(side) = -0.5d0 * sum(laplacians(:, side) + sum(gradients(:, :, side)**2, dim=1))
  end do
  call check(close_to(d_value(p), (values(1) - values(2)) / (2 * h)), "dJ/dp")
  call check(all(close_to(d_gradient(:, :, p), (gradients(:, :, 1) - gradients(:, :, 2)) / (2 * h))), &
             "d(grad J)/dp, electron by electron")
  call check(all(close_to(d_laplacian(:, p), (laplacians(:, 1) - laplacians(:, 2)) / (2 * h))), &
             "d(lapl J)/dp, electron by electron")
  call check(close_to(d_kinetic(p), (kinetics(1) - kinetics(2)) / (2 * h)), "dT/dp")
  call expect(jastrow_evaluator_parameter_derivatives(evaluator, d_value, d_gradient, d_laplacian(:, 1:nparam - 1), &
                                                      d_kinetic), JASTROW_INPUT_ERROR, "a short Laplacian array")
  call check(jastrow_errmsg() == "parameter laplacian derivatives: expected 350 values, found 340 values", &
             "the message of a short Laplacian array")
  call expect(jastrow_evaluator_set_parameters(evaluator, parameters), JASTROW_OK, "setting the parameters back")
  call expect(jastrow_evaluator_evaluate(evaluator, terms), JASTROW_OK, "evaluating with the parameters set back")
  call check(all([terms%ee, terms%en, terms%een, terms%total, terms%factor] == printed), &
             "J_ee, J_en, J_een, J, exp(J) with the parameters set back")

  ! Every other column of a wider array: a non-contiguous section, copied in and out.
  wide = 0
  call expect(jastrow_evaluator_een_derivatives(evaluator, JASTROW_FORM_BLAS, wide(:, 1::2)), JASTROW_OK, "a section")
  call check(all(wide(:, 1::2) == blas) .and. all(wide(:, 2::2) == 0), "derivatives into a section")

  ! Positions of nine electrons: an input error; the evaluator goes on as before.
  call expect(jastrow_evaluator_set_positions(evaluator, positions(:, 1:nelec - 1)), JASTROW_INPUT_ERROR, &
              "nine electrons' positions")
  call check(jastrow_errmsg() == "positions: expected 30 values, found 27 values", "the message of a wrong length")
  call check(jastrow_evaluator_errmsg(evaluator) == jastrow_errmsg(), "the evaluator's message")
  call expect(jastrow_evaluator_evaluate(evaluator, again), JASTROW_OK, "evaluating after the error")
  call check(all([again%ee, again%en, again%een, again%total, again%factor] == printed), "the same terms after it")

  ! A move of electron 4, counted from 1: the ratio is exp of the difference of J at the
  ! moved and at the current positions, the gradient and Laplacian are those of electron 4
  ! at the moved positions, and after the acceptance the evaluator answers what a fresh
  ! evaluation there does.
  allocate(proposed(3, nelec), proposed_gradient(3, nelec), proposed_laplacian(nelec), current(3, nelec))
  proposed = positions
  proposed(:, mover) = positions(:, mover) + [0.15d0, -0.1d0, 0.2d0]
  call expect(jastrow_evaluator_create(other, system), JASTROW_OK, "a second evaluator")
  call expect(jastrow_evaluator_set_positions(other, proposed), JASTROW_OK, "the moved positions")
  call expect(jastrow_evaluator_evaluate(other, proposed_terms, proposed_gradient, proposed_laplacian), JASTROW_OK, &
              "evaluating at the moved positions")
  call expect(jastrow_evaluator_evaluate(evaluator, terms), JASTROW_OK, "evaluating before the move")
  call expect(jastrow_evaluator_ratio(evaluator, mover, proposed(:, mover), ratio), JASTROW_OK, "a proposal")
  call check(near(ratio, exp(proposed_terms%total - terms%total)), "the ratio of a proposal")
  ratio = 0
  call expect(jastrow_evaluator_ratio_gradient(evaluator, mover, proposed(:, mover), ratio, move_gradient, &
                                               move_laplacian), JASTROW_OK, "a proposal with the gradient")
  call check(near(ratio, exp(proposed_terms%total - terms%total)), "the ratio of a proposal with the gradient")
  call check(all(near(move_gradient, proposed_gradient(:, mover))) .and. &
             near(move_laplacian, proposed_laplacian(mover)), "the gradient and Laplacian of a proposal")
  call expect(jastrow_evaluator_accept(evaluator), JASTROW_OK, "accepting the proposal")
  call expect(jastrow_evaluator_positions(evaluator, current), JASTROW_OK, "the positions after the acceptance")
  call check(all(current == proposed), "the moved positions after the acceptance")
  call expect(jastrow_evaluator_evaluate(evaluator, terms, gradient, laplacian), JASTROW_OK, &
              "evaluating after the acceptance")
  call check(all(near([terms%ee, terms%en, terms%een, terms%total, terms%factor], &
                      [proposed_terms%ee, proposed_terms%en, proposed_terms%een, proposed_terms%total, &
                       proposed_terms%factor])) .and. &
             all(near(gradient, proposed_gradient)) .and. all(near(laplacian, proposed_laplacian)), &
             "an evaluation after the acceptance against a fresh one")
  ! Electrons 0 and 11 are out of range (the message names them from 0); a rejection
  ! leaves nothing to accept; a refresh evaluates the same again.
  call expect(jastrow_evaluator_ratio(evaluator, nelec + 1, proposed(:, mover), ratio), JASTROW_INPUT_ERROR, &
              "a proposal of electron 11")
  call check(jastrow_errmsg() == "proposal: expected an electron 0..9, found electron 10", &
             "the message of electron 11")
  call expect(jastrow_evaluator_ratio_gradient(evaluator, 0, proposed(:, mover), ratio, move_gradient, &
                                               move_laplacian), JASTROW_INPUT_ERROR, "a proposal of electron 0")
  call expect(jastrow_evaluator_ratio(evaluator, 1, positions(:, 1) + 0.1d0, ratio), JASTROW_OK, "a second proposal")
  call expect(jastrow_evaluator_reject(evaluator), JASTROW_OK, "rejecting it")
  call expect(jastrow_evaluator_accept(evaluator), JASTROW_USAGE_ERROR, "accepting after the rejection")
  call check(jastrow_evaluator_errmsg(evaluator) == "accept: expected a pending proposal, found none", &
             "the message of an acceptance without a proposal")
  call expect(jastrow_evaluator_refresh(evaluator), JASTROW_OK, "a refresh")
  call expect(jastrow_evaluator_evaluate(evaluator, again), JASTROW_OK, "evaluating after the refresh")
  call check(all(near([again%ee, again%en, again%een, again%total, again%factor], &
                      [terms%ee, terms%en, terms%een, terms%total, terms%factor])), "the same terms after the refresh")
  ! A copy answers the same terms as its original, bit for bit.
  call expect(jastrow_evaluator_evaluate(evaluator, terms), JASTROW_OK, "evaluating the original")
  call expect(jastrow_evaluator_copy_from(other, evaluator), JASTROW_OK, "a copy")
  call expect(jastrow_evaluator_evaluate(other, again), JASTROW_OK, "evaluating the copy")
  call check(all([again%ee, again%en, again%een, again%total, again%factor] == &
                 [terms%ee, terms%en, terms%een, terms%total, terms%factor]), "the copy's terms")
  call jastrow_evaluator_free(other)

  ! The state, with a proposal pending, written and read by an evaluator of a system read
  ! apart: both move on to the same bits. A buffer one byte short is refused with the size
  ! the state needs; a state cut short and the state of another system are refused.
  call expect(jastrow_evaluator_ratio(evaluator, 3, positions(:, 3) + 0.2d0, ratio), JASTROW_OK, "a pending proposal")
  call expect(jastrow_evaluator_state_size(evaluator, state_size), JASTROW_OK, "the state's size")
  allocate(state(state_size - 1))
  state = 0
  length = 0
  call expect(jastrow_evaluator_write_state(evaluator, state, length), JASTROW_INPUT_ERROR, "a buffer one byte short")
  write (size_text, "(i0)") state_size
  write (short_text, "(i0)") state_size - 1
  call check(jastrow_evaluator_errmsg(evaluator) == "jastrow_evaluator_write_state: expected a buffer of at least " // &
             trim(size_text) // " bytes (the state's size), found one of " // trim(short_text) // " bytes", &
             "the message of a buffer one byte short")
  call check(length == 0 .and. all(state == 0), "nothing written into a buffer one byte short")
  deallocate(state)
  allocate(state(state_size))
  call expect(jastrow_evaluator_write_state(evaluator, state, length), JASTROW_OK, "writing the state")
  call check(length == state_size, "the state's length")
  call expect(jastrow_system_read(apart, examples), JASTROW_OK, "the fixed system read apart")
  call expect(jastrow_evaluator_create(reader, apart), JASTROW_OK, "an evaluator of it")
  call expect(jastrow_evaluator_read_state(reader, state(1:state_size - 1)), JASTROW_INPUT_ERROR, "a state cut short")
  call check(index(jastrow_evaluator_errmsg(reader), "evaluator state: expected a state of " // trim(size_text) // &
                   " bytes, as its header says") == 1, "the message of a state cut short")
  call expect(jastrow_system_read(water, trim(examples) // "/water", "system.toml"), JASTROW_OK, "the water system")
  call expect(jastrow_evaluator_create(stranger, water), JASTROW_OK, "an evaluator of water")
  call expect(jastrow_evaluator_state_size(stranger, state_size), JASTROW_OK, "the size of water's state")
  allocate(stranger_state(state_size))
  call expect(jastrow_evaluator_write_state(stranger, stranger_state, length), JASTROW_OK, "water's state")
  call expect(jastrow_evaluator_read_state(reader, stranger_state), JASTROW_USAGE_ERROR, "the state of another system")
  call check(index(jastrow_evaluator_errmsg(reader), &
                   "evaluator state: expected a state of this evaluator's system, found one of ") == 1, &
             "the message of another system's state")
  used = 0
  call expect(jastrow_evaluator_read_state(reader, state, used), JASTROW_OK, "reading the state")
  call check(used == size(state, kind=c_size_t), "the bytes the state took")
  do n = 1, 2
    call expect(jastrow_evaluator_accept(evaluator), JASTROW_OK, "accepting the pending proposal")
    call expect(jastrow_evaluator_accept(reader), JASTROW_OK, "accepting the read pending proposal")
    call expect(jastrow_evaluator_ratio_gradient(evaluator, 7, positions(:, 7) - 0.1d0 * n, ratio, move_gradient, &
                                                 move_laplacian), JASTROW_OK, "a proposal of the original")
    call expect(jastrow_evaluator_ratio_gradient(reader, 7, positions(:, 7) - 0.1d0 * n, values(1), &
                                                 proposed_gradient(:, 1), values(2)), JASTROW_OK, "the reader's proposal")
    call check(ratio == values(1) .and. all(move_gradient == proposed_gradient(:, 1)) .and. &
               move_laplacian == values(2), "the reader's proposal against the original's")
  end do
  call expect(jastrow_evaluator_evaluate(evaluator, terms, gradient, laplacian), JASTROW_OK, "evaluating the original")
  call expect(jastrow_evaluator_evaluate(reader, again, proposed_gradient, proposed_laplacian), JASTROW_OK, &
              "evaluating the reader")
  call check(all([again%ee, again%en, again%een, again%total, again%factor] == &
                 [terms%ee, terms%en, terms%een, terms%total, terms%factor]) .and. &
             all(proposed_gradient == gradient) .and. all(proposed_laplacian == laplacian), "the reader's evaluation")
  call jastrow_evaluator_free(stranger)
  call jastrow_evaluator_free(reader)
  call jastrow_system_free(water)
  call jastrow_system_free(apart)
  deallocate(state, stranger_state)

  ! A system made in code, with one coefficient too few and then with all of them.
  call expect(jastrow_system_create(small, 2, 1, [1], 0.6d0, 2, 2, 2, reshape([0d0, 0d0, 0.1d0], [3, 1]), &
                                    [(0.01d0 * n, n = 1, 7)]), JASTROW_INPUT_ERROR, "seven coefficients")
  call check(jastrow_errmsg() == "System: expected coefficients of 8 values, found 7 values", &
             "the message of a wrong coefficient count")
  call check(.not. c_associated(small%handle), "no system after an error")
  call expect(jastrow_system_create(small, 2, 1, [1], 0.6d0, 2, 2, 2, reshape([0d0, 0d0, 0.1d0], [3, 1]), &
                                    [(0.01d0 * n, n = 1, 8)]), JASTROW_OK, "a system made in code")
  call expect(jastrow_system_file_positions(small, positions(:, 1:2)), JASTROW_USAGE_ERROR, &
              "file positions of a system made in code")

  ! A directory that is not there.
  call expect(jastrow_system_read(missing, trim(examples) // "/missing", "system.toml"), JASTROW_INPUT_ERROR, &
              "a missing directory")
  call check(index(jastrow_errmsg(), "/missing/system.toml: expected a readable input file, found no such file") > 0, &
             "the message of a missing directory")
  call check(.not. c_associated(missing%handle), "no system after a missing directory")

  call jastrow_evaluator_free(evaluator)
  call jastrow_system_free(small)
  call jastrow_system_free(system)
  call jastrow_system_free(missing)
  call check(.not. c_associated(system%handle) .and. .not. c_associated(evaluator%handle), "freed handles are null")
  deallocate(positions, reference, blas, ee, en, een, een_reference, een_blas, gradient, laplacian, wide)
  deallocate(parameters, moved, d_value, d_gradient, d_laplacian, d_kinetic, gradients, laplacians)
  deallocate(proposed, proposed_gradient, proposed_laplacian, current)

  write (*, "(a, i0, a, i0, a)") "fortran_test: ", checks - failures, " passed, ", failures, " failed"
  if (failures > 0) error stop 1

contains

  subroutine check(condition, what)
    logical, intent(in) :: condition
    character(len=*), intent(in) :: what
    checks = checks + 1
    if (.not. condition) then
      failures = failures + 1
      write (error_unit, "(2a)") "fortran_test: failed: ", what
    end if
  end subroutine

  !> A derivative and its central difference agree to the difference's accuracy.
  elemental logical function close_to(derivative, difference)
    real(c_double), intent(in) :: derivative, difference
    close_to = abs(derivative - difference) <= 1d-7 * max(1d0, abs(difference))
  end function

  !> Two values that agree to rounding: 1e-12, relative to the larger of 1 and the second.
  elemental logical function near(value, wanted)
    real(c_double), intent(in) :: value, wanted
    near = abs(value - wanted) <= 1d-12 * max(1d0, abs(wanted))
  end function

  subroutine expect(status, wanted, what)
    integer(c_int), intent(in) :: status, wanted
    character(len=*), intent(in) :: what
    call check(status == wanted, what)
    if (status /= wanted) write (error_unit, "(a, i0, a, i0, 2a)") "  status ", status, " (wanted ", wanted, "): ", &
                                 jastrow_errmsg()
  end subroutine

  !> The values of J and its terms, and the REF and BLAS arrays, as the jastrow program
  !> prints them (17 significant digits, which read back as the same doubles).
  subroutine read_printed(path, values, reference, blas)
    character(len=*), intent(in) :: path
    real(c_double), intent(out) :: values(5), reference(:, :), blas(:, :)
    character(len=200) :: line
    integer :: unit, n
    open (newunit=unit, file=path, status="old", action="read")
    do n = 1, 4  ! J_ee =, J_en =, J_een =, J = J_ee + J_en + J_een =
      read (unit, "(a)") line
      read (line(index(line, "=", back=.true.) + 1:), *) values(n)
    end do
    read (unit, *)  ! The total Jastrow factor
    read (unit, *) values(5)
    read (unit, *)  ! REF
    read (unit, *) reference
    read (unit, *)  ! X, the same as BLAS
    read (unit, *) blas
    read (unit, *)  ! BLAS
    read (unit, *) blas
    close (unit)
  end subroutine

end program fortran_test
