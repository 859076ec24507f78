# Copies the help page into the payload folder, or writes a placeholder page when the
# help page has not been written yet. Run at every build; touches OUTPUT only on change.
if(EXISTS "${SOURCE}")
  file(READ "${SOURCE}" content)
else()
  set(content "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Gleamcast HELP</title></head>\n<body><h1>Gleamcast</h1><p>The help for this version is on the maker's web site.</p></body></html>\n")
endif()
set(old "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL content)
  file(WRITE "${OUTPUT}" "${content}")
endif()
