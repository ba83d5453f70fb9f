# The CPU engine: Unicorn built from its release tarball with our patches (x86 only, static,
# always optimised), or the system's engine when no tarball can be had. Defines kelvash_engine.
include(ExternalProject)

set(KELVASH_ENGINE_TARBALL "" CACHE FILEPATH "A local copy of the Unicorn 2.1.4 release tarball")
set(ENGINE_VERSION 2.1.4)
set(ENGINE_SHA256 3ba74444ccc4787854b8c844e7fe0ab752ba0a9d5205b9654c9e0973548a535c)
set(ENGINE_URL https://github.com/unicorn-engine/unicorn/archive/refs/tags/${ENGINE_VERSION}.tar.gz)
set(ENGINE_DOWNLOADED ${CMAKE_BINARY_DIR}/_deps/unicorn-${ENGINE_VERSION}.tar.gz)

# The first candidate that is there and has the right hash: the user's copy, the shared copy
# beside the checkout, one downloaded before, then upstream's release.
set(engine_tarball "")
foreach(candidate "${KELVASH_ENGINE_TARBALL}"
    "${CMAKE_SOURCE_DIR}/../shared/third-party/unicorn-${ENGINE_VERSION}.tar.gz"
    "${ENGINE_DOWNLOADED}")
  if(candidate AND EXISTS "${candidate}")
    file(SHA256 "${candidate}" hash)
    if(hash STREQUAL ENGINE_SHA256)
      set(engine_tarball "${candidate}")
      break()
    endif()
    message(STATUS "Engine tarball ${candidate} has the wrong SHA-256; skipped")
  endif()
endforeach()
if(NOT engine_tarball)
  # Checked here rather than by EXPECTED_HASH, which ends the configuration on a failure.
  file(DOWNLOAD ${ENGINE_URL} ${ENGINE_DOWNLOADED}.part TIMEOUT 60 STATUS status)
  list(GET status 0 code)
  set(hash "")
  if(code EQUAL 0)
    file(SHA256 ${ENGINE_DOWNLOADED}.part hash)
  endif()
  if(hash STREQUAL ENGINE_SHA256)
    file(RENAME ${ENGINE_DOWNLOADED}.part ${ENGINE_DOWNLOADED})
    set(engine_tarball ${ENGINE_DOWNLOADED})
  else()
    file(REMOVE ${ENGINE_DOWNLOADED}.part)
  endif()
endif()

add_library(kelvash_engine INTERFACE)
if(engine_tarball)
  file(GLOB ENGINE_PATCHES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/third_party/unicorn/*.patch)
  list(SORT ENGINE_PATCHES)
  set(patch_commands)
  foreach(patch ${ENGINE_PATCHES})
    list(APPEND patch_commands COMMAND patch -p1 --forward --silent -i ${patch})
  endforeach()
  set(engine_dir ${CMAKE_BINARY_DIR}/_deps/unicorn)
  set(engine_library ${engine_dir}/build/libunicorn.a)
  # The engine is built without the sanitizers and optimised in every configuration of ours:
  # it is third-party code, and a debug build of it runs programs several times slower.
  ExternalProject_Add(unicorn_engine
    URL ${engine_tarball}
    URL_HASH SHA256=${ENGINE_SHA256}
    DOWNLOAD_EXTRACT_TIMESTAMP ON
    PREFIX ${engine_dir}
    SOURCE_DIR ${engine_dir}/source
    BINARY_DIR ${engine_dir}/build
    PATCH_COMMAND ${patch_commands}
    CMAKE_ARGS
      -DCMAKE_BUILD_TYPE=Release
      -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER}
      -DCMAKE_POSITION_INDEPENDENT_CODE=ON
      -DUNICORN_ARCH=x86
      -DBUILD_SHARED_LIBS=OFF
      -DUNICORN_LEGACY_STATIC_ARCHIVE=ON
      -DUNICORN_BUILD_TESTS=OFF
      -DUNICORN_INSTALL=OFF
    INSTALL_COMMAND ""
    BUILD_BYPRODUCTS ${engine_library})
  # A patch changed, added or removed extracts the tarball afresh and applies them all again:
  # the list of their hashes is rewritten only when it changes.
  set(patch_hashes "")
  foreach(patch ${ENGINE_PATCHES})
    file(SHA256 ${patch} hash)
    string(APPEND patch_hashes "${hash} ${patch}\n")
  endforeach()
  file(CONFIGURE OUTPUT ${engine_dir}/patches.list CONTENT "${patch_hashes}")
  ExternalProject_Add_StepDependencies(unicorn_engine download ${engine_dir}/patches.list
    ${ENGINE_PATCHES})
  find_package(Threads REQUIRED)
  add_dependencies(kelvash_engine unicorn_engine)
  target_include_directories(kelvash_engine INTERFACE ${engine_dir}/source/include)
  # What only our patched engine offers (protected-mode delivery, raised interrupts, the DPMI
  # host that needs them) is compiled in.
  target_compile_definitions(kelvash_engine INTERFACE KELVASH_ENGINE_FROM_SOURCE)
  target_link_libraries(kelvash_engine INTERFACE ${engine_library} Threads::Threads m)
else()
  message(STATUS "Engine: no Unicorn ${ENGINE_VERSION} tarball found or downloadable; "
                 "linking the system's engine (slower, same behaviour)")
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(UNICORN REQUIRED IMPORTED_TARGET unicorn)
  # Linked statically where the static library is there: loading the shared one costs a few
  # milliseconds of relocations at every start, more than the whole shell's start-up.
  find_library(UNICORN_STATIC_LIBRARY NAMES libunicorn.a)
  if(UNICORN_STATIC_LIBRARY)
    find_package(Threads REQUIRED)
    target_include_directories(kelvash_engine INTERFACE ${UNICORN_INCLUDE_DIRS})
    target_link_libraries(kelvash_engine INTERFACE ${UNICORN_STATIC_LIBRARY} Threads::Threads m)
  else()
    target_link_libraries(kelvash_engine INTERFACE PkgConfig::UNICORN)
  endif()
endif()
