# Fails when an include crosses a layer the wrong way:
#   src/basics     neutral bounded-text helpers: includes only its own and
#                  standard headers; every layer may include it;
#   src/machine    includes only the machine's own headers and the basics (it never names the
#                  frontends, the launcher or the program above it);
#   src/frontends  the machine's and its own;
#   src/launcher   the machine's, the frontends' and its own;
#   the program    (src/driver, inf, console, ui, copy, expand, config) no
#                  frontend, launcher or app header and no host header; of
#                  the machine only the services a DOS program calls (dos_*,
#                  video_bios, adapter_probes, critical_error, cp437), never
#                  its host side (machine.h, host_*, drive_table, journal,
#                  rollback, images, faults ...);
#   src/app, tools anything but the machine's internal headers.
# Nothing outside src/machine includes one of its *_internal.h headers.
set(allowed "^(cstdint|cstddef|cstring|cstdlib|cstdio|climits|cstdarg|cctype|array|algorithm|utility|type_traits|limits|initializer_list|string_view|new|iterator|span|optional|string|vector|memory|cassert|functional|map|set|unordered_map|sstream|bit|compare|tuple|numeric|charconv|variant|deque|list)$")
file(GLOB_RECURSE sources ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h
  ${SOURCE_DIR}/tools/*.cpp ${SOURCE_DIR}/tools/*.h)
set(bad "")
function(check_quoted file pattern what)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
    if(NOT header MATCHES "${pattern}")
      list(APPEND bad "${file}: \"${header}\" (${what})")
    endif()
  endforeach()
  set(bad "${bad}" PARENT_SCOPE)
endfunction()
foreach(f ${sources})
  if(f MATCHES "/src/basics/")
    check_quoted(${f} "^basics/[^/]+$" "the basics include nothing of any layer")
  elseif(f MATCHES "/src/machine/")
    check_quoted(${f} "^(machine|basics)/[^/]+$" "the machine includes only its own")
    continue()
  elseif(f MATCHES "/src/frontends/")
    check_quoted(${f} "^(machine|frontends|basics)/[^/]+$" "a frontend includes the machine and frontends")
  elseif(f MATCHES "/src/launcher/")
    check_quoted(${f} "^(machine|frontends|launcher|basics)/[^/]+$" "the launcher includes nothing of the program")
  elseif(NOT f MATCHES "/(src/app|tools)/")
    check_quoted(${f}
      "^((driver|inf|console|ui|copy|expand|config|basics)/[^/]+|machine/(dos_[a-z_]+|video_bios|adapter_probes|critical_error|cp437)\\.h)$"
      "the program includes no frontend, launcher or app header and of the machine only its DOS and BIOS services")
  endif()
  file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"machine/[^\"]*_internal\\.h\"")
  foreach(line ${lines})
    list(APPEND bad "${f}: ${line} (the machine's own)")
  endforeach()
  if(f MATCHES "/(tools|src/app|src/frontends|src/launcher)/")
    continue()
  endif()
  file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*<")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>.*" "\\1" header "${line}")
    if(NOT header MATCHES "${allowed}")
      list(APPEND bad "${f}: <${header}>")
    endif()
  endforeach()
endforeach()
if(bad)
  string(REPLACE ";" "\n" bad "${bad}")
  message(FATAL_ERROR "includes across a layer's boundary:\n${bad}")
endif()
