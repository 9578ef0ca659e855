# Warnings shared by every target of the project's own code.
function(vexa_configure_target target)
    # g++ 12 flags designated initializers that rely on default member initializers.
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
        -Wno-missing-field-initializers)
endfunction()

# Test programs and test-only tools: their own code is compiled for debugging (-Og) with line
# tables only (-g1: backtraces keep their files and lines), which takes about half the time of
# -O2 -g for files heavy with GoogleTest and Qt; the code they test comes from the libraries,
# built as the programs ship. At -Og g++ 12 reports false maybe-uninitialized warnings inside the
# standard library (std::stop_source), as it does under the sanitizers.
function(vexa_configure_test_target target)
    vexa_configure_target(${target})
    target_compile_options(${target} PRIVATE
        $<$<NOT:$<CONFIG:Debug>>:-Og$<SEMICOLON>-g1$<SEMICOLON>-Wno-maybe-uninitialized>)
endfunction()

# Precompiled system headers: parsed once per target rather than once per file. System headers
# only, which never change under a build; a file still includes what it uses.
set(VEXA_PCH_STANDARD <algorithm> <atomic> <chrono> <cstdint> <filesystem> <functional> <map>
    <memory> <mutex> <optional> <set> <string> <string_view> <thread> <unordered_map> <utility>
    <variant> <vector> <fmt/format.h> <nlohmann/json.hpp>)
set(VEXA_PCH_QT <QObject> <QString> <QVariant> <QList> <QHash> <QPointer> <QTimer> <QtQml/qqml.h>
    <QQmlEngine> <QAbstractListModel> <QQuickItem> <QQuickWindow>)
set(VEXA_PCH_TEST <gtest/gtest.h> <gmock/gmock.h>)

# vexa_precompile_headers(target [QT] [TEST]): the standard set, with Qt's and GoogleTest's.
function(vexa_precompile_headers target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "QT;TEST" "" "")
    set(headers ${VEXA_PCH_STANDARD})
    if(arg_QT)
        list(APPEND headers ${VEXA_PCH_QT})
    endif()
    if(arg_TEST)
        list(APPEND headers ${VEXA_PCH_TEST})
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
    # ccache caches compiles that use a clang precompiled header only without its timestamp.
    target_compile_options(${target} PRIVATE
        $<$<CXX_COMPILER_ID:Clang>:SHELL:-Xclang -fno-pch-timestamp>)
endfunction()

# Sources Qt's tools generate for a target (meta-object code, QML type registrations, compiled QML)
# are compiled at -O1 without debug information: about half the time of -O2 with it, and nobody
# steps through them. Call after qt_add_qml_module.
function(vexa_compile_generated_qt_sources_lightly target)
    get_target_property(binary_dir ${target} BINARY_DIR)
    get_target_property(sources ${target} SOURCES)
    string(TOLOWER ${target} lower)
    set(generated ${binary_dir}/${target}_autogen/mocs_compilation.cpp
        ${binary_dir}/${lower}_qmltyperegistrations.cpp)
    foreach(source IN LISTS sources)
        if(source MATCHES "/\\.rcc/qmlcache/.*\\.cpp$")
            list(APPEND generated ${source})
        endif()
    endforeach()
    set_source_files_properties(${generated} TARGET_DIRECTORY ${target} PROPERTIES
        COMPILE_OPTIONS "$<$<NOT:$<CONFIG:Debug>>:-O1;-g0>")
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
