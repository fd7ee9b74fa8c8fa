# Read by ctest in the sanitizer build only (see app/main/CMakeLists.txt):
# the program tests too long to run under the sanitizers, which the
# optimised build runs.
set_tests_properties(SamplePlayScriptTest.TheWholeSamplePlayedThroughEndsOnTheTitle
                     PROPERTIES DISABLED TRUE)
# The desktop play of the first fight and two purchases: a whole fight
# walked and struck step by step through the X server, minutes under the
# sanitizers; the other desktop tests run the program's desktop paths there.
# (A parameterised test's CTest name ends with its parameter's comment.)
foreach(variant IN ITEMS "Bare  # GetParam() = false" "Managed  # GetParam() = true")
  set_tests_properties(
    "WithAndWithoutAWindowManager/DesktopFightAndShopTest.TheHeroFellsARatByKeysThenBuysAHerbByKeysAndByClicks/${variant}"
    PROPERTIES DISABLED TRUE)
endforeach()
