# Warnings shared by every target of the project's own code.
function(vexa_configure_target target)
    # g++ 12 flags designated initializers that rely on default member initializers.
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
        -Wno-missing-field-initializers)
endfunction()

# Sources of a folder list, relative to the current source dir, found at configure time.
function(vexa_collect_sources out)
    set(found)
    foreach(folder IN LISTS ARGN)
        file(GLOB folder_sources CONFIGURE_DEPENDS
            ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.hpp)
        list(APPEND found ${folder_sources})
    endforeach()
    set(${out} ${found} PARENT_SCOPE)
endfunction()
