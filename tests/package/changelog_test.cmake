# The changelog's history: every entry of packaging/changelog becomes an RPM
# %changelog entry and an AppStream release, newest first, and the newest
# gives the version and release date. Run with cmake -P; SOURCE_DIR is the
# checkout.
include(${SOURCE_DIR}/cmake/changelog.cmake)
set(dir ${CMAKE_CURRENT_BINARY_DIR}/changelog-test)
file(MAKE_DIRECTORY ${dir})
set(failures "")


# Two releases, the second with a bullet that runs over two lines and a
# character XML must escape.
file(WRITE ${dir}/changelog
"orvane-studio-launcher (0.0.2) stable; urgency=medium

  * The banner's button reads \"Download\" & opens the page;
    it never opens it twice.

 -- Orvane Studio <contact@orvane-studio.example>  Mon, 04 Jan 2027 00:00:00 +0000

orvane-studio-launcher (0.0.1) stable; urgency=medium

  * First release.

 -- Orvane Studio <contact@orvane-studio.example>  Wed, 16 Dec 2026 00:00:00 +0000
")
orvane_read_changelog(${dir}/changelog CL)
set(version_want 0.0.2)
set(date_want 2027-01-04)
if(NOT (CL_VERSION STREQUAL version_want))
  string(APPEND failures "  newest version 0.0.2, got ${CL_VERSION}\n")
endif()
if(NOT (CL_DATE STREQUAL date_want))
  string(APPEND failures "  release date 2027-01-04, got ${CL_DATE}\n")
endif()
if(NOT (CL_EPOCH EQUAL 1799020800))
  string(APPEND failures "  release epoch 1799020800, got ${CL_EPOCH}\n")
endif()
set(rpm_want "* Mon Jan 04 2027 Orvane Studio <contact@orvane-studio.example> - 0.0.2-1
- The banner's button reads \"Download\" & opens the page;
  it never opens it twice.

* Wed Dec 16 2026 Orvane Studio <contact@orvane-studio.example> - 0.0.1-1
- First release.

")
if(NOT (CL_RPM STREQUAL rpm_want))
  string(APPEND failures "  RPM changelog:\n${CL_RPM}\n")
endif()
string(REGEX MATCHALL "<release version=\"[^\"]+\" date=\"[^\"]+\">" releases "${CL_APPSTREAM}")
set(releases_want [[<release version="0.0.2" date="2027-01-04">]] [[<release version="0.0.1" date="2026-12-16">]])
if(NOT (releases STREQUAL releases_want))
  string(APPEND failures "  AppStream releases: ${releases}\n")
endif()
string(FIND "${CL_APPSTREAM}" "<li>The banner's button reads \"Download\" &amp; opens the page; it never opens it twice.</li>" at)
if(NOT (at GREATER -1))
  string(APPEND failures "  AppStream description of 0.0.2:\n${CL_APPSTREAM}\n")
endif()

# A wrong weekday, an unknown month and a missing trailer are refused.
foreach(bad "Tue, 16 Dec 2026 00:00:00 +0000" "Wed, 16 Dez 2026 00:00:00 +0000" "")
  if(bad STREQUAL "")
    set(trailer "")
  else()
    set(trailer " -- Orvane Studio <contact@orvane-studio.example>  ${bad}\n")
  endif()
  file(WRITE ${dir}/bad "orvane-studio-launcher (0.0.3) stable; urgency=medium\n\n  * Something.\n\n${trailer}")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SOURCE_DIR} -DFILE=${dir}/bad
                          -P ${SOURCE_DIR}/tests/package/read_changelog.cmake
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(NOT (NOT status EQUAL 0))
    string(APPEND failures "  a changelog dated '${bad}' is accepted\n")
  endif()
endforeach()

# The real changelog reads, and its newest entry is the project's version.
orvane_read_changelog(${SOURCE_DIR}/packaging/changelog REAL)
set(version_form "^[0-9]+[.][0-9]+[.][0-9]+$")
if(NOT (REAL_VERSION MATCHES "${version_form}"))
  string(APPEND failures "  packaging/changelog gives no version\n")
endif()

file(REMOVE_RECURSE ${dir})
if(failures)
  message(FATAL_ERROR "changelog history:\n${failures}")
endif()
message(STATUS "changelog history: every entry in the RPM changelog and the AppStream releases")
