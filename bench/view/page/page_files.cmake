# The viewer's page, built into each target that serves or routes it (the
# view library, and the request fuzzer, which takes its paths from the same
# list of routes).
function(embed_view_page target)
  embed_web_files(TARGET ${target} NAME view_page NAMESPACE gb::view
    BASE_DIR ${CMAKE_CURRENT_FUNCTION_LIST_DIR}
    FILES index.html app.js style.css)
endfunction()
