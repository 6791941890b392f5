# Two builds of the same commit give the same bytes, wherever and whenever
# they run: no build path and no time of the build in any output.

# Paths in debug information, __FILE__ and assertions are written relative
# to the source tree (".") and the build tree ("build", wherever it is, often
# inside the source tree). GCC and clang try the last matching map first.
add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}=." "-ffile-prefix-map=${PROJECT_BINARY_DIR}=build")
# A compiler cache may hand the compiler the sources' paths relative to the
# build tree instead (ccache's base_dir): they become the same "./...".
file(RELATIVE_PATH _ovg_source_from_build "${PROJECT_BINARY_DIR}" "${PROJECT_SOURCE_DIR}")
string(REGEX REPLACE "/$" "" _ovg_source_from_build "${_ovg_source_from_build}")
if(_ovg_source_from_build MATCHES "^\\.\\.(/\\.\\.)*$")
  add_compile_options("-ffile-prefix-map=${_ovg_source_from_build}=.")
endif()
# A source the build itself writes (a unity batch, a generated header) it
# hands the compiler as a path relative to the build tree, which no map
# changes: the same file named by its absolute path is given that relative
# name too. The build tree itself (the compile directory) stays "build".
add_compile_options("-ffile-prefix-map=${PROJECT_BINARY_DIR}/=")
# A time stamp in the sources is an error (our targets build with -Werror).
add_compile_options(-Wdate-time)

if(WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # The PE header's time stamp stays 0.
  add_link_options(-Wl,--no-insert-timestamp)
endif()

# The one date of a build, for whatever needs one (the package's changelog
# and file times, the manual page): SOURCE_DATE_EPOCH when the builder sets
# it, else the time of the last commit, else now (a tree outside git).
set(OVG_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
if(NOT OVG_SOURCE_DATE_EPOCH)
  execute_process(COMMAND git log -1 --format=%ct WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
                  OUTPUT_VARIABLE OVG_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
# A new commit configures the build again, so the date follows it.
execute_process(COMMAND git rev-parse --git-path logs/HEAD WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
                OUTPUT_VARIABLE _ovg_head_log OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(_ovg_head_log AND NOT IS_ABSOLUTE "${_ovg_head_log}")
  set(_ovg_head_log "${PROJECT_SOURCE_DIR}/${_ovg_head_log}")
endif()
if(_ovg_head_log AND EXISTS "${_ovg_head_log}")
  set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_ovg_head_log}")
endif()
if(NOT OVG_SOURCE_DATE_EPOCH)
  string(TIMESTAMP OVG_SOURCE_DATE_EPOCH "%s" UTC)
endif()

# Directories "cmake --install" and the packages make are 0755 whatever the
# builder's umask (files get their modes from the install rules).
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
