# The instrument module's data root: the initial data root and temporary
# folder, and the root used when OXNDATA is not set.
set(VTLO_OXNDATA_DEFAULT "/srv/oxndata/" CACHE PATH "Default data root of the raw numor files")
target_compile_definitions(${target} PRIVATE VTLO_OXNDATA_DEFAULT="${VTLO_OXNDATA_DEFAULT}")
