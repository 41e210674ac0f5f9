# What a distribution needs from a build: debug information in every optimised build, for the
# debug package that the Debian package's symbols go into, and a program that is the same bytes
# whichever folder it was built in.

if(MSVC)
    return() # PDB files and their paths are another matter; these flags are for GCC and Clang
endif()

# Release and MinSizeRel leave -g out; RelWithDebInfo and Debug have it already.
add_compile_options("$<$<CONFIG:Release,MinSizeRel>:-g>")

# The source and build folders' names stay out of the program and its debug information
# (__FILE__, DW_AT_comp_dir, the source file names): sources are named from the source folder,
# generated files from "build". The build folder is mapped second because it is usually inside
# the source folder, and the compiler tries the last mapping first.
add_compile_options(
    "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=."
    "-ffile-prefix-map=${PROJECT_BINARY_DIR}=build")
