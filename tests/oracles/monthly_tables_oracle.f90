! Records of the monthly tables for tests/driver/monthly_tables_test.cpp, as gfortran writes
! them: grid point 7 at 41.25S 172.50E, DVAR "PDSI", label "NZ0001"; January filled
! 1900-1903, February 1902-1904 (so February moves down two rows), other months missing.
! Build and run: gfortran monthly_tables_oracle.f90 -o mto && ./mto
program monthly_tables_oracle
  implicit none
  real :: rec(5, 12), ncr(5, 12), summ(12)
  real :: lat, lon
  integer :: r, ig
  character(len=13) :: label
  lat = -41.25
  lon = 172.5
  ig = 7
  label = 'NZ0001'
  rec = -99.99
  ncr = -99.9
  rec(1:4, 1) = (/ 1.5, 2.25, -0.125, 3.0 /)
  rec(3:5, 2) = (/ 10.0, 11.0, 12.0 /)
  ncr(1:4, 1) = (/ 3.0, 3.0, 4.0, 4.0 /)
  ncr(3:5, 2) = (/ 2.0, 2.0, 5.0 /)
  summ = -9.99
  summ(1) = 0.456
  summ(2) = 0.3125
  summ(12) = -0.0004
  ! summary record (unit 19)
  write (*, '(F6.2,F8.2,12f8.3)') lat, lon, summ
  ! block headers (units 50 and 51)
  write (*, '(a4,'' GRID POINT #'',i5,''  --  LAT '',f5.2,a1,2x,''LON '',f6.2,a1,' // &
         '''  --  '',''RECONS'',''  --'',2i6,2x,''--  '',''-99.990'','' MISSING VALUE FLAG'')') &
         'PDSI', ig, abs(lat), 'S', abs(lon), 'E', 1900, 1904
  write (*, '(a4,'' GRID POINT #'',i5,''  --  LAT '',f5.2,a1,2x,''LON '',f6.2,a1,' // &
         '''  --  '',''NCRNS'',''  --'',2i6,2x,''--  '',''-99.9'','' MISSING VALUE FLAG'')') &
         'PDSI', ig, abs(lat), 'S', abs(lon), 'E', 1900, 1904
  ! year records of RECONS, then of NCRNS
  do r = 1, 5
    write (*, '(a13,i5,12f8.3)') label, 1899 + r, rec(r, :)
  end do
  do r = 1, 5
    write (*, '(a13,i5,12f8.1)') label, 1899 + r, ncr(r, :)
  end do
  ! a block with nothing filled (SAVE 0)
  write (*, '(a4,'' GRID POINT #'',i5,''  --  LAT '',f5.2,a1,2x,''LON '',f6.2,a1,' // &
         '''  --  '',''RMS'',''  --'',2i6,2x,''--  '',''-99.990'','' MISSING VALUE FLAG'')') &
         'PDSI', ig, abs(lat), 'S', abs(lon), 'E', 9999, -9999
end program monthly_tables_oracle
