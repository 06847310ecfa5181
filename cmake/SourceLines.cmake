# The lines of a source's text as a CMake list, for the checks that read sources line by line. Block
# comments are emptied first, their line breaks kept so that line numbers stay right; then the
# characters a CMake list would read are written as placeholders: <SC> for a semicolon, <LB> and
# <RB> for square brackets, <BS> for a backslash. Line comments are each check's to drop.
function(zenithara_source_lines text out)
  while(text MATCHES "^(.*)/\\*(([^*]|\\*+[^*/])*)\\*+/(.*)$")
    set(before "${CMAKE_MATCH_1}")
    set(after "${CMAKE_MATCH_4}")
    string(REGEX REPLACE "[^\n]" "" newlines "${CMAKE_MATCH_2}")
    set(text "${before}${newlines}${after}")
  endwhile()
  string(REPLACE ";" "<SC>" text "${text}")
  string(REPLACE "[" "<LB>" text "${text}")
  string(REPLACE "]" "<RB>" text "${text}")
  string(REPLACE "\\" "<BS>" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()
