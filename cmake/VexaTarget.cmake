# Warnings shared by every target of the project's own code.
function(vexa_configure_target target)
    # g++ 12 flags designated initializers that rely on default member initializers.
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
        -Wno-missing-field-initializers)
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
