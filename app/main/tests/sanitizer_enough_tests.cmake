# Read by ctest after the discovered tests: the program tests whose subject
# (pictures, menus, saves, the rules of a fight) is the same in every build
# carry the label program_heavy, and the optimised build's run
# (`make test-release`) leaves them out, since the sanitizer build runs them
# and checks more as it does. The optimised run keeps every program test
# whose subject the build can change: frame pacing and held keys (the
# dungeon walks), sound and other threads, the windows on a real display,
# the start-up, and the long plays of the sample from the title on.
# The effect test's suite (EffectTestRunTest) is one of them; it runs as
# the processes EffectTestRunTest_<i>, labelled where app/main/CMakeLists.txt
# registers them.
set(sanitizer_enough_suites
    EffectFramesTest FigureFramesTest
    CampEndToEndTest CampItemsEndToEndTest CampOptionsEndToEndTest
    SampleFloorDefeatTest SampleAttackTurnTest BattleCampOpeningTest BattleDiagnosticsTest
    SampleUnitsTest SampleBagLimitTest)
# Of the frames of the sample scene, all but the one that plays the voices
# and music on the audio thread.
set(sanitizer_enough_tests
    ProgramFramesTest.TheRunningProgramDrawsItsLayersAndReadsItsInput
    ProgramFramesTest.TheRunningProgramRunsTheFigureSoundAndChoiceFunctionsFromLua
    ProgramFramesTest.TheSampleSceneGoesOnByClicksAndAChosenAnswer
    ProgramFramesTest.TheProgramOpensOnTheSampleTitleWhoseStartPlaysTheScene
    ProgramFramesTest.TheTitlesDungeonButtonShowsTheFirstFloorOfTheCave
    ProgramFramesTest.TheCavesFloorSurvivesASaveAndALoad
    ProgramFramesTest.TheSampleSceneSavedAtItsChoiceIsLoadedAndPlaysOn
    ProgramFramesTest.TheRunningProgramSavesAndLoadsSlotZeroByItsMenuCommands
    ProgramFramesTest.TheSystemMenuOpensTheSaveMenuOverTheScene
    ProgramFramesTest.TheRunningProgramAsksForATextAndShowsAMessageMenuFromLua
    ProgramFramesTest.ASecondRunShowsReadTextAndCtrlSkipsToTheUnreadPage
    ProgramFramesTest.TheAccessWordOpensTheVariableViewerInDiagnosticMode
    ProgramFramesTest.TheDungeonsCornerRadarShowsTheExploredFloor)
list(JOIN sanitizer_enough_suites "|" suites)
foreach(name IN LISTS app_main_tests_TESTS)
  list(FIND sanitizer_enough_tests "${name}" listed)
  if(name MATCHES "^(${suites})\\." OR NOT listed EQUAL -1)
    set_tests_properties("${name}" PROPERTIES LABELS program_heavy)
  endif()
endforeach()
