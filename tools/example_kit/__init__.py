"""The shipped examples of tools/example.sh: for each program, inputs with a
known answer made in a new folder by the tests' generators, and the check of
the program's outputs against that answer.

  /usr/bin/python3 -m example_kit make PROGRAM FOLDER
  /usr/bin/python3 -m example_kit check PROGRAM FOLDER OUTPUT STATUS

(run with tools/ on PYTHONPATH). `make` writes the inputs and answer.json;
`check` lists the folder's files, reads the outputs, prints one line per
check and exits 0 only when every check holds. OUTPUT is the file holding
what the program printed, STATUS its exit status.
"""
