# Read by ctest after the discovered GoogleTest cases (TEST_INCLUDE_FILES):
# the suite's long cases, labelled "long" (the default run includes them;
# `ctest -LE long` leaves them out) and given a cost, so that a run without
# timings from an earlier one (a clean clone, CI) starts them first rather
# than last, beside the many short ones.
foreach(test IN ITEMS
    LockstepFrameByFrame.AnHourOnTwoEmulatorsStaysUnder64MiB
    LockstepFrameByFrame.PlayingAnHourOnBothEnginesStaysUnder64MiB)
  set_tests_properties(${test} PROPERTIES LABELS long COST 60)
endforeach()
# gaugebench_stats runs: each measures the bench for about a second, so two at
# once would share the processor; they time nothing they check, but they
# run one at a time, beside the other tests, so their figures stay sound.
foreach(test IN ITEMS
    StatsOutput.MinimumsOnlyForTheModuleItsRecordsNameAndNoColourInAPipe
    StatsOutput.BenchmarkFormatAndColourFlagsAreObeyed)
  set_tests_properties(${test} PROPERTIES RESOURCE_LOCK gaugebench_stats COST 30)
endforeach()
