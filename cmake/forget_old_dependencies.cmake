# When the dependencies' prefixes change (new sources or patches give a new
# prefix), what the cache found in the old ones is forgotten: every package
# and library is looked for again, none kept from a prefix no longer in use.
#
#   zyn_forget_old_dependencies(ZYN_DEPS_DIR)   # before the first find_package
function(zyn_forget_old_dependencies prefixes_variable)
    set(found_in ${prefixes_variable}_FOUND_IN)
    if("${${prefixes_variable}}" STREQUAL "${${found_in}}")
        return()
    endif()
    get_property(cached DIRECTORY PROPERTY CACHE_VARIABLES)
    foreach(variable ${cached})
        if(variable MATCHES "^ZYN_")
            continue()
        endif()
        set(stale FALSE)
        # pkg-config's record of what it checked goes with what it found.
        if(variable MATCHES "_DIR$" OR variable MATCHES "^__pkg_config_")
            set(stale TRUE)
        endif()
        # A value naming a prefix beside the current ones (in the same
        # folder of the dependency cache) names an old one.
        get_property(value CACHE ${variable} PROPERTY VALUE)
        foreach(prefix IN LISTS ${prefixes_variable})
            get_filename_component(cache_folder "${prefix}" DIRECTORY)
            string(FIND "${value}" "${cache_folder}/" at_cache)
            string(FIND "${value}" "${prefix}" at_prefix)
            if(NOT at_cache EQUAL -1 AND at_prefix EQUAL -1)
                set(stale TRUE)
            endif()
        endforeach()
        if(stale)
            unset(${variable} CACHE)
        endif()
    endforeach()
    set(${found_in} "${${prefixes_variable}}" CACHE INTERNAL "")
endfunction()
