# Read by ctest after the demo's tests are listed. Without timings of an earlier run (a fresh
# clone), ctest starts the tests with the highest COST first: the demo's process runs are the
# longest of all, and started last they would trail every other test. The two session runs
# take one another's time and wait for each other on a lock; RESOURCE_LOCK keeps ctest from
# running them at once, so that neither waits in a slot another test could use.
set_tests_properties(DemoSession.AFailureEndsEveryGameWithoutAHang PROPERTIES COST 260
  RESOURCE_LOCK demo_session_runs)
set_tests_properties(DemoSession.ThreePeersPlayInStepAndReportInOrder PROPERTIES COST 240
  RESOURCE_LOCK demo_session_runs)
set_tests_properties(DemoRun.TheAttractDuelIsRecordedAndItsReplayMatchesItFrameByFrame
  PROPERTIES COST 175)
set_tests_properties(DemoDeterminism.RunsOfOneSeedAgreeFrameByFrameInEveryEngineRun
  PROPERTIES COST 80)
set_tests_properties(DemoRun.TwoStartsWithOneSeedTourTheYardAlike PROPERTIES COST 70)
set_tests_properties(DemoDeterminism.RunsOfTwoSeedsPartAndTheComparerNamesFrameAndComponent
  PROPERTIES COST 40)
set_tests_properties(DemoAttract.EveryEngineRunOfTheSequencePlaysSound PROPERTIES COST 150)
set_tests_properties(DemoAttract.TheDuelShowsBothFightersAndEndsWithItsResultAlsoInTheReplay
  PROPERTIES COST 120)
set_tests_properties(
  DemoAttract/DemoAttractPress.BringsTheTitleBackAtOnceAndKeepsTheRecording/InTheDuel
  PROPERTIES COST 90)
set_tests_properties(
  DemoAttract/DemoAttractPress.BringsTheTitleBackAtOnceAndKeepsTheRecording/InTheYard
  PROPERTIES COST 110)
