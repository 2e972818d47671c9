# Two builds of one commit are byte-identical wherever they are made: no source or build
# folder in any binary (file names in assertions are written relative), and the one date a
# binary shows is the source date, never the clock.
add_compile_options(
  "-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=" "-ffile-prefix-map=${PROJECT_BINARY_DIR}/=")
include(SourceDate)
