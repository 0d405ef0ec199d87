! Reference records of the nest statistics lines, printed by gfortran under the program's
! own formats. Each record is printed between '[' and ']' so trailing blanks show.
!   gfortran -o nest_stages_oracle nest_stages_oracle.f90 && ./nest_stages_oracle
program nest_stages_oracle
  implicit none
  character(len=300) :: rec
  character(len=8) :: t(5)
  character(len=10) :: tr
  real :: wnan, zero
  zero = 0.0
  wnan = zero / zero

  ! Order-0 model-statistics line (unit 18): 26 fields.
  write (rec, "(I6,F7.2,F8.2,2x,a3,i5,3i6,5i5,f7.3,f8.3,2f7.3,2f8.3,2f7.3,f8.3,2f7.3,2f8.3)") &
       17, 37.25, -105.75, 'JJA', 3, 1700, 1990, 245, 24, 12, 0, 0, 0, &
       -9.99, -9.99, -9.99, -9.99, -9.99, -9.99, 0.412, -9.99, -9.99, -9.99, -9.99, -9.99, -9.99
  print '(3a)', '[', trim(rec), ']'
  ! Order-0 statistics line (unit 25).
  write (rec, "(F6.2,F8.2,5f8.3)   ") 37.25, -105.75, -9.99, -9.99, -9.99, -9.99, -9.99
  print '(3a)', '[', trim(rec), ']'
  ! Order-0 summary line (console, unit 27): T78 moves left over the ORD field.
  write (rec, "(2I6,F7.2,F8.2,2x,a3,i5,3i6,5I5,T78,'--- NO VARIANCE CALIBRATED, NORD = 0 ---') ") &
       5, 17, 37.25, -105.75, 'JJA', 3, 1700, 1990, 245, 24, 7, 0, 0, 0
  print '(3a)', '[', trim(rec), ']'
  ! Order-0 bootstrap line (unit 59): NUM and the 26 fields.
  write (rec, "(2I6,F7.2,F8.2,2x,a3,i5,3i6,5i5,f7.3,f8.3,2f7.3,2f8.3,2f7.3,f8.3,2f7.3,2f8.3)   ") &
       5, 17, 37.25, -105.75, 'JJA', 3, 1700, 1990, 245, 24, 12, 0, 0, 0, &
       -9.99, -9.99, -9.99, -9.99, -9.99, -9.99, 0.412, -9.99, -9.99, -9.99, -9.99, -9.99, -9.99
  print '(3a)', '[', trim(rec), ']'
  ! Model-statistics line of an accepted nest (unit 18), a NaN among the white statistics.
  write (rec, "(I6,F7.2,F8.2,2x,a3,i5,3i6,5i5,f7.3,f8.3,2f7.3,2f8.3,2f7.3,f8.3,2f7.3,2f8.3,f10.3)") &
       17, 37.25, -105.75, 'JJA', 1, 1750, 1990, 245, 24, 12, 11, 3, 2, &
       0.512, 0.4871, wnan, -0.25, 0.2049, -150.2, 0.4125, &
       0.55, 0.5, 0.04, 0.1, -150.2, -0.5, 12.3456
  print '(3a)', '[', trim(rec), ']'
  ! The same on unit 59 for replicate 4.
  write (rec, "(I6,F7.2,F8.2,2x,a3,i5,3i6,5i5,f7.3,f8.3,2f7.3,2f8.3,2f7.3,f8.3,2f7.3,2f8.3,f10.3)") &
       4, 37.25, -105.75, 'JJA', 1, 1750, 1990, 245, 24, 12, 11, 3, 2, &
       0.512, 0.4871, wnan, -0.25, 0.2049, -150.2, 0.4125, &
       0.55, 0.5, 0.04, 0.1, -150.2, -0.5, 12.3456
  print '(3a)', '[', trim(rec), ']'
  ! Summary line (console, unit 27): VRE floored to -99.999, VCE -0.5 kept, NYV 30.
  write (rec, "(2I6,F7.2,F8.2,2x,a3,i5,3i6,5i5,f7.3,f8.3,i5,2f7.3,2f8.3,f10.3)") &
       5, 17, 37.25, -105.75, 'JJA', 1, 1750, 1990, 245, 24, 12, 11, 3, 2, &
       0.55, 0.5, 30, 0.04, 0.1, -99.999, -0.5, 12.3456
  print '(3a)', '[', trim(rec), ']'
  ! Statistics line (unit 25): CRSQ 0.55; CVRE -0.02, VRSQ 0.04 (30 years), VRE -150.2 coded
  ! NaN; VCE 0.123; RMSE 12.3456.
  write (t(1), '(f8.3)') 0.55
  t(2) = '     NaN'
  t(3) = '     NaN'
  t(4) = '     NaN'
  write (t(5), '(f8.3)') 0.123
  write (tr, '(f10.3)') 12.3456
  write (rec, "(F6.2,F8.2,5a8,a10)") 37.25, -105.75, t, tr
  print '(3a)', '[', trim(rec), ']'
  ! Second case: CRSQ not a number (kept), VRSQ 0.30 (30 years) significant, RMSE coded.
  write (t(1), '(f8.3)') wnan
  write (t(2), '(f8.3)') 0.25
  write (t(3), '(f8.3)') 0.30
  write (t(4), '(f8.3)') 0.2
  write (t(5), '(f8.3)') 0.1
  tr = '       NaN'
  write (rec, "(F6.2,F8.2,5a8,a10)") -41.5, 172.25, t, tr
  print '(3a)', '[', trim(rec), ']'
end program nest_stages_oracle
