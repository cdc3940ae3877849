# Run with cmake -P: the update origins a build accepts and refuses.
include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/UpdateOrigin.cmake")

set(accepted
  "https://updates.example.com" "https://updates.example.com:8443" "https://10.0.0.1"
  "http://127.0.0.1:47613" "http://localhost:1" "http://[::1]:65535")
set(refused
  "" "http://updates.example.com:80" "http://127.0.0.2:80" "http://localhost.example.com:80"
  "http://127.0.0.1" "http://127.0.0.1:" "http://127.0.0.1:0" "http://127.0.0.1:65536"
  "http://127.0.0.1:123456" "http://127.0.0.1:80/" "http://127.0.0.1:80/api" "http://[::2]:80"
  "http://[::1]" "HTTP://127.0.0.1:80" "http://LOCALHOST:80" "ftp://127.0.0.1:21"
  "https://updates.example.com/" "https://user@updates.example.com" "http://127.0.0.1:80 ")

set(wrong "")
foreach(origin IN LISTS accepted)
  kv_update_origin_ok("${origin}" ok)
  if(NOT ok)
    list(APPEND wrong "refused '${origin}'")
  endif()
endforeach()
foreach(origin IN LISTS refused)
  kv_update_origin_ok("${origin}" ok)
  if(ok)
    list(APPEND wrong "accepted '${origin}'")
  endif()
endforeach()
if(wrong)
  message(FATAL_ERROR "update origin check: ${wrong}")
endif()
