# Read by ctest after the suites are listed: without timings of an earlier run (a fresh clone),
# ctest starts the tests with the highest COST first, and this is the longest suite here.
set_tests_properties(NetThreeParties PROPERTIES COST 170)
