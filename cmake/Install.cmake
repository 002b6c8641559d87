# Where a Linux system keeps what the suite installs: the programs and the libraries they load by
# path in a private folder, the `kavulo` command on the PATH, read-only data under share/, the
# desktop entries, the icon in the sizes a desktop asks for, and the udev rule. `cpack -G DEB`
# packs the same install.
include(GNUInstallDirs)
set(KAVULO_INSTALL_PROGRAM_DIR lib/kavulo)
set(KAVULO_INSTALL_DATA_DIR ${CMAKE_INSTALL_DATADIR}/kavulo)
set(KAVULO_INSTALL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/kavulo)
# The programs reach their data from their own folder, so the install can be moved as a whole.
file(RELATIVE_PATH KAVULO_DATA_FROM_PROGRAM /${KAVULO_INSTALL_PROGRAM_DIR} /${KAVULO_INSTALL_DATA_DIR})
target_compile_definitions(platform_core PRIVATE KAVULO_DATA_FROM_PROGRAM="${KAVULO_DATA_FROM_PROGRAM}")

install(TARGETS Kavulo Zentoria Pellomar devcon RUNTIME DESTINATION ${KAVULO_INSTALL_PROGRAM_DIR})
install(TARGETS Feedlib Sharelib Latchlib HeadsetAudio LIBRARY DESTINATION ${KAVULO_INSTALL_PROGRAM_DIR})
install(PROGRAMS ${PROJECT_SOURCE_DIR}/packaging/kavulo DESTINATION ${CMAKE_INSTALL_BINDIR})
# The built copies: the skin with its drawn pictures and the defaults.
install(DIRECTORY ${KAVULO_BIN_DIR}/skin ${KAVULO_BIN_DIR}/DefaultData DESTINATION ${KAVULO_INSTALL_DATA_DIR})
# The private fonts found at build time, as links to the system's font packages (Debian keeps one
# copy of a font), which the package then depends on. A link within the prefix is relative, as
# Debian wants; the package's relative links resolve once it is installed.
set(KAVULO_FONT_PACKAGES)
install(CODE "set(KAVULO_FONT_DIR \"${KAVULO_INSTALL_DATA_DIR}/Font\")")
install(CODE [[file(MAKE_DIRECTORY "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${KAVULO_FONT_DIR}")]])
foreach(pair IN LISTS KAVULO_FONT_SOURCES)
  string(REPLACE "=" ";" parts "${pair}")
  list(GET parts 0 font_name)
  list(GET parts 1 font_source)
  if(EXISTS "${font_source}")
    install(CODE "set(KAVULO_FONT_NAME \"${font_name}\")\nset(KAVULO_FONT_SOURCE \"${font_source}\")")
    install(CODE [[
      set(target "${KAVULO_FONT_SOURCE}")
      if(KAVULO_FONT_SOURCE MATCHES "^${CMAKE_INSTALL_PREFIX}/")
        file(RELATIVE_PATH target "${CMAKE_INSTALL_PREFIX}/${KAVULO_FONT_DIR}" "${KAVULO_FONT_SOURCE}")
      endif()
      message(STATUS "Installing: $ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${KAVULO_FONT_DIR}/${KAVULO_FONT_NAME} -> ${target}")
      file(CREATE_LINK "${target}" "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${KAVULO_FONT_DIR}/${KAVULO_FONT_NAME}" SYMBOLIC)
    ]])
    execute_process(COMMAND dpkg-query -S "${font_source}" OUTPUT_VARIABLE owner ERROR_QUIET
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    string(REGEX REPLACE ":.*" "" owner "${owner}")
    if(owner)
      list(APPEND KAVULO_FONT_PACKAGES ${owner})
    endif()
  endif()
endforeach()
list(REMOVE_DUPLICATES KAVULO_FONT_PACKAGES)
list(JOIN KAVULO_FONT_PACKAGES ", " KAVULO_FONT_DEPENDS)

# What Debian asks of every package: the copyright, and a native package's changelog, compressed.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${KAVULO_INSTALL_DOC_DIR})
install(CODE "set(KAVULO_CHANGELOG \"${PROJECT_SOURCE_DIR}/packaging/changelog\")
              set(KAVULO_DOC_DIR \"${KAVULO_INSTALL_DOC_DIR}\")")
install(CODE [[
  set(doc "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${KAVULO_DOC_DIR}")
  file(MAKE_DIRECTORY "${doc}")
  execute_process(COMMAND gzip -9nc "${KAVULO_CHANGELOG}" OUTPUT_FILE "${doc}/changelog.gz" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip could not compress ${KAVULO_CHANGELOG}")
  endif()
]])

install(FILES ${PROJECT_SOURCE_DIR}/packaging/kavulo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The autostart entry belongs in /etc when the suite goes to /usr (the package), else in the
# prefix's own etc/; decided when the install runs, as the package's prefix is set only then.
install(CODE "set(KAVULO_TRAY_ENTRY \"${PROJECT_SOURCE_DIR}/packaging/kavulo-tray.desktop\")")
install(CODE [[
  if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(autostart /etc/xdg/autostart)
  else()
    set(autostart ${CMAKE_INSTALL_PREFIX}/etc/xdg/autostart)
  endif()
  file(INSTALL DESTINATION ${autostart} TYPE FILE FILES ${KAVULO_TRAY_ENTRY})
]])
foreach(size 16 22 24 32 48 64 128 256)
  install(FILES ${KAVULO_BIN_DIR}/skin/image/program_icon_${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME kavulo.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/platform/hid/70-dovra-hidraw.rules DESTINATION lib/udev/rules.d)

set(CPACK_PACKAGE_NAME kavulo)
set(CPACK_PACKAGE_VERSION 1.0.0)
set(CPACK_PACKAGE_VENDOR Dovra)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration suite for USB gaming keyboards, mice, pads, headsets and hubs")
# Lines of at most 80 characters, as Debian's control file wants them.
set(CPACK_PACKAGE_DESCRIPTION "Sets what every key and button of the devices does, macros, DPI stages,
polling rate and lighting, and keeps game modes. Runs in the tray; gives the
user at the seat access to the devices.")
set(CPACK_PACKAGE_CONTACT "Kavulo maintainers <maintainers@kavulo.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The install runs with its real prefix under a staging root, so the entry above finds /usr.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time by soname (platform/os/system_libraries.h), so no link names them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsystemd0, libudev1")
if(KAVULO_FONT_DEPENDS)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", ${KAVULO_FONT_DEPENDS}")
endif()
# Built into the programs (cmake/StaticOutside.cmake), so their packages come in no more with
# them: the data the font and window-system code reads does.
if(KAVULO_STATIC_OUTSIDE_ARCHIVES)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", fontconfig-config, libx11-data")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/postinst ${PROJECT_SOURCE_DIR}/packaging/postrm
    ${PROJECT_SOURCE_DIR}/packaging/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_GENERATOR DEB)
include(CPack)
