# Read by ctest after the demo's suites are listed. Without timings of an earlier run (a fresh
# clone), ctest starts the tests with the highest COST first: the demo's process runs are the
# longest of all, and started last they would trail every other test.
# Each run ends after a fixed number of frames, so the timeout only guards against a hang: on a
# loaded machine a run of several thousand frames under the sanitizers takes several times its
# unloaded length, which must not fail it.
set(demo_suites
  DemoRun 185
  DemoSession 155
  DemoDeterminism 85
  DemoAttract 70
  DemoAttractPress 12)
while(demo_suites)
  list(POP_FRONT demo_suites name cost)
  set_tests_properties(${name} PROPERTIES COST ${cost} TIMEOUT 3600)
endwhile()
