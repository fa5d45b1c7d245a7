# Read by ctest after the demo's tests are listed. Without timings of an earlier run (a fresh
# clone), ctest starts the tests with the highest COST first: the demo's process runs are the
# longest of all, and started last they would trail every other test. The two session runs
# take one another's time and wait for each other on a lock; RESOURCE_LOCK keeps ctest from
# running them at once, so that neither waits in a slot another test could use.
# Each run ends after a fixed number of frames, so the timeout only guards against a hang: on a
# loaded machine a run of several thousand frames under the sanitizers takes several times its
# unloaded length, which must not fail it.
set(demo_runs
  DemoSession.AFailureEndsEveryGameWithoutAHang 260
  DemoSession.ThreePeersPlayInStepAndReportInOrder 240
  DemoRun.TheAttractDuelIsRecordedAndItsReplayMatchesItFrameByFrame 175
  DemoAttract.EveryEngineRunOfTheSequencePlaysSound 150
  DemoAttractPress.InTheYardBringsTheTitleBackAtOnceAndKeepsTheRecording 110
  DemoAttractPress.InTheDuelBringsTheTitleBackAtOnceAndKeepsTheRecording 90
  DemoDeterminism.RunsOfOneSeedAgreeFrameByFrameInEveryEngineRun 80
  DemoRun.TwoStartsWithOneSeedTourTheYardAlike 70
  DemoDeterminism.RunsOfTwoSeedsPartAndTheComparerNamesFrameAndComponent 40)
while(demo_runs)
  list(POP_FRONT demo_runs name cost)
  set_tests_properties(${name} PROPERTIES COST ${cost} TIMEOUT 2400)
endwhile()
set_tests_properties(DemoSession.AFailureEndsEveryGameWithoutAHang
  DemoSession.ThreePeersPlayInStepAndReportInOrder PROPERTIES RESOURCE_LOCK demo_session_runs)
