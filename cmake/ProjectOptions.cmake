# One INTERFACE target carries the language level, warnings and Qt strictness; every target links it.
add_library(dirdesk_options INTERFACE)
target_compile_features(dirdesk_options INTERFACE cxx_std_20)
target_compile_options(dirdesk_options INTERFACE
    -Wall -Wextra -Wpedantic -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual
    $<$<BOOL:${DIRDESK_WERROR}>:-Werror>)
target_compile_definitions(dirdesk_options INTERFACE
    QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CONTEXTLESS_CONNECT QT_NO_KEYWORDS
    QT_USE_QSTRINGBUILDER
    # Warnings for everything Qt deprecates up to 6.8 (the u""_qs literal among them), not only up to the Qt
    # the build finds: code written against Debian 12's Qt keeps building on the next ones.
    QT_DEPRECATED_WARNINGS_SINCE=0x060800)

if(DIRDESK_SANITIZE OR DIRDESK_FUZZ)
    target_compile_options(dirdesk_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
        -fno-sanitize-recover=undefined)
    target_link_options(dirdesk_options INTERFACE -fsanitize=address,undefined)
endif()
if(DIRDESK_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "DIRDESK_FUZZ needs clang: cmake -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang")
    endif()
    # Everything is instrumented for coverage; only the fuzz targets link libFuzzer's main.
    target_compile_options(dirdesk_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
