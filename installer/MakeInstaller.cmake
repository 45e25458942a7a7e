# cmake -DMAKENSIS= -DSTRIP_X64= -DSTRIP_X86= -DSTAGE_DIR= -DSCRIPT= -DX64_PROGRAMS=a;b;c -DX86_PROGRAMS=a;b;c
#       -DOUTPUT_DIR= -P MakeInstaller.cmake
# The installer carries copies without debug information (the builds keep it
# for the tests), one folder of each build's programs.
file(REMOVE_RECURSE ${STAGE_DIR})
foreach(arch X64 X86)
  file(MAKE_DIRECTORY ${STAGE_DIR}/${arch})
  foreach(program ${${arch}_PROGRAMS})
    if(NOT EXISTS ${program})
      message(FATAL_ERROR "${program} is missing: the installer carries both builds' programs; "
                          "build the win32 preset before the installer of the win64 build (scripts/package)")
    endif()
    get_filename_component(name ${program} NAME)
    execute_process(COMMAND ${STRIP_${arch}} --strip-debug -o ${STAGE_DIR}/${arch}/${name} ${program}
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "${STRIP_${arch}} failed on ${program} (${result})")
    endif()
  endforeach()
endforeach()
# An installer of an older version would otherwise stay beside the new one.
file(MAKE_DIRECTORY ${OUTPUT_DIR})
file(GLOB old ${OUTPUT_DIR}/Thumbfort-Setup-*.exe)
if(old)
  file(REMOVE ${old})
endif()
execute_process(COMMAND ${MAKENSIS} -V2 -WX -DX64_DIR=${STAGE_DIR}/X64 -DX86_DIR=${STAGE_DIR}/X86
                        -DOUTPUT_DIR=${OUTPUT_DIR} ${SCRIPT}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "makensis failed (${result})")
endif()
file(GLOB made ${OUTPUT_DIR}/Thumbfort-Setup-*.exe)
message(STATUS "Installer: ${made}")
