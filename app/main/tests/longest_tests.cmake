# Read by ctest after the discovered tests: the longest program tests start
# before the other program tests (COST 50), so that none of them starts last
# and holds up the end of a parallel run. Costs are their seconds under the
# sanitizers; ctest passes over a name that no test has any more. The effect
# test's processes get theirs where app/main/CMakeLists.txt registers them.
set_tests_properties(ProgramFramesTest.TheSampleSceneGoesOnByClicksAndAChosenAnswer
                     PROPERTIES COST 60)
set_tests_properties(BattleBelongingsPlayTest.TheBelongingsOverTheBattleUseAHerbThrowAStoneAndPickUp
                     PROPERTIES COST 160)
set_tests_properties(SamplePlayScriptTest.TheFirstFightByKeysEndsOnTheTitle PROPERTIES COST 600)
set_tests_properties(SamplePlayScriptTest.TheShopVisitByMouseAndKeysEndsOnTheTitle PROPERTIES COST 200)
set_tests_properties(SamplePartyGrowthTest.TheHeroRisesALevelIsPoisonedAndCuredAndCapturesAnImp
                     PROPERTIES COST 150)
set_tests_properties(SamplePartyGrowthTest.TheBlastFromTheSkillRowBurstsOnTheRatBesideTheHeroAndHurtsIt
                     PROPERTIES COST 80)
# The whole sample's play runs in the optimised build only: its seconds there.
set_tests_properties(SamplePlayScriptTest.TheWholeSamplePlayedThroughEndsOnTheTitle
                     PROPERTIES COST 240)
# The desktop play of the first fight and two purchases, with and without a
# window manager: the program started and driven through the X server.
# (A parameterised test's CTest name ends with its parameter's comment.)
foreach(variant IN ITEMS "Bare  # GetParam() = false" "Managed  # GetParam() = true")
  set_tests_properties(
    "WithAndWithoutAWindowManager/DesktopFightAndShopTest.TheHeroFellsARatByKeysThenBuysAHerbByKeysAndByClicks/${variant}"
    PROPERTIES COST 400)
endforeach()
