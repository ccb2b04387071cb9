! Oracle of list-directed reads: gfortran reads each case of the input and
! prints what its items hold afterwards, for tests/data/listread_gfortran.txt
! (made by make_table.sh beside this file).
!
! Input lines: MODE|SIG|TEXT, with MODE L (the text is one line) or S (the
! text is several lines, split at "^"), SIG the items of one read (i integer,
! d double, r single real, l logical, a text of up to 100 characters).
! Lines starting with "#" and blank lines are skipped.
!
! Output lines: MODE|SIG|TEXT|STATUS|V1|...|NEXT where STATUS is ok, end
! (iostat < 0) or bad (iostat > 0), Vk the item's value after the read
! ("~" when the read left it alone: the read is made twice from two sets of
! starting values and the item's value differs between them), and NEXT the
! line after the one where the read ended ("<eof>" when none is left).
program listread_oracle
  implicit none
  character(len=2000) :: buf
  character(len=:), allocatable :: mode, sig, text
  character(len=200) :: v0(4), v1(4), next0, next1
  character(len=4) :: st0, st1
  integer :: ios, p, q, k
  do
    read(*, '(a)', iostat=ios) buf
    if (ios /= 0) exit
    if (len_trim(buf) == 0) cycle
    if (buf(1:1) == '#') cycle
    p = index(buf, '|')
    q = p + index(buf(p+1:), '|')
    mode = buf(:p-1)
    sig = buf(p+1:q-1)
    text = trim(buf(q+1:))
    call one(0, v0, st0, next0)
    call one(1, v1, st1, next1)
    buf = mode // '|' // sig // '|' // text // '|' // trim(st0)
    do k = 1, len(sig)
      if (v0(k) == v1(k)) then
        buf = trim(buf) // '|' // trim(v0(k))
      else
        buf = trim(buf) // '|~'
      end if
    end do
    write(*, '(a)') trim(buf) // '|' // trim(next0)
  end do
contains
  subroutine one(set, vals, status, next)
    integer, intent(in) :: set
    character(len=200), intent(out) :: vals(4)
    character(len=4), intent(out) :: status
    character(len=200), intent(out) :: next
    integer :: i(4), ios, k, s, e
    real(8) :: d(4)
    real(4) :: r(4)
    logical :: l(4)
    character(len=100) :: a(4)
    i = -900 - set
    d = -900 - set
    r = -900 - set
    l = set == 1
    a = '~' // achar(iachar('0') + set)
    open(10, status='scratch', form='formatted', action='readwrite')
    if (mode == 'S') then
      s = 1
      do
        e = index(text(s:), '^')
        if (e == 0) then
          write(10, '(a)') text(s:)
          exit
        end if
        write(10, '(a)') text(s:s+e-2)
        s = s + e
      end do
    else
      write(10, '(a)') text
    end if
    rewind(10)
    select case (sig)
    case ('i');    read(10, *, iostat=ios) i(1)
    case ('ii');   read(10, *, iostat=ios) i(1), i(2)
    case ('iii');  read(10, *, iostat=ios) i(1), i(2), i(3)
    case ('iiii'); read(10, *, iostat=ios) i(1), i(2), i(3), i(4)
    case ('d');    read(10, *, iostat=ios) d(1)
    case ('dd');   read(10, *, iostat=ios) d(1), d(2)
    case ('ddd');  read(10, *, iostat=ios) d(1), d(2), d(3)
    case ('dddd'); read(10, *, iostat=ios) d(1), d(2), d(3), d(4)
    case ('r');    read(10, *, iostat=ios) r(1)
    case ('rr');   read(10, *, iostat=ios) r(1), r(2)
    case ('l');    read(10, *, iostat=ios) l(1)
    case ('ll');   read(10, *, iostat=ios) l(1), l(2)
    case ('lll');  read(10, *, iostat=ios) l(1), l(2), l(3)
    case ('a');    read(10, *, iostat=ios) a(1)
    case ('aa');   read(10, *, iostat=ios) a(1), a(2)
    case ('aaa');  read(10, *, iostat=ios) a(1), a(2), a(3)
    case ('ia');   read(10, *, iostat=ios) i(1), a(2)
    case ('ai');   read(10, *, iostat=ios) a(1), i(2)
    case ('aii');  read(10, *, iostat=ios) a(1), i(2), i(3)
    case ('iad');  read(10, *, iostat=ios) i(1), a(2), d(3)
    case ('dl');   read(10, *, iostat=ios) d(1), l(2)
    case ('ldi');  read(10, *, iostat=ios) l(1), d(2), i(3)
    case default
      write(*, '(a)') 'unknown signature ' // sig
      stop 1
    end select
    if (ios == 0) then
      status = 'ok'
    else if (ios < 0) then
      status = 'end'
    else
      status = 'bad'
    end if
    do k = 1, len(sig)
      select case (sig(k:k))
      case ('i'); write(vals(k), '(i0)') i(k)
      case ('d'); write(vals(k), '(es25.16e3)') d(k)
      case ('r'); write(vals(k), '(es16.8e2)') r(k)
      case ('l'); write(vals(k), '(l1)') l(k)
      case ('a'); vals(k) = '<' // trim(a(k)) // '>'
      end select
      vals(k) = adjustl(vals(k))
    end do
    next = '<eof>'
    if (ios <= 0) then
      if (ios == 0) then
        read(10, '(a)', iostat=ios) next
        if (ios /= 0) next = '<eof>'
      end if
    else
      next = '<after error>'
    end if
    close(10)
  end subroutine
end program
