# The hardening that Debian's packaging checks (lintian, hardening-check) look for, for every
# target of this project: position-independent executables, read-only relocations bound at start
# (`-z relro -z now`), the stack protector, glibc's fortified calls and format strings that cannot
# be a security hole (`-Werror=format-security`, which blhc looks for in the build log).

if(MSVC OR APPLE OR WIN32)
    return() # those toolchains have their own defaults; these flags are for ELF builds
endif()

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported()

add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
add_link_options(LINKER:-z,relro LINKER:-z,now)

# _FORTIFY_SOURCE needs the optimiser (glibc warns without it) and only hides faults from the
# sanitizers of the fuzz build, so it is left out there.
if(NOT CANTERLY_FUZZ)
    add_compile_options(
        "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()
