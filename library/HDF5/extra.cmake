# The counts of the scans are inflated with zlib directly (frame by frame, on
# several threads), besides HDF5's own use of it.
find_package(ZLIB REQUIRED)
target_link_libraries(${target} PUBLIC ZLIB::ZLIB)
