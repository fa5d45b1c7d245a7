# Read by ctest after the suite's tests are listed: without timings of an earlier run (a fresh
# clone), ctest starts the tests with the highest COST first, and this is the suite's longest.
set_tests_properties(NetThreeParties.PlayInLockStepWhateverTheLinkDoes PROPERTIES COST 100)
