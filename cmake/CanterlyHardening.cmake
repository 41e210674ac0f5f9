# The hardening that Debian's packaging checks (lintian, hardening-check, blhc) look for, for
# every target of this project: position-independent executables, read-only relocations bound at
# start (`-z relro -z now`), the stack protector, stack clash protection, control-flow protection
# on x86 (Debian 13's defaults, which its blhc asks for), glibc's fortified calls and format
# strings that cannot be a security hole (`-Werror=format-security`, which blhc looks for in the
# build log).

if(MSVC OR APPLE OR WIN32)
    return() # those toolchains have their own defaults; these flags are for ELF builds
endif()

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported()

# Put before the flags that CMAKE_CXX_FLAGS and the linker flags hold already (a distribution's,
# from CXXFLAGS and LDFLAGS): where a packager's flag says otherwise, the packager's comes later
# and wins.
include(CheckCXXCompilerFlag)
set(canterly_hardening -fstack-protector-strong)
check_cxx_compiler_flag(-fstack-clash-protection CANTERLY_HAVE_STACK_CLASH_PROTECTION)
if(CANTERLY_HAVE_STACK_CLASH_PROTECTION)
    list(APPEND canterly_hardening -fstack-clash-protection)
endif()
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i.86)$")
    check_cxx_compiler_flag(-fcf-protection CANTERLY_HAVE_CF_PROTECTION)
    if(CANTERLY_HAVE_CF_PROTECTION)
        list(APPEND canterly_hardening -fcf-protection)
    endif()
endif()
list(JOIN canterly_hardening " " canterly_hardening)
string(PREPEND CMAKE_CXX_FLAGS "${canterly_hardening} -Wformat -Werror=format-security ")
foreach(kind IN ITEMS EXE SHARED MODULE)
    string(PREPEND CMAKE_${kind}_LINKER_FLAGS "-Wl,-z,relro -Wl,-z,now ")
endforeach()

# _FORTIFY_SOURCE needs the optimiser (glibc warns without it) and only hides faults from the
# sanitizers of the fuzz build, so it is left out there. A build of type None has only the
# optimisation its flags ask for, and takes _FORTIFY_SOURCE from them too (Debian's CPPFLAGS).
if(NOT CANTERLY_FUZZ)
    add_compile_options(
        "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()
