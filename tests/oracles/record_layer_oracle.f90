! Reference records for the formatted record layer, produced by gfortran itself.
!
! Run from the repository root:
!   gfortran -J /tmp -o /tmp/record_layer_oracle tests/oracles/record_layer_oracle.f90
!   (cd /tmp && ./record_layer_oracle) > /tmp/record_layer_rows.txt
!
! The program prints C++ table rows in three sections, each between the lines
! "// BEGIN <table>" and "// END <table>"; tests/datafiles/record_layer_test.cpp holds
! the same rows between the same markers (paste them over the old ones).
!
!   write_cases : {name, format, items, records}: the exact bytes gfortran writes to a
!                 sequential file for the items under the format, records joined by '\n'
!                 (the final line end dropped; a record ended by "$" has none).
!   iwrite_cases: {name, format, items, length, value}: an internal write into a
!                 CHARACTER*length variable.
!   read_cases  : {name, file content, format, expected targets, outcome, assigned, cont}:
!                 the file holds the content byte for byte; targets start as sentinels
!                 (integer -77777, REAL*4 -7777.0, REAL*8 -7777.0, characters '#'), so a
!                 target left at its sentinel was not assigned. "assigned" is the number of
!                 targets assigned when they form a leading run, else -1. A row with cont
!                 true reads on from the file the row before left open.
!
! Single-precision items and targets are REAL*4, double ones REAL*8, integers default
! INTEGER. Every value is printed with enough digits to give back the same binary value.
module rlo
  implicit none
  integer, parameter :: uo = 20, ui = 21
  character(len=*), parameter :: tmpname = 'record_layer_oracle.tmp'
  integer, parameter :: sent_i = -77777
  real(4), parameter :: sent_f = -7777.0
  real(8), parameter :: sent_d = -7777.0d0

  ! items of a write, in arrays by type; citems is the same list as C++ expressions
  integer :: ki(200), ni
  real(4) :: kf(200)
  integer :: nf
  real(8) :: kd(200)
  integer :: nd
  character(len=200) :: ka(200)
  integer :: la(200), na
  character(len=20000) :: citems
  integer :: lc

  ! targets of a read
  integer :: ti(100)
  real(4) :: tf(100)
  real(8) :: td(100)
  character(len=120) :: tc(100)

contains

  ! C++ string literal of s: quotes, backslashes and control or non-ASCII bytes escaped.
  function cstr(s) result(r)
    character(len=*), intent(in) :: s
    character(len=:), allocatable :: r
    integer :: k, c
    character(len=4) :: oct
    r = '"'
    do k = 1, len(s)
      c = iachar(s(k:k))
      if (s(k:k) == '"' .or. s(k:k) == '\') then
        r = r // '\' // s(k:k)
      else if (c == 10) then
        r = r // '\n'
      else if (c < 32 .or. c > 126) then
        write (oct, '(a1,o3.3)') '\', c
        r = r // oct
      else
        r = r // s(k:k)
      end if
    end do
    r = r // '"'
  end function cstr

  function cint(v) result(r)
    integer, intent(in) :: v
    character(len=:), allocatable :: r
    character(len=24) :: b
    write (b, '(i0)') v
    r = trim(b)
  end function cint

  function cflt(v) result(r)
    real(4), intent(in) :: v
    character(len=:), allocatable :: r
    character(len=40) :: b
    if (v /= v) then
      r = 'kNaNf'
    else if (v > huge(v)) then
      r = 'kInff'
    else if (v < -huge(v)) then
      r = '-kInff'
    else
      write (b, '(es17.9e2)') v
      r = trim(adjustl(b)) // 'f'
    end if
  end function cflt

  function cdbl(v) result(r)
    real(8), intent(in) :: v
    character(len=:), allocatable :: r
    character(len=40) :: b
    if (v /= v) then
      r = 'kNaN'
    else if (v > huge(v)) then
      r = 'kInf'
    else if (v < -huge(v)) then
      r = '-kInf'
    else
      write (b, '(es26.17e3)') v
      r = trim(adjustl(b))
    end if
  end function cdbl

  subroutine addc(t)
    character(len=*), intent(in) :: t
    if (lc > 0) then
      citems(lc + 1:lc + 2) = ', '
      lc = lc + 2
    end if
    citems(lc + 1:lc + len(t)) = t
    lc = lc + len(t)
  end subroutine addc

  subroutine clear()
    ni = 0; nf = 0; nd = 0; na = 0; lc = 0
  end subroutine clear

  subroutine ai(v)
    integer, intent(in) :: v
    ni = ni + 1; ki(ni) = v
    call addc(cint(v))
  end subroutine ai

  subroutine af(v)
    real(4), intent(in) :: v
    nf = nf + 1; kf(nf) = v
    call addc(cflt(v))
  end subroutine af

  subroutine ad(v)
    real(8), intent(in) :: v
    nd = nd + 1; kd(nd) = v
    call addc(cdbl(v))
  end subroutine ad

  subroutine aa(v)
    character(len=*), intent(in) :: v
    na = na + 1; ka(na) = v; la(na) = len(v)
    call addc(cstr(v))
  end subroutine aa

  ! Starts a write case: a fresh sequential formatted file on unit uo.
  subroutine wbegin()
    open (uo, file=tmpname, status='replace', form='formatted', action='write')
  end subroutine wbegin

  ! The whole file as one string.
  function slurp() result(s)
    character(len=:), allocatable :: s
    integer :: n
    open (uo, file=tmpname, access='stream', form='unformatted', action='read', status='old')
    inquire (uo, size=n)
    allocate (character(len=n) :: s)
    if (n > 0) read (uo) s
    close (uo)
  end function slurp

  ! Ends a write case and prints its row.
  subroutine wend(name, fmt)
    character(len=*), intent(in) :: name, fmt
    character(len=:), allocatable :: s
    close (uo)
    s = slurp()
    if (len(s) > 0) then
      if (s(len(s):len(s)) == achar(10)) s = s(1:len(s) - 1)
    end if
    write (*, '(a)') '    {' // cstr(name) // ', ' // cstr(trim(fmt)) // ', rl::out_items(' // &
      citems(1:lc) // '), ' // cstr(s) // '},'
  end subroutine wend

  ! Prints the row of an internal write into buf.
  subroutine iwend(name, fmt, buf)
    character(len=*), intent(in) :: name, fmt, buf
    write (*, '(a)') '    {' // cstr(name) // ', ' // cstr(trim(fmt)) // ', rl::out_items(' // &
      citems(1:lc) // '), ' // cint(len(buf)) // ', ' // cstr(buf) // '},'
  end subroutine iwend

  ! One-value write cases.
  subroutine w1f(name, fmt, v)
    character(len=*), intent(in) :: name, fmt
    real(4), intent(in) :: v
    call clear(); call af(v); call wbegin()
    write (uo, fmt) kf(1)
    call wend(name, fmt)
  end subroutine w1f

  subroutine w1d(name, fmt, v)
    character(len=*), intent(in) :: name, fmt
    real(8), intent(in) :: v
    call clear(); call ad(v); call wbegin()
    write (uo, fmt) kd(1)
    call wend(name, fmt)
  end subroutine w1d

  subroutine w1i(name, fmt, v)
    character(len=*), intent(in) :: name, fmt
    integer, intent(in) :: v
    call clear(); call ai(v); call wbegin()
    write (uo, fmt) ki(1)
    call wend(name, fmt)
  end subroutine w1i

  subroutine w1a(name, fmt, v)
    character(len=*), intent(in) :: name, fmt, v
    call clear(); call aa(v); call wbegin()
    write (uo, fmt) ka(1)(1:la(1))
    call wend(name, fmt)
  end subroutine w1a

  ! A write with no items.
  subroutine w0(name, fmt)
    character(len=*), intent(in) :: name, fmt
    call clear(); call wbegin()
    write (uo, fmt)
    call wend(name, fmt)
  end subroutine w0

  ! Starts a read case: the file holds content byte for byte, targets are sentinels.
  subroutine rbegin(content)
    character(len=*), intent(in) :: content
    logical :: op
    inquire (ui, opened=op)
    if (op) close (ui)
    open (ui, file=tmpname, status='replace', access='stream', form='unformatted', action='write')
    if (len(content) > 0) write (ui) content
    close (ui)
    open (ui, file=tmpname, status='old', form='formatted', action='read')
    call rreset()
  end subroutine rbegin

  subroutine rreset()
    ti = sent_i; tf = sent_f; td = sent_d; tc = repeat('#', len(tc))
  end subroutine rreset

  ! Prints the row of a read case. targets lists the targets in order: i (integer), f (REAL*4),
  ! d (REAL*8), cN (CHARACTER*N), taken from ti, tf, td, tc in turn.
  subroutine rend(name, content, fmt, targets, ios, msg, cont)
    character(len=*), intent(in) :: name, content, fmt, targets, msg
    integer, intent(in) :: ios
    logical, intent(in) :: cont
    character(len=20000) :: vals
    character(len=100) :: mask
    character(len=:), allocatable :: t, st
    integer :: p, nv, jn, jf, jd, jc, clen, nm, q, assigned
    logical :: set
    vals = ''; nv = 0; p = 1; jn = 0; jf = 0; jd = 0; jc = 0; nm = 0
    do while (p <= len_trim(targets))
      select case (targets(p:p))
      case ('i')
        jn = jn + 1; t = cint(ti(jn)); set = ti(jn) /= sent_i; p = p + 1
      case ('f')
        jf = jf + 1; t = cflt(tf(jf)); set = tf(jf) /= sent_f; p = p + 1
      case ('d')
        jd = jd + 1; t = cdbl(td(jd)); set = td(jd) /= sent_d; p = p + 1
      case ('c')
        q = p + 1
        do while (q <= len_trim(targets))
          if (index('0123456789', targets(q:q)) == 0) exit
          q = q + 1
        end do
        read (targets(p + 1:q - 1), *) clen
        jc = jc + 1
        t = cstr(tc(jc)(1:clen)); set = tc(jc)(1:clen) /= repeat('#', clen); p = q
      case default
        stop 'bad target list'
      end select
      if (nv > 0) vals = trim(vals) // ', '
      vals = trim(vals) // t
      nv = nv + 1
      nm = nm + 1
      mask(nm:nm) = merge('Y', 'N', set)
    end do
    ! assigned: length of the leading run of assigned targets, when nothing follows it
    assigned = verify(mask(1:nm), 'Y') - 1
    if (assigned < 0) assigned = nm
    if (index(mask(assigned + 1:nm), 'Y') > 0) assigned = -1
    if (ios == 0) then
      st = 'rs::ok'
    else if (ios < 0) then
      st = 'rs::end_of_file'
    else
      st = 'rs::error'
    end if
    write (*, '(a)') '    {' // cstr(name) // ', ' // cstr(content) // ', ' // cstr(trim(fmt)) // &
      ', {' // trim(vals) // '}, ' // st // ', ' // cint(assigned) // ', ' // &
      trim(merge('true ', 'false', cont)) // '},' // &
      trim(merge('  // ' // msg(1:120), repeat(' ', 125), ios /= 0))
  end subroutine rend

end module rlo

program record_layer_oracle
  use rlo
  implicit none
  character(len=400) :: f
  character(len=200) :: msg
  character(len=:), allocatable :: c, lng
  character(len=1) :: nl
  character(len=10) :: c10
  character(len=4) :: c4
  character(len=8) :: c8
  character(len=30) :: c30
  integer :: k, j, ios
  real(4) :: nanf, inff
  real(8) :: nand, infd

  nl = achar(10)
  nanf = 0.0; nanf = nanf / nanf
  inff = huge(inff); inff = inff * 2.0
  nand = 0.0d0; nand = nand / nand
  infd = huge(infd); infd = infd * 2.0d0

  ! ---------------------------------------------------------------------------------
  write (*, '(a)') '// BEGIN write_cases'

  ! termination: output stops at the first data descriptor with no item left
  f = '(18x,2i5,1x,6(f9.3,a))'
  call clear(); call ai(101); call ai(1990)
  call af(0.512); call aa('*'); call af(-0.25); call aa(' '); call af(12.5); call aa('**')
  call af(3.0); call aa('')
  call wbegin(); write (uo, f) ki(1), ki(2), (kf(k), ka(k)(1:la(k)), k=1, 4)
  call wend('termination in a repeated group', f)
  call w1i('literal after the last item', "(i3,' units')", 7)
  f = "(i3,' a',i3,' b')"
  call w1i('literal before the unused descriptor', f, 7)
  f = "(' YEAR',i7,999i8)"
  call clear(); call ai(1); call ai(2); call ai(3)
  call wbegin(); write (uo, f) (ki(k), k=1, ni); call wend('large repeat count', f)

  ! reversion to the last outermost group
  f = "(/1x,'Grid point: ',i5,3x,'First NestMask: ',30i2/(37x,30i2))"
  do j = 1, 3
    call clear(); call ai(4711)
    do k = 1, merge(30, merge(31, 61, j == 2), j == 1)
      call ai(mod(k, 3) / 2 + mod(k, 2))
    end do
    call wbegin(); write (uo, f) (ki(k), k=1, ni)
    call wend('nest mask with ' // cint(ni) // ' values', f)
  end do
  f = '(1x,i4,12f7.2)'
  call clear()
  call ai(1901)
  do k = 1, 12
    call af(real(k * 137 - 800) / 100.0)
  end do
  call ai(1902)
  do k = 1, 12
    call af(real(k * 311 - 2000) / 100.0)
  end do
  call wbegin(); write (uo, f) (ki(j), (kf((j - 1) * 12 + k), k=1, 12), j=1, 2)
  call wend('climate line with 26 values', f)
  f = "((7x,'/',6(i5,1x,i5,' /')))"
  call clear()
  do k = 1, 14
    call ai(1600 + 10 * k)
  end do
  call wbegin(); write (uo, f) (ki(k), k=1, ni); call wend('reversion to a nested group', f)
  f = '(i2,2(1x,i1))'
  call clear()
  do k = 1, 7
    call ai(k)
  end do
  call wbegin(); write (uo, f) (ki(k), k=1, ni); call wend('reverted group keeps its repeat', f)

  ! T and X: moving left overwrites, trailing skips write nothing
  call w1a('T96 after a short text', "(a,T96,'!climate field read format')", '(1x,i4,12f7.2)')
  lng = ''
  do k = 1, 10
    lng = lng // 'ABCDEFGHI' // achar(iachar('0') + mod(k, 10))
  end do
  call w1a('T96 over a long text', "(a,T96,'!climate field read format')", lng)
  call w1a('T96 over a long text, short literal', "(a,T96,'!c')", lng)
  f = '(2(2x,i8),t23,a)'
  call clear(); call ai(12); call ai(-345); call aa('TREE.CRN')
  call wbegin(); write (uo, f) ki(1), ki(2), ka(1)(1:la(1))
  call wend('T right after a group', f)
  f = "(t2,'[ 1] TREE-RING SEARCH RADIUS',t35,i5,t48,a)"
  call clear(); call ai(500); call aa('(km)')
  call wbegin(); write (uo, f) ki(1), ka(1)(1:la(1))
  call wend('menu line', f)
  call w1a('T left over text', "(a,t3,'XY')", 'abcdef')
  call w1a('T left then X', "(a,t2,1x,'Z')", 'abcd')
  call w0('T left before the end', "(t10,'A',t5,'B')")
  call w0('T right, then left to column 1', "(t20,'E',t1,'S')")
  call w1i('trailing X', '(i2,5x)', 1)
  call w1a('trailing T', '(a,t20)', 'ab')
  call w1a('leading X', '(5x,a)', 'ab')
  f = "(I6,F7.2,F8.2,2x,a3,i5,3i6,5i5,T93,'---  NO TREE RINGS PASSED SCREENING, '," // &
    "'SEARCH RADIUS INCREASED BY 500 KM  ---')"
  call clear(); call ai(17); call af(35.25); call af(-110.75); call aa('JUL'); call ai(1)
  do k = 1, 8
    call ai(1900 + k)
  end do
  call wbegin(); write (uo, f) ki(1), kf(1), kf(2), ka(1)(1:la(1)), (ki(k), k=2, 10)
  call wend('literals after T past the items', f)

  ! F output
  call w1f('tie below, float', '(f5.2)', 0.125)
  call w1d('tie below, double', '(f5.2)', 0.125d0)
  call w1f('tie to even 2', '(f3.0)', 2.5)
  call w1f('tie to even 4', '(f3.0)', 3.5)
  call w1f('tie 0.0625', '(f6.3)', 0.0625)
  call w1f('tie 0.375', '(f5.2)', 0.375)
  call w1f('0.15 float', '(f4.1)', 0.15)
  call w1d('0.15 double', '(f4.1)', 0.15d0)
  call w1f('2.675 float is below the tie', '(f5.2)', 2.675)
  call w1d('1.005 double is below the tie', '(f5.2)', 1.005d0)
  call w1f('0.35 float is below the tie', '(f4.1)', 0.35)
  call w1f('0.45 float is above the tie', '(f4.1)', 0.45)
  call w1f('0.1 float', '(f12.9)', 0.1)
  call w1d('0.1 double', '(f12.9)', 0.1d0)
  call w1f('16777217 float', '(f12.1)', 16777217.0)
  call w1d('16777217 double', '(f12.1)', 16777217.0d0)
  call w1f('123456.789 float', '(f12.3)', 123456.789)
  call w1f('minus zero after rounding', '(f6.2)', -0.001)
  call w1f('minus zero, no room for the zero', '(f4.2)', -0.001)
  call w1f('negative zero', '(f8.3)', -0.0)
  call w1f('zero', '(f8.3)', 0.0)
  call w1f('0.5 in f3.2', '(f3.2)', 0.5)
  call w1f('0.5 in f4.2', '(f4.2)', 0.5)
  call w1f('-0.5 in f3.2', '(f3.2)', -0.5)
  call w1f('-0.5 in f4.2', '(f4.2)', -0.5)
  call w1f('-0.5 in f5.2', '(f5.2)', -0.5)
  call w1f('0.05 in f4.2', '(f4.2)', 0.05)
  call w1d('f11.0', '(f11.0)', 123456789.0d0)
  call w1f('f11.0 small negative', '(f11.0)', -0.4)
  call w1f('f7.0 12.5', '(f7.0)', 12.5)
  call w1f('f7.0 13.5', '(f7.0)', 13.5)
  call w1f('f7.0 -12.5', '(f7.0)', -12.5)
  call w1f('f3.0 zero', '(f3.0)', 0.0)
  call w1f('f2.0 0.4', '(f2.0)', 0.4)
  call w1f('f1.0 zero', '(f1.0)', 0.0)
  call w1f('missing code', '(f8.3)', -9.99)
  call w1f('missing code 99.99', '(f10.2)', -99.99)
  call w1f('too wide', '(f8.3)', 1.0e6)
  call w1d('too wide after rounding', '(f8.3)', 99999.9999d0)
  call w1d('fits after rounding', '(f8.3)', -999.9994d0)
  call w1f('rounds up a digit', '(f6.4)', 0.99996)
  call w1f('rounds up, no room', '(f5.4)', 0.99996)
  call w1f('large float', '(f10.2)', 1.0e9)
  call w1d('f20.15 double', '(f20.15)', 0.1d0)
  call w1f('NaN f8.3', '(f8.3)', nanf)
  call w1f('Inf f8.3', '(f8.3)', inff)
  call w1f('-Inf f8.3', '(f8.3)', -inff)
  call w1f('-Inf f9.3', '(f9.3)', -inff)
  call w1f('Inf f3.0', '(f3.0)', inff)
  call w1f('Inf f2.0', '(f2.0)', inff)
  call w1f('-Inf f4.0', '(f4.0)', -inff)
  call w1f('-Inf f3.0', '(f3.0)', -inff)
  call w1f('NaN f3.1', '(f3.1)', nanf)
  call w1f('NaN f2.0', '(f2.0)', nanf)
  call w1d('NaN double f8.3', '(f8.3)', nand)
  call w1d('Inf double f10.2', '(f10.2)', infd)

  ! E output
  call w1f('e14.7 zero', '(e14.7)', 0.0)
  call w1f('e14.7 one', '(e14.7)', 1.0)
  call w1f('e14.7 tiny negative', '(e14.7)', -1.5e-20)
  call w1f('e14.7 large', '(e14.7)', 3.0e25)
  call w1d('e14.7 three-digit exponent', '(e14.7)', 1.0d100)
  call w1d('e14.7 negative three-digit exponent', '(e14.7)', -1.0d-100)
  call w1d('e14.7 rounds to next decade', '(e14.7)', 9.99999999d0)
  call w1d('e14.7 0.1 double', '(e14.7)', 0.1d0)
  call w1f('e14.7 0.1 float', '(e14.7)', 0.1)
  call w1f('e9.2', '(e9.2)', 123.456)
  call w1f('e8.2 negative', '(e8.2)', -123.456)
  call w1f('e7.2 too narrow', '(e7.2)', -123.456)
  call w1f('e14.7 NaN', '(e14.7)', nanf)
  call w1f('e14.7 Inf', '(e14.7)', inff)
  f = "(/1x,'in trimmed clo > chi. see? ',2e14.7)"
  call clear(); call af(2.5); call af(-0.0001)
  call wbegin(); write (uo, f) kf(1), kf(2); call wend('two E fields', f)

  ! I output
  call w1i('i3 -5', '(i3)', -5)
  call w1i('i3 -99', '(i3)', -99)
  call w1i('i3 -100', '(i3)', -100)
  call w1i('i3 999', '(i3)', 999)
  call w1i('i4 12345', '(i4)', 12345)
  call w1i('i2 -10', '(i2)', -10)
  call w1i('i1 zero', '(i1)', 0)
  call w1i('i1 -1', '(i1)', -1)
  call w1i('i5 zero', '(i5)', 0)
  call w1i('i8 large negative', '(i8)', -2147483647)

  ! A output
  call w1a('a without width', '(a)', 'hello world')
  call w1a('a with an empty value', '(a)', '')
  call w1a('a4 longer value', '(a4)', 'ABCDEF')
  call w1a('a4 shorter value', '(a4)', 'AB')
  call w1a('a25', '(1x,a25,1x)', 'CHAPROT')
  call w1a('a1 of a longer value', '(a1)', 'XYZ')
  f = '(1x,24a1)'
  call clear()
  c = 'JFMAMJJASONDjfmamjjasond'
  do k = 1, 24
    call aa(c(k:k))
  end do
  call wbegin(); write (uo, f) (ka(k)(1:1), k=1, 24); call wend('24 a1', f)
  f = '(1x,a,5x,a,2x,6i6)'
  call clear(); call aa('PK001'); call aa('CHAPROT'); do k = 1, 6; call ai(k * 111); end do
  call wbegin(); write (uo, f) ka(1)(1:la(1)), ka(2)(1:la(2)), (ki(k), k=1, 6)
  call wend('a, a and integers', f)

  ! $: the record has no end
  call w0('prompt', "(1x,'Scan headers against the chronologies? y/<n>',t50,'==> ',$)")
  call w0('prompt after an empty record', &
          "(/1x,'Create tree-ring chronology headers now? y/<n>',t50,'==> ',$)")
  call w0('prompt at column 35', "(1x,'           Enter the minutes ',t35,'==> ',$)")

  ! / and empty records
  call w1a('leading slash', '(/1x,a)', 'hello')
  call w0('line of =', "(/1x,99('='))")
  call w0('line of = and a trailing slash', "(/1x,99('=')/)")
  call w0('slashes around a literal', "(/'   ==> NO TREE RINGS PASSED SCREENING, SO ENLARGE " // &
          "SEARCH RADIUS BY 500 KM AND TRY AGAIN!'/)")
  call w0('one blank', "(' ')")
  call w0('two slashes only', '(//)')
  call w1i('slash after the last item', "(1x,'Grid point: ',i5/)", 7)
  f = "(/10x,'*** ERROR READING TREE-RING DATA ***'//1x,'SERIES # ',I3,2x,'LINE # ',i3,2x,a)"
  call clear(); call ai(3); call ai(12); call aa('PK001 1900   123   456')
  call wbegin(); write (uo, f) ki(1), ki(2), ka(1)(1:la(1)); call wend('double slash', f)

  ! literals, blanks, case, text after the closing parenthesis
  call w0('doubled apostrophe', "(1x,'It''s a ''test''')")
  call clear(); call ai(42); call af(-3.25)
  f = '( 1X, I3 , F5.1 )'
  call wbegin(); write (uo, f) ki(1), kf(1); call wend('blanks and upper case', f)
  f = '(a,f9.3,f10.1,i8,F8.2,F9.2,4X,a,4x,a))'
  call clear(); call aa('PK001'); call af(1.5); call af(-2.25); call ai(30); call af(0.125)
  call af(-7.5); call aa('yes'); call aa('no')
  call wbegin()
  write (uo, f) ka(1)(1:la(1)), kf(1), kf(2), ki(1), kf(3), kf(4), ka(2)(1:la(2)), ka(3)(1:la(3))
  call wend('text after the closing parenthesis', f)
  f = '(i5,1000f8.3)'
  call clear(); call ai(1950); call af(0.5); call af(-9.99); call af(1.0 / 3.0)
  call wbegin(); write (uo, f) ki(1), (kf(k), k=1, 3); call wend('year and values', f)

  ! formats built by internal writes
  f = "('(',i2,'f',i1,'.0)')"
  call clear(); call ai(12); call ai(5)
  call wbegin(); write (uo, f) ki(1), ki(2); call wend('format of F fields', f)
  f = "('(',i2,'i',i1,')  ')"
  call clear(); call ai(10); call ai(6)
  call wbegin(); write (uo, f) ki(1), ki(2); call wend('format of I fields', f)
  call w1i('internal i4 overflow', '(i4)', 12345)

  write (*, '(a)') '// END write_cases'

  ! ---------------------------------------------------------------------------------
  write (*, '(a)') '// BEGIN iwrite_cases'
  f = "('(',i2,'f',i1,'.0)')"
  call clear(); call ai(12); call ai(5)
  write (c10, f) ki(1), ki(2); call iwend('format into character*10', f, c10)
  call clear(); call ai(12345)
  write (c4, '(i4)') ki(1); call iwend('overflow into character*4', '(i4)', c4)
  call clear(); call af(1.5)
  write (c8, '(f8.3)') kf(1); call iwend('f8.3 into character*8', '(f8.3)', c8)
  call clear(); call aa('abc'); call ai(7)
  write (c30, '(a,t10,i3)') ka(1)(1:la(1)), ki(1)
  call iwend('padded to character*30', '(a,t10,i3)', c30)
  write (*, '(a)') '// END iwrite_cases'

  ! ---------------------------------------------------------------------------------
  write (*, '(a)') '// BEGIN read_cases'

  ! header-like lines
  f = '(21x,i5,2x,i4,1x,f4.0,f3.0,2x,f4.0,f3.0)'
  c = 'PK    CHP1JU   JUEX   1640  1993   36 20    74 02   CHAPROT' // nl
  call rbegin(c); read (ui, f, iostat=ios, iomsg=msg) ti(1), ti(2), tf(1:4)
  call rend('header line', c, f, 'iiffff', ios, msg, .false.)
  c = 'PK    CHP1JU   JUEX   1640  19' // nl
  call rbegin(c); read (ui, f, iostat=ios, iomsg=msg) ti(1), ti(2), tf(1:4)
  call rend('short header line', c, f, 'iiffff', ios, msg, .false.)
  c = nl
  call rbegin(c); msg = ''; read (ui, f, iostat=ios, iomsg=msg) ti(1), ti(2), tf(1:4)
  call rend('blank line', c, f, 'iiffff', ios, msg, .false.)
  c = 'PK    CHP1JU   JUEX   1640  1993   3X 20    74 02   CHAPROT' // nl
  call rbegin(c); read (ui, f, iostat=ios, iomsg=msg) ti(1), ti(2), tf(1:4)
  call rend('letter in a numeric field', c, f, 'iiffff', ios, msg, .false.)

  ! F input
  f = '(f8.3)'
  call r1f('no point: scaled', '   12345')
  call r1f('with a point', '  1.5')
  call r1f('exponent E', '   1.5E2')
  call r1f('exponent e+', '  1.5e+2')
  call r1f('exponent D, no point', '    15D1')
  call r1f('exponent by sign', '   1.5+2')
  call r1f('negative with exponent', '  -1.5-1')
  call r1f('blanks inside', '1 2')
  call r1f('all blank', '        ')
  call r1f('sign only', '       -')
  call r1f('minus zero', '      -0')
  call r1f('leading point', '     .5')
  call r1f('two points', '  1.5.2')
  call r1f('letters', '     abc')
  call r1f('eight digits', '12345678')
  c = '   12345' // nl
  call rbegin(c); msg = ''; read (ui, f, iostat=ios, iomsg=msg) td(1)
  call rend('no point into double', c, f, 'd', ios, msg, .false.)
  c = '  0.1' // nl
  call rbegin(c); msg = ''; read (ui, f, iostat=ios, iomsg=msg) td(1)
  call rend('0.1 into double', c, f, 'd', ios, msg, .false.)
  f = '(f5.2)'
  call r1f('trailing blanks ignored', '1    ')
  f = '(e14.7)'
  call r1f('E input', ' 0.1500000E-19')

  ! I input
  f = '(i3)'
  call r1i('blank inside', '1 2')
  call r1i('all blank', '   ')
  call r1i('sign only', '  -')
  call r1i('plus sign', ' +5')
  call r1i('decimal point', '1.5')
  f = '(i5)'
  call r1i('trailing blanks', '12   ')
  call r1i('negative', '-1234')
  f = '(i12)'
  call r1i('overflow', ' 99999999999')
  f = '(i1)'
  call r1i('empty record', '')

  ! a climate line
  f = '(1x,i4,12f7.2)'
  c = ' 1901  -1.23   0.45  12.50 -99.99   3.00   0.00' // &
      '  -0.01   1.11   2.22   3.33   4.44    555' // nl
  call rbegin(c); msg = ''; read (ui, f, iostat=ios, iomsg=msg) ti(1), tf(1:12)
  call rend('climate line', c, f, 'iffffffffffff', ios, msg, .false.)

  ! A input
  f = '(a)'
  c = 'yes please' // nl
  call rbegin(c); msg = ''; read (ui, f, iostat=ios, iomsg=msg) tc(1)(1:1)
  call rend('a into character*1', c, f, 'c1', ios, msg, .false.)
  call rbegin(c); msg = ''; read (ui, f, iostat=ios, iomsg=msg) tc(1)(1:3)
  call rend('a into character*3', c, f, 'c3', ios, msg, .false.)
  call rbegin(c); msg = ''; read (ui, f, iostat=ios, iomsg=msg) tc(1)(1:80)
  call rend('a into character*80', c, f, 'c80', ios, msg, .false.)
  c = nl
  call rbegin(c); msg = ''; read (ui, f, iostat=ios, iomsg=msg) tc(1)(1:1)
  call rend('a on an empty line', c, f, 'c1', ios, msg, .false.)
  f = '(a2)'
  c = 'PK' // nl
  call rbegin(c); msg = ''; read (ui, f, iostat=ios, iomsg=msg) tc(1)(1:1)
  call rend('a2 into character*1', c, f, 'c1', ios, msg, .false.)
  call rbegin(c); msg = ''; read (ui, f, iostat=ios, iomsg=msg) tc(1)(1:4)
  call rend('a2 into character*4', c, f, 'c4', ios, msg, .false.)
  f = '(a47)'
  c = 'Chaparral Pines, Mogollon Rim, near Payson, Arizona' // nl
  call rbegin(c); msg = ''; read (ui, f, iostat=ios, iomsg=msg) tc(1)(1:80)
  call rend('a47 into character*80', c, f, 'c80', ios, msg, .false.)
  call rbegin(c); msg = ''; read (ui, f, iostat=ios, iomsg=msg) tc(1)(1:20)
  call rend('a47 into character*20', c, f, 'c20', ios, msg, .false.)
  f = '(24a1)'
  c = 'JFMAMJJASOND' // nl
  call rbegin(c); msg = ''; read (ui, f, iostat=ios, iomsg=msg) (tc(k)(1:1), k=1, 24)
  call rend('24a1 on a short line', c, f, repeat('c1', 24), ios, msg, .false.)
  f = '(a4,t5,i6,10(i4,i3))'
  c = 'PK01  1900 123 45 678  9' // nl
  call rbegin(c); msg = ''; read (ui, f, iostat=ios, iomsg=msg) tc(1)(1:4), ti(1:7)
  call rend('decade line', c, f, 'c4iiiiiii', ios, msg, .false.)

  ! coordinates
  f = '(2f10.4)'
  c = '   35.1234 -110.5678' // nl
  call rbegin(c); msg = ''; read (ui, f, iostat=ios, iomsg=msg) tf(1:2)
  call rend('coordinates float', c, f, 'ff', ios, msg, .false.)
  call rbegin(c); msg = ''; read (ui, f, iostat=ios, iomsg=msg) td(1:2)
  call rend('coordinates double', c, f, 'dd', ios, msg, .false.)
  c = '    351234  -1105678' // nl
  call rbegin(c); msg = ''; read (ui, f, iostat=ios, iomsg=msg) tf(1:2)
  call rend('coordinates without points', c, f, 'ff', ios, msg, .false.)

  ! positions, reversion and end of file under a format
  f = '(t5,i2,t1,i2)'
  c = '1234567' // nl
  call rbegin(c); msg = ''; read (ui, f, iostat=ios, iomsg=msg) ti(1:2)
  call rend('T left on input', c, f, 'ii', ios, msg, .false.)
  f = '(i3)'
  c = '  1  2' // nl // '  3' // nl
  call rbegin(c); msg = ''; read (ui, f, iostat=ios, iomsg=msg) ti(1:2)
  call rend('reversion reads the next record', c, f, 'ii', ios, msg, .false.)
  c = '  1' // nl
  call rbegin(c); msg = ''; read (ui, f, iostat=ios, iomsg=msg) ti(1:2)
  call rend('reversion past the last record', c, f, 'ii', ios, msg, .false.)
  f = '(i5/i5)'
  c = '    1' // nl
  call rbegin(c); msg = ''; read (ui, f, iostat=ios, iomsg=msg) ti(1:2)
  call rend('slash past the last record', c, f, 'ii', ios, msg, .false.)
  c = '    1' // nl // '    2'
  call rbegin(c); msg = ''; read (ui, f, iostat=ios, iomsg=msg) ti(1:2)
  call rend('last line without LF', c, f, 'ii', ios, msg, .false.)
  f = '(i5)'
  c = ''
  call rbegin(c); msg = ''; read (ui, f, iostat=ios, iomsg=msg) ti(1)
  call rend('empty file', c, f, 'i', ios, msg, .false.)
  f = '(a)'
  call rbegin(c); msg = ''; read (ui, f, iostat=ios, iomsg=msg) tc(1)(1:10)
  call rend('empty file, a', c, f, 'c10', ios, msg, .false.)
  f = '(i5)'
  c = '   42' // nl
  call rbegin(c); msg = ''; read (ui, f, iostat=ios, iomsg=msg) ti(1)
  call rend('one record', c, f, 'i', ios, msg, .false.)
  call rreset(); msg = ''; read (ui, f, iostat=ios, iomsg=msg) ti(1)
  call rend('then end of file', '', f, 'i', ios, msg, .true.)

  ! list-directed
  f = '*'
  call rli('blanks', '1 2 3' // nl, 3)
  call rli('commas', '1,2,3' // nl, 3)
  call rli('blanks around commas', ' 1 , 2 ,3 ' // nl, 3)
  call rli('repeat', '2*7 8' // nl, 3)
  call rli('null values', '1,,3' // nl, 3)
  call rli('leading null value', ',5' // nl, 2)
  call rli('repeated null', '2* 9' // nl, 3)
  call rli('slash ends the read', '1 / 9' // nl, 3)
  call rli('slash only', '/' // nl, 2)
  call rli('letters into an integer', 'abc' // nl, 1)
  call rli('decimal into an integer', '1.5' // nl, 1)
  call rli('past the last record', '1 2' // nl, 3)
  call rli('values on two records', '1 2' // nl // '3' // nl, 3)
  call rli('trailing comma continues', '1,2,' // nl // '3' // nl, 3)
  call rli('empty records skipped', nl // nl // '7' // nl, 1)
  call rli('empty file', '', 1)
  c = '3*1.5' // nl
  call rbegin(c); msg = ''; read (ui, *, iostat=ios, iomsg=msg) tf(1:3)
  call rend('repeat float', c, f, 'fff', ios, msg, .false.)
  c = '2.5e1 -3' // nl
  call rbegin(c); msg = ''; read (ui, *, iostat=ios, iomsg=msg) tf(1:2)
  call rend('floats with exponent', c, f, 'ff', ios, msg, .false.)
  c = '0.1, 35.1234' // nl
  call rbegin(c); msg = ''; read (ui, *, iostat=ios, iomsg=msg) td(1:2)
  call rend('doubles', c, f, 'dd', ios, msg, .false.)
  c = '1901 0.5 -9.99' // nl
  call rbegin(c); msg = ''; read (ui, *, iostat=ios, iomsg=msg) ti(1), tf(1), td(1)
  call rend('integer, float, double', c, f, 'ifd', ios, msg, .false.)
  c = 'abc def' // nl
  call rbegin(c); msg = ''; read (ui, *, iostat=ios, iomsg=msg) tc(1)(1:5), tc(2)(1:5)
  call rend('undelimited characters', c, f, 'c5c5', ios, msg, .false.)
  c = '1 2 3 4' // nl // '5' // nl
  call rbegin(c); msg = ''; read (ui, *, iostat=ios, iomsg=msg) ti(1:2)
  call rend('satisfied list skips the record', c, f, 'ii', ios, msg, .false.)
  call rreset(); msg = ''; read (ui, *, iostat=ios, iomsg=msg) ti(1)
  call rend('next read takes the next record', '', f, 'i', ios, msg, .true.)

  write (*, '(a)') '// END read_cases'
  close (ui, status='delete')

contains

  subroutine r1f(name, rec)
    character(len=*), intent(in) :: name, rec
    call rbegin(rec // nl); msg = ''
    read (ui, f, iostat=ios, iomsg=msg) tf(1)
    call rend('F: ' // name, rec // nl, f, 'f', ios, msg, .false.)
  end subroutine r1f

  subroutine r1i(name, rec)
    character(len=*), intent(in) :: name, rec
    call rbegin(rec // nl); msg = ''
    read (ui, f, iostat=ios, iomsg=msg) ti(1)
    call rend('I: ' // name, rec // nl, f, 'i', ios, msg, .false.)
  end subroutine r1i

  ! List-directed read of n integers from content.
  subroutine rli(name, content, n)
    character(len=*), intent(in) :: name, content
    integer, intent(in) :: n
    call rbegin(content); msg = ''
    read (ui, *, iostat=ios, iomsg=msg) ti(1:n)
    call rend('list: ' // name, content, '*', repeat('i', n), ios, msg, .false.)
  end subroutine rli

end program record_layer_oracle
