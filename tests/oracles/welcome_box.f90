! Reference output of the welcome box for the whole-run tests (tests/run).
! Build and run:  gfortran welcome_box.f90 -o welcome_box && ./welcome_box
! Writes the box for the boot limits, then for the field limits, each followed by
! the first question, as gfortran lays them out.
program welcome_box
  implicit none
  call box(50, 180, 2100, 600, 30, 300)
  write (*, '(a)') '----'
  call box(6000, 180, 2100, 3000, 30, 0)
contains
  subroutine box(mxg, mxp, mxy, mxs, mxtst, mxb)
    integer, intent(in) :: mxg, mxp, mxy, mxs, mxtst, mxb
    character(len=85) :: stars, blank
    stars = repeat('*', 85)
    blank = '**' // repeat(' ', 81) // '**'
    write (*, 100) stars, stars, blank, blank, blank, blank, blank, &
         mxg, mxp, mxy, mxs, mxtst, mxb, blank, stars, stars
100 format (/1x,a/1x,a/1x,a/ &
         1x,'**      Welcome to Vokstad Gridfield Analyst (VOK_r4k1m7x_ZADovi) - 03/15/2001     **'/ &
         1x,a/ &
         1x,'**   A program for producing fully nested reconstructions of gridded climate data  **'/ &
         1x,'**   with parametric prediction intervals or optionally (if you have enough time)  **'/ &
         1x,'**   semi-parametric prediction intervlas based on the maximum entropy bootstrap   **'/ &
         1x,a/ &
         1x,'**        My answer to the spatial reconstruction of climate from tree rings       **'/ &
         1x,a/ &
         1x,'**              The program dimensions are currently set as follows:               **'/ &
         1x,a/ &
         1x,'**         mxg  (maximum number of grid coordinants to read in)     =',i6,5x,'   **'/ &
         1x,'**         mxp  (maximum number of climate data years to read in)   =',i6,5x,'   **'/ &
         1x,'**         mxy  (maximum number of years of tree-ring data to use)  =',i6,5x,'   **'/ &
         1x,'**         mxs  (maximum number of tree-ring series x their lags)   =',i6,5x,'   **'/ &
         1x,'**        mxtst (maximum number of ensemble members to produce)     =',i6,5x,'   **'/ &
         1x,'**         mxb  (maximum number of ZAdovistrap replications)        =',i6,5x,'   **'/ &
         1x,a/1x,a/1x,a)
    write (*, '(/1x,''Have you read this? Is your VOK run the right size to fit? <y>/n: '',$)')
    write (*, '(a)') ''
  end subroutine box
end program welcome_box
