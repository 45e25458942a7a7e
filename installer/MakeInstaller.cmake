# cmake -DMAKENSIS= -DSTRIP= -DSTAGE_DIR= -DARCH= -DSCRIPT= -DPLUGWARDEN_EXE= -DPLUGRENEW_EXE= -DOUTPUT_DIR=
#       -P MakeInstaller.cmake
# The installer carries copies without debug information (the 64-bit build
# keeps it for the tests).
file(REMOVE_RECURSE ${STAGE_DIR})
file(MAKE_DIRECTORY ${STAGE_DIR})
foreach(program PLUGWARDEN_EXE PLUGRENEW_EXE)
  get_filename_component(name ${${program}} NAME)
  execute_process(COMMAND ${STRIP} --strip-debug -o ${STAGE_DIR}/${name} ${${program}} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${STRIP} failed on ${${program}} (${result})")
  endif()
  set(${program} ${STAGE_DIR}/${name})
endforeach()
# An installer of an older version would otherwise stay beside the new one.
file(MAKE_DIRECTORY ${OUTPUT_DIR})
file(GLOB old ${OUTPUT_DIR}/Thumbfort-Setup-*-${ARCH}.exe)
if(old)
  file(REMOVE ${old})
endif()
execute_process(COMMAND ${MAKENSIS} -V2 -WX -DARCH=${ARCH} -DPLUGWARDEN_EXE=${PLUGWARDEN_EXE}
                        -DPLUGRENEW_EXE=${PLUGRENEW_EXE} -DOUTPUT_DIR=${OUTPUT_DIR} ${SCRIPT}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "makensis failed (${result})")
endif()
file(GLOB made ${OUTPUT_DIR}/Thumbfort-Setup-*-${ARCH}.exe)
message(STATUS "Installer: ${made}")
