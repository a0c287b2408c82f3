# The player's budget tests measure the processor time of a child drawing a hostile file. Other
# tests running beside them on the same cores slow that child down (shared caches and memory
# bandwidth) by up to three times here, so they run alone.
set_tests_properties(MetafilePlayer.HostileFilesStayWithinTheGuarantee
                     MetafilePlayer.FuzzRegressionsDrawWithinTheGuarantee PROPERTIES RUN_SERIAL TRUE)
