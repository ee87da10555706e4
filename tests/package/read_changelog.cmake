# Reads FILE as the launcher's changelog (changelog_test.cmake checks that a
# faulty one stops with an error).
include(${SOURCE_DIR}/cmake/changelog.cmake)
orvane_read_changelog(${FILE} CL)
