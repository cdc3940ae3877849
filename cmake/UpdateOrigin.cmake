# Which update origins a build may be configured with: an https origin, or plain http to a
# server on this machine with an explicit port (for tests). Nothing with a path.
function(kv_update_origin_ok origin out)
  set(_ok FALSE)
  if(origin MATCHES "^https://[A-Za-z0-9.-]+(:[0-9]+)?$")
    set(_ok TRUE)
  elseif(origin MATCHES "^http://(127\\.0\\.0\\.1|localhost|\\[::1\\]):([0-9][0-9]?[0-9]?[0-9]?[0-9]?)$")
    if(CMAKE_MATCH_2 GREATER_EQUAL 1 AND CMAKE_MATCH_2 LESS_EQUAL 65535)
      set(_ok TRUE)
    endif()
  endif()
  set(${out} ${_ok} PARENT_SCOPE)
endfunction()
