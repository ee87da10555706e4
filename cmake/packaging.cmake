# Install rules and the .deb / .rpm packages.
#
# `cmake --install` puts the program in bin/ and the desktop files under
# share/. The packages take the same files, except that the .deb, filed in the
# games section, has the program in /usr/games. Everything version-dependent
# (metainfo release, changelog, manual page, package versions) is written from
# packaging/changelog (see cmake/changelog.cmake).

include(GNUInstallDirs)

set(ORVANE_PACKAGE_NAME orvane-studio-launcher)
set(ORVANE_APP_ID com.orvane_studio.launcher)
set(ORVANE_MAINTAINER "Orvane Studio <contact@orvane-studio.example>")
set(ORVANE_HOMEPAGE "https://orvane-studio.example/")
# The one licence identifier (SPDX's form for a licence of one's own), in the
# .deb's copyright file, the .rpm's License and the AppStream metadata; the
# repository's LICENSE says what it stands for.
set(ORVANE_LICENSE_ID "LicenseRef-Orvane-Studio-EULA")
set(ORVANE_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${ORVANE_PACKAGE_NAME})
set(ORVANE_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(ORVANE_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)

# The release date as the manual page wants it (ORVANE_RELEASE_DATE and
# ORVANE_RELEASE_EPOCH come from packaging/changelog). string(TIMESTAMP)
# honours SOURCE_DATE_EPOCH, which is set to that day here for the moment of
# the conversion.
set(_saved_epoch "$ENV{SOURCE_DATE_EPOCH}")
set(ENV{SOURCE_DATE_EPOCH} ${ORVANE_RELEASE_EPOCH})
string(TIMESTAMP _check "%Y-%m-%d" UTC)
set(ENV{SOURCE_DATE_EPOCH} "${_saved_epoch}")
if(NOT _check STREQUAL ORVANE_RELEASE_DATE)
  message(FATAL_ERROR "release date conversion gave ${_check} for ${ORVANE_RELEASE_DATE}")
endif()

# The studio's agreement as a licence paragraph of the copyright file: each
# line indented by one space, empty lines written as " .".
file(READ ${CMAKE_SOURCE_DIR}/assets/legal/eula_en.txt _eula)
string(REGEX REPLACE "\n+$" "" _eula "${_eula}")
string(REPLACE "\n" ";" _eula_lines "${_eula}")
set(ORVANE_EULA_EN_PARAGRAPH "")
foreach(_line IN LISTS _eula_lines)
  if(_line STREQUAL "")
    string(APPEND ORVANE_EULA_EN_PARAGRAPH " .\n")
  else()
    string(APPEND ORVANE_EULA_EN_PARAGRAPH " ${_line}\n")
  endif()
endforeach()
string(REGEX REPLACE "\n$" "" ORVANE_EULA_EN_PARAGRAPH "${ORVANE_EULA_EN_PARAGRAPH}")

set(ORVANE_APPSTREAM_RELEASES "${ORVANE_CHANGELOG_APPSTREAM}")
configure_file(${ORVANE_PACKAGING_DIR}/${ORVANE_APP_ID}.metainfo.xml.in
               ${ORVANE_PACKAGING_OUT}/${ORVANE_APP_ID}.metainfo.xml @ONLY)
configure_file(${ORVANE_PACKAGING_DIR}/copyright.in ${ORVANE_PACKAGING_OUT}/copyright @ONLY)
configure_file(${ORVANE_PACKAGING_DIR}/changelog ${ORVANE_PACKAGING_OUT}/changelog COPYONLY)
configure_file(${ORVANE_PACKAGING_DIR}/${ORVANE_PACKAGE_NAME}.6.in
               ${ORVANE_PACKAGING_OUT}/${ORVANE_PACKAGE_NAME}.6 @ONLY)
file(WRITE ${ORVANE_PACKAGING_OUT}/rpm-changelog "${ORVANE_CHANGELOG_RPM}")

# The manual page and the changelog are installed compressed with gzip -9n
# (no name, no time stamp), so that two builds give the same bytes.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(_compressed "")
foreach(_name ${ORVANE_PACKAGE_NAME}.6 changelog)
  add_custom_command(
    OUTPUT ${ORVANE_PACKAGING_OUT}/gz/${_name}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ORVANE_PACKAGING_OUT}/gz
    COMMAND ${CMAKE_COMMAND} -E copy ${ORVANE_PACKAGING_OUT}/${_name} ${ORVANE_PACKAGING_OUT}/gz/${_name}
    COMMAND ${GZIP_PROGRAM} -9nf ${ORVANE_PACKAGING_OUT}/gz/${_name}
    DEPENDS ${ORVANE_PACKAGING_OUT}/${_name}
    VERBATIM)
  list(APPEND _compressed ${ORVANE_PACKAGING_OUT}/gz/${_name}.gz)
endforeach()
add_custom_target(packaging_files ALL DEPENDS ${_compressed})

# The program: bin/ for a plain install and the .rpm, games/ for the .deb
# (that copy is installed only when its component is asked for by name).
# The installed copy loses the compilers' identification strings (.comment),
# which nothing reads; CPack strips the symbols afterwards.
foreach(_component program program_games)
  if(_component STREQUAL program)
    set(_dir ${CMAKE_INSTALL_BINDIR})
    set(_all "")
  else()
    set(_dir games)
    set(_all EXCLUDE_FROM_ALL)
  endif()
  install(TARGETS orvane-studio-launcher RUNTIME DESTINATION ${_dir} COMPONENT ${_component} ${_all})
  install(CODE "execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${_dir}/orvane-studio-launcher\" COMMAND_ERROR_IS_FATAL ANY)"
          COMPONENT ${_component} ${_all})
endforeach()
install(FILES ${ORVANE_PACKAGING_DIR}/lintian-overrides RENAME ${ORVANE_PACKAGE_NAME}
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides COMPONENT lintian_overrides EXCLUDE_FROM_ALL)

install(FILES ${ORVANE_PACKAGING_DIR}/${ORVANE_PACKAGE_NAME}.desktop
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications COMPONENT data)
install(DIRECTORY ${ORVANE_PACKAGING_DIR}/icons/
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons COMPONENT data)
install(FILES ${ORVANE_PACKAGING_OUT}/${ORVANE_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo COMPONENT data)
install(FILES ${ORVANE_PACKAGING_OUT}/gz/${ORVANE_PACKAGE_NAME}.6.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT data)
install(FILES ${ORVANE_PACKAGING_OUT}/gz/changelog.gz DESTINATION ${ORVANE_DOC_DIR} COMPONENT data)
# The licence texts: the studio's agreement in both languages and the
# copyright file with the notices of the third-party code and font compiled
# in. Beside the documentation for a plain install and the .deb (where
# Debian looks for copyright); in the licences folder for the .rpm, marked
# %license there, so that an install without documentation keeps them.
set(ORVANE_LICENCE_FILES
    ${ORVANE_PACKAGING_OUT}/copyright
    ${CMAKE_SOURCE_DIR}/assets/legal/eula_en.txt
    ${CMAKE_SOURCE_DIR}/assets/legal/eula_fr.txt)
set(ORVANE_LICENCE_DIR ${CMAKE_INSTALL_DATAROOTDIR}/licenses/${ORVANE_PACKAGE_NAME})
install(FILES ${ORVANE_LICENCE_FILES} DESTINATION ${ORVANE_DOC_DIR} COMPONENT licences_doc)
install(FILES ${ORVANE_LICENCE_FILES} DESTINATION ${ORVANE_LICENCE_DIR} COMPONENT licences_rpm EXCLUDE_FROM_ALL)

# --- CPack ------------------------------------------------------------------
set(CPACK_PACKAGE_NAME ${ORVANE_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Orvane Studio")
set(CPACK_PACKAGE_CONTACT "${ORVANE_MAINTAINER}")
set(CPACK_PACKAGE_HOMEPAGE_URL "${ORVANE_HOMEPAGE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop launcher for the games of Orvane Studio")
set(CPACK_PACKAGE_DESCRIPTION
"The launcher shows the catalogue of Orvane Studio's games with their
artwork, description, supported systems and hardware requirements, keeps an
icon in the desktop's notification area and tells when a newer version of
itself can be downloaded. Its texts exist in French and English.")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/cpack)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_GENERATOR DEB RPM)
# One package per generator, made of the components that generator wants
# (see packaging/cpack-project-config.cmake.in).
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_RPM_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
configure_file(${ORVANE_PACKAGING_DIR}/cpack-project-config.cmake.in
               ${CMAKE_BINARY_DIR}/CPackProjectConfig.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackProjectConfig.cmake)

# .deb: what dpkg-shlibdeps finds in the program, plus what it opens at run
# time and cannot run without: GL/EGL (SDL's video) and libcurl from 7.85.0 on
# (CURLOPT_PROTOCOLS_STR and CURLOPT_REDIR_PROTOCOLS_STR appeared there). What
# it opens at run time and runs without is recommended: GTK 3 and Ayatana
# AppIndicator (the tray; without them there is no tray icon) and libdecor's
# cairo plugin (the window's decorations on a Wayland desktop).
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(ORVANE_DEB_DEPENDS "libgl1, libegl1, libcurl4 (>= 7.85.0)")
set(ORVANE_DEB_RECOMMENDS
    "libgtk-3-0, libayatana-appindicator3-1, libdecor-0-plugin-1-cairo, ca-certificates, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${ORVANE_DEB_DEPENDS}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${ORVANE_DEB_RECOMMENDS}")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_RELEASE "")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ORVANE_HOMEPAGE}")

# .rpm: the same run-time libraries named by soname, the capability every RPM
# distribution provides whatever it calls the package; the libcurl floor by
# package name (Fedora's libcurl or libcurl-minimal, openSUSE's libcurl4), as
# a soname carries no version. The recommended ones are weak dependencies
# (Recommends:), which CPack's RPM generator has no setting for: they go into
# the preamble of the RPM recipe CPack writes, with the defines.
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
# The changelog above names release 1 of each version.
set(CPACK_RPM_PACKAGE_RELEASE 1)
# With SOURCE_DATE_EPOCH set (scripts/package sets the release day), the
# package's build time and every file time are that moment, and the build
# host a fixed name: two builds of one commit give the same bytes.
set(CPACK_RPM_SPEC_MORE_DEFINE "%define packager ${ORVANE_MAINTAINER}
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1
%define _buildhost reproducible
Recommends: libgtk-3.so.0()(64bit)
Recommends: libayatana-appindicator3.so.1()(64bit)
Recommends: libdecor
Recommends: ca-certificates
Recommends: xdg-utils")
set(CPACK_RPM_PACKAGE_LICENSE "${ORVANE_LICENSE_ID}")
set(CPACK_RPM_USER_FILELIST "")
foreach(_file IN LISTS ORVANE_LICENCE_FILES)
  get_filename_component(_name ${_file} NAME)
  list(APPEND CPACK_RPM_USER_FILELIST "%license /usr/${ORVANE_LICENCE_DIR}/${_name}")
endforeach()
set(CPACK_RPM_PACKAGE_GROUP "Amusements/Games")
set(CPACK_RPM_PACKAGE_URL "${ORVANE_HOMEPAGE}")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
# Not relocatable: the desktop entry and icons are found only under /usr.
# CPack's generic setting (on by default) would override the RPM one.
set(CPACK_PACKAGE_RELOCATABLE OFF)
set(CPACK_RPM_PACKAGE_RELOCATABLE OFF)
set(CPACK_RPM_PACKAGE_REQUIRES
    "libGL.so.1()(64bit), libEGL.so.1()(64bit), libcurl.so.4()(64bit), (libcurl >= 7.85.0 or libcurl4 >= 7.85.0)")
set(CPACK_RPM_CHANGELOG_FILE ${ORVANE_PACKAGING_OUT}/rpm-changelog)
# Folders that belong to the distribution's filesystem layout, not to us.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/share/applications /usr/share/icons /usr/share/icons/hicolor
    /usr/share/metainfo /usr/share/man /usr/share/man/man6 /usr/share/licenses)
foreach(_size 16 22 24 32 48 64 128 256 512)
  list(APPEND CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
       /usr/share/icons/hicolor/${_size}x${_size} /usr/share/icons/hicolor/${_size}x${_size}/apps)
endforeach()

include(CPack)
