# The outside libraries of the window stack are linked into a program from their static archives
# where the system has them, for the programs that set KAVULO_STATIC_OUTSIDE: a start then maps
# a handful of shared libraries instead of some forty (each costs its mapping, relocations and
# page faults before main). Tests and tools keep the shared ones. lld only: it takes archives in
# any order.
# The compression, picture and font-file libraries stay shared: a package must not carry copies of
# them (their security fixes come with the system).
set(KAVULO_STATIC_OUTSIDE_NAMES
    pugixml stb cairo pixman-1 fontconfig Xext Xrandr Xrender X11 X11-xcb xcb xcb-res xcb-shm xcb-render Xau Xdmcp)
set(KAVULO_STATIC_OUTSIDE_SHARED_DEPS freetype png16 z expat)
set(KAVULO_STATIC_OUTSIDE_ARCHIVES)
if(KAVULO_HAVE_LLD AND NOT KAVULO_SANITIZE AND NOT KAVULO_TSAN AND NOT KAVULO_FUZZ)
  foreach(name IN LISTS KAVULO_STATIC_OUTSIDE_NAMES)
    find_library(KAVULO_ARCHIVE_${name} NAMES lib${name}.a NO_CACHE)
    if(NOT KAVULO_ARCHIVE_${name})
      message(STATUS "No static archive of ${name}: the programs link the shared outside libraries")
      set(KAVULO_STATIC_OUTSIDE_ARCHIVES)
      break()
    endif()
    list(APPEND KAVULO_STATIC_OUTSIDE_ARCHIVES ${KAVULO_ARCHIVE_${name}})
  endforeach()
endif()

set(KAVULO_STATIC_OUTSIDE_ON "$<BOOL:$<TARGET_PROPERTY:KAVULO_STATIC_OUTSIDE>>")

# Makes a pkg-config target's shared libraries of the list above stand back for a program that
# links the archives (kavulo_static_outside).
function(kavulo_static_outside_for pkg_target)
  if(NOT KAVULO_STATIC_OUTSIDE_ARCHIVES)
    return()
  endif()
  get_target_property(libs ${pkg_target} INTERFACE_LINK_LIBRARIES)
  set(chosen)
  foreach(lib IN LISTS libs)
    get_filename_component(file "${lib}" NAME)
    string(REGEX REPLACE "^lib(.+)\\.so$" "\\1" name "${file}")
    if(name IN_LIST KAVULO_STATIC_OUTSIDE_NAMES)
      list(APPEND chosen "$<$<NOT:${KAVULO_STATIC_OUTSIDE_ON}>:${lib}>")
    else()
      list(APPEND chosen "${lib}")
    endif()
  endforeach()
  set_property(TARGET ${pkg_target} PROPERTY INTERFACE_LINK_LIBRARIES "${chosen}")
endfunction()

# What a program links, with the property set, to take the archives in.
add_library(kavulo_static_outside INTERFACE)
foreach(archive IN LISTS KAVULO_STATIC_OUTSIDE_ARCHIVES)
  target_link_libraries(kavulo_static_outside INTERFACE "$<${KAVULO_STATIC_OUTSIDE_ON}:${archive}>")
endforeach()
foreach(name IN LISTS KAVULO_STATIC_OUTSIDE_SHARED_DEPS)
  target_link_libraries(kavulo_static_outside INTERFACE "$<${KAVULO_STATIC_OUTSIDE_ON}:${name}>")
endforeach()
target_link_libraries(kavulo_static_outside INTERFACE m)
