#!/bin/sh
# Makes tests/data/listread_gfortran.txt: the list-directed reads of
# cases.txt as gfortran does them (listread_oracle.f90). Run from the top of
# the tree:  sh tools/listread/make_table.sh
set -e
dir=$(mktemp -d)
gfortran -O0 -o "$dir/oracle" tools/listread/listread_oracle.f90
{
  echo "# List-directed reads done by $(gfortran --version | head -1)"
  echo "# made by tools/listread/make_table.sh from tools/listread/cases.txt; do not edit"
  echo "# MODE|SIG|TEXT|STATUS|values...|NEXT (see tools/listread/listread_oracle.f90)"
  "$dir/oracle" < tools/listread/cases.txt
} > tests/data/listread_gfortran.txt
rm -rf "$dir"
