# Writes a help2man include file with a COMMANDS section: each blocklab-cli subcommand's own
# --help, as it prints it. Run as cmake -DPROGRAM=path/to/blocklab-cli -DOUTPUT=file -P this.
set(text "[COMMANDS]\n")
foreach(command run info copy sweep rd basis diff compaction)
  execute_process(COMMAND "${PROGRAM}" ${command} --help
    OUTPUT_VARIABLE help RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ${command} --help exited with ${status}")
  endif()
  # troff: a leading dot or quote would start a request, and a backslash an escape.
  string(REPLACE "\\" "\\e" help "${help}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
  string(APPEND text ".TP\n.B ${command}\n.nf\n${help}.fi\n")
endforeach()
file(WRITE "${OUTPUT}" "${text}")
