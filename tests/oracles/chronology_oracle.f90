! Reference records of the decadal chronology writers, laid out by gfortran.
! For tests/datafiles/chronology_format_test.cpp: each case writes one series in the
! decadal index format (with and without the first/last-year line) or the decadal
! ring-width format, transcribed independently from the format description: lines of ten
! slots pre-set to 9990/0, the year's slot s = y - 10*floor(y/10) + 1, the id/year
! variants by year (-1000 or less borrows id columns), NINT(value*1000).
! Values are v(i) = 0.5 + 0.0371*i (single precision), counts i (or 0 for "all ones").
! Prints C++ table rows between "// BEGIN writer_cases" and "// END writer_cases".
!   gfortran -o /tmp/chronology_oracle tests/oracles/chronology_oracle.f90 && /tmp/chronology_oracle
program chronology_oracle
  implicit none
  write (*, '(a)') '// BEGIN writer_cases'
  call idx('AB1234', 1923, 13, 1, 0)
  call idx('AB1234', 1930, 10, 1, 0)
  call idx('AB1234', 1930, 10, 1, 1)
  call idx('AB1234', 1939, 2, 0, 0)
  call idx('AB1234', -5, 7, 1, 0)
  call idx('AB1234', -10, 10, 1, 0)
  call idx('AB1234', -1001, 3, 1, 0)
  call idx('AB1234', -1000, 11, 1, 1)
  call idx('AB1234', -10000, 12, 1, 0)
  call idx('AB1234', 0, 1, 1, 0)
  call rw('RW123456', 1925, 7)
  call rw('RW123456', 1930, 10)
  call rw('RW123456', -1003, 4)
  call rw('RW123456', -10005, 6)
  write (*, '(a)') '// END writer_cases'
contains
  integer function slot(y)
    integer, intent(in) :: y
    slot = y - 10*floor(real(y)/10.0) + 1
  end function

  real function val(i)
    integer, intent(in) :: i
    val = 0.5 + 0.0371*real(i)
  end function

  subroutine put(mode, first, n, cnt1, line)
    character(*), intent(in) :: mode, line
    integer, intent(in) :: first, n, cnt1
    write (*, '(a,a,a,i0,a,i0,a,i0,a,a,a)') '    {"', mode, '", ', first, ', ', n, ', ', cnt1, &
      ', "', line, '"},'
  end subroutine

  ! Index format; withcnt 0 writes count 0 in slot 1 (so every count becomes 1);
  ! cr 1 writes the year line first and no closing line.
  subroutine idx(id, first, n, withcnt, cr)
    character(*), intent(in) :: id
    integer, intent(in) :: first, n, withcnt, cr
    integer :: v(10), c(10), i, s, y, lasts
    character(len=100) :: line
    character(len=2) :: mode
    mode = 'iw'
    if (cr == 1) mode = 'cr'
    if (cr == 1) then
      if (first <= -1000 .or. first + n - 1 <= -1000) then
        write (line, '(a6,2i5)') id, first, first + n - 1
      else
        write (line, '(a6,2i4)') id, first, first + n - 1
      end if
      call put(mode, first, n, withcnt, trim(line))
    end if
    y = first
    s = slot(first)
    i = 1
    do
      v = 9990
      c = 0
      lasts = 0
      do while (s <= 10 .and. i <= n)
        v(s) = nint(val(i)*1000.)
        c(s) = i
        if (withcnt == 0) c(s) = 1
        lasts = s
        s = s + 1
        i = i + 1
      end do
      call idxline(id, y, v, c, line)
      call put(mode, first, n, withcnt, trim(line))
      y = y - slot(y) + 11
      s = 1
      if (i > n) exit
    end do
    if (cr == 0 .and. lasts == 10) then
      v = 9990
      c = 0
      call idxline(id, y, v, c, line)
      call put(mode, first, n, withcnt, trim(line))
    end if
  end subroutine

  subroutine idxline(id, y, v, c, line)
    character(*), intent(in) :: id
    integer, intent(in) :: y, v(10), c(10)
    character(len=100), intent(out) :: line
    integer :: j
    line = ' '
    if (y > -1000) then
      write (line, '(a6,i4,10(i4,i3),2x,a)') id, y, (v(j), c(j), j=1,10), 'TAG'
    else if (y <= -1001 .and. y >= -9999) then
      write (line, '(a5,i5,10(i4,i3),2x,a)') id, y, (v(j), c(j), j=1,10), 'TAG'
    else
      write (line, '(a4,i6,10(i4,i3),2x,a)') id, y, (v(j), c(j), j=1,10), 'TAG'
    end if
  end subroutine

  ! Ring-width format in thousandths, ended by -9999.
  subroutine rw(id, first, n)
    character(*), intent(in) :: id
    integer, intent(in) :: first, n
    integer :: v(11), m, cap, i, y
    character(len=100) :: line
    y = first
    cap = 11 - slot(first)
    i = 1
    do
      m = 0
      do while (m < cap .and. i <= n)
        m = m + 1
        v(m) = nint(val(i)*1000.)
        if (v(m) == 999) v(m) = 1000
        i = i + 1
      end do
      if (i > n .and. m < cap) then
        m = m + 1
        v(m) = -9999
        call rwline(id, y, v, m, line)
        call put('mw', first, n, 1, trim(line))
        exit
      end if
      call rwline(id, y, v, m, line)
      call put('mw', first, n, 1, trim(line))
      y = y - slot(y) + 11
      cap = 10
      if (i > n) then
        v(1) = -9999
        call rwline(id, y, v, 1, line)
        call put('mw', first, n, 1, trim(line))
        exit
      end if
    end do
  end subroutine

  subroutine rwline(id, y, v, m, line)
    character(*), intent(in) :: id
    integer, intent(in) :: y, v(11), m
    character(len=100), intent(out) :: line
    integer :: j
    line = ' '
    if (y > -1000) then
      if (m == 10) then
        write (line, '(a8,i4,10i6,t75,a)') id, y, (v(j), j=1,m), 'TAG'
      else
        write (line, '(a8,i4,10i6)') id, y, (v(j), j=1,m)
      end if
    else if (y <= -1001 .and. y >= -9999) then
      if (m == 10) then
        write (line, '(a7,i5,10i6,t75,a)') id, y, (v(j), j=1,m), 'TAG'
      else
        write (line, '(a7,i5,10i6)') id, y, (v(j), j=1,m)
      end if
    else
      if (m == 10) then
        write (line, '(a6,i6,10i6,t75,a)') id, y, (v(j), j=1,m), 'TAG'
      else
        write (line, '(a6,i6,10i6)') id, y, (v(j), j=1,m)
      end if
    end if
  end subroutine
end program
