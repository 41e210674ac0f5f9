# canterly_set_warnings(<target>): the project's warning set, as errors when asked for.
function(canterly_set_warnings target)
    if(MSVC)
        target_compile_options(${target} PRIVATE /W4 $<$<BOOL:${CANTERLY_WARNINGS_AS_ERRORS}>:/WX>)
    else()
        target_compile_options(${target} PRIVATE
            -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align
            -Woverloaded-virtual -Wnull-dereference -Wdouble-promotion -Wformat=2
            $<$<BOOL:${CANTERLY_WARNINGS_AS_ERRORS}>:-Werror>
            # GCC 12 at -O3 reports overlapping copies inside std::string concatenation that
            # cannot happen; later versions no longer do.
            $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)
    endif()
endfunction()
