# Builds the page (type check + bundle) into KV_PAGE_DIST when its sources change.
set(KV_PAGE_STAMP "${CMAKE_BINARY_DIR}/page.stamp")
if(KV_BUILD_PAGE)
  file(GLOB_RECURSE _page_sources CONFIGURE_DEPENDS
    "${CMAKE_SOURCE_DIR}/page/src/*" "${CMAKE_SOURCE_DIR}/page/public/*")
  list(APPEND _page_sources
    "${CMAKE_SOURCE_DIR}/page/index.html" "${CMAKE_SOURCE_DIR}/page/package.json"
    "${CMAKE_SOURCE_DIR}/page/package-lock.json" "${CMAKE_SOURCE_DIR}/page/vite.config.ts"
    "${CMAKE_SOURCE_DIR}/page/tsconfig.json")
  add_custom_command(
    OUTPUT "${KV_PAGE_STAMP}"
    COMMAND npm run --silent build -- --outDir "${KV_PAGE_DIST}" --logLevel warn
    COMMAND "${CMAKE_COMMAND}" -E touch "${KV_PAGE_STAMP}"
    WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}/page"
    DEPENDS ${_page_sources}
    COMMENT "Building the page"
    VERBATIM)
else()
  add_custom_command(
    OUTPUT "${KV_PAGE_STAMP}"
    COMMAND "${CMAKE_COMMAND}" -E touch "${KV_PAGE_STAMP}"
    VERBATIM)
endif()
add_custom_target(page DEPENDS "${KV_PAGE_STAMP}")
