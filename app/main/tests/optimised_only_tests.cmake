# Read by ctest in the sanitizer build only (see app/main/CMakeLists.txt):
# the program tests too long to run under the sanitizers, which the
# optimised build runs.
set_tests_properties(SamplePlayScriptTest.TheWholeSamplePlayedThroughEndsOnTheTitle
                     PROPERTIES DISABLED TRUE)
