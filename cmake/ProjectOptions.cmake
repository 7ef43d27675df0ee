# One interface target that every library, executable and test links: the
# language standard, the warning set and the sanitizer flags live only here.
add_library(qr_options INTERFACE)
target_compile_features(qr_options INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)

target_compile_options(qr_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
  -Wcast-align -Woverloaded-virtual -Wconversion -Wsign-conversion
  -Wnull-dereference -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
# GCC 12 reports false -Wrestrict overlaps inside libstdc++'s string code at -O2
# and above; the warning finds nothing in our own code that others miss.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(qr_options INTERFACE -Wno-restrict)
endif()
if(QR_WERROR)
  target_compile_options(qr_options INTERFACE -Werror)
endif()

# Qt strictness: no silent conversions between QString and byte strings, and
# no implicit signal/slot keywords that collide with other libraries.
target_compile_definitions(qr_options INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII QT_NO_CAST_FROM_BYTEARRAY
  QT_NO_URL_CAST_FROM_STRING QT_NO_KEYWORDS QT_USE_QSTRINGBUILDER
  QT_STRICT_ITERATORS QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)

if(QR_SANITIZE)
  set(qr_san -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(qr_options INTERFACE ${qr_san})
  target_link_options(qr_options INTERFACE ${qr_san})
endif()
