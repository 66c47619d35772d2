# cmake -DFROM=<folder> -DTO=<folder> -P KelCopyFolderIfExists.cmake
# Copies FROM's content into TO when FROM exists (files with unchanged times are skipped); else nothing.
if(IS_DIRECTORY "${FROM}")
  file(MAKE_DIRECTORY "${TO}")
  file(GLOB entries "${FROM}/*")
  file(COPY ${entries} DESTINATION "${TO}")
endif()
