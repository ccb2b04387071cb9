# The magnetic database lookup falls back on the suite's data folders: the
# folder the install step fills from data/, then the data/ folder of this
# source tree (so an uninstalled build finds the shipped database too).
set_source_files_properties(${dir}/vtlo_magnetic_database.cpp PROPERTIES COMPILE_DEFINITIONS
  "VTLO_INSTALL_DATA_DIR=\"${CMAKE_INSTALL_PREFIX}/share/vantelo08\";VTLO_SOURCE_DATA_DIR=\"${CMAKE_SOURCE_DIR}/data\"")
