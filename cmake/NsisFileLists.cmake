# cmake -DSTAGE=DIR -DOUT=DIR -P NsisFileLists.cmake
# Writes OUT/uninstall-files.nsh: one Delete per file of the staged folder and
# one RMDir per folder, deepest first, so the uninstaller removes exactly what
# the installer put in place; files the user added keep their folder.
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${STAGE} ${STAGE}/*)
file(GLOB_RECURSE dirs LIST_DIRECTORIES true RELATIVE ${STAGE} ${STAGE}/*)
list(REMOVE_ITEM dirs ${files})
list(SORT files)
list(SORT dirs ORDER DESCENDING)
set(text "")
foreach(f ${files})
  string(REPLACE "/" "\\" f "${f}")
  string(APPEND text "Delete \"$INSTDIR\\${f}\"\n")
endforeach()
foreach(d ${dirs})
  string(REPLACE "/" "\\" d "${d}")
  string(APPEND text "RMDir \"$INSTDIR\\${d}\"\n")
endforeach()
file(WRITE ${OUT}/uninstall-files.nsh "${text}")
