! Reference records for tests/driver/end_of_test_test.cpp, laid out by gfortran from an
! independent transcription of the layouts of the end of a Test and of the run:
!  act_*    actual-data tables of two Tests of three processed grid points (numbers 1, 3
!           and 4; seasonal years 1901-1905): three year lines under
!           (2i6,t20,'!... first and last years'), the grid-point numbers under
!           (' Year',15000i10) (i12 in the back-transformed table), then one row per year
!           under (i5,15000f10.d), d = 3, 2 or 1 as the mean of the table's first column is
!           below 100, below 1000 or not; a value too wide for f10.d (asterisks) is written
!           instead as one blank and the value under f0.d, the fewest characters it needs. Test 1 is untransformed (first-column mean 250);
!           in Test 2 the last point was transformed, so it writes the transformed table
!           and the back-transformed one: point 1 with power 0.5 (x**(1/0.5)), point 3
!           untransformed, point 4 with the logarithm (exp(x)).
!  mid_*    actual-data tables of a Test whose middle point alone was transformed (power
!           0.5): the transformed table and the back-transformed one, in which only the
!           middle column is brought back (x**(1/0.5)) and the others pass unchanged.
!  dec_*    one row of a table whose first column has the given mean (the test holds each
!           row in the case tagged with the same name).
!  cmp_*    Test-comparison files of the two Tests: the parameter file below copied as
!           100-character records, then per point (2f8.2,500f8.3) with longitude,
!           latitude and the statistic of Tests 1 and 2 (-99.9 where no pass wrote one).
! Prints C++ rows between "// BEGIN <name>" and "// END <name>"; paste each over the
! lines between the same markers in the test. Run in an empty folder: it writes the files
! it prints there.
!   mkdir -p /tmp/eot && cd /tmp/eot && gfortran -o eot <repo>/tests/oracles/end_of_test_oracle.f90 && ./eot
program end_of_test_oracle
  implicit none
  real :: a1(5,3), a2(5,3), b2(5,3), a3(5,3), b3(5,3), s(3,6,2), lat(3), lon(3), p
  integer :: gp(3), i, k, q
  character(len=100) :: line
  character(len=13), parameter :: cnames(5) = [character(len=13) :: 'Test_CRSQ.txt', &
    'Test_CVRE.txt', 'Test_VRSQ.txt', 'Test_VRE.txt', 'Test_VCE.txt']
  character(len=4), parameter :: cshort(5) = ['CRSQ', 'CVRE', 'VRSQ', 'VRE ', 'VCE ']

  gp = [1, 3, 4]
  lat = [37.25, 40.00, 41.50]
  lon = [-108.50, -105.50, -104.75]

  ! Test 1: column 1 has mean 250 (two decimals for every column).
  a1(:,1) = [200.125, 300.5, 250.0, 240.0, 259.375]
  a1(:,2) = [-1.23456, 0.5, 3.14159, 2.71828, -0.005]
  a1(:,3) = [12345.678, 1234567.5, 1.0e8, -0.125, 7.0]
  call table('act_test1', 'PDSI_Act_JJA.txt', a1, 1903, 1905, 1901, 1902, 10)

  ! Test 2: transformed (column 1 mean 15: three decimals), then back-transformed.
  a2(:,1) = [10.0, 12.5, 15.0, 20.0, 17.5]
  a2(:,2) = [1.5, 2.25, -3.0, 4.0, 0.125]
  a2(:,3) = [0.0, 1.0, 2.0, -1.0, 0.5]
  call table('act_test2_pt', 'PDS _ptAct_JJA.txt', a2, 1901, 1903, 1904, 1905, 10)
  p = 0.5
  b2(:,1) = a2(:,1)**(1.0/p)
  b2(:,2) = a2(:,2)
  b2(:,3) = exp(a2(:,3))
  call table('act_test2_ipt', 'PDS _iptAct_JJA.txt', b2, 1901, 1903, 1904, 1905, 12)

  ! A Test whose middle point alone was transformed.
  a3(:,1) = [0.5, -1.25, 2.0, 3.5, -0.75]
  a3(:,2) = [2.0, 3.0, 1.5, 4.0, 2.5]
  a3(:,3) = [100.0, 120.0, -5.0, 80.0, 90.0]
  call table('mid_pt', 'PDSI_ptAct_JJA.txt', a3, 1901, 1903, 1904, 1905, 10)
  b3 = a3
  b3(:,2) = a3(:,2)**(1.0/p)
  call table('mid_ipt', 'PDSI_iptAct_JJA.txt', b3, 1901, 1903, 1904, 1905, 12)

  ! One row for a first-column mean of 99.99, 100, 999.99, 1000 and -500.
  call decimals('dec_9999', 99.99)
  call decimals('dec_100', 100.0)
  call decimals('dec_99999', 999.99)
  call decimals('dec_1000', 1000.0)
  call decimals('dec_neg', -500.0)

  ! The parameter file and the Test summary table (-99.9 where no pass wrote).
  open(8, file='params.txt', status='replace')
  write(8, '(a)') 'climate.txt'
  write(8, '(a)') repeat('1234567890', 12)
  write(8, '(a)') ''
  write(8, '(a)') 'PDSI    500   10   1800     5     0      2     90      2      2      0   1.000      0       0'
  write(8, '(a)') 'PDS     700   10   1800     5     0      2     90      2      2      0   1.000      0       0'
  close(8)
  s = -99.9
  s(1,:,1) = [0.512, 0.431, 0.305, 0.287, 0.196, 1.234]
  s(3,:,1) = [0.623, -99.9, 0.402, 0.35, -99.9, 0.9]
  s(1,:,2) = [0.498, 0.41, -99.9, 0.25, 0.18, 1.3]
  s(2,:,2) = [0.7, 0.65, 0.55, 0.5, 0.45, 0.8]
  open(8, file='params.txt', status='old')
  do q = 1, 5
    rewind(8)
    open(9, file=cnames(q), status='replace')
    do
      line = ' '
      read(8, '(a)', end=10) line
      write(9, '(a)') line
    end do
10  continue
    do k = 1, 3
      write(9, '(2f8.2,500f8.3)') lon(k), lat(k), s(k,q,1), s(k,q,2)
    end do
    close(9)
    call dump('cmp_' // trim(cshort(q)), cnames(q))
  end do
  close(8)

contains

  subroutine table(tag, name, a, cf, cl, vf, vl, w)
    character(len=*), intent(in) :: tag, name
    real, intent(in) :: a(5,3)
    integer, intent(in) :: cf, cl, vf, vl, w
    real :: m
    integer :: y
    open(41, file=name, status='replace')
    write(41, "(2i6,t20,'!Actual data first and last years')") 1901, 1905
    write(41, "(2i6,t20,'!Calibration first and last years')") cf, cl
    write(41, "(2i6,t20,'!Validation first and last years')") vf, vl
    if (w == 10) then
      write(41, "(' Year',15000i10)") gp
    else
      write(41, "(' Year',15000i12)") gp
    end if
    m = 0.0
    do y = 1, 5
      m = m + a(y,1)
    end do
    m = m / 5.0
    do y = 1, 5
      if (m < 100.0) then
        call row(1900 + y, a(y,:), 3)
      else if (m < 1000.0) then
        call row(1900 + y, a(y,:), 2)
      else
        call row(1900 + y, a(y,:), 1)
      end if
    end do
    close(41)
    call dump(tag, name)
  end subroutine table

  ! One year row on unit 41: i5, then each value under f10.d, widened where it does not fit.
  subroutine row(year, v, d)
    integer, intent(in) :: year, d
    real, intent(in) :: v(:)
    character(len=400) :: rec
    character(len=10) :: field
    character(len=60) :: wide
    character(len=12) :: fmt10, fmt0
    integer :: j, pos
    write(fmt10, '(a,i1,a)') '(f10.', d, ')'
    write(fmt0, '(a,i1,a)') '(f0.', d, ')'
    rec = ' '
    write(rec(1:5), '(i5)') year
    pos = 6
    do j = 1, size(v)
      write(field, fmt10) v(j)
      if (index(field, '*') > 0) then
        write(wide, fmt0) v(j)
        wide = adjustl(wide)
        rec(pos + 1:) = wide
        pos = pos + 1 + len_trim(wide)
      else
        rec(pos:pos + 9) = field
        pos = pos + 10
      end if
    end do
    write(41, '(a)') rec(1:pos - 1)
  end subroutine row

  ! A one-year table whose first column is `m` and whose second is 12.345678.
  subroutine decimals(tag, m)
    character(len=*), intent(in) :: tag
    real, intent(in) :: m
    character(len=40) :: rec
    if (m < 100.0) then
      write(rec, '(i5,15000f10.3)') 1901, m, 12.345678
    else if (m < 1000.0) then
      write(rec, '(i5,15000f10.2)') 1901, m, 12.345678
    else
      write(rec, '(i5,15000f10.1)') 1901, m, 12.345678
    end if
    write(*, '(a)') '// BEGIN ' // tag
    write(*, '(a)') '    "' // rec(1:25) // '",'
    write(*, '(a)') '// END ' // tag
  end subroutine decimals

  ! Prints the records of file `name` exactly (trailing blanks kept) as C++ strings.
  subroutine dump(tag, name)
    character(len=*), intent(in) :: tag, name
    character(len=400) :: buf
    integer :: ios, n
    write(*, '(a)') '// BEGIN ' // tag
    open(50, file=name, status='old')
    do
      buf = ' '
      read(50, '(a)', advance='no', size=n, iostat=ios) buf
      if (is_iostat_end(ios)) exit
      write(*, '(a)') '    "' // buf(1:n) // '",'
    end do
    close(50)
    write(*, '(a)') '// END ' // tag
  end subroutine dump

end program end_of_test_oracle
