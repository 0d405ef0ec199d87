! Reference records and names for tests/datafiles/result_tables_test.cpp and
! tests/datafiles/file_names_test.cpp, laid out by gfortran from an independent
! transcription of each layout:
!  decprt_cases  decade rows: the first row's year (the year truncated to a multiple of
!                ten, less ten when negative), the year's slot, a buffer of -99.99, rows
!                of ten under (i5,10f8.1) on units 32/33 and (i5,10f10.3) elsewhere.
!                Values v(i) = 0.25*i - 1.0.
!  table_cases   the four per-grid-point tables (header, then rows under the format chosen
!                by the largest |RECON|, counts rounded as int(x+0.5), or only when above
!                0), on the fixture of fixture() below, for RECON(1) = 999.999, 1000 and
!                -10000; the nested table and the column-mode table on small fixtures.
!  name_cases    per-grid-point file names: pieces concatenated, coordinates written
!                under f5.2/f6.2 with their leading blanks turned into zeros, DIST, MINS
!                and SCREEN padded by value, tags from ARMOD (>= 1 "AR"), HPLP and the
!                power switch.
! Prints C++ rows between "// BEGIN <name>" and "// END <name>"; paste each over the lines
! between the same markers in the test.
!   gfortran -o /tmp/result_tables_oracle tests/oracles/result_tables_oracle.f90 && /tmp/result_tables_oracle
program result_tables_oracle
  implicit none
  character(len=*), parameter :: h_recon = &
    ' YEAR      RECON      20LP    CRNS   CORES    CRSQ    CVRE    VRSQ    ' // &
    'VRE     VCE       RMSE       ACT        20LP     PREDINT   PRELO_05%   PREUP_95%   ' // &
    ' PREDLOW   PRELP_05%   PRELP_95%   LEVERAGE   EXTRAP'
  character(len=*), parameter :: h_recon2 = &
    ' YEAR      RECON      20LP    CRNS   CORES      ACTUAL     ACT20LP   ' // &
    'PRELO_05%   PREUP_95%   PRELP_05%   PRELP_95%'
  character(len=*), parameter :: h_boots = &
    ' YEAR       RECON     REC20LP   CRNS   CORES    CRSQ    CVRE    VRSQ    ' // &
    'VRE     VCE       RMSE       MED_REC   MEBLO_05%   MEBUP_95%   PRELO_05%   PREUP_95%     ' // &
    'MED20LP  MEB20L_05%  MEB20L_95%   PRELP_05%   PRELP_95%      ACTUAL     ACT20LP' // &
    '  CRSQMD  CRSQ05  CRSQ95  CVREMD  CVRE05  CVRE95' // &
    '  VRSQMD  VRSQ05  VRSQ95  VRRQMD  VRRQ05  VRRQ95' // &
    '   VREMD   VRE05   VRE95   VCEMD   VCE05   VCE95' // &
    '    RMSE_MED    RMSELO05    RMSEUP95   HAT_ACT    EXTRAP' // &
    '   HAT_MED   HATLO05   HATUP95   EXT_MED   EXTLO05   EXTUP95'
  character(len=*), parameter :: h_boots2 = &
    ' YEAR       RECON     REC20LP   CRNS   CORES     MED_REC   MEBLO_05%   MEBUP_95%   ' // &
    'PRELO_05%   ' // &
    'PREUP_95%     MED20LP  MEB20L_05%  MEB20L_95%   PRELP_05%   PRELP_95%      ACTUAL     ' // &
    'ACT20LP'
  real :: big(3) = [999.999, 1000.0, -10000.0]
  integer :: k

  write (*, '(a)') '// BEGIN decprt_cases'
  call decprt(34, 1923, 13)
  call decprt(32, 1923, 13)
  call decprt(33, -15, 7)
  call decprt(40, -10, 3)
  call decprt(40, 1930, 10)
  call decprt(40, 1930, 11)
  call decprt(40, 1935, 0)
  write (*, '(a)') '// END decprt_cases'

  write (*, '(a)') '// BEGIN table_cases'
  do k = 1, 3
    call table('wrrecon', 20, big(k), h_recon, 0, &
      '(i5,2f11.3,f7.1,f8.1,5f8.3,4f11.3,2f12.3,f11.3,2f12.3,2f10.4)', &
      '(i5,2f11.2,f7.1,f8.1,5f8.3,4f11.2,2f12.2,f11.2,2f12.2,2f10.4)', &
      '(i5,2f11.1,f7.1,f8.1,5f8.3,4f11.1,2f12.1,f11.1,2f12.1,2f10.4)')
  end do
  do k = 1, 3
    call table('wrrecon2', 10, big(k), h_recon2, 1, '(i5,2f11.3,f7.1,f8.1,7f12.3)', &
      '(i5,2f11.2,f7.1,f8.1,7f12.2)', '(i5,2f11.1,f7.1,f8.1,7f12.1)')
  end do
  do k = 1, 3
    call table('wrboots', 51, big(k), h_boots, 0, &
      '(i5,2F12.3,f7.1,f8.1,5f8.3,13f12.3,18f8.3,3f12.3,8f10.4)', &
      '(i5,2F12.2,f7.1,f8.1,5f8.3,13f12.2,18f8.3,3f12.2,8f10.4)', &
      '(i5,2F12.1,f7.1,f8.1,5f8.3,13f12.1,18f8.3,3f12.1,8f10.4)')
  end do
  do k = 1, 3
    call table('wrboots2', 16, big(k), h_boots2, 1, '(i5,2F12.3,f7.1,f8.1,12f12.3)', &
      '(i5,2F12.2,f7.1,f8.1,12f12.2)', '(i5,2F12.1,f7.1,f8.1,12f12.1)')
  end do
  write (*, '(a)') '// END table_cases'

  write (*, '(a)') '// BEGIN wrnest_lines'
  call nest_table()
  write (*, '(a)') '// END wrnest_lines'

  write (*, '(a)') '// BEGIN colwrt_lines'
  call column_table()
  write (*, '(a)') '// END colwrt_lines'

  write (*, '(a)') '// BEGIN name_cases'
  ! the example of the name layout, and its filtered back-transformed variant
  call nm(7, 13, '45.25', '-75.5', 'PDSI', 500, 10, 95, '1.0', 0, '1.0', 0, 0, 'recon.txt')
  call nm(7, 13, '45.25', '-75.5', 'PDSI', 500, 10, 95, '1.0', 1, '1.0', 0, 20, 'recon.txt')
  ! widths of the grid-point number
  call nm(10000, 13, '45.25', '-75.5', 'PDSI', 500, 10, 95, '1.0', 0, '1.0', 0, 0, 'recon.txt')
  call nm(99999, 1, '45.25', '-75.5', 'PDSI', 500, 10, 95, '1.0', 0, '1.0', 0, 0, 'boots.txt')
  call nm(100000, 13, '45.25', '-75.5', 'PDSI', 500, 10, 95, '1.0', 0, '1.0', 0, 0, 'recon.txt')
  ! 0.125-degree grid: halves of the last digit round to even
  call nm(12, 13, '0.125', '0.125', 'PDSI', 500, 10, 95, '1.0', 0, '1.0', 0, 0, 'recon.txt')
  call nm(13, 13, '45.125', '-100.375', 'PDSI', 500, 10, 95, '1.0', 0, '1.0', 0, 0, 'recon.txt')
  call nm(14, 13, '-33.875', '-70.625', 'PDSI', 500, 10, 95, '1.0', 0, '1.0', 0, 0, 'recon.txt')
  ! zero padding by the written text
  call nm(15, 13, '5.25', '7.5', 'PDSI', 500, 10, 95, '1.0', 0, '1.0', 0, 0, 'recon.txt')
  call nm(16, 13, '9.996', '9.996', 'PDSI', 500, 10, 95, '1.0', 0, '1.0', 0, 0, 'recon.txt')
  call nm(17, 13, '-9.994', '-99.996', 'PDSI', 500, 10, 95, '1.0', 0, '1.0', 0, 0, 'recon.txt')
  call nm(18, 13, '0.0', '0.0', 'PDSI', 500, 10, 95, '1.0', 0, '1.0', 0, 0, 'recon.txt')
  call nm(19, 13, '-0.5', '-0.004', 'PDSI', 500, 10, 95, '1.0', 0, '1.0', 0, 0, 'recon.txt')
  ! settings fields, month codes and DVAR as read
  call nm(20, 1, '45.25', '75.5', 'PDS ', 5, 5, -5, '0.5', 0, '1.0', 1, 3, 'recon.txt')
  call nm(21, 12, '45.25', '75.5', 'SCPD', 2500, 100, 5, '2.25', 0, '1.0', -1, -4, 'boots.txt')
  call nm(22, 13, '45.25', '75.5', 'PDSI', 99, 10, 90, '1.0', 0, '1.0', 2, 0, 'recon.txt')
  ! SCREEN -30 and -5 (correlation thresholds) beside 5; WGT 0
  call nm(26, 13, '45.25', '75.5', 'PDSI', 500, 10, -30, '0.0', 0, '1.0', 0, 0, 'recon.txt')
  call nm(27, 13, '45.25', '75.5', 'PDSI', 500, 10, -5, '1.0', 0, '1.0', 0, 0, 'boots.txt')
  call nm(28, 13, '45.25', '75.5', 'PDSI', 500, 10, 5, '1.0', 0, '1.0', 0, 0, 'boots.txt')
  ! "ipt" only with the switch on and the power 1.0
  call nm(23, 13, '45.25', '-75.5', 'PDSI', 500, 10, 95, '1.0', 1, '1.0', 1, -20, 'boots.txt')
  call nm(24, 13, '45.25', '-75.5', 'PDSI', 500, 10, 95, '1.0', 1, '0.5', 1, -20, 'recon.txt')
  call nm(25, 13, '45.25', '-75.5', 'PDSI', 500, 10, 95, '1.0', 0, '1.0', 1, -20, 'recon.txt')
  write (*, '(a)') '// END name_cases'

contains

  subroutine decprt(iu, iyr, n)
    integer, intent(in) :: iu, iyr, n
    real :: buf(6000)
    integer :: m, o, iy0, i, r, nr
    character(len=200) :: line
    buf = -99.99
    m = mod(abs(iyr), 10)
    if (iyr >= 0) then
      o = m
    else
      o = 10 - m
    end if
    iy0 = (iyr/10)*10
    if (iyr < 0) iy0 = iy0 - 10
    write (*, '(a,i0,a,i0,a,i0,a)') '{', iu, ', ', iyr, ', ', n, ', {'
    if (o + n >= 1) then
      do i = 1, n
        buf(o + i) = 0.25*real(i) - 1.0
      end do
      nr = (o + n + 9)/10
      do r = 1, nr
        if (iu == 32 .or. iu == 33) then
          write (line, '(i5,10f8.1)') iy0 + 10*(r - 1), buf(10*(r - 1) + 1:10*r)
        else
          write (line, '(i5,10f10.3)') iy0 + 10*(r - 1), buf(10*(r - 1) + 1:10*r)
        end if
        write (*, '(3a)') '  "', trim(line), '",'
      end do
    end if
    write (*, '(a)') '}},'
  end subroutine

  ! The table fixture: x(i,j) = (-1)**(i+j) * (137*j + 11*i) / 100 in single precision,
  ! then RECON = (big, -12.345, -99.99), CRNS = (12.5, 3.4999, -99.99) and
  ! CORES = (7.5, -0.6, 0.4).
  subroutine fixture(x, ncol, b)
    integer, intent(in) :: ncol
    real, intent(out) :: x(3, ncol)
    real, intent(in) :: b
    integer :: i, j
    do j = 1, ncol
      do i = 1, 3
        x(i, j) = real((-1)**(i + j)*(137*j + 11*i))/100.0
      end do
    end do
    x(:, 1) = [b, -12.345, -99.99]
    x(:, 3) = [12.5, 3.4999, -99.99]
    x(:, 4) = [7.5, -0.6, 0.4]
  end subroutine

  subroutine table(name, ncol, b, head, positive_only, f3, f2, f1)
    character(len=*), intent(in) :: name, head, f3, f2, f1
    integer, intent(in) :: ncol, positive_only
    real, intent(in) :: b
    real :: x(3, 51), amax
    integer :: i, j
    character(len=600) :: line
    character(len=80) :: fmt
    call fixture(x(:, 1:ncol), ncol, b)
    amax = -999999.0
    do i = 1, 3
      if (abs(x(i, 1)) > amax) amax = abs(x(i, 1))
    end do
    if (amax < 1000.0) then
      fmt = f3
    else if (amax < 10000.0) then
      fmt = f2
    else
      fmt = f1
    end if
    write (line, '(es16.8e2)') b
    write (*, '(5a,i0,a)') '{"', name, '", ', trim(adjustl(line)), 'f, ', ncol, ', {'
    write (*, '(3a)') '  "', head, '",'
    do i = 1, 3
      do j = 3, 4
        if (positive_only == 0 .or. x(i, j) > 0.0) x(i, j) = real(int(x(i, j) + 0.5))
      end do
      write (line, fmt) 1998 + i, x(i, 1:ncol)
      write (*, '(3a)') '  "', trim(line), '",'
    end do
    write (*, '(a)') '}},'
  end subroutine

  ! Nested table: 9 columns, two rows, ACT of the second row missing (-9.99).
  subroutine nest_table()
    real :: x(2, 9)
    integer :: i
    character(len=9006) :: buf
    x(1, :) = [123.4, 12.5, 30.49, 0.512, 0.431, 0.377, 0.25, 0.125, 118.6]
    x(2, :) = [-45.5, 3.5, -99.99, -0.1, 0.0, 1.0, -9.99, -9.99, -9.99]
    write (*, '(3a)') '  "', ' YEAR      RECON    CRNS   CORES    CRSQ    CVRE    VRSQ     RE      CE       ACT', '",'
    do i = 1, 2
      x(i, 2) = real(int(x(i, 2) + 0.5))
      x(i, 3) = real(int(x(i, 3) + 0.5))
      write (buf, '(i5,f11.0,2f8.1,5f8.3,f11.0)') 1700 + i, x(i, :)
      if (buf(73:83) == '     -9.990') buf(73:83) = '       .   '
      write (*, '(3a)') '  "', buf(1:9*9 + 12), '",'
    end do
  end subroutine

  ! Column-mode table: three series over four years, -9.99 where a series has no value.
  subroutine column_table()
    real :: x(4, 3)
    character(len=90) :: t(3)
    character(len=9006) :: buf
    integer :: i, l
    x(:, 1) = [0.998, 1.0125, -9.99, 1.5]
    x(:, 2) = [-9.99, 0.25, 0.3333, 2.0]
    x(:, 3) = [1.1, -9.99, -9.99, -0.004]
    t(1) = 'AZ001 first series'
    t(2) = 'AZ002 second series'
    t(3) = 'NM003 third series'
    do l = 1, 3
      write (*, '(3a)') '  "', t(l), '",'
    end do
    write (buf, '('' YEAR'',i7,999i8)') (l, l = 1, 3)
    write (*, '(3a)') '  "', trim(buf), '",'
    do i = 1, 4
      write (buf, '(i5,1000f8.3)') 1899 + i, x(i, :)
      do l = 1, 3
        if (buf(6 + 8*(l - 1):13 + 8*(l - 1)) == '  -9.990') buf(6 + 8*(l - 1):13 + 8*(l - 1)) = '    .   '
      end do
      write (*, '(3a)') '  "', buf(1:8*3 + 5), '",'
    end do
  end subroutine

  subroutine nm(igp, mon, clat, clon, dvar, idist, mins, iscr, cwgt, ipt, cpow, iar, ihplp, ending)
    integer, intent(in) :: igp, mon, idist, mins, iscr, ipt, iar, ihplp
    character(len=*), intent(in) :: clat, clon, dvar, cwgt, cpow, ending
    character(len=3), parameter :: codes(13) = ['JAN', 'FEB', 'MAR', 'APR', 'MAY', 'JUN', &
      'JUL', 'AUG', 'SEP', 'OCT', 'NOV', 'DEC', 'JJA']
    character(len=80) :: name
    character(len=5) :: cnum, la, cd
    character(len=6) :: lo
    character(len=3) :: cm
    character(len=2) :: cs, ns, ew
    character(len=3) :: cl
    character(len=4) :: cw, ar
    character(len=3) :: filt, ipts
    real :: lat, lon, wgt, pow
    read (clat, *) lat
    read (clon, *) lon
    read (cwgt, *) wgt
    read (cpow, *) pow
    if (igp > 99999) then
      name = 'GP#'
    else
      write (cnum, '(i5)') igp
      cnum = adjustl(cnum)
      write (la, '(f5.2)') abs(lat)
      call zeros(la)
      write (lo, '(f6.2)') abs(lon)
      call zeros(lo)
      ns = 'N_'
      if (lat < 0.0) ns = 'S_'
      ew = 'E_'
      if (lon < 0.0) ew = 'W_'
      write (cd, '(i5)') idist
      if (idist < 100) then
        cd(1:3) = '000'
      else if (idist < 1000) then
        cd(1:2) = '00'
      else if (idist < 10000) then
        cd(1:1) = '0'
      end if
      write (cm, '(i3)') mins
      if (mins < 10) then
        cm(1:2) = '00'
      else if (mins < 100) then
        cm(1:1) = '0'
      end if
      ! a negative SCREEN: its two digits, then 'cr_' in place of 'cl_'
      write (cs, '(i2)') abs(iscr)
      if (abs(iscr) < 10) cs(1:1) = '0'
      cl = 'cl_'
      if (iscr < 0) cl = 'cr_'
      write (cw, '(f4.2)') wgt
      ar = 'noAR'
      if (iar >= 1) ar = 'AR'
      filt = ''
      if (ihplp > 0) filt = '_hp'
      if (ihplp < 0) filt = '_lp'
      ipts = ''
      if (ipt /= 0 .and. pow == 1.0) ipts = 'ipt'
      name = 'GP#'//trim(cnum)//'_'//la//ns//lo//ew//codes(mon)//'_'//dvar//'_'//cd//'_'// &
             cm//'_'//cs//cl//cw//'wgt_'//trim(ar)//trim(filt)//'_'//trim(ipts)//ending
    end if
    write (*, '(a,i0,a,i0,7a,i0,a,i0,a,i0,3a,i0,3a,i0,a,i0,a,i0,3a)') '{', igp, ', ', mon, ', ', &
      clat, 'f, ', clon, 'f, "', dvar, '", ', idist, ', ', mins, ', ', iscr, ', ', cwgt, 'f, ', &
      ipt, ', ', cpow, 'f, ', iar, ', ', ihplp, ', ', merge(1, 0, ending == 'boots.txt'), ', "', &
      trim(name), '"},'
  end subroutine

  subroutine zeros(s)
    character(len=*), intent(inout) :: s
    integer :: k
    do k = 1, len(s)
      if (s(k:k) /= ' ') exit
      s(k:k) = '0'
    end do
  end subroutine

end program
